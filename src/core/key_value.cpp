/*
 * Reads and edits settings held in one string as name, Equal, value and separator, and splits and
 * joins separated text. The free functions find an item by walking the string anew on each call;
 * KeyValueIndex walks it once and answers later lookups from stored positions, so the indexed text
 * must stay alive and unchanged. Values that would be mistaken for syntax are stored in quotes
 * with inner quotes doubled, and ReadQuotedText undoes this. Taking an item only marks it; Rest
 * then gives the text without the marked items.
 */
#include "core/key_value.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/number_text.h"
#include "core/plain_items.h"
#include "core/strfunc.h"
#include "platform/text/gbk.h"

namespace tw::core {

namespace {

constexpr char kQuote = '"';
constexpr size_t npos = std::string_view::npos;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// SameName of two names of one length that differ in their bytes.
bool SameFoldedName(std::string_view a, std::string_view b) {
  // SameName has checked that the lengths agree, so positions in a serve for b too. The trail byte
  // of a double-byte character can have the value of an ASCII letter; folding it would make two
  // different characters equal.
  for (size_t i = 0; i < a.size();) {
    size_t n = text::CharLengthAt(a, i);
    if (n == 1) {
      if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    } else if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
      return false;
    }
    i += n;
  }
  return true;
}

// The n bytes at a and b are equal. Up to 16 bytes are compared as two (overlapping) words
// of the widest size that fits.
template <typename Word>
bool SameWords(const char* a, const char* b, size_t n) {
  Word x, y, u, v;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  // The second pair of words ends at the last byte. For n = 6 and 4-byte words the pairs cover
  // bytes 0..3 and 2..5, so none is left out. n must be at least one and at most two words long.
  std::memcpy(&u, a + n - sizeof u, sizeof u);
  std::memcpy(&v, b + n - sizeof v, sizeof v);
  return ((x ^ y) | (u ^ v)) == 0;
}
inline bool SameBytes(const char* a, const char* b, size_t n) {
  if (n >= 8) return n <= 16 ? SameWords<uint64_t>(a, b, n) : std::memcmp(a, b, n) == 0;
  if (n >= 4) return SameWords<uint32_t>(a, b, n);
  if (n >= 2) return SameWords<uint16_t>(a, b, n);
  return n == 0 || *a == *b;
}

// Names agree ignoring the case of ASCII letters; double-byte characters compare exactly.
// Names are mostly asked for as they are written.
inline bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         (SameBytes(a.data(), b.data(), a.size()) || SameFoldedName(a, b));
}

bool SepAt(std::string_view s, size_t pos, std::string_view sep) {
  // An empty separator matches nowhere; otherwise the loop in WalkItems that skips separators
  // would not advance. Testing pos first keeps the subtraction from wrapping, so npos as pos gives
  // false.
  if (sep.empty() || pos > s.size() || s.size() - pos < sep.size()) return false;
  for (size_t k = 0; k < sep.size(); ++k)
    if (s[pos + k] != sep[k]) return false;
  return true;
}

// Where ReadQuotedText would stop, without building the text.
size_t QuotedEnd(std::string_view s, size_t pos) {
  // A doubled quote is part of the value: for "x""y" at position 0 the result is 6. Without a
  // closing quote it is the end of s.
  for (size_t i = pos + 1; i < s.size();) {
    if (s[i] != kQuote) {
      i += text::CharLengthAt(s, i);
    } else if (i + 1 < s.size() && s[i + 1] == kQuote) {
      i += 2;
    } else {
      return i + 1;
    }
  }
  return s.size();
}

// End of the value that starts at start: behind its closing quote when quoted, else at the
// next sep (or the end of s). The unquoted value is stored in *value when asked.
size_t ValueEnd(std::string_view s, size_t start, std::string_view sep, std::string* value) {
  if (IsQuotedAt(s, start, kQuote))
    return value ? ReadQuotedText(s, start, s.size(), kQuote, value) : QuotedEnd(s, start);
  size_t end = FindSubStr(s, sep, start);
  if (end == npos) end = s.size();
  if (value) value->assign(s.substr(start, end - start));
  return end;
}

std::string StoredForm(std::string_view value, std::string_view sep, std::string_view equal) {
  // Quotes are added only where the plain form would be read back differently. A lone lead byte at
  // the end would join with the first byte of the separator behind it. A quote further inside
  // needs none: a"b is stored as it is, while "x becomes """x".
  if (HasSubStr(value, sep) || HasSubStr(value, equal) || (!value.empty() && value[0] == kQuote) ||
      EndsInLoneLeadByte(value))
    return QuoteText(value, kQuote);
  return std::string(value);
}

// The field reader behind NextQuotedField and NextField; searches stop at end.
std::string ReadField(std::string_view s, size_t* cursor, char sep, char quote, size_t end) {
  // npos as cursor means the text is used up. After a trailing separator the cursor equals end
  // instead, so one more empty field follows: "a," gives "a", then an empty field, and only then
  // is the cursor npos.
  size_t c = *cursor;
  if (c == npos) return std::string();
  if (c >= end) {
    *cursor = npos;
    return std::string();
  }
  std::string field;
  std::string_view bounded = s.substr(0, end);
  if (IsQuotedAt(bounded, c, quote)) {
    // Reading stops behind the closing quote, and the one character there is skipped as the
    // separator. If nothing follows the quote, this was the last field.
    c = ReadQuotedText(bounded, c, end, quote, &field);
    *cursor = c < end ? c + text::CharLengthAt(bounded, c) : npos;
    return field;
  }
  size_t p = FindCharFrom(bounded, sep, c);
  if (p == npos) {
    *cursor = npos;
    return std::string(bounded.substr(c));
  }
  *cursor = p + 1;
  return std::string(bounded.substr(c, p - c));
}

// FindSubStr for an item separator or pair separator: the usual ones (one or two bytes that are
// never the trail byte of a double-byte character) are matched byte by byte, as FindSubStr
// does, without a call per item.
size_t FindSeparator(std::string_view s, std::string_view part, size_t from) {
  const auto never = [](char c) { return static_cast<unsigned char>(c) < 0x40; };
  if (part.size() == 1 && never(part[0])) {
    for (size_t i = from; i < s.size(); ++i)
      if (s[i] == part[0]) return i;
    return npos;
  }
  // Only the first byte needs the test: if it is a whole character, the second byte starts a new
  // one and cannot be a trail byte either.
  if (part.size() == 2 && never(part[0])) {
    for (size_t i = from; i + 1 < s.size(); ++i)
      if (s[i] == part[0] && s[i + 1] == part[1]) return i;
    return npos;
  }
  return FindSubStr(s, part, from);
}

// Walks the items of s in order, handing each one's name start and Equal position to item
// until it answers true; returns that item's value start, npos when none did. The end of each
// value the walk passed goes to valueEnd. Every lookup goes through this one walk, so the index
// below sees exactly the items FindValueStart does.
template <typename F, typename E>
size_t WalkItems(std::string_view s, std::string_view sep, std::string_view equal, F item,
                 E valueEnd) {
  // With ";" and "=" the text "a=1;b=2" gives item(0, 1), valueEnd(3), item(4, 5), valueEnd(7).
  size_t cur = 0;
  while (cur < s.size()) {
    while (cur < s.size() && SepAt(s, cur, sep)) cur += sep.size();
    if (cur >= s.size()) break;
    // Equal is searched in all of the remaining text, not just up to the next separator. A piece
    // without one therefore becomes part of the next name: "x;a=1" holds a single item named
    // "x;a".
    size_t eq = FindSeparator(s, equal, cur);
    if (eq == npos) break;
    if (item(cur, eq)) return eq + equal.size();
    size_t value = eq + equal.size();
    if (IsQuotedAt(s, value, kQuote)) {
      // A quoted value ends at its closing quote, so separators inside it do not split the item.
      cur = QuotedEnd(s, value);
    } else {
      cur = FindSeparator(s, sep, value);
    }
    // Called once for each item that item() declined, before the next one is handed out; the index
    // constructor relies on this pairing.
    valueEnd(cur == npos ? s.size() : cur);
    if (cur == npos) break;
  }
  return npos;
}

}  // namespace

size_t FindValueStart(std::string_view s, std::string_view name, std::string_view sep,
                      std::string_view equal) {
  return WalkItems(
      s, sep, equal,
      [&](size_t start, size_t eq) { return SameName(s.substr(start, eq - start), name); },
      [](size_t) {});
}

KeyValueIndex::KeyValueIndex(std::string_view s, std::string_view sep, std::string_view equal)
    : s_(s), sep_(sep), equal_(equal) {
  // The item callback answers false throughout, so the walk covers the whole text. Each item is
  // stored with the end of s as a provisional value end, which the second callback then corrects
  // on the item added last.
  WalkItems(
      s, sep, equal,
      [&](size_t start, size_t eq) {
        AddItem({start, eq - start, s.size(), false});
        return false;
      },
      [&](size_t end) { ItemAt(count_ - 1).valueEnd = end; });
}

KeyValueIndex::KeyValueIndex(std::string_view s, PlainText)
    : s_(s), sep_(kItemSep), equal_(kPairSep) {
  IndexPlain(nullptr, nullptr);
}

KeyValueIndex::KeyValueIndex(std::string_view s, PlainText, const NameTable& names, int* items)
    : s_(s), sep_(kItemSep), equal_(kPairSep) {
  IndexPlain(&names, items);
}

// Indexes text made of CR LF lines without the general walk. The long path below gives up, with
// plain_ false, on a quote, a line without Equal or a repeated name; the index then covers only
// part of the text. With a table, items[k] receives the number of the item that answers name k, or
// -1.
void KeyValueIndex::IndexPlain(const NameTable* names, int* items) {
  // Done ahead of every return, so that an empty or refused text does not leave entries unset.
  if (names)
    for (size_t k = 0; k < names->count_; ++k) items[k] = -1;
  // Separators and Equal are below 0x40, never a trail byte: the text is searched byte-wise.
  const char* const p = s_.data();
  const size_t size = s_.size();
  if (size == 0) return;
#if defined(__SSE2__)
  if (size <= 64) return IndexPlainMasked(names, items);
#endif
  // One quote refuses the text, because a quoted value may hold CR LF, which the search below
  // would take for the end of the value.
  if (std::memchr(p, kQuote, size)) {
    plain_ = false;
    return;
  }
  const auto lineEndAt = [&](size_t i) { return i + 1 < size && p[i] == '\r' && p[i + 1] == '\n'; };
  // Dense while every line end is the one separator behind an item.
  dense_ = true;
  size_t cur = 0, itemEnd = npos;
  while (cur < size) {
    if (lineEndAt(cur)) {
      // itemEnd is where the last item stopped. A line end right there is that item's own
      // separator; a leading one, or a second in a row, belongs to no item and ends the dense
      // state.
      dense_ = dense_ && cur == itemEnd;
      cur += 2;
      continue;
    }
    // A name is short: read byte by byte up to its Equal. A line without one would be joined to
    // the next item by the readers.
    size_t eq = cur;
    while (eq < size && p[eq] != '=' && !(p[eq] == '\r' && lineEndAt(eq))) ++eq;
    if (eq == size || p[eq] != '=') {
      plain_ = false;
      return;
    }
    // The value runs to the next CR LF; a CR alone belongs to it.
    size_t end = eq + 1;
    for (;;) {
      const void* cr = end < size ? std::memchr(p + end, '\r', size - end) : nullptr;
      if (!cr) {
        end = size;
        break;
      }
      end = static_cast<size_t>(static_cast<const char*>(cr) - p);
      if (lineEndAt(end)) break;
      ++end;
    }
    if (!AddPlainItem(cur, eq, end, names, items)) return;
    cur = itemEnd = end;
  }
}

#if defined(__SSE2__)
inline void KeyValueIndex::IndexPlainMasked(const NameTable* names, int* items) {
  // AddPlainItem marks the index itself when it refuses a name.
  const auto add = [&](size_t cur, size_t eq, size_t end) {
    return AddPlainItem(cur, eq, end, names, items);
  };
  if (!WalkShortPlainItems(s_, add, &dense_)) {
    plain_ = false;
    dense_ = false;
  }
}
#endif

// Adds one item, or refuses the text when the name is already there. names_ holds the name bits of
// the items so far: a clear bit means the name is new, while a set bit may come from another name
// in the same slot, so the earlier names are then compared. items is used only when a table is
// given.
inline bool KeyValueIndex::AddPlainItem(size_t cur, size_t eq, size_t end,
                                        const NameTable* names, int* items) {
  const std::string_view name(s_.data() + cur, eq - cur);
  const unsigned slot = NameSlot(name);
  const uint64_t bit = uint64_t{1} << slot;
  if (names_ & bit)
    for (size_t i = 0; i < count_; ++i) {
      const Item& seen = ItemAt(i);
      if (text::AnsiSameText(s_.substr(seen.nameStart, seen.nameLength), name)) {
        plain_ = false;
        return false;
      }
    }
  const int number = static_cast<int>(count_);
  AddItem({cur, eq - cur, end, false}, bit);
  // As Classify finds it: the first item of a name answers.
  if (names && (names->bits_ & bit))
    for (int k = names->first_[slot]; k >= 0; k = names->next_[k])
      if (items[k] < 0 && SameName(name, names->names_[k])) {
        // One item fills one entry. A name listed twice in the table leaves its second entry at
        // -1, as plain text has no second item of that name.
        items[k] = number;
        break;
      }
  return true;
}

// Builds one chain of table positions per slot: first_ starts it, next_ continues it and -1 ends
// it. Names with the slots 5, 9, 5 give first_[5] = 0, first_[9] = 1 and next_[0] = 2. bits_
// records the slots in use, so an item with no match is mostly ruled out by one test.
KeyValueIndex::NameTable::NameTable(std::span<const std::string_view> names) {
  for (int8_t& first : first_) first = -1;
  for (std::string_view name : names) {
    // Names behind the 32nd are not entered, and lookups write no items entry for them.
    if (count_ == 32) break;
    const unsigned slot = NameSlot(name);
    names_[count_] = name;
    next_[count_] = -1;
    // Chained behind the names of the same bit, in table order.
    int8_t* link = &first_[slot];
    while (*link >= 0) link = &next_[*link];
    *link = static_cast<int8_t>(count_);
    bits_ |= uint64_t{1} << slot;
    ++count_;
  }
}

// Answers all names of the table in one pass over the items. items needs room for one entry per
// table name, and -1 stays where no untaken item has the name. When a name occurs in several
// items, the first one answers.
void KeyValueIndex::Classify(const NameTable& names, int* items) const {
  for (size_t k = 0; k < names.count_; ++k) items[k] = -1;
  for (size_t i = 0; i < count_; ++i) {
    const Item& item = ItemAt(i);
    if (item.taken) continue;
    const std::string_view name = s_.substr(item.nameStart, item.nameLength);
    const unsigned slot = NameSlot(name);
    if (!(names.bits_ & (uint64_t{1} << slot))) continue;  // no name of the table
    for (int k = names.first_[slot]; k >= 0; k = names.next_[k])
      if (items[k] < 0 && SameName(name, names.names_[k])) {
        items[k] = static_cast<int>(i);
        break;  // an item answers one name
      }
  }
}

// item must be a number that a lookup gave, not its -1 for an absent name, which the cast would
// turn into a huge index. The taken mark is not looked at.
void KeyValueIndex::ReadItem(int item, std::string* value) const {
  ReadValue(ItemAt(static_cast<size_t>(item)), value);
}

std::string_view KeyValueIndex::TakeValue(std::string_view name, std::string* scratch) {
  Item* item = const_cast<Item*>(Find(name));
  if (!item) return {};
  item->taken = true;
  ++taken_;
  return ValueView(*item, scratch);
}

// Only a quoted value is copied: it is decoded into *scratch and the view points there, so it
// holds until scratch changes. A plain value is a view of the indexed text itself.
std::string_view KeyValueIndex::QuotedValueView(const Item& item, std::string* scratch) const {
  const size_t start = ValueStart(item);
  if (IsQuotedAt(s_, start, kQuote)) {
    ReadQuotedText(s_, start, s_.size(), kQuote, scratch);
    return *scratch;
  }
  return s_.substr(start, item.valueEnd - start);
}

void KeyValueIndex::TakeItem(int item) {
  Item& taken = ItemAt(static_cast<size_t>(item));
  // An item must not be counted twice, because RestInto compares taken_ with the number of items
  // to see whether all are gone.
  if (taken.taken) return;
  taken.taken = true;
  ++taken_;
}

const KeyValueIndex::Item* KeyValueIndex::Find(std::string_view name) const {
  // A clear bit ends the search at once; length and first letter then spare most full comparisons.
  // Taken items are passed over, so with "a" present twice, the first Take gives the first value
  // and the next Take the second.
  if (!(names_ & NameBit(name))) return nullptr;
  for (size_t i = 0; i < count_; ++i)
    if (const Item& item = ItemAt(i); !item.taken && item.nameLength == name.size() &&
        (name.empty() || UpperAscii(s_[item.nameStart]) == UpperAscii(name[0])) &&
        SameName(s_.substr(item.nameStart, item.nameLength), name))
      return &item;
  return nullptr;
}

size_t KeyValueIndex::FindValueStart(std::string_view name) const {
  const Item* item = Find(name);
  return item ? ValueStart(*item) : npos;
}

bool KeyValueIndex::Load(std::string_view name, std::string* value) const {
  const Item* item = Find(name);
  if (!item) return false;
  ReadValue(*item, value);
  return true;
}

void KeyValueIndex::LoadEach(std::initializer_list<std::string_view> names,
                             std::string* values) const {
  // ReadEach changes marks only when take is set, which is why a const method can call it with
  // false.
  const_cast<KeyValueIndex*>(this)->ReadEach(names, values, false);
}

void KeyValueIndex::TakeEach(std::initializer_list<std::string_view> names, std::string* values) {
  ReadEach(names, values, true);
}

// Fills values[k] for names[k] in one pass over the items; a name that is not found leaves an
// empty value. At most 32 names are served, and values behind them are not touched. A bit of open
// stands for a name still unanswered: three names start with 7, and 0 ends the pass early.
void KeyValueIndex::ReadEach(std::initializer_list<std::string_view> names, std::string* values,
                             bool take) {
  const size_t count = std::min<size_t>(names.size(), 32);
  for (size_t k = 0; k < count; ++k) values[k].clear();
  // Shifting a 32-bit number by 32 is undefined, so the full set is written out separately.
  uint32_t open = count == 32 ? ~0u : (1u << count) - 1;
  for (size_t i = 0; i < count_; ++i) {
    const Item& item = ItemAt(i);
    if (item.taken) continue;
    const std::string_view itemName = s_.substr(item.nameStart, item.nameLength);
    for (size_t k = 0; k < count && open; ++k) {
      const std::string_view name = names.begin()[k];
      // The first item of a name answers it, as Find does.
      if (!(open & (1u << k)) || name.size() != itemName.size() ||
          (!name.empty() && UpperAscii(name[0]) != UpperAscii(itemName[0])) ||
          !SameName(itemName, name))
        continue;
      ReadValue(item, &values[k]);
      open &= ~(1u << k);
      // When only reading, one item may fill two equal names, just as two calls of Find would. A
      // taken item is gone for the second.
      if (take) {
        ItemAt(i).taken = true;
        ++taken_;
        break;  // an item answers one name
      }
    }
    if (!open) break;
  }
}

std::string KeyValueIndex::Value(std::string_view name) const {
  std::string value;
  if (const Item* item = Find(name)) ReadValue(*item, &value);
  return value;
}

std::string KeyValueIndex::Take(std::string_view name) {
  std::string value;
  if (const Item* item = Find(name)) {
    ReadValue(*item, &value);
    const_cast<Item*>(item)->taken = true;
    ++taken_;
  }
  return value;
}

std::vector<std::pair<std::string, std::string>> KeyValueIndex::Items() const {
  std::vector<std::pair<std::string, std::string>> items;
  for (size_t i = 0; i < count_; ++i) {
    const Item& item = ItemAt(i);
    if (item.taken) continue;
    std::string value;
    ReadValue(item, &value);
    items.emplace_back(std::string(s_.substr(item.nameStart, item.nameLength)), std::move(value));
  }
  return items;
}

std::string KeyValueIndex::Rest() const {
  std::string rest;
  RestInto(&rest);
  return rest;
}

// Writes the text without the taken items, each cut together with one separator behind it. Taking
// b from "a=1;b=2;c=3" leaves "a=1;c=3"; taking c leaves the separator before it: "a=1;b=2;". rest
// must not be the indexed string, since it is cleared while the text is still being read.
void KeyValueIndex::RestInto(std::string* rest) const {
  if (taken_ == 0) {
    rest->assign(s_);
    return;
  }
  if (dense_ && static_cast<size_t>(taken_) == count_) {
    rest->clear();  // nothing but the items and one separator behind each
    return;
  }
  // The pieces between the taken items (each with one separator behind it), measured first:
  // often nothing is left.
  const auto after = [this](const Item& item) {
    return SepAt(s_, item.valueEnd, sep_) ? item.valueEnd + sep_.size() : item.valueEnd;
  };
  // kept is the end of the last cut, and the text from there to the next taken item stays. Items
  // lie in text order without overlap, so the difference cannot wrap. For b in the example above:
  // 4 bytes before it and 3 behind it, 7 in all.
  size_t size = 0, kept = 0;
  for (size_t i = 0; i < count_; ++i)
    if (const Item& item = ItemAt(i); item.taken) {
      size += item.nameStart - kept;
      kept = after(item);
    }
  size += s_.size() - kept;
  rest->clear();
  if (size == 0) return;
  rest->reserve(size);
  kept = 0;
  for (size_t i = 0; i < count_; ++i)
    if (const Item& item = ItemAt(i); item.taken) {
      rest->append(s_.data() + kept, item.nameStart - kept);
      kept = after(item);
    }
  rest->append(s_.data() + kept, s_.size() - kept);
}

void KeyValueIndex::ReadValue(const Item& item, std::string* value) const {
  const size_t start = ValueStart(item);
  if (IsQuotedAt(s_, start, kQuote))
    ReadQuotedText(s_, start, s_.size(), kQuote, value);
  else
    value->assign(s_.substr(start, item.valueEnd - start));
}

// An absent name leaves *value as it was; a present but empty value answers true and empties it.
bool loadValue(std::string_view s, std::string_view name, std::string* value,
               std::string_view sep, std::string_view equal) {
  size_t start = FindValueStart(s, name, sep, equal);
  if (start == npos) return false;
  ValueEnd(s, start, sep, value);
  return true;
}

void setValue(std::string* s, std::string_view name, std::string_view value,
              std::string_view sep, std::string_view equal) {
  // Built before *s changes, so value may itself be a view into *s.
  std::string stored = StoredForm(value, sep, equal);
  size_t start = FindValueStart(*s, name, sep, equal);
  if (start != npos) {
    // The end lies behind the closing quote of a quoted value, so its old quotes are replaced
    // along with it.
    size_t end = ValueEnd(*s, start, sep, nullptr);
    s->replace(start, end - start, stored);
    return;
  }
  // A text that already ends in the separator gets no second one: "a=1" and "a=1;" both become
  // "a=1;b=2". The name is written without quoting, so it must contain neither sep nor equal.
  if (!s->empty() && !endWith(*s, sep)) s->append(sep);
  s->append(name);
  s->append(equal);
  s->append(stored);
}

std::string ExtractValue(std::string* s, std::string_view name, std::string_view sep,
                         std::string_view equal) {
  size_t start = FindValueStart(*s, name, sep, equal);
  if (start == npos) return std::string();
  std::string value;
  size_t end = ValueEnd(*s, start, sep, &value);
  if (SepAt(*s, end, sep)) end += sep.size();
  // SameName accepts only names of equal length, so the length of name leads back to the start of
  // the item. Taking a from "a=1;b=2": the value starts at 2, the item at 0, and "b=2" remains.
  size_t itemStart = start - equal.size() - name.size();
  s->erase(itemStart, end - itemStart);
  return value;
}

// An empty spec means the default pair, ";" changes only the separator, and ";|:" sets ";" and
// ":". The first bar divides the spec, so a separator cannot contain one. Parts taken from spec
// are views, so spec must outlive them.
void SplitSepSpec(std::string_view spec, std::string_view* sep, std::string_view* equal) {
  if (spec.empty()) {
    *sep = kItemSep;
    *equal = kPairSep;
    return;
  }
  size_t bar = FindCharFrom(spec, '|');
  if (bar == npos) {
    *sep = spec;
    *equal = kPairSep;
    return;
  }
  *sep = spec.substr(0, bar);
  *equal = spec.substr(bar + 1);
}

std::string GetSepValue(std::string_view s, std::string_view name, std::string_view spec) {
  std::string_view sep, equal;
  SplitSepSpec(spec, &sep, &equal);
  std::string value;
  loadValue(s, name, &value, sep, equal);
  return value;
}

void SetSepValue(std::string* s, std::string_view name, std::string_view value,
                 std::string_view spec) {
  std::string_view sep, equal;
  SplitSepSpec(spec, &sep, &equal);
  setValue(s, name, value, sep, equal);
}

bool LoadIntValue(std::string_view s, std::string_view name, int* value, std::string_view sep,
                  std::string_view equal) {
  std::string text;
  // False covers both a missing name and a text that TryParseInt refuses; the caller cannot tell
  // them apart.
  return loadValue(s, name, &text, sep, equal) && TryParseInt(text, value);
}

void SetIntValue(std::string* s, std::string_view name, int value, std::string_view sep,
                 std::string_view equal) {
  setValue(s, name, std::to_string(value), sep, equal);
}

bool LoadFltValue(std::string_view s, std::string_view name, long double* value,
                  std::string_view sep, std::string_view equal) {
  std::string text;
  return loadValue(s, name, &text, sep, equal) && TryParseFloat(text, value);
}

void SetFltValue(std::string* s, std::string_view name, long double value, std::string_view sep,
                 std::string_view equal) {
  setValue(s, name, FloatToPlainText(18, value), sep, equal);
}

bool LoadBoolValue(std::string_view s, std::string_view name, bool* value, std::string_view sep,
                   std::string_view equal) {
  std::string text;
  // The answer says whether the name was found, not what the value is. Only the exact text "true"
  // sets *value; "True" and "1" give false.
  if (!loadValue(s, name, &text, sep, equal)) return false;
  *value = text == "true";
  return true;
}

void SetBoolValue(std::string* s, std::string_view name, bool value, std::string_view sep,
                  std::string_view equal) {
  setValue(s, name, value ? "true" : "false", sep, equal);
}

bool LoadRectValue(std::string_view s, std::string_view name, IntRect* rect,
                   std::string_view sep, std::string_view equal) {
  std::string text;
  if (!loadValue(s, name, &text, sep, equal)) return false;
  size_t cursor = 0;
  int* parts[4] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
  // The four numbers are separated by dots in the order left, top, right, bottom. Once the text is
  // used up the fields are empty and count as 0: "10.20" gives 10, 20, 0, 0.
  for (int* part : parts) *part = ParseIntDef(NextQuotedField(text, &cursor, '.', kQuote), 0);
  return true;
}

bool LoadParam(std::string_view s, std::string_view name, std::string* value) {
  return loadValue(s, name, value, kParamSep, kPairSep);
}
void SetParam(std::string* s, std::string_view name, std::string_view value) {
  setValue(s, name, value, kParamSep, kPairSep);
}
bool LoadIntParam(std::string_view s, std::string_view name, int* value) {
  return LoadIntValue(s, name, value, kParamSep, kPairSep);
}
void SetIntParam(std::string* s, std::string_view name, int value) {
  SetIntValue(s, name, value, kParamSep, kPairSep);
}
bool LoadFltParam(std::string_view s, std::string_view name, long double* value) {
  return LoadFltValue(s, name, value, kParamSep, kPairSep);
}
void SetFltParam(std::string* s, std::string_view name, long double value) {
  SetFltValue(s, name, value, kParamSep, kPairSep);
}
bool LoadBoolParam(std::string_view s, std::string_view name, bool* value) {
  return LoadBoolValue(s, name, value, kParamSep, kPairSep);
}
void SetBoolParam(std::string* s, std::string_view name, bool value) {
  SetBoolValue(s, name, value, kParamSep, kPairSep);
}
std::string GetParam(std::string_view s, std::string_view name) {
  std::string value;
  LoadParam(s, name, &value);
  return value;
}
void PutParam(std::string* s, std::string_view name, std::string_view value) {
  SetParam(s, name, value);
}

bool EndsInLoneLeadByte(std::string_view value) {
  // Being in the lead byte range is not enough, because trail bytes share it. In the character
  // 0xD6 0xD0 the last byte completes a pair and the answer is false; a single 0xD6 gives true.
  return !value.empty() && text::IsLeadByte(static_cast<unsigned char>(value.back())) &&
         IsCharStart(value, value.size() - 1);
}

std::string QuoteText(std::string_view s, char quote) {
  std::string out(1, quote);
  // Doubling keeps an inner quote from ending the value: a"b becomes "a""b".
  out += ReplaceCharWithStr(s, quote, std::string(2, quote));
  out += quote;
  return out;
}

std::string DequoteText(std::string_view s, char quote) {
  std::string out;
  // Text that does not start with the quote gives an empty result, not the text itself.
  if (!s.empty() && s[0] == quote) ReadQuotedText(s, 0, s.size(), quote, &out);
  return out;
}

bool IsQuotedAt(std::string_view s, size_t pos, char quote) {
  // Any later quote counts as the closing one, even behind the next separator. A quote with no
  // other behind it is ordinary text, so its value runs to the separator like an unquoted one.
  return pos < s.size() && s[pos] == quote && FindCharFrom(s, quote, pos + 1) != npos;
}

// pos must be that of the opening quote. The result is the position behind the closing quote, or
// end when there is none, and *out then holds everything read. For "a""b" the text is a"b and the
// position 6. s must not be a view of *out, which is cleared first.
size_t ReadQuotedText(std::string_view s, size_t pos, size_t end, char quote, std::string* out) {
  out->clear();
  end = std::min(end, s.size());
  size_t i = pos + 1;
  while (i < end) {
    if (s[i] == quote) {
      if (i + 1 < end && s[i + 1] == quote) {
        out->push_back(quote);
        i += 2;
        continue;
      }
      return i + 1;
    }
    // A character is copied whole, so its trail byte is not tested as a quote; the limit keeps a
    // lead byte just before end from reaching past it.
    size_t n = std::min(text::CharLengthAt(s, i), end - i);
    out->append(s.substr(i, n));
    i += n;
  }
  return end;
}

std::string NextQuotedField(std::string_view s, size_t* cursor, char sep, char quote) {
  return ReadField(s, cursor, sep, quote, s.size());
}

std::string NextField(std::string_view s, size_t* cursor, char sep, size_t length) {
  // length counts from the cursor. Limiting it to the size of s before adding keeps a huge value
  // such as npos from wrapping around.
  size_t end = *cursor == npos ? s.size() : std::min(s.size(), *cursor + std::min(length, s.size()));
  return ReadField(s, cursor, sep, kQuote, end);
}

std::string NextRecordText(std::string_view s, size_t* cursor, char fieldSep, char recordEnd) {
  size_t c = *cursor;
  // A text that ends in recordEnd leaves the cursor at its size, so the call after the last record
  // arrives here and returns an empty one.
  if (c == npos || c >= s.size()) {
    *cursor = npos;
    return std::string();
  }
  // The record is returned as raw text, still quoted, so its fields can be read from it
  // afterwards. With ',' and ';' the text a,"b;c";d gives a,"b;c" and then d.
  const size_t start = c;
  std::string ignored;
  for (;;) {
    if (c >= s.size()) {
      *cursor = npos;
      return std::string(s.substr(start));
    }
    if (s[c] == recordEnd) {
      *cursor = c + 1;
      return std::string(s.substr(start, c - start));
    }
    // Quotes count only at the start of a field. The quoted part is read just for its end, which
    // steps over any recordEnd inside it.
    if (IsQuotedAt(s, c, kQuote)) {
      c = ReadQuotedText(s, c, s.size(), kQuote, &ignored);
      if (c < s.size() && s[c] == fieldSep) ++c;
      continue;
    }
    while (c < s.size() && s[c] != fieldSep && s[c] != recordEnd) c += text::CharLengthAt(s, c);
    if (c < s.size() && s[c] == fieldSep) ++c;
  }
}

std::pair<std::string, std::string> SplitAtChar(std::string_view s, char c) {
  size_t p = FindCharFrom(s, c);
  if (p == npos) return {std::string(s), std::string()};
  return {std::string(s.substr(0, p)), std::string(s.substr(p + 1))};
}

std::string strCut(std::string* s, std::string_view sep) {
  size_t p = FindSubStr(*s, sep);
  std::string head;
  // Without sep the whole text becomes the head and *s is left empty, which is what ends the loop
  // in CutStrToList.
  if (p == npos) {
    head.swap(*s);
    return head;
  }
  head = s->substr(0, p);
  s->erase(0, p + sep.size());
  return head;
}

std::string TakeLastToken(std::string* s, char c) {
  size_t last = npos;
  // The search runs forward and keeps the last hit, because going backwards a trail byte cannot be
  // told from a character of its own. With '.' the text "a.b.c" gives "c" and keeps "a.b".
  for (size_t p = FindCharFrom(*s, c); p != npos; p = FindCharFrom(*s, c, p + 1)) last = p;
  std::string tail;
  if (last == npos) {
    tail.swap(*s);
    return tail;
  }
  tail = s->substr(last + 1);
  s->resize(last);
  return tail;
}

std::string TextBefore(std::string_view s, std::string_view sep) {
  size_t p = FindSubStr(s, sep);
  // A missing sep gives an empty text here, whereas strCut would return everything.
  return p == npos ? std::string() : std::string(s.substr(0, p));
}

std::string TextAfter(std::string_view s, std::string_view sep) {
  size_t p = FindSubStr(s, sep);
  return p == npos ? std::string() : std::string(s.substr(p + sep.size()));
}

std::string TextBetween(std::string_view startMark, std::string_view endMark, std::string_view s) {
  size_t p = FindSubStr(s, startMark);
  if (p == npos) return std::string();
  size_t from = p + startMark.size();
  // The end mark counts only behind the start mark, so both may be the same text. If either is
  // missing, the result is empty.
  size_t q = FindSubStr(s, endMark, from);
  return q == npos ? std::string() : std::string(s.substr(from, q - from));
}

// Appends the pieces to list. The loop stops once nothing is left, so "a;" gives just "a", while
// SplitToArray gives "a" and an empty piece.
void CutStrToList(std::string_view s, std::string_view sep, std::vector<std::string>* list) {
  std::string rest(s);
  while (!rest.empty()) list->push_back(strCut(&rest, sep));
}

// An empty text clears arr; other text appends its pieces to what arr already holds.
void SplitToArray(std::vector<std::string>* arr, std::string_view s, std::string_view sep) {
  if (s.empty()) {
    arr->clear();
    return;
  }
  // The text counts up to its first NUL; without one, find gives npos and everything is kept.
  s = s.substr(0, s.find('\0'));
  // Without a separator the text is one piece; the loop below advances only by what it finds plus
  // the length of sep.
  if (sep.empty()) {
    arr->emplace_back(s);
    return;
  }
  size_t from = 0;
  for (size_t p = FindSubStr(s, sep); p != npos; p = FindSubStr(s, sep, from)) {
    arr->emplace_back(s.substr(from, p - from));
    from = p + sep.size();
  }
  arr->emplace_back(s.substr(from));
}

void SplitToIntArray(std::vector<int>* arr, std::string_view s, std::string_view sep) {
  std::vector<std::string> pieces;
  // Filled from a fresh list, because SplitToArray appends. An empty text therefore leaves arr
  // empty, and an unreadable piece becomes 0 below.
  SplitToArray(&pieces, s, sep);
  arr->clear();
  arr->reserve(pieces.size());
  for (const std::string& piece : pieces) arr->push_back(ParseIntRoundDef(piece, 0));
}

std::string JoinFirstStrings(const std::vector<std::string>& list, std::string_view sep,
                             int maxCount) {
  size_t n = maxCount < 0 ? list.size() : std::min(list.size(), static_cast<size_t>(maxCount));
  // Leaves before n - 1 is computed, which would wrap around for 0.
  if (n == 0) return std::string();
  size_t total = sep.size() * (n - 1);
  for (size_t i = 0; i < n; ++i) total += list[i].size();
  std::string out;
  out.reserve(total);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += sep;
    out += list[i];
  }
  return out;
}

std::string JoinArray(const std::vector<std::string>& arr, std::string_view sep) {
  return JoinFirstStrings(arr, sep, -1);
}
std::string JoinStrings(const std::vector<std::string>& list, std::string_view sep) {
  return JoinFirstStrings(list, sep, -1);
}
std::string strList2Str(const std::vector<std::string>& list, std::string_view sep) {
  return JoinFirstStrings(list, sep, -1);
}

std::string JoinOpenArray(const std::vector<std::string>& arr, std::string_view sep,
                          bool skipEmpty) {
  std::string out;
  for (size_t i = 0; i < arr.size(); ++i) {
    if (skipEmpty && arr[i].empty()) continue;
    if (i > 0) out += sep;
    out += arr[i];
  }
  return out;
}

}  // namespace tw::core
