/*
 * Wraps the system's static control: command notifications reflected to it end in OnNotify without
 * reaching the base handling, and the picture it shows is deleted by this class.
 */
#include "ui/static_text.h"

#include "platform/win/win.h"
#include "ui/draw_helpers.h"

namespace tw::ui {

using namespace win;

TStaticText::TStaticText(HWND parent, Kind kind)
    : TWindow(parent, WS_EX_WINDOWEDGE, kind == Kind::Text ? 0x42000300u : 0x4200030Eu), kind_(kind) {}

TStaticText::~TStaticText() {
  // The window goes first, so the control no longer shows the bitmap when it is deleted.
  DestroyWindowHandle();
  if (bitmap_) DeleteObject(bitmap_);
}

void TStaticText::AfterCreate() {
  if (kind_ == Kind::Text) {
    SetFont(DefaultGuiFont());
    SetHeight(15);
  }
}

void TStaticText::GetWindowClassName(std::string& name) { name = "STATIC"; }

void TStaticText::SetBitmap(HBITMAP bitmap) {
  HBITMAP old = bitmap_;
  SendMessage(Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  // Deleted only after the control has the new picture; setting the same bitmap again keeps it.
  if (old && old != bitmap) DeleteObject(old);
  bitmap_ = bitmap;
  int w = 0, h = 0;
  GetBitmapSize(bitmap, &w, &h);
  if (bitmap) {
    SetHeight(h);
    SetWidth(w);
  }
}

void TStaticText::LoadBitmapFile(const std::string& fileName) { SetBitmap(LoadPictureAsBitmap(fileName)); }

void TStaticText::Dispatch(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    DoClick();
    return;
  }
  TWindow::Dispatch(m);
}

void TStaticText::DoClick() {
  if (OnNotify) OnNotify(this);
}

}  // namespace tw::ui
