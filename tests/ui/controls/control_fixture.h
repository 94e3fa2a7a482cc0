#pragma once
// A top-level form that hosts one control under test and keeps the messages posted to it, and
// small bitmaps of one colour.
#include <memory>
#include <vector>

#include "platform/win/win.h"
#include "ui/window.h"
#include "ui/ui_fixture.h"

namespace tw::ui::testing {

class THostForm : public TWindow {
 public:
  THostForm() : TWindow(nullptr, 0, win::WS_OVERLAPPED | win::WS_CLIPCHILDREN) {}
  std::vector<TMessage> received;
  // Message numbers whose arrivals are kept.
  std::vector<win::UINT> watched;

 protected:
  void Dispatch(TMessage& m) override {
    for (win::UINT msg : watched)
      if (m.Msg == msg) received.push_back(m);
    if (m.Msg == win::WM_PAINT) {
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(Handle(), &ps);
      win::RECT r = ClientRect();
      win::FillRect(dc, &r, win::GetSysColorBrush(win::COLOR_BTNFACE));
      win::EndPaint(Handle(), &ps);
      return;
    }
    TWindow::Dispatch(m);
  }
};

inline std::unique_ptr<THostForm> MakeHostForm(int width, int height) {
  auto form = TWindow::Make<THostForm>();
  form->SetBounds(20, 20, width, height);
  form->SetVisible(true);
  return form;
}

// A screen-compatible bitmap filled with one colour; the caller deletes it.
inline win::HBITMAP SolidBitmap(win::COLORREF color, int width, int height) {
  win::HDC screen = win::GetDC(nullptr);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, width, height);
  win::HDC mem = win::CreateCompatibleDC(screen);
  win::HGDIOBJ old = win::SelectObject(mem, bitmap);
  win::HBRUSH brush = win::CreateSolidBrush(color);
  win::RECT r{0, 0, width, height};
  win::FillRect(mem, &r, brush);
  win::DeleteObject(brush);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
  win::ReleaseDC(nullptr, screen);
  return bitmap;
}

// The colour of a client pixel of a window as it shows now.
inline win::COLORREF WindowPixel(win::HWND hwnd, int x, int y) {
  win::UpdateWindow(hwnd);
  win::HBITMAP shot = win::CaptureWindow(hwnd);
  const win::BitmapPixels p = win::GetBitmapPixels(shot);
  const uint32_t v = p.data[y * p.stride + x];
  win::DeleteObject(shot);
  return win::RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// A client point of a window in screen coordinates.
inline win::POINT ScreenPoint(win::HWND hwnd, int x, int y) {
  win::POINT p{x, y};
  win::ClientToScreen(hwnd, &p);
  return p;
}

}  // namespace tw::ui::testing
