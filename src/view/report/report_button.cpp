// Report buttons: laid out inside their cells, a wanted size that a small cell cut is given back
// when the cell grows again.
#include "view/report/report_button.h"

#include <cstring>

#include "platform/win/win.h"
#include "ui/my_button.h"

namespace tw::view {

core::Ref<IReportButton> TReportButton::Create(const TReportButtonInfo& info, win::HWND parent) {
  return core::Ref<IReportButton>(new TReportButton(info, parent));
}

TReportButton::TReportButton(const TReportButtonInfo& info, win::HWND parent)
    : core::TMyInterfacedObject(true), Info_(info) {
  Button_ = ui::TWindow::Make<ui::TMyButton>(parent);
  // 75 by 25 stands in when the new window reports no size, because Relayout falls back on these
  // values for an info without a size.
  Width_ = Button_->Width() > 0 ? Button_->Width() : 75;
  Height_ = Button_->Height() > 0 ? Button_->Height() : 25;
  Button_->SetEnabled(false);
  Button_->SetVisible(false);
  Apply();
  Button_->OnClick = [this](vcl::TObject*) { DoClick(); };
  Button_->SetEnabled(true);
  Button_->SetVisible(true);
}

TReportButton::~TReportButton() {
  // The button still uses Font_, so its window goes before the font is deleted.
  Button_.reset();
  if (Font_) win::DeleteObject(Font_);
}

void TReportButton::DoClick() {
  if (OnClick_) OnClick_(ClickName_, Info_.ClickParam);
}

void TReportButton::Apply() {
  Button_->SetText(Info_.Caption);
  // Without a font in the info the button keeps the one it had. Info_ holds only the pointer, so
  // the font record must still exist when RefreshCaption(true) comes back here.
  if (Info_.Font) {
    win::LOGFONT lf;
    // Points become pixels at 96 per inch, and adding 36 rounds to the nearest: 11 points give
    // 1092 / 72 = 15. The minus sign asks for the character height instead of the cell height.
    lf.lfHeight = -(Info_.Font->size * 96 + 36) / 72;
    lf.lfWeight = (Info_.Font->style & 1) ? 700 : 400;
    lf.lfItalic = (Info_.Font->style & 2) ? 1 : 0;
    lf.lfUnderline = (Info_.Font->style & 4) ? 1 : 0;
    lf.lfStrikeOut = (Info_.Font->style & 8) ? 1 : 0;
    std::strncpy(lf.lfFaceName, Info_.Font->name.c_str(), sizeof(lf.lfFaceName) - 1);
    win::HFONT made = win::CreateFontIndirect(&lf);
    // The button gets the new font before the old one is deleted, so it never holds a deleted
    // handle.
    Button_->SetFont(made);
    if (Font_) win::DeleteObject(Font_);
    Font_ = made;
  }
  Relayout(true);
  ClickName_ = Info_.Name;
  // This replaces a handler given through SetOnClick, even by an empty one.
  OnClick_ = Info_.OnClick;
  Button_->SetEnabled(Info_.Enabled);
  Button_->SetVisible(Info_.Visible);
}

// Starts from the info's offsets and size, or from the stored bounds a setter has just changed.
// The result is stored back, so the getters return the placed bounds, not the requested ones.
void TReportButton::Relayout(bool fromInfo) {
  const int cellW = Info_.Right - Info_.Left, cellH = Info_.Bottom - Info_.Top;
  int x = X_, y = Y_, w = Width_, h = Height_;
  if (fromInfo) {
    x = Info_.LeftOffset;
    y = Info_.TopOffset;
    w = Info_.Width;
    h = Info_.Height;
  }
  if (w < 1) w = Width_;
  if (w != WantedWidth_) WidthCut_ = false;
  if (h < 1) h = Height_;
  if (h != WantedHeight_) HeightCut_ = false;
  // Info offsets count from the cell's corner, negative ones as 0. Stored positions are already in
  // the parent's coordinates and must not be shifted again.
  if (fromInfo) {
    x = Info_.Left + (x < 0 ? 0 : x);
    y = Info_.Top + (y < 0 ? 0 : y);
  }
  if (WidthCut_) {
    w = WantedWidth_;
    WidthCut_ = false;
  }
  if (HeightCut_) {
    h = WantedHeight_;
    HeightCut_ = false;
  }
  if (w > cellW) {
    WantedWidth_ = w;
    WidthCut_ = true;
    w = cellW;
  }
  if (h > cellH) {
    WantedHeight_ = h;
    HeightCut_ = true;
    h = cellH;
  }
  // The size is clipped by now, so the free space is not negative. A width of 40 in a cell from 20
  // to 120 gives x = 20, 80 or 50 for left, right and centre.
  switch (Info_.HorzAlign) {
    case 0: x = Info_.Left; break;
    case 1: x = Info_.Left + (cellW - w); break;
    case 2: x = Info_.Left + (cellW - w) / 2; break;
    default: break;
  }
  switch (Info_.VertAlign) {
    case 0: y = Info_.Top; break;
    case 1: y = Info_.Top + (cellH - h); break;
    case 2: y = Info_.Top + (cellH - h) / 2; break;
    default: break;
  }
  Width_ = w;
  Height_ = h;
  X_ = x;
  Y_ = y;
  Place();
}

void TReportButton::Place() { Button_->SetBounds(X_, Y_, Width_, Height_); }

// The bounds are set again even when the parent stays the same.
void TReportButton::SetParentWindow(win::HWND parent) {
  if (Button_->ParentHandle() != parent) Button_->SetParentHandle(parent);
  Place();
}

void TReportButton::SetCaption(const std::string& caption) { Button_->SetText(caption); }
std::string TReportButton::GetCaption() { return Button_->GetText(); }
void TReportButton::SetVisible(bool visible) { Button_->SetVisible(visible); }
bool TReportButton::GetVisible() { return Button_->GetVisible(); }
void TReportButton::SetEnabled(bool enabled) { Button_->SetEnabled(enabled); }
bool TReportButton::GetEnabled() { return Button_->GetEnabled(); }
int TReportButton::GetTop() { return Y_; }
int TReportButton::GetLeft() { return X_; }
int TReportButton::GetWidth() { return Width_; }
int TReportButton::GetHeight() { return Height_; }

// The new top lasts only when VertAlign is above 2; otherwise Relayout overwrites it from the
// cell. SetLeft depends on HorzAlign in the same way.
void TReportButton::SetTop(int top) {
  Y_ = top;
  Relayout(false);
}
void TReportButton::SetLeft(int left) {
  X_ = left;
  Relayout(false);
}
void TReportButton::SetWidth(int width) {
  Width_ = width;
  Relayout(false);
}
void TReportButton::SetHeight(int height) {
  Height_ = height;
  Relayout(false);
}

void TReportButton::SetBoundsRect(const win::RECT& r) {
  X_ = r.left;
  Y_ = r.top;
  Width_ = r.right - r.left;
  Height_ = r.bottom - r.top;
  Relayout(false);
}

win::RECT TReportButton::GetBoundsRect() { return win::RECT{X_, Y_, X_ + Width_, Y_ + Height_}; }

// With false, caption, font and handler stay as they are and only the layout is redone.
void TReportButton::RefreshCaption(bool applyInfo) {
  if (applyInfo)
    Apply();
  else
    Relayout(false);
}

void TReportButton::SetButtonInfo(const TReportButtonInfo& info) {
  Info_ = info;
  Apply();
}

}  // namespace tw::view
