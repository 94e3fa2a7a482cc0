/*
 * Binds check and radio groups to code cells and logical cells and carries values both ways
 * between the ticks and the cell's text. Binding reads the cell's edit settings and builds the
 * captions. From then on SetText turns a value into ticks, and DoTextChanged turns ticks into a
 * value before the base class reports it. While that report runs, Reporting_ makes SetText ignore
 * the value echoed back by the owner. A code box finds its group again through the holder's report
 * whenever it needs it, so it must be bound before its codes are loaded.
 */
#include "view/report/cell_boxes.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "model/cell.h"
#include "model/cell_report.h"
#include "model/defs/report_records.h"
#include "model/value_kinds.h"

namespace tw::view {

namespace {

constexpr uint8_t kModeCheck = 1;
constexpr uint8_t kModeRadio = 2;
constexpr const char* kTrue = "T";
constexpr const char* kFalse = "F";

// Set while a box reports its own change, so that the owner's echo is ignored; cleared also
// when the owner raises.
class TReporting {
 public:
  explicit TReporting(bool& flag) : Flag_(flag) { Flag_ = true; }
  ~TReporting() { Flag_ = false; }
  TReporting(const TReporting&) = delete;
  TReporting& operator=(const TReporting&) = delete;

 private:
  bool& Flag_;
};

// Whether the code is a whole item of the comma list.
bool ListsCode(const std::string& list, const std::string& code) {
  // Commas on both sides stop partial matches: code "1" is not found in "11,12", because ",11,12,"
  // holds no ",1,".
  return ("," + list + ",").find("," + code + ",") != std::string::npos;
}

// Null means the cell can't be boxed: it is of another class, has no edit info, or uses another
// input mode. AcceptsCell rests on this, so after it passes SetCell may use static_cast and
// dereference EditInfo() unchecked.
template <class Holder>
const model::TCellEditInfo* BoxEditInfo(const model::TDataCellImpl& cell) {
  const auto* holder = dynamic_cast<const Holder*>(&cell);
  const model::TCellEditInfo* info = holder ? holder->EditInfo() : nullptr;
  return info && (info->inputMode == kModeCheck || info->inputMode == kModeRadio) ? info : nullptr;
}

// The cell's colour, font and text format for the box.
void TakeCellLook(ui::TCheckGroupBox& box, const model::TDataCellImpl& holder) {
  const model::TDataCell* cell = holder.Owner();
  if (!cell) return;
  box.SetColor(cell->GetColor());
  const model::TFontRec rec = cell->GetFontRec();
  ui::TFontState font;
  font.Name = rec.name;
  font.SetSize(rec.size);
  font.Color = rec.color;
  font.Style = rec.style;
  box.SetFont(font);
  model::TTextLayout format = box.GetTextFormat();
  cell->GetTextFormat(format);
  box.SetTextFormat(format);
}

}  // namespace

// ---- code check boxes

bool TCodeCheckGroupbox::AcceptsCell(const model::TDataCellImpl& cell) {
  return BoxEditInfo<model::TStrCell>(cell) != nullptr;
}

void TCodeCheckGroupbox::SetCell(model::TDataCellImpl* cell) {
  if (!cell) {  // the cell lets go of its box
    Holder_ = nullptr;
    TCheckGroupBox::SetCell(nullptr);
    return;
  }
  if (!AcceptsCell(*cell)) throw core::Exception("can not bind to TCodeCheckGroupbox");
  Holder_ = static_cast<model::TStrCell*>(cell);
  TCheckGroupBox::SetCell(cell);
  TakeCellLook(*this, *cell);
  // Needs Holder_ set above, since FindGroup reaches the group through it. An unknown group raises
  // here, with the holder already bound.
  LoadCodes();
  const model::TCellEditInfo& info = *Holder_->EditInfo();
  SetRadioStyle(info.inputMode == kModeRadio);
  SetRowLayout(info.buttonArrange);
}

// Applies to check boxes alone; radio buttons list the unticked codes too, whatever
// onlyShowChecked says.
bool TCodeCheckGroupbox::OnlyShowChecked() const {
  const model::TCellEditInfo* info = Holder_ ? Holder_->EditInfo() : nullptr;
  return info && info->inputMode == kModeCheck && info->onlyShowChecked;
}

// An unbound box, a cell without input settings, an empty code name and an unknown group all end
// in the same exception. A normal return therefore proves that Holder_ and its Input() exist,
// which LoadCodes and DoTextChanged rely on.
model::ICodeGroup& TCodeCheckGroupbox::FindGroup() const {
  const model::TCellInput* input = Holder_ ? Holder_->Input() : nullptr;
  const std::string name = input ? input->CodeName : std::string();
  model::ICellReport* report = Holder_ && Holder_->Owner() ? Holder_->Owner()->Report() : nullptr;
  model::ICodeGroup* group = report && !name.empty() ? report->FindCodeGroup(name) : nullptr;
  if (!group) throw core::Exception("没有找到代码组:" + name);
  return *group;
}

void TCodeCheckGroupbox::LoadCodes() {
  model::ICodeGroup& group = FindGroup();
  const model::TCellInput& input = *Holder_->Input();
  Items_.clear();
  const bool onlyChecked = OnlyShowChecked();
  // The limit counts the boxes kept, not the codes read, so a ticked code far down a long group is
  // still reached when unticked ones are skipped. The first empty code ends the group.
  for (int i = 0; static_cast<int>(Items_.size()) < kMaxItems; ++i) {
    const std::string code = group.getCode(i);
    if (code.empty()) break;
    if (onlyChecked && !ListsCode(Value_, code)) continue;
    // Index is the place in the group, while ticks go by the place in Items_. With codes A, B, C
    // and value "A,C" shown ticked-only, C has Index 2 but is box 1.
    Items_.push_back({i, code, group.FormatCodeText(code, input.CodeIndex, input.CodeDisplayFormat)});
  }
  std::vector<std::string> captions;
  for (const TCheckInfo& item : Items_) captions.push_back(item.Caption);
  SetCaptions(captions);
  ShowChecks();
}

void TCodeCheckGroupbox::ShowChecks() {
  for (size_t i = 0; i < Items_.size(); ++i) SetChecked(static_cast<int>(i), ListsCode(Value_, Items_[i].Code));
}

void TCodeCheckGroupbox::SetText(const std::string& text) {
  if (Reporting_ || text == Value_) return;
  Value_ = text;
  TCheckGroupBox::SetText(text);
  // With only ticked codes shown, a new value changes which boxes exist, so the list is rebuilt
  // from Value_, which must already be set. Otherwise moving the ticks is enough.
  if (OnlyShowChecked()) LoadCodes();
  else ShowChecks();
  Invalidate();
}

// Rebuilds the value from the ticks in Items_ order. The loop runs to its end before raising, so
// every refused tick is cleared at once while Value_ keeps its former text.
void TCodeCheckGroupbox::DoTextChanged() {
  model::ICodeGroup& group = FindGroup();
  const bool leavesOnly = Holder_->Input()->OnlyAcceptLeaf;
  std::string value;
  bool refused = false;
  for (size_t i = 0; i < Items_.size(); ++i) {
    const int index = static_cast<int>(i);
    if (leavesOnly && GetChecked(index) && !group.IsLeafNode(Items_[i].Code)) {
      SetChecked(index, false);
      refused = true;
    }
    if (GetChecked(index)) value += "," + Items_[i].Code;
  }
  if (refused) throw core::Exception("无效表元不允许勾选");
  // Drops the leading comma: ticks on A and C gather ",A,C", stored as "A,C".
  Value_ = value.empty() ? value : value.substr(1);
  TCheckGroupBox::SetText(Value_);
  TReporting reporting(Reporting_);
  TCheckGroupBox::DoTextChanged();
}

// ---- logical check box

bool TBoolCheckbox::AcceptsCell(const model::TDataCellImpl& cell) {
  return BoxEditInfo<model::TBoolCell>(cell) != nullptr;
}

void TBoolCheckbox::SetCell(model::TDataCellImpl* cell) {
  if (!cell) {
    Holder_ = nullptr;
    TCheckGroupBox::SetCell(nullptr);
    return;
  }
  if (!AcceptsCell(*cell)) throw core::Exception("can not bind to TBoolCheckbox");
  Holder_ = static_cast<model::TBoolCell*>(cell);
  TCheckGroupBox::SetCell(cell);
  const model::TCellEditInfo& info = *Holder_->EditInfo();
  const std::string& words = Holder_->LogicFormat();
  if (info.inputMode == kModeCheck) {
    SetRadioStyle(false);
    SetCaptions({words});
  } else {
    SetRadioStyle(true);
    const size_t comma = words.find(',');
    // "Yes,No" gives the captions "Yes" and "No"; without a comma the first button takes the whole
    // text and the second has an empty caption.
    SetCaptions({words.substr(0, comma), comma == std::string::npos ? std::string() : words.substr(comma + 1)});
  }
  SetRowLayout(info.buttonArrange);
  SetTopMargin(2);
}

void TBoolCheckbox::SetText(const std::string& text) {
  if (Reporting_ || text == GetText()) return;
  TCheckGroupBox::SetText(text);
  const std::string& words = Holder_ ? Holder_->LogicFormat() : std::string();
  if (RadioStyle()) {
    // Accepts "T" or the first word: with "Yes,No", the text "Yes" matches because the words start
    // with "Yes,". Any other non-empty text ticks the second button, and empty text ticks neither.
    const bool isTrue = text == kTrue || (!text.empty() && words.rfind(text + ",", 0) == 0);
    SetChecked(0, isTrue);
    SetChecked(1, !isTrue && !text.empty());
  } else {
    SetChecked(0, text == kTrue || text == words);
  }
  Invalidate();
}

void TBoolCheckbox::DoTextChanged() {
  TReporting reporting(Reporting_);
  const bool isTrue = GetChecked(0);
  TCheckGroupBox::SetText(isTrue ? kTrue : kFalse);
  // The listener stores the value first (an editor compares it with the cell's old one).
  TCheckGroupBox::DoTextChanged();
  // Reached only when the listener returns normally; if it raises, the holder keeps its old value
  // and the guard still clears Reporting_.
  if (Holder_) Holder_->SetAsBoolean(isTrue);
}

void RegisterCellBoxes() {
  // The static's initializer runs the lambda once, so later calls add no duplicate classes.
  static const bool registered = [] {
    ui::FormatedBoxClasses().Register({"TCodeCheckGroupbox", &TCodeCheckGroupbox::AcceptsCell,
                                       [](win::HWND parent) -> core::Ref<ui::IFormatedBox> {
                                         return ui::TFormatedBox::New<TCodeCheckGroupbox>(parent);
                                       }});
    ui::FormatedBoxClasses().Register({"TBoolCheckbox", &TBoolCheckbox::AcceptsCell,
                                       [](win::HWND parent) -> core::Ref<ui::IFormatedBox> {
                                         return ui::TFormatedBox::New<TBoolCheckbox>(parent);
                                       }});
    return true;
  }();
  (void)registered;
}

}  // namespace tw::view
