#include "model/cell.h"

#include <typeinfo>

#include "model/cell_factory.h"
#include "model/cell_pool.h"
#include "model/cell_report.h"
#include "core/key_value.h"
#include "core/number_text.h"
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
  ReadCellProps(core::KeyValueIndex(PropText_));
}

void TCell::StorePropText(const std::string& text) {
  // Lines without "=" go behind every item, where they join nothing, and stay there: writers
  // add their keys in front of them (GetPropText), so a text survives any number of cycles.
  PropText_ = IsPlainPropText(text) ? text : NormalisePropText(text);
}

namespace {
// The keys every cell reads (and leaves in its text), then the data cell's own; a data cell
// finds all of them in one pass over its items.
enum CellKey : size_t {
  kAddProps, kPrintColor, kTabOrder, kCellKeys,
  kId = kCellKeys, kPrefix, kSuffix, kAllowNull, kAllowNullZz, kAllowNullHz, kDbFieldName,
  kSwOption, kIsAutoSum, kHolderKeysStart,
  kDataCellKeys = kHolderKeysStart + TDataCellImpl::kHolderKeys
};
const core::KeyValueIndex::NameTable& CellKeyNames() {
  static const core::KeyValueIndex::NameTable kNames = {"addprops", "printcolor", "taborder"};
  return kNames;
}
// The id as core::TryParseInt reads it; the usual one, a few plain digits, is read here.
bool ReadId(std::string_view text, int* id) {
  if (text.empty() || text.size() > 9) return core::TryParseInt(text, id);
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return core::TryParseInt(text, id);
    value = value * 10 + (c - '0');
  }
  *id = value;
  return true;
}
const core::KeyValueIndex::NameTable& DataCellKeyNames() {
  static const core::KeyValueIndex::NameTable kNames = {
      "addprops",  "printcolor",      "taborder",        "id",          "Prefix",   "Suffix",
      "AllowNull", "AllowNullExp.zz", "AllowNullExp.hz", "DBFieldName", "swoption", "IsAutoSum",
      "Havesprt"};
  static_assert(TDataCellImpl::kHolderKeys == 1, "the holder keys follow the cell's, in order");
  return kNames;
}
}  // namespace

void TCell::ReadCellProps(const core::KeyValueIndex& props) {
  int items[kCellKeys];
  props.Classify(CellKeyNames(), items);
  ApplyCellProps(props, items);
}

void TCell::ApplyCellProps(const core::KeyValueIndex& props, const int* items) {
  PrintColor_ = 0xFFFFFF;
  TabOrder_ = -1;
  if ((items[kAddProps] & items[kPrintColor] & items[kTabOrder]) < 0) return;  // none of them
  std::string scratch;
  if (items[kAddProps] >= 0) AddProps().mergeStr(props.ItemValue(items[kAddProps], &scratch));
  int color = 0;
  if (items[kPrintColor] >= 0 &&
      core::TryParseInt(props.ItemValue(items[kPrintColor], &scratch), &color))
    PrintColor_ = static_cast<uint32_t>(color);
  if (items[kTabOrder] >= 0)
    TabOrder_ = core::ParseIntRoundDef(props.ItemValue(items[kTabOrder], &scratch), -1);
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
  engine::InvalidateCellBindings();  // formulas may have bound their reads to this cell
  if (FormattedBox_) FormattedBox_->SetCell(nullptr);
  Holder_.reset();  // while its room lives (the room comes after it)
}

std::unique_ptr<TCell> TDataCell::NewInstance() const { return std::make_unique<TDataCell>(); }

void TDataCell::SetName(const std::string& name) {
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

void THolderDelete::operator()(TDataCellImpl* holder) const {
  if (inRoom) holder->~TDataCellImpl();
  else delete holder;
}

void TDataCell::SetHolder(std::unique_ptr<TDataCellImpl> holder) {
  Holder_ = {holder.release(), THolderDelete{false, 0}};
  if (Holder_) Holder_->SetOwner(this);
}

void TDataCell::SetPropText(const std::string& text) {
  // The stored text is rewritten from the index over the text read: its own text is read from
  // a copy.
  if (&text == &PropText_) {
    const std::string own = text;
    SetPropText(own);
    return;
  }
  // A text already in normal form (the usual one) is indexed as it stands, its keys found in the
  // same pass that finds it so; any other is normalised first.
  int items[kDataCellKeys];
  core::KeyValueIndex plain(text, core::KeyValueIndex::PlainText{}, DataCellKeyNames(), items);
  if (plain.Plain()) {
    ReadDataProps(plain, items);
    return;
  }
  const std::string normal = NormalisePropText(text);
  core::KeyValueIndex props(normal);
  props.Classify(DataCellKeyNames(), items);
  ReadDataProps(props, items);
}

void TDataCell::ReadDataProps(core::KeyValueIndex& props, const int* items) {
  // The common keys are read and this kind's own taken out; the stored text is what the keys
  // leave.
  ApplyCellProps(props, items);
  std::string scratch;
  const auto view = [&](size_t key) {
    return items[key] >= 0 ? props.ItemValue(items[key], &scratch) : std::string_view();
  };
  const auto take = [&](size_t key) {
    const std::string_view value = view(key);
    if (items[key] >= 0) props.TakeItem(items[key]);
    return value;
  };
  if (!ReadId(take(kId), &Id_)) Id_ = 0;
  if (items[kPrefix] < 0 && items[kSuffix] < 0 && items[kAllowNull] < 0 &&
      items[kAllowNullZz] < 0 && items[kAllowNullHz] < 0 && items[kDbFieldName] < 0) {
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
  IsAutoSum_ = (type == 'I' || type == 'N') && view(kIsAutoSum) != "false";
  // The holder takes the keys it writes back itself out of the stored text.
  const bool taken = Holder_ && Holder_->TakeProps(props, items + kHolderKeysStart);
  props.RestInto(&PropText_);
  if (Holder_ && !taken) Holder_->SetPropText(PropText_);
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
  if (TDataCellImpl* placed =
          GetDataCellFactory().CreateHolderIn(letter, *this, HolderRoom_, sizeof HolderRoom_, &made)) {
    // A built-in kind: its letter is the one asked for.
    Holder_ = {placed, THolderDelete{true, letter}};
    placed->SetOwner(this);
    return;
  }
  SetHolder(std::move(made));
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
