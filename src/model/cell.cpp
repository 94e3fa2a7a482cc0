#include "model/cell.h"

#include <array>
#include <bit>
#include <initializer_list>
#include <span>
#include <cstring>
#include <typeinfo>

#include "model/cell_factory.h"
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
std::string QbeReportName;
bool CellPermissionEditMode = false;

namespace {
// The compiled form of the logical constant false: result type, code 1, the literal.
const std::string kCompiledFalse = std::string("L") + '\x01' + "False";
}  // namespace

// ---- TCell ----

TCell::TCell() = default;

TCell::~TCell() {
  if (Style_) StylePool().Release(Style_);
}

void TCell::InitProps() { AddProps_.reset(); }

core::TStringMap& TCell::AddProps() {
  if (!AddProps_) AddProps_ = std::make_unique<core::TStringMap>(";", "=");
  return *AddProps_;
}

const core::TStringMap& TCell::AddProps() const {
  static const core::TStringMap kNone(";", "=");
  return AddProps_ ? *AddProps_ : kNone;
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
  core::KeyValueIndex props(PropText_);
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
// as it is (no byte of a double-byte character equals an ASCII one). The key is read as words:
// its bytes with 0x20 set on letters, and those bits, compared with the name's bytes so marked.
struct TKeyWords {
  uint64_t head = 0, headCase = 0, tail = 0, tailCase = 0;
};
constexpr TKeyWords KeyWords(std::string_view key) {
  const size_t width = key.size() >= 8 ? 8 : key.size() >= 4 ? 4 : key.size() >= 2 ? 2 : 1;
  const auto word = [&](size_t from, uint64_t* bytes, uint64_t* letters) {
    for (size_t i = 0; i < width; ++i) {
      const char c = key[from + i];
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      *bytes |= uint64_t{static_cast<unsigned char>(letter ? c | 0x20 : c)} << (8 * i);
      *letters |= uint64_t{letter ? 0x20u : 0u} << (8 * i);
    }
  };
  TKeyWords words;
  word(0, &words.head, &words.headCase);
  word(key.size() - width, &words.tail, &words.tailCase);
  return words;
}
constexpr auto kDataCellKeyWords = [] {
  std::array<TKeyWords, kDataCellKeys> words;
  for (size_t k = 0; k < kDataCellKeys; ++k) words[k] = KeyWords(kDataCellKeyNames[k]);
  return words;
}();

// The name (of N bytes) at p is the key.
template <size_t N, typename Word>
inline bool IsKeyWord(const char* p, size_t key) {
  Word head, tail;
  std::memcpy(&head, p, sizeof head);
  std::memcpy(&tail, p + N - sizeof tail, sizeof tail);
  const TKeyWords& k = kDataCellKeyWords[key];
  return ((head | static_cast<Word>(k.headCase)) == static_cast<Word>(k.head)) &
         ((tail | static_cast<Word>(k.tailCase)) == static_cast<Word>(k.tail));
}
template <size_t N>
inline bool IsKey(const char* p, size_t key) {
  static_assert(N >= 2);
  if constexpr (std::endian::native != std::endian::little)
    return text::AnsiSameAscii(std::string_view(p, N), kDataCellKeyNames[key]);
  else if constexpr (N >= 8)
    return IsKeyWord<N, uint64_t>(p, key);
  else if constexpr (N >= 4)
    return IsKeyWord<N, uint32_t>(p, key);
  else
    return IsKeyWord<N, uint16_t>(p, key);
}

// The data cell's key a name is, or -1.
int DataCellKeyOf(const char* p, size_t size) {
  const auto when = [](bool is, size_t key) { return is ? static_cast<int>(key) : -1; };
  const auto either = [](bool first, size_t a, bool second, size_t b) {
    return first ? static_cast<int>(a) : second ? static_cast<int>(b) : -1;
  };
  switch (size) {
    case 2: return when(IsKey<2>(p, kId), kId);
    case 6: return either(IsKey<6>(p, kPrefix), kPrefix, IsKey<6>(p, kSuffix), kSuffix);
    case 8:
      switch (p[0] | 0x20) {
        case 'a': return when(IsKey<8>(p, kAddProps), kAddProps);
        case 'h': return when(IsKey<8>(p, kHolderKeysStart), kHolderKeysStart);
        case 's': return when(IsKey<8>(p, kSwOption), kSwOption);
        case 't': return when(IsKey<8>(p, kTabOrder), kTabOrder);
        default: return -1;
      }
    case 9: return either(IsKey<9>(p, kAllowNull), kAllowNull, IsKey<9>(p, kIsAutoSum), kIsAutoSum);
    case 10: return when(IsKey<10>(p, kPrintColor), kPrintColor);
    case 11: return when(IsKey<11>(p, kDbFieldName), kDbFieldName);
    case 15:
      return either(IsKey<15>(p, kAllowNullZz), kAllowNullZz, IsKey<15>(p, kAllowNullHz),
                    kAllowNullHz);
    default: return -1;
  }
}

// The keys of a short text in normal form, each item handed to its key as it is met: the same
// answers TIndexedKeys gives over the text's plain index.
class TQuickKeys {
 public:
  explicit TQuickKeys(std::string_view text) : text_(text) {}
  // False for a text this reader does not read (not in normal form, or not short): the index
  // reads it then.
  bool Read() {
    std::memset(at_, -1, sizeof at_);
    return core::WalkShortPlainItems(text_, [this](size_t name, size_t equal, size_t end) {
      if (count_ == kMaxItems) return false;
      const int key = DataCellKeyOf(text_.data() + name, equal - name);
      if (key >= 0) {
        if (at_[key] >= 0) return false;  // a key given twice: the text is no normal form
        at_[key] = static_cast<int8_t>(count_);
        found_ |= uint32_t{1} << key;
      } else if (!NewName(name, equal)) {
        return false;
      }
      items_[count_++] = {static_cast<uint8_t>(name), static_cast<uint8_t>(equal),
                          static_cast<uint8_t>(end)};
      return true;
    }, &dense_);
  }
  bool Has(size_t key) const { return at_[key] >= 0; }
  template <CellKey... Keys>
  bool HasAny() const {
    return found_ & KeyBits({Keys...});
  }
  std::string_view View(size_t key) const {
    if (!Has(key)) return {};
    const TItem& item = items_[at_[key]];
    return std::string_view(text_.data() + item.equal + 1, item.end - item.equal - 1u);
  }
  void Take(size_t key) {
    if (Has(key)) taken_ |= uint32_t{1} << at_[key];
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
    for (uint32_t left = taken_; left; left &= left - 1) {
      const TItem& item = items_[std::countr_zero(left)];
      size += item.name - kept;
      kept = after(item);
    }
    size += text_.size() - kept;
    rest->clear();
    if (size == 0) return;
    rest->reserve(size);
    kept = 0;
    for (uint32_t left = taken_; left; left &= left - 1) {
      const TItem& item = items_[std::countr_zero(left)];
      rest->append(text_.data() + kept, item.name - kept);
      kept = after(item);
    }
    rest->append(text_.data() + kept, text_.size() - kept);
  }

 private:
  // A short text has no more items (names apart, line ends between them), or is left to the
  // index.
  static constexpr size_t kMaxItems = 32;
  static_assert(core::kShortPlainTextBytes < 256, "places in a byte");
  struct TItem {
    uint8_t name, equal, end;
  };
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
  int8_t at_[kDataCellKeys];
  uint8_t count_ = 0, others_ = 0;
  bool dense_ = false;
  uint32_t found_ = 0, taken_ = 0;  // keys found, items taken
  TItem items_[kMaxItems];
  uint8_t other_[kMaxItems];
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
  PrintColor_ = 0xFFFFFF;
  TabOrder_ = -1;
  if (!keys.template HasAny<kAddProps, kPrintColor, kTabOrder>()) return;
  if (keys.Has(kAddProps)) AddProps().mergeStr(keys.View(kAddProps));
  int color = 0;
  if (keys.Has(kPrintColor) && core::TryParseInt(keys.View(kPrintColor), &color))
    PrintColor_ = static_cast<uint32_t>(color);
  if (keys.Has(kTabOrder)) TabOrder_ = core::ParseIntRoundDef(keys.View(kTabOrder), -1);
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
  std::string text = PropText_;
  copy->SetPropText(text);
  copy->CopySettingsFrom(*this);
  return copy;
}

void TDataCellImpl::CopySettingsFrom(const TDataCellImpl& source) {
  DataLen_ = source.DataLen_;
  SetDecLen(source.GetDecLen());
  PropText_ = source.PropText_;
  std::string text = PropText_;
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
// The pool of data cells, made before any code runs and never destroyed: cells may outlive
// other statics. None under the address checker, which watches the heap.
#if !defined(__SANITIZE_ADDRESS__)
union TDataCellPool {
  TSlotPool pool;
  constexpr TDataCellPool() : pool(sizeof(TDataCell)) {}
  ~TDataCellPool() {}
};
constinit TDataCellPool DataCells;
#endif
}  // namespace

void* TDataCell::operator new(size_t size) {
#if !defined(__SANITIZE_ADDRESS__)
  if (size <= DataCells.pool.SlotSize()) return DataCells.pool.Take();
#endif
  return ::operator new(size);
}

void TDataCell::operator delete(void* cell, size_t size) {
#if !defined(__SANITIZE_ADDRESS__)
  if (size <= DataCells.pool.SlotSize()) return DataCells.pool.Give(cell);
#endif
  ::operator delete(cell, size);
}

// Six whole memory lines on the usual 64-bit build (pool slots start on a line).
#if defined(__x86_64__) && defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
static_assert(sizeof(TDataCell) == 6 * 64);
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
  if (FormattedBox_) FormattedBox_->SetCell(nullptr);
  Holder_.reset();  // while its room lives (the room comes after it)
}

std::unique_ptr<TCell> TDataCell::NewInstance() const { return std::make_unique<TDataCell>(); }

void TDataCell::SetName(const std::string& name) {
  FieldNamesChanged();
  if (name != Name_) {
    engine::InvalidateCellBindings();  // results are stored by name
    if (Field_ == TField::Name) {  // the field keeps the old name
      FieldName_ = Name_;
      Field_ = TField::Own;
    }
  }
  Name_ = name;
}

void TDataCell::SetNameAndFieldName(const std::string& name) {
  SetName(name);
  if (Field_ == TField::Fixed) FieldName_ = name;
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
  Holder_ = {holder.release(), THolderDelete{false, 0}};
  if (Holder_) Holder_->SetOwner(this);
}

void TDataCell::SetPropText(const std::string& text) {
  FieldNamesChanged();  // DBFieldName may come or go
  // The stored text is rewritten from the index over the text read: its own text is read from
  // a copy.
  if (&text == &PropText_) {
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
  if (!ReadId(take(kId), &Id_)) Id_ = 0;
  if (!keys.template HasAny<kPrefix, kSuffix, kAllowNull, kAllowNullZz, kAllowNullHz,
                            kDbFieldName>()) {
    Rare_.reset();  // the usual cell: none of them set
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
        rare.AllowNullExp.Zz.empty() && rare.AllowNullExp.Hz.empty())
      Rare_.reset();
    else if (Rare_)
      *Rare_ = std::move(rare);
    else
      Rare_ = std::make_unique<TRareSettings>(std::move(rare));
  }
  SwOption_ = take(kSwOption) != "false";
  const char type = GetDataType();
  IsAutoSum_ = (type == 'I' || type == 'N') && keys.View(kIsAutoSum) != "false";
  // The holder takes the keys it writes back itself out of the stored text.
  const bool taken = Holder_ && TakeHolderKeys(*Holder_, keys, kHolderKeysStart);
  keys.RestInto(&PropText_);
  if (Holder_ && !taken) Holder_->SetPropText(PropText_);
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
  if (FormattedBox_) return FormattedBox_.get();
  if (FormattedBoxFailed_ || !Holder_) return nullptr;
  if (const ui::TFormatedBoxClass* boxClass = ui::FormatedBoxClasses().FindClass(*Holder_))
    FormattedBox_ = boxClass->Create(win::GetDesktopWindow());
  if (FormattedBox_) FormattedBox_->SetCell(Holder_.get());
  FormattedBoxFailed_ = !FormattedBox_;
  return FormattedBox_.get();
}

std::string TDataCell::GetValue() const { return Holder_ ? Holder_->AsString() : std::string(); }

void TDataCell::SetValue(const std::string& value) {
  if (!Holder_) return;
  Holder_->SetAsString(value);
  if (FormattedBox_) FormattedBox_->SetText(Holder_->AsString());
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
  if (FormattedBox_) FormattedBox_->SetCell(nullptr);
  FormattedBox_ = nullptr;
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
  Holder_.release();
  Holder_.reset(placed);
  Holder_.get_deleter() = THolderDelete{true, letter};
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

std::string TDataCell::ParseValueText(const std::string& input) const {
  std::string text = input;
  const std::string& prefix = Prefix();
  const std::string& suffix = Suffix();
  if (!prefix.empty() && text.compare(0, prefix.size(), prefix) == 0)
    text.erase(0, prefix.size());
  if (!suffix.empty() && text.size() >= suffix.size() &&
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
    text.erase(text.size() - suffix.size());
  if (!Holder_) return text;
  std::string message;
  return Holder_->Validate(text, message, std::string()) ? text : std::string();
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

TCellExp& TDataCell::EnsureCellExp() {
  if (!CellExp_) CellExp_ = std::make_unique<TCellExp>();
  return *CellExp_;
}

}  // namespace tw::model
