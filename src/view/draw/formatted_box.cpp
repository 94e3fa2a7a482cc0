/*
 * Keeps what the box kinds have in common and looks up the kind for a cell. The colour, text
 * format and font setters store the value first and then call Changed, so a hook already sees the
 * new value.
 */
#include "view/draw/formatted_box.h"

namespace tw::view {

namespace {
// The shared default border line: white, width 5, solid.
TBorderLine DefaultBorder() {
  TBorderLine line;
  line.Color = 0xFFFFFF;
  line.Width = 5;
  line.PenStyle = kPenSolid;
  return line;
}
}  // namespace

TFormatedBox::TFormatedBox() : Border_(DefaultBorder()), PreviousBorder_(DefaultBorder()) {}

TFormatedBox::~TFormatedBox() = default;

int TFormatedBox::AddRef() { return ++Refs_; }

int TFormatedBox::Release() {
  // The count is copied to a local because the object may be gone when it is returned.
  const int refs = --Refs_;
  if (refs == 0) delete this;
  return refs;
}

void TFormatedBox::SetBorder(const TBorderLine& line) {
  PreviousBorder_ = Border_;
  Border_ = line;
}

void TFormatedBox::SetColor(uint32_t color) {
  if (color == Color_) return;
  Color_ = color;
  Changed(1);
}

void TFormatedBox::SetTextFormat(const model::TTextLayout& format) {
  // Equal formats are not filtered out as equal colours and fonts are, so the hook runs on each
  // call.
  TextFormat_ = format;
  Changed(2);
}

void TFormatedBox::SetFont(const model::TFontRec& font) {
  if (font == Font_) return;
  Font_ = font;
  Changed(4);
}

void TFormatedBox::SetScale(float x, float y) {
  ScaleX_ = x;
  ScaleY_ = y;
}

bool TFormatedBox::CanEdit() {
  bool allow = true;
  if (OnCanEdit_) OnCanEdit_(allow);
  return allow;
}

void TFormatedBox::Changed(int what) {
  // The bits combine: 5 runs ColorChanged and then FontChanged.
  if (what & 1) ColorChanged();
  if (what & 2) TextFormatChanged();
  if (what & 4) FontChanged();
}

void TFormatedBox::DoTextChanged() {
  if (!OnTextChanged_) return;
  std::string text = GetText();
  bool flag = false;
  OnTextChanged_(*this, text, flag);
}

void TFormatedBoxClassCollection::Register(TFormatedBoxClass boxClass) {
  Classes_.push_back(std::move(boxClass));
}

const TFormatedBoxClass* TFormatedBoxClassCollection::FindClass(
    const model::TDataCellImpl& cell) const {
  for (const auto& boxClass : Classes_)
    if (boxClass.Accepts && boxClass.Accepts(cell)) return &boxClass;
  return nullptr;
}

TFormatedBoxClassCollection& FormatedBoxClasses() {
  // Built on the first call, so a kind may register from another file's static initialiser.
  static TFormatedBoxClassCollection classes;
  return classes;
}

}  // namespace tw::view
