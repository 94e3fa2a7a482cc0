#pragma once
// Key=value texts: items "name" Equal "value" separated by Sep, read and written in place.
//
// Runs of Sep count as one separator. A name runs from the item start to the first Equal and
// is matched ignoring the case of ASCII letters (never of a double-byte character's trail
// byte); blanks belong to names and values. A value that starts with a double quote and has a
// later double quote is quoted: "" inside stands for one quote, the first single quote closes
// it. Separators are searched only where a character starts, so a GBK trail byte never acts
// as one. No function here raises on a malformed text.
//
// Also: quoting, field and record readers, split and join helpers. Positions are 0-based;
// std::string::npos means "none".
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::core {

inline constexpr std::string_view kItemSep = "\r\n";
inline constexpr std::string_view kPairSep = "=";

// --- lookup, read, write, remove ---

// Position of the first character of name's value in s; npos when the name is absent.
size_t FindValueStart(std::string_view s, std::string_view name, std::string_view sep,
                      std::string_view equal);
// True and *value set when name is found; false and *value unchanged otherwise.
bool loadValue(std::string_view s, std::string_view name, std::string* value,
               std::string_view sep = kItemSep, std::string_view equal = kPairSep);
// The items of one text walked once, for readers that look up many names in the same text:
// FindValueStart and Load answer exactly as the free functions would. Take cuts an item out
// as ExtractValue would on the text with the earlier takes applied, and Rest gives that text;
// lookups no longer see taken items. The text (and the separators) must outlive the index.
class KeyValueIndex {
 public:
  explicit KeyValueIndex(std::string_view s, std::string_view sep = kItemSep,
                         std::string_view equal = kPairSep);
  size_t FindValueStart(std::string_view name) const;
  bool Load(std::string_view name, std::string* value) const;
  // The value of name, '' when absent.
  std::string Value(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // values[k] := the value of names[k] ('' when absent), each as Load finds it, in one pass over
  // the items; at most 32 names.
  void LoadEach(std::initializer_list<std::string_view> names, std::string* values) const;
  // The value of name ('' when absent), its item taken out.
  std::string Take(std::string_view name);
  // Take of each of names (no two alike in any case) in one pass over the items; at most 32.
  void TakeEach(std::initializer_list<std::string_view> names, std::string* values);
  std::string Rest() const;
  // The items not taken, in order: each name as written, with its value as Load reads it.
  std::vector<std::pair<std::string, std::string>> Items() const;
  // Rest, into a text whose room is reused.
  void RestInto(std::string* rest) const;

  // The index of a property text (kItemSep, kPairSep) in its normal form, built in one pass:
  // no quote, every line an item, no name twice (as text::AnsiSameText compares names), so
  // that the text is read as it stands. Plain() is false for any other text, whose index is
  // then not to be used (normalise the text and index that).
  struct PlainText {};
  KeyValueIndex(std::string_view s, PlainText);
  bool Plain() const { return plain_; }

  // The names a reader of many known names asks for (at most 32, not empty, no two alike in any
  // case), sorted once by their name bit so that an item finds its name without a walk.
  class NameTable {
   public:
    NameTable(std::initializer_list<std::string_view> names)
        : NameTable(std::span<const std::string_view>(names.begin(), names.size())) {}
    explicit NameTable(std::span<const std::string_view> names);
    size_t Count() const { return count_; }

   private:
    friend class KeyValueIndex;
    std::string_view names_[32];
    size_t count_ = 0;
    uint64_t bits_ = 0;
    int8_t first_[64];  // per name bit: the first name of it, -1 for none
    int8_t next_[32];   // the next name of the same bit
  };
  // items[k] := the item (not taken) that Find(names[k]) answers, -1 when none, in one pass over
  // the items. The item's value is then read, and the item taken, by its number.
  void Classify(const NameTable& names, int* items) const;
  // The plain index of a text, classified as it is built (items as Classify gives them, to be
  // used only when Plain()).
  KeyValueIndex(std::string_view s, PlainText, const NameTable& names, int* items);
  void ReadItem(int item, std::string* value) const;
  // The value ReadItem reads, as a view of the text, or of *scratch for a quoted value (valid
  // until the next use of scratch).
  std::string_view ItemValue(int item, std::string* scratch) const {
    return ValueView(ItemAt(static_cast<size_t>(item)), scratch);
  }
  void TakeItem(int item);
  // Take, answered as ItemValue answers ('' when absent).
  std::string_view TakeValue(std::string_view name, std::string* scratch);

 private:
  struct Item {
    size_t nameStart, nameLength, valueEnd;
    bool taken;
  };
  const Item* Find(std::string_view name) const;
  // values[k] := the value of the first item (not taken) named names[k]; take marks it taken.
  void ReadEach(std::initializer_list<std::string_view> names, std::string* values, bool take);
  size_t ValueStart(const Item& item) const {
    return item.nameStart + item.nameLength + equal_.size();
  }
  void ReadValue(const Item& item, std::string* value) const;
  std::string_view ValueView(const Item& item, std::string* scratch) const {
    const size_t start = ValueStart(item);
    if (start < s_.size() && s_[start] == '"') return QuotedValueView(item, scratch);
    return s_.substr(start, item.valueEnd - start);
  }
  // ValueView of a value that opens with a quote.
  std::string_view QuotedValueView(const Item& item, std::string* scratch) const;
  // The first items live in the index itself: a cell's texts hold a few, and an allocation
  // per text weighs on opening a task.
  static constexpr size_t kInlineItems = 8;
  const Item& ItemAt(size_t i) const {
    return i < kInlineItems ? inline_[i] : more_[i - kInlineItems];
  }
  Item& ItemAt(size_t i) { return i < kInlineItems ? inline_[i] : more_[i - kInlineItems]; }
  void AddItem(const Item& item) { AddItem(item, NameBit(s_.substr(item.nameStart, item.nameLength))); }
  // With the name's bit already known.
  void AddItem(const Item& item, uint64_t nameBit) {
    names_ |= nameBit;
    if (count_ < kInlineItems) inline_[count_] = item;
    else more_.push_back(item);
    ++count_;
  }
  // The plain constructors' pass; names (may be none) are classified into items on the way.
  void IndexPlain(const NameTable* names, int* items);
  // IndexPlain of a short text, its separators found as bit masks.
  void IndexPlainMasked(const NameTable* names, int* items);
  // Adds the item of name [cur, eq) and value up to end, classified by names; false (and the
  // index not plain) when the name is there already.
  bool AddPlainItem(size_t cur, size_t eq, size_t end, const NameTable* names, int* items);

  // One bit per (first letter, length) of the names indexed: most names asked for are absent,
  // and the bit tells so without walking the items.
  static unsigned NameSlot(std::string_view name) {
    const char c = name.empty() ? '\0' : name[0];
    const unsigned first = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return static_cast<unsigned>((first + name.size() * 7) & 63);
  }
  static uint64_t NameBit(std::string_view name) { return uint64_t{1} << NameSlot(name); }

  std::string_view s_, sep_, equal_;
  uint64_t names_ = 0;
  Item inline_[kInlineItems];
  std::vector<Item> more_;
  size_t count_ = 0;
  int taken_ = 0;
  bool plain_ = true;
  // A plain index of items back to back, one separator between them (and at most one behind).
  bool dense_ = false;
};

// Sets name to value in s: replaced in place (the name keeps its spelling) or appended.
// A value holding Sep or Equal, starting with a quote or ending in a lead byte with no trail
// byte is stored quoted.
void setValue(std::string* s, std::string_view name, std::string_view value,
              std::string_view sep = kItemSep, std::string_view equal = kPairSep);
// Removes name's item (and one Sep right after its value) and returns the value; '' and s
// unchanged when absent.
std::string ExtractValue(std::string* s, std::string_view name, std::string_view sep = kItemSep,
                         std::string_view equal = kPairSep);

// Separator spec: item separator, "|", pair separator (" |=", ";|="); '' means CR LF and "=".
// A spec without "|" is taken as the item separator with "=".
void SplitSepSpec(std::string_view spec, std::string_view* sep, std::string_view* equal);
std::string GetSepValue(std::string_view s, std::string_view name, std::string_view spec);
void SetSepValue(std::string* s, std::string_view name, std::string_view value,
                 std::string_view spec);

// --- typed members ---

// True only when name is found and its value passes the whole-integer conversion.
bool LoadIntValue(std::string_view s, std::string_view name, int* value,
                  std::string_view sep = kItemSep, std::string_view equal = kPairSep);
void SetIntValue(std::string* s, std::string_view name, int value,
                 std::string_view sep = kItemSep, std::string_view equal = kPairSep);
// True only when name is found and its value is a float text.
bool LoadFltValue(std::string_view s, std::string_view name, long double* value,
                  std::string_view sep = kItemSep, std::string_view equal = kPairSep);
// Written with FloatToPlainText(18, value).
void SetFltValue(std::string* s, std::string_view name, long double value,
                 std::string_view sep = kItemSep, std::string_view equal = kPairSep);
// True when name is found; *value becomes true exactly for "true" (case-sensitive).
bool LoadBoolValue(std::string_view s, std::string_view name, bool* value,
                   std::string_view sep = kItemSep, std::string_view equal = kPairSep);
void SetBoolValue(std::string* s, std::string_view name, bool value,
                  std::string_view sep = kItemSep, std::string_view equal = kPairSep);

struct IntRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// True when name is found; its value "l.t.r.b" is cut with NextQuotedField ('.', '"'), each
// field read as an integer with default 0.
bool LoadRectValue(std::string_view s, std::string_view name, IntRect* rect,
                   std::string_view sep = kItemSep, std::string_view equal = kPairSep);

// --- parameter texts ("a=1;b=2") ---

inline constexpr std::string_view kParamSep = ";";

bool LoadParam(std::string_view s, std::string_view name, std::string* value);
void SetParam(std::string* s, std::string_view name, std::string_view value);
bool LoadIntParam(std::string_view s, std::string_view name, int* value);
void SetIntParam(std::string* s, std::string_view name, int value);
bool LoadFltParam(std::string_view s, std::string_view name, long double* value);
void SetFltParam(std::string* s, std::string_view name, long double value);
bool LoadBoolParam(std::string_view s, std::string_view name, bool* value);
void SetBoolParam(std::string* s, std::string_view name, bool value);
// The value of name in a parameter text, '' when absent.
std::string GetParam(std::string_view s, std::string_view name);
void PutParam(std::string* s, std::string_view name, std::string_view value);

// --- quoting ---

// True when value ends in a lead byte with no trail byte: a separator that can be a trail byte
// ("|", "\\") written right after it would be read as its second half, so writers quote it.
bool EndsInLoneLeadByte(std::string_view value);
// quote + s with every quote doubled + quote.
std::string QuoteText(std::string_view s, char quote);
// The content of a quoted text starting at s[0]; '' when s does not start with quote.
std::string DequoteText(std::string_view s, char quote);
// True when a quoted text starts at pos: s[pos] is quote and a later quote exists.
bool IsQuotedAt(std::string_view s, size_t pos, char quote);
// Reads the quoted text whose opening quote is at pos, bounded by end: doubled quotes give
// one, the first single quote closes it. Returns the position behind the closing quote (end
// when there is none).
size_t ReadQuotedText(std::string_view s, size_t pos, size_t end, char quote, std::string* out);

// --- field and record readers (cursor npos = the text is used up) ---

// Next field of a sep-separated text; a field that starts with quote (and has a later quote)
// is unquoted, and one character after its closing quote is stepped over.
std::string NextQuotedField(std::string_view s, size_t* cursor, char sep, char quote);
// NextQuotedField with '"' as quote and every search bounded by length bytes from the cursor.
std::string NextField(std::string_view s, size_t* cursor, char sep, size_t length);
// Raw text of the next record (quotes kept) up to recordEnd outside quoted fields.
std::string NextRecordText(std::string_view s, size_t* cursor, char fieldSep, char recordEnd);

// --- splitting ---

// (before, after) at the first c; (s, '') without it.
std::pair<std::string, std::string> SplitAtChar(std::string_view s, char c);
// Returns the head of *s before sep and leaves the rest in *s; without sep (or with an empty
// sep) returns all of *s and empties it.
std::string strCut(std::string* s, std::string_view sep);
// Returns the tail after the last c and leaves the head in *s; without c returns all of *s
// and empties it.
std::string TakeLastToken(std::string* s, char c);
// Text before / after the first sep; '' when sep is absent.
std::string TextBefore(std::string_view s, std::string_view sep);
std::string TextAfter(std::string_view s, std::string_view sep);
// Text after the first startMark up to the next endMark; '' when either is absent.
std::string TextBetween(std::string_view startMark, std::string_view endMark, std::string_view s);
// Appends the pieces of s (cut with strCut until it is empty: a trailing sep adds no piece).
void CutStrToList(std::string_view s, std::string_view sep, std::vector<std::string>* list);
// An empty s empties *arr; otherwise appends every piece, the last one also when empty ("a;"
// gives "a" and ""). The text ends at its first NUL. An empty sep gives s as one piece.
void SplitToArray(std::vector<std::string>* arr, std::string_view s, std::string_view sep);
// *arr becomes the pieces of s rounded to integers (ParseIntRoundDef, default 0).
void SplitToIntArray(std::vector<int>* arr, std::string_view s, std::string_view sep);

// --- joining ---

std::string JoinArray(const std::vector<std::string>& arr, std::string_view sep);
std::string JoinStrings(const std::vector<std::string>& list, std::string_view sep);
std::string strList2Str(const std::vector<std::string>& list, std::string_view sep);
// The first maxCount strings joined (all when maxCount is negative).
std::string JoinFirstStrings(const std::vector<std::string>& list, std::string_view sep,
                             int maxCount);
// Elements joined; empty ones left out when skipEmpty. sep is written before every written
// element except the array's first element, so a skipped first element leaves a leading sep.
std::string JoinOpenArray(const std::vector<std::string>& arr, std::string_view sep,
                          bool skipEmpty);

}  // namespace tw::core
