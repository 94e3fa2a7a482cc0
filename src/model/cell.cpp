#include "model/cell.h"

#include <array>
#include <algorithm>
#include <bit>
#include <initializer_list>
#include <span>
#include <cstring>
#include <typeinfo>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/cell_factory.h"
#include "model/block_regions.h"
#include "model/cell_pool.h"
#include "model/cell_report.h"
#include "core/change_count.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/plain_items.h"
#include "core/strfunc.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "formula/calc_provider.h"
#include "model/defs/report_records.h"
#include "model/query_form.h"
#include "model/prop_text.h"
#include "model/value_kinds.h"
#include "platform/text/gbk.h"
#include "platform/win/window.h"
#include "ui/controls/caption_layout.h"
#include "ui/controls/formatted_box.h"
#include "ui/draw/cell_canvas.h"
#include "ui/draw/cell_text.h"

namespace tw::model {

bool QueryInputMode = false;

void SplitConditionOperator(const std::string& text, std::string& op, std::string& value) {
  const size_t end = text.find_first_not_of("><=!,");
  op = text.substr(0, end == std::string::npos ? text.size() : end);
  value = end == std::string::npos ? std::string() : text.substr(end);
}
bool CellPermissionEditMode = false;

namespace {
// The reports marked as query forms: few at a time, so a list serves.
// Never freed: a report destroyed during exit still unmarks itself.
std::vector<const ICellReport*>& QueryForms() {
  static auto* forms = new std::vector<const ICellReport*>;
  return *forms;
}
}  // namespace

void SetQueryForm(const ICellReport* report, bool on) {
  if (!report) return;
  std::vector<const ICellReport*>& forms = QueryForms();
  const auto at = std::find(forms.begin(), forms.end(), report);
  if (on && at == forms.end()) forms.push_back(report);
  if (!on && at != forms.end()) forms.erase(at);
}

bool IsQueryForm(const ICellReport* report) {
  const std::vector<const ICellReport*>& forms = QueryForms();
  return report && !forms.empty() && std::find(forms.begin(), forms.end(), report) != forms.end();
}

bool InQueryInput(const ICellReport* report) { return QueryInputMode || IsQueryForm(report); }

namespace {
// The compiled form of the logical constant false: result type, code 1, the literal.
const std::string kCompiledFalse = std::string("L") + '\x01' + "False";
}  // namespace

// ---- TCell ----

TCell::TCell() = default;

TCell::~TCell() {
  if (Style_) StylePool().Release(Style_);
}

TCell::TSide::~TSide() = default;

TCell::TSide& TCell::Side() {
  if (!Side_) Side_ = NewSide();
  return *Side_;
}

std::unique_ptr<TCell::TSide> TCell::NewSide() const { return std::make_unique<TSide>(); }

void TCell::InitProps() {
  if (Side_) Side_->AddProps.reset();
}

core::TStringMap& TCell::AddProps() {
  std::unique_ptr<core::TStringMap>& props = Side().AddProps;
  if (!props) props = std::make_unique<core::TStringMap>(";", "=");
  return *props;
}

const core::TStringMap& TCell::AddProps() const {
  static const core::TStringMap kNone(";", "=");
  return Side_ && Side_->AddProps ? *Side_->AddProps : kNone;
}

void TCell::Assign(const TCell& source) {
  PropText_ = source.PropText_;
  SetStyle(source.Style_);
  Report_ = source.Report_;
  TCell::SetPropText(PropText_);
}

std::unique_ptr<TCell> TCell::Clone() const {
  std::unique_ptr<TCell> copy = NewInstance();
  copy->Assign(*this);
  copy->SetPropText(PropText_);
  return copy;
}

void TCell::Draw(view::ICellCanvas& canvas, const view::TRect& rect, float zoom, uint32_t flags) {
  DrawText(canvas, rect, zoom, flags, GetDisplayText());
}

void TCell::DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float, uint32_t flags,
                     const std::string& text) {
  if (flags & (0x2 | 0x800)) return;
  view::TRect inner = rect;
  ++inner.Left;
  --inner.Right;
  // A cell without style lays out its text as the default style does.
  TTextLayout format;
  UnpackTextLayout(DefaultCellStyle().textFormat, format);
  GetTextFormat(format);
  if (flags & 0x2000) format = ApplyLinkLayout(format);
  view::DrawCellText(canvas, inner, text, format);
}

std::string TCell::GetFullName() const {
  return (Report_ ? Report_->GetName() : std::string()) + "->" + GetName();
}

void TCell::SetPropText(const std::string& text) {
  StorePropText(text);
  core::KeyValueIndex props(PropText_.get());
  ReadCellProps(props);
}

void TCell::StorePropText(const std::string& text) {
  // Lines without "=" go behind every item, where they join nothing, and stay there: writers
  // add their keys in front of them (GetPropText), so a text survives any number of cycles.
  PropText_ = IsPlainPropText(text) ? text : NormalisePropText(text);
}

namespace {
// The keys every cell reads (and leaves in its text), then the data cell's own, then its
// holder's.
enum CellKey : size_t {
  kAddProps, kPrintColor, kTabOrder, kCellKeys,
  kId = kCellKeys, kPrefix, kSuffix, kAllowNull, kAllowNullZz, kAllowNullHz, kDbFieldName,
  kSwOption, kIsAutoSum, kHolderKeysStart,
  kDataCellKeys = kHolderKeysStart + TDataCellImpl::kHolderKeys
};
constexpr std::string_view kDataCellKeyNames[kDataCellKeys] = {
    "addprops",  "printcolor",      "taborder",        "id",          "Prefix",   "Suffix",
    "AllowNull", "AllowNullExp.zz", "AllowNullExp.hz", "DBFieldName", "swoption", "IsAutoSum",
    "Havesprt"};
static_assert(TDataCellImpl::kHolderKeys == 1, "the holder keys follow the cell's, in order");
// One bit per key, for asking whether any of some keys is there.
constexpr uint32_t KeyBits(std::initializer_list<CellKey> keys) {
  uint32_t bits = 0;
  for (const CellKey key : keys) bits |= uint32_t{1} << key;
  return bits;
}

const core::KeyValueIndex::NameTable& CellKeyNames() {
  static const core::KeyValueIndex::NameTable kNames(
      std::span<const std::string_view>(kDataCellKeyNames).first(kCellKeys));
  return kNames;
}
const core::KeyValueIndex::NameTable& DataCellKeyNames() {
  static const core::KeyValueIndex::NameTable kNames(kDataCellKeyNames);
  return kNames;
}

// The id as core::TryParseInt reads it; the usual one, a few plain digits, is read here.
inline bool ReadId(std::string_view text, int* id) {
  if (!text.empty() && text.size() <= 9) {
    unsigned value = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
      const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    if (i == text.size()) {
      *id = static_cast<int>(value);
      return true;
    }
  }
  return core::TryParseInt(text, id);
}

// Keys found by an index of the text (the items of keys first .. first + count, -1 when
// absent): Has, View (valid until the next View), Take (out of the stored text) and the text
// the taken keys leave.
class TIndexedKeys {
 public:
  TIndexedKeys(core::KeyValueIndex& props, const int* items) : props_(props), items_(items) {}
  bool Has(size_t key) const { return items_[key] >= 0; }
  // Any of the keys is there (an absent key's item is -1: all bits set).
  template <CellKey... Keys>
  bool HasAny() const {
    return (items_[Keys] & ...) >= 0;
  }
  std::string_view View(size_t key) {
    return Has(key) ? props_.ItemValue(items_[key], &scratch_) : std::string_view();
  }
  bool ReadId(size_t key, int* id) { return model::ReadId(View(key), id); }
  void Take(size_t key) {
    if (Has(key)) props_.TakeItem(items_[key]);
  }
  void RestInto(std::string* rest) const { props_.RestInto(rest); }

 private:
  core::KeyValueIndex& props_;
  const int* items_;
  std::string scratch_;
};

// A name is a key as the index compares names: ASCII letters in either case, every other byte
// as it is (no byte of a double-byte character equals an ASCII one). A short text's name is read
// from the text's copy (core::TShortTextCopy) 16 bytes at once together with its Equal: with
// 0x20 set where the key has letters and only the key's bytes and Equal kept, it is the key in
// small letters and Equal. (A longer or shorter name has no Equal there: names hold none.)
struct TKeyPattern {
  alignas(16) unsigned char bytes[16] = {}, letters[16] = {}, kept[16] = {};
};
constexpr TKeyPattern KeyPattern(std::string_view key) {
  TKeyPattern pattern;
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    pattern.bytes[i] = static_cast<unsigned char>(letter ? c | 0x20 : c);
    pattern.letters[i] = letter ? 0x20 : 0;
    pattern.kept[i] = 0xFF;
  }
  pattern.bytes[key.size()] = '=';
  pattern.kept[key.size()] = 0xFF;
  return pattern;
}
constexpr auto kDataCellKeyPatterns = [] {
  std::array<TKeyPattern, kDataCellKeys> patterns;
  for (size_t k = 0; k < kDataCellKeys; ++k) patterns[k] = KeyPattern(kDataCellKeyNames[k]);
  return patterns;
}();

// The one key a name (of 2 to 15 bytes) may be, by its size, its first and its last but one
// byte (of a letter, its low five bits: the same in either case); -1 for none.
constexpr size_t KeySlot(size_t size, char first, char beforeLast) {
  return (size + (static_cast<unsigned char>(first) & 31u) +
          9 * (static_cast<unsigned char>(beforeLast) & 31u)) & 31;
}
constexpr auto kDataCellKeySlots = [] {
  std::array<int8_t, 32> slots;
  slots.fill(-1);
  for (size_t k = 0; k < kDataCellKeys; ++k) {
    const std::string_view key = kDataCellKeyNames[k];
    slots[KeySlot(key.size(), key[0], key[key.size() - 2])] = static_cast<int8_t>(k);
  }
  return slots;
}();
constexpr bool EveryKeyHasItsSlot() {
  for (size_t k = 0; k < kDataCellKeys; ++k) {
    const std::string_view key = kDataCellKeyNames[k];
    if (key.size() < 2 || key.size() > 15 ||
        kDataCellKeySlots[KeySlot(key.size(), key[0], key[key.size() - 2])] != static_cast<int>(k))
      return false;
  }
  return true;
}
static_assert(EveryKeyHasItsSlot(), "keys of 2 to 15 bytes, no two in one slot");

// The data cell's key a name of a short text is (the name at p in the text's copy), or -1.
inline int DataCellKeyAt(const char* p, size_t size) {
  if (size < 2 || size > 15) return -1;
  const int key = kDataCellKeySlots[KeySlot(size, p[0], p[size - 2])];
  if (key < 0) return -1;
#if defined(__SSE2__)
  const TKeyPattern& k = kDataCellKeyPatterns[static_cast<size_t>(key)];
  const auto load = [](const unsigned char* bytes) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
  };
  const __m128i name = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i folded = _mm_and_si128(_mm_or_si128(name, load(k.letters)), load(k.kept));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(folded, load(k.bytes))) == 0xFFFF ? key : -1;
#else
  return text::AnsiSameAscii(std::string_view(p, size), kDataCellKeyNames[key]) ? key : -1;
#endif
}

// Up to eight plain digits (at p in a short text's copy) read as ReadId reads them; false for
// other values, which ReadId then reads.
inline bool ReadShortDigits(const char* p, size_t size, int* id) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (size == 0 || size > 8) return false;
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // The digits moved to the word's end, '0' in front of them (the first byte is the lowest).
  const unsigned pad = 8 * static_cast<unsigned>(8 - size);
  word <<= pad;
  if (pad) word |= uint64_t{0x3030303030303030} >> (64 - pad);
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
  if (((word & kHigh) | (((word + 0x0606060606060606) & kHigh) >> 4)) != 0x3333333333333333)
    return false;
  // Pairs of digits, then fours, then all eight.
  word = (word & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
  word = (word & 0x00FF00FF00FF00FF) * 6553601 >> 16;
  *id = static_cast<int>(static_cast<uint32_t>((word & 0x0000FFFF0000FFFF) * 42949672960001 >> 32));
  return true;
}

// The keys of a short text in normal form, each item handed to its key as it is met: the same
// answers TIndexedKeys gives over the text's plain index.
class TQuickKeys {
 public:
  explicit TQuickKeys(std::string_view text) : text_(text) {}
  // False for a text this reader does not read (not in normal form, or not short): the index
  // reads it then.
  bool Read() {
    // Each item is read where it is found (the walk has a few places that find one).
    const auto add = [this](size_t name, size_t equal, size_t end)
                         __attribute__((always_inline)) { return Add(name, equal, end); };
    return core::WalkShortPlainItems(text_, add, &dense_, &copy_);
  }
  bool Has(size_t key) const { return (found_ >> key) & 1; }
  template <CellKey... Keys>
  bool HasAny() const {
    return found_ & KeyBits({Keys...});
  }
  std::string_view View(size_t key) const {
    if (!Has(key)) return {};
    const TItem& item = items_[at_[key]];
    return std::string_view(text_.data() + item.equal + 1, item.end - item.equal - 1u);
  }
  bool ReadId(size_t key, int* id) const {
    if (Has(key)) {
      const TItem& item = items_[at_[key]];
      if (ReadShortDigits(copy_.bytes + item.equal + 1, item.end - item.equal - 1u, id))
        return true;
    }
    return model::ReadId(View(key), id);
  }
  void Take(size_t key) {
    if (Has(key)) taken_ |= uint64_t{1} << at_[key];
  }
  // The text without the taken items, each with the line end behind it.
  void RestInto(std::string* rest) const {
    if (!taken_) {
      rest->assign(text_);
      return;
    }
    if (dense_ && taken_ == (uint64_t{1} << count_) - 1) {
      rest->clear();  // nothing but the items and one line end behind each
      return;
    }
    const auto after = [this](const TItem& item) -> size_t {
      return item.end < text_.size() ? item.end + 2u : item.end;
    };
    size_t size = 0, kept = 0;
    for (uint64_t left = taken_; left; left &= left - 1) {
      const TItem& item = items_[std::countr_zero(left)];
      size += item.name - kept;
      kept = after(item);
    }
    size += text_.size() - kept;
    rest->clear();
    if (size == 0) return;
    rest->reserve(size);
    kept = 0;
    for (uint64_t left = taken_; left; left &= left - 1) {
      const TItem& item = items_[std::countr_zero(left)];
      rest->append(text_.data() + kept, item.name - kept);
      kept = after(item);
    }
    rest->append(text_.data() + kept, text_.size() - kept);
  }

 private:
  // The most items a short text has: each takes its Equal, and a line end unless it is last.
  static constexpr size_t kMaxItems = (core::kShortPlainTextBytes + 2) / 3;
  static_assert(kMaxItems <= 64, "an item's bit in taken_");
  static_assert(core::kShortPlainTextBytes < 256, "places in a byte");
  struct TItem {
    uint8_t name, equal, end;
  };
  // An item met (name start, Equal, value end); false when the text is left to the index.
  [[gnu::always_inline]] bool Add(size_t name, size_t equal, size_t end) {
    const int key = DataCellKeyAt(copy_.bytes + name, equal - name);
    if (key >= 0) {
      const uint32_t bit = uint32_t{1} << key;
      if (found_ & bit) return false;  // a key given twice: the text is no normal form
      found_ |= bit;
      at_[key] = count_;
    } else if (!NewName(name, equal)) {
      return false;
    }
    items_[count_++] = {static_cast<uint8_t>(name), static_cast<uint8_t>(equal),
                        static_cast<uint8_t>(end)};
    return true;
  }
  // A name of no key is new unless a name before it is the same as the plain index compares
  // them (AnsiSameText); no such name is the same as a key's name, which is ASCII.
  bool NewName(size_t name, size_t equal) {
    const std::string_view text(text_.data() + name, equal - name);
    for (size_t i = 0; i < others_; ++i) {
      const TItem& seen = items_[other_[i]];
      if (static_cast<size_t>(seen.equal - seen.name) == text.size() &&
          text::AnsiSameText(std::string_view(text_.data() + seen.name, text.size()), text))
        return false;
    }
    other_[others_++] = static_cast<uint8_t>(count_);
    return true;
  }
  std::string_view text_;
  uint8_t at_[kDataCellKeys];  // the item of each key found
  uint8_t count_ = 0, others_ = 0;
  bool dense_ = false;
  uint32_t found_ = 0;  // keys
  uint64_t taken_ = 0;  // items
  TItem items_[kMaxItems];
  uint8_t other_[kMaxItems];
  core::TShortTextCopy copy_;
};

// The holder reads its keys (first .. first + kHolderKeys of keys); true when it took them.
template <typename Keys>
bool TakeHolderKeys(TDataCellImpl& holder, Keys& keys, size_t first) {
  static_assert(TDataCellImpl::kHolderKeys == 1, "one view at a time");
  TDataCellImpl::THolderKeys found;
  for (size_t k = 0; k < TDataCellImpl::kHolderKeys; ++k) {
    found.found[k] = keys.Has(first + k);
    found.value[k] = keys.View(first + k);
  }
  if (!holder.TakeProps(found)) return false;
  for (size_t k = 0; k < TDataCellImpl::kHolderKeys; ++k) keys.Take(first + k);
  return true;
}
}  // namespace

template <typename Keys>
void TCell::ApplyCellProps(Keys& keys) {
  if (Side_) {
    Side_->PrintColor = kNoPrintColor;
    Side_->TabOrder = kNoTabOrder;
  }
  if (!keys.template HasAny<kAddProps, kPrintColor, kTabOrder>()) return;
  if (keys.Has(kAddProps)) AddProps().mergeStr(keys.View(kAddProps));
  int color = 0;
  if (keys.Has(kPrintColor) && core::TryParseInt(keys.View(kPrintColor), &color))
    Side().PrintColor = static_cast<uint32_t>(color);
  if (keys.Has(kTabOrder))
    Side().TabOrder = core::ParseIntRoundDef(keys.View(kTabOrder), kNoTabOrder);
}

void TCell::ReadCellProps(core::KeyValueIndex& props) {
  int items[kCellKeys];
  props.Classify(CellKeyNames(), items);
  TIndexedKeys keys(props, items);
  ApplyCellProps(keys);
}

std::string TCell::GetDetailName() const {
  return core::UnescapeAttrValue(core::GetSepValue(GetPropText(), "DetailName", ""));
}

std::string TCell::GetNote() const {
  return core::UnescapeAttrValue(core::GetSepValue(GetPropText(), "note", ""));
}

std::string TCell::GetPropValue(const std::string& name) const {
  return core::GetSepValue(GetPropText(), name, "");
}

void TCell::SetStyle(TResEntry* style) {
  if (style == Style_) return;
  TResEntry* old = Style_;
  Style_ = style ? StylePool().Share(style) : nullptr;
  if (old) StylePool().Release(old);
}

// ---- TDataCellImpl ----

bool TDataCellImpl::Validate(std::string&, std::string& message, const std::string&) {
  message.clear();
  return true;
}

std::unique_ptr<TDataCellImpl> TDataCellImpl::Clone() const {
  std::unique_ptr<TDataCellImpl> copy = NewInstance();
  std::string text = StoredPropText();
  copy->SetPropText(text);
  copy->CopySettingsFrom(*this);
  return copy;
}

const std::string& TDataCellImpl::StoredPropText() const {
  static const std::string kNone;
  return kNone;
}

void TDataCellImpl::CopySettingsFrom(const TDataCellImpl& source) {
  DataLen_ = source.DataLen_;
  SetDecLen(source.GetDecLen());
  std::string text = source.StoredPropText();
  source.GetPropText(text);  // with the keys the source holder took out of its text
  SetPropText(text);
}

ICellReport* TDataCellImpl::OwnerReport() const { return Owner_ ? Owner_->Report() : nullptr; }

// ---- TDataCell ----

TDataCell* AsDataCell(TCell* cell) {
  if (cell && typeid(*cell) == typeid(TDataCell)) return static_cast<TDataCell*>(cell);
  return dynamic_cast<TDataCell*>(cell);
}

namespace {
constinit TLastingSlotPool DataCells(sizeof(TDataCell));
// A task holds a formula record per formula cell: 8-byte slots fit it whole.
constinit TLastingSlotPool FormulaRecords(sizeof(TCellExp), 8);
}  // namespace

void GiveBackEmptyCellMemory() {
  DataCells.GiveBackEmpty();
  FormulaRecords.GiveBackEmpty();
  TBlockRegions::Shared().GiveBackEmpty();
}

void* TDataCell::operator new(size_t size) { return DataCells.Take(size); }
void TDataCell::operator delete(void* cell, size_t size) { DataCells.Give(cell, size); }
void* TCellExp::operator new(size_t size) { return FormulaRecords.Take(size); }
void TCellExp::operator delete(void* exp, size_t size) { FormulaRecords.Give(exp, size); }

// Eleven 16-byte slot grains on the usual 64-bit build: the holder room of 80 bytes takes the
// built-in holders (see cell_factory.cpp), and the members leave no gaps.
#if defined(__x86_64__) && defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
static_assert(sizeof(TDataCell) == 176);
#endif

namespace {
core::TChangeCount FieldNames;
}  // namespace

uint64_t FieldNamesCount() { return FieldNames.Read(); }

void FieldNamesChanged() { FieldNames.Changed(); }

TDataCell::TDataCell() = default;

TDataCell::TDataCell(const TStart& start) : Field_(TField::Name), Name_(start.name) {
  SetReport(start.report);
  if (start.letter != ' ') MakeHolder(start.letter);  // a blank is the letter of no holder
  if (!start.name.empty()) engine::InvalidateCellBindings();  // as naming a cell does
  SetDataLen(start.length);
  SetDecLen(start.decimals);
  SetStyle(start.style);
}

TDataCell::~TDataCell() {
  FieldNamesChanged();  // another cell may come at its address
  engine::InvalidateCellBindings();  // formulas may have bound their reads to this cell
  TDataSide* side = FoundDataSide();
  if (side && side->FormattedBox) side->FormattedBox->SetCell(nullptr);
  Holder_.reset();  // while its room lives (the room comes after it)
  if (side) side->FormattedBox = nullptr;
}

std::unique_ptr<TCell> TDataCell::NewInstance() const { return std::make_unique<TDataCell>(); }

std::unique_ptr<TCell::TSide> TDataCell::NewSide() const { return std::make_unique<TDataSide>(); }

void TDataCell::SetName(const std::string& name) {
  FieldNamesChanged();
  if (name != Name_) {
    engine::InvalidateCellBindings();  // results are stored by name
    if (Field_ == TField::Name) {  // the field keeps the old name
      DataSide().FieldName = Name_;
      Field_ = TField::Own;
    }
  }
  Name_ = name;
}

void TDataCell::SetNameAndFieldName(const std::string& name) {
  SetName(name);
  if (Field_ == TField::Fixed) DataSide().FieldName = name;
  else Field_ = TField::Name;
}

void TDataCell::Assign(const TCell& source) {
  TCell::Assign(source);
  const auto* data = dynamic_cast<const TDataCell*>(&source);
  if (!data || !data->Holder_) return;
  if (!Holder_) SetHolder(data->Holder_->Clone());
  Holder_->CopySettingsFrom(*data->Holder_);
  Holder_->SetOwner(this);
}

std::unique_ptr<TCell> TDataCell::Clone() const {
  std::unique_ptr<TCell> copy = TCell::Clone();
  // The stored text lacks the keys the holder keeps itself; take them from this holder.
  auto* data = static_cast<TDataCell*>(copy.get());
  if (Holder_ && data->Holder_) data->Holder_->CopySettingsFrom(*Holder_);
  return copy;
}

void TDataCell::SetHolder(std::unique_ptr<TDataCellImpl> holder) {
  Holder_.reset(holder.release());
  if (Holder_) Holder_->SetOwner(this);
}

void TDataCell::SetPropText(const std::string& text) {
  FieldNamesChanged();  // DBFieldName may come or go
  // The stored text is rewritten from the index over the text read: its own text is read from
  // a copy.
  if (&text == &PropText_.get()) {
    const std::string own = text;
    SetPropText(own);
    return;
  }
  // A text already in normal form (the usual one) is read as it stands: a short one item by
  // item, each handed to its key as it is met; others from the index, its keys found in the
  // same pass that finds the text plain. Any other text is normalised first.
  if (TQuickKeys quick(text); quick.Read()) {
    ReadDataProps(quick);
    return;
  }
  // Others apart, so that the short reader's frame holds no index.
  [this, &text]() __attribute__((noinline)) {
    int items[kDataCellKeys];
    core::KeyValueIndex plain(text, core::KeyValueIndex::PlainText{}, DataCellKeyNames(), items);
    if (plain.Plain()) {
      TIndexedKeys keys(plain, items);
      ReadDataProps(keys);
      return;
    }
    const std::string normal = NormalisePropText(text);
    core::KeyValueIndex props(normal);
    props.Classify(DataCellKeyNames(), items);
    TIndexedKeys keys(props, items);
    ReadDataProps(keys);
  }();
}

template <typename Keys>
void TDataCell::ReadDataProps(Keys& keys) {
  // The common keys are read and this kind's own taken out; the stored text is what the keys
  // leave.
  ApplyCellProps(keys);
  const auto take = [&](size_t key) {
    const std::string_view value = keys.View(key);
    keys.Take(key);
    return value;
  };
  if (!keys.ReadId(kId, &Id_)) Id_ = 0;
  keys.Take(kId);
  if (!keys.template HasAny<kPrefix, kSuffix, kAllowNull, kAllowNullZz, kAllowNullHz,
                            kDbFieldName>()) {
    ClearRareSettings();  // the usual cell: none of them set
  } else {
    TRareSettings rare;
    rare.Prefix = take(kPrefix);
    rare.Suffix = take(kSuffix);
    if (!text::AnsiSameText(take(kAllowNull), "false")) {
      rare.AllowNullExp.Zz = take(kAllowNullZz);
      const std::string_view hz = take(kAllowNullHz);
      if (!hz.empty()) rare.AllowNullExp.Hz = core::UnescapeAttrValue(hz);
    } else {
      rare.AllowNullExp.Zz = "False";
      rare.AllowNullExp.Hz = kCompiledFalse;
    }
    rare.DbFieldName = take(kDbFieldName);
    if (rare.Prefix.empty() && rare.Suffix.empty() && rare.DbFieldName.empty() &&
        rare.AllowNullExp.Zz.empty() && rare.AllowNullExp.Hz.empty()) {
      ClearRareSettings();
    } else {
      DataSide().Rare = std::move(rare);
      NoteValueSide();
    }
  }
  SwOption_ = take(kSwOption) != "false";
  const char type = GetDataType();
  IsAutoSum_ = (type == 'I' || type == 'N') && keys.View(kIsAutoSum) != "false";
  // The holder takes the keys it writes back itself out of the stored text.
  const bool taken = Holder_ && TakeHolderKeys(*Holder_, keys, kHolderKeysStart);
  std::string rest;
  keys.RestInto(&rest);
  if (Holder_ && !taken) Holder_->SetPropText(rest);
  PropText_ = std::move(rest);
}

void TDataCellImpl::TakePropsFrom(std::string& text) {
  static const core::KeyValueIndex::NameTable kHolderKeyNames(
      std::span<const std::string_view>(kDataCellKeyNames).subspan(kHolderKeysStart, kHolderKeys));
  core::KeyValueIndex props(text);
  int items[kHolderKeys];
  props.Classify(kHolderKeyNames, items);
  TIndexedKeys keys(props, items);
  if (TakeHolderKeys(*this, keys, 0)) text = props.Rest();
}

constinit const TDataCell::TRareSettings TDataCell::kNoRareSettings{};
constinit const std::string TDataCell::kNoName{};

void TDataCell::ClearRareSettings() {
  // Without a side record ValueSide_ is false already.
  if (TDataSide* side = FoundDataSide()) {
    side->Rare = TRareSettings();
    NoteValueSide();
  }
}

void TDataCell::NoteValueSide() {
  const TDataSide* side = FoundDataSide();
  ValueSide_ =
      side && (!side->Rare.Prefix.empty() || !side->Rare.Suffix.empty() || side->FormattedBox);
}

std::string TDataCell::GetPropText() const {
  std::string text, bare;
  SplitBareLines(PropText_, &text, &bare);
  core::SetSepValue(&text, "id", std::to_string(Id_), "");
  const TRareSettings& rare = Settings();
  if (!rare.Prefix.empty()) core::SetSepValue(&text, "Prefix", rare.Prefix, "");
  if (!rare.Suffix.empty()) core::SetSepValue(&text, "Suffix", rare.Suffix, "");
  if (!rare.AllowNullExp.Zz.empty()) {
    core::SetSepValue(&text, "AllowNullExp.zz", rare.AllowNullExp.Zz, "");
    // Read back unescaped, so written escaped: a compiled text may hold backslashes and controls.
    core::SetSepValue(&text, "AllowNullExp.hz", core::EscapeAttrValue(rare.AllowNullExp.Hz), "");
  }
  if (!rare.DbFieldName.empty()) core::SetSepValue(&text, "DBFieldName", rare.DbFieldName, "");
  if (Holder_) Holder_->GetPropText(text);
  return JoinBareLines(std::move(text), bare);
}

std::string TDataCell::GetCellType() const {
  const char type = GetDataType();
  return type == ' ' ? std::string() : std::string(1, type);
}

std::string TDataCell::GetDisplayText() const {
  return Holder_ ? Holder_->GetDisplayText() : std::string();
}

std::string TDataCell::FormatDisplayText(const std::string& text) const {
  return Holder_ && IsNumeric() ? Holder_->FormatText(text) : text;
}

void TDataCell::DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float zoom,
                         uint32_t flags, const std::string& text) {
  ui::TCanvas* toolkit = canvas.ToolkitCanvas();
  ui::IFormatedBox* box = (flags & 0x400) || !toolkit ? nullptr : GetFormatedBox();
  if (box && text.empty()) {
    // An empty value still shows its choice boxes while the cell is current or edited.
    const auto* str = dynamic_cast<const TStrCell*>(Holder_.get());
    const uint8_t mode = str && str->EditInfo() ? str->EditInfo()->inputMode : 0;
    if (!((flags & (0x20 | 0x80)) && GetDataType() == 'C' && (mode == 1 || mode == 2)))
      box = nullptr;
  }
  if (!box) {
    if ((flags & 0x8000) || CellPermissionEditMode || !Holder_ ||
        !Holder_->Draw(canvas, rect, zoom, flags))
      TCell::DrawText(canvas, rect, zoom, flags, text);
    return;
  }
  box->SetText(ParseValueText(text));
  box->SetColor(canvas.GetBrushColor());
  TTextLayout format;
  UnpackTextLayout(DefaultCellStyle().textFormat, format);
  GetTextFormat(format);
  box->SetTextFormat(format);
  ui::TFontState font = box->GetFont();
  ui::ApplyFontRec(GetFontRec(), font);
  if ((flags & 0x20) && !(flags & 0x80)) font.Color = 0;
  box->SetFont(font);
  box->DrawContent(*toolkit, win::RECT{rect.Left, rect.Top, rect.Right, rect.Bottom}, zoom, zoom,
                   flags);
}

ui::IFormatedBox* TDataCell::GetFormatedBox() {
  if (ui::IFormatedBox* box = FormattedBox()) return box;
  if (FormattedBoxFailed_ || !Holder_) return nullptr;
  const ui::TFormatedBoxClass* boxClass = ui::FormatedBoxClasses().FindClass(*Holder_);
  core::Ref<ui::IFormatedBox> box =
      boxClass ? boxClass->Create(win::GetDesktopWindow()) : core::Ref<ui::IFormatedBox>();
  if (box) box->SetCell(Holder_.get());
  FormattedBoxFailed_ = !box;
  if (!box) return nullptr;
  DataSide().FormattedBox = box;
  NoteValueSide();
  return box.get();
}

std::string TDataCell::GetValue() const { return Holder_ ? Holder_->AsString() : std::string(); }

void TDataCell::SetValue(const std::string& value) {
  if (!Holder_) return;
  Holder_->SetAsString(value);
  if (ui::IFormatedBox* box = FormattedBox()) box->SetText(Holder_->AsString());
}

long double TDataCell::GetAsFloat() const { return Holder_ ? Holder_->AsFloat() : 0; }
int TDataCell::GetDataLen() const { return Holder_ ? Holder_->GetDataLen() : 0; }
int TDataCell::GetDecLen() const { return Holder_ ? Holder_->GetDecLen() : 0; }
void TDataCell::SetDataLen(int len) {
  if (Holder_) Holder_->SetDataLen(len);
}
void TDataCell::SetDecLen(int len) {
  if (Holder_) Holder_->SetDecLen(len);
}
void TDataCell::GetInput(TCellInput& input) const {
  if (Holder_) Holder_->GetInput(input);
  else input = TCellInput();
}

char TDataCell::AskDataType() const {
  try {
    return Holder_->GetDataType();
  } catch (...) {
    return ' ';
  }
}

void TDataCell::SetDataType(char letter) {
  if (GetDataType() == letter) return;
  // A box shows one holder; the new holder asks for its own.
  if (TDataSide* side = FoundDataSide(); side && side->FormattedBox) {
    side->FormattedBox->SetCell(nullptr);
    side->FormattedBox = nullptr;
    NoteValueSide();
  }
  FormattedBoxFailed_ = false;
  Holder_.reset();
  MakeHolder(letter);
}

void TDataCell::MakeHolder(char letter) {
  std::unique_ptr<TDataCellImpl> made;
  TDataCellImpl* const placed =
      GetDataCellFactory().CreateHolderIn(letter, *this, HolderRoom_, sizeof HolderRoom_, &made);
  if (!placed) return SetHolder(std::move(made));
  // A built-in kind: its letter is the one asked for. The cell has no holder to end.
  placed->Placed_ = letter;
  Holder_.release();
  Holder_.reset(placed);
  placed->SetOwner(this);
}

bool TDataCell::IsNumeric() const {
  const char type = GetDataType();
  return type == 'I' || type == 'N';
}

bool TDataCell::IsFileCell() const { return Holder_ && Holder_->IsFileCell(); }

uint8_t TDataCell::GetInputMode() const {
  const char type = GetDataType();
  const TCellEditInfo* info = nullptr;
  if (type == 'C') {
    if (const auto* s = dynamic_cast<const TStrCell*>(Holder_.get())) info = s->EditInfo();
  } else if (type == 'L') {
    if (const auto* b = dynamic_cast<const TBoolCell*>(Holder_.get())) info = b->EditInfo();
  }
  return info ? info->inputMode : 0;
}

bool TDataCell::ValidateText(std::string& text, std::string& message,
                             const std::string& context) const {
  const std::string& prefix = Prefix();
  const std::string& suffix = Suffix();
  if (!prefix.empty() && text.compare(0, prefix.size(), prefix) == 0)
    text = core::TextAfter(text, prefix);
  if (!suffix.empty() && text.size() >= suffix.size() &&
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
    text = core::TextBefore(text, suffix);
  message.clear();
  if (!Holder_) return true;
  return Holder_->Validate(text, message, context);
}

std::string TDataCell::WithoutAffixes(const std::string& input) const {
  std::string text = input;
  const std::string& prefix = Prefix();
  const std::string& suffix = Suffix();
  if (!prefix.empty() && text.compare(0, prefix.size(), prefix) == 0)
    text.erase(0, prefix.size());
  if (!suffix.empty() && text.size() >= suffix.size() &&
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
    text.erase(text.size() - suffix.size());
  return text;
}

std::string TDataCell::ParseValueText(const std::string& input) const {
  std::string text = WithoutAffixes(input);
  if (!Holder_) return text;
  std::string message;
  return Holder_->Validate(text, message, std::string()) ? text : std::string();
}

bool TDataCell::KeepsWhole(const std::string& input) const {
  return !Holder_ || Holder_->KeepsWhole(WithoutAffixes(input));
}

bool TDataCell::ParseValueNumber(long double number, std::string& text) const {
  return !HasAffixes() && Holder_ && Holder_->NumberToValueText(number, text);
}

bool TDataCell::IsNullAllowed() const {
  const TExp& allowNull = AllowNullExp();
  if (allowNull.Zz.empty()) return true;
  // Without a report the condition cannot be evaluated: the cell counts as required.
  if (!Report()) return false;
  const std::string result = text::AnsiUpperCase(Report()->CalcExp(allowNull.Hz));
  return result == "TRUE" || result == "T";
}

const TExp TCellExp::kNoExp;

TCellExp::TCellExp(const TCellExp& other)
    : Exp(other.Exp), InPlaceMark_(other.InPlaceMark_), PlanSlot(other.PlanSlot) {
  if (const TSide* side = other.Side_.get()) {
    Side_ = std::make_unique<TSide>();
    Side_->Kept = side->Kept;
    if (side->Rare) Side_->Rare = std::make_unique<TRare>(*side->Rare);
  }
}

TCellExp& TCellExp::operator=(const TCellExp& other) {
  if (this != &other) *this = TCellExp(other);
  return *this;
}

TCellExp::~TCellExp() = default;
static_assert(sizeof(TCellExp) <= 24, "a formula record in 32 bytes of the heap");

TCellExp::TSide& TCellExp::EnsureSide() const {
  if (!Side_) Side_ = std::make_unique<TSide>();
  return *Side_;
}

TCellExp::TRare& TCellExp::EnsureRare() {
  TSide& side = EnsureSide();
  if (!side.Rare) side.Rare = std::make_unique<TRare>();
  return *side.Rare;
}

TCellExp& TDataCell::EnsureCellExp() {
  if (!CellExp_) CellExp_ = std::make_unique<TCellExp>();
  return *CellExp_;
}

}  // namespace tw::model
