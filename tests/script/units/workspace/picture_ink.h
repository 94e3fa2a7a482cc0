#pragma once
// A window's picture as the layer paints it: how much is drawn inside a rectangle.
#include <algorithm>

#include "platform/win/win.h"

namespace tw::script::testing {

// Pixels of the window's picture (window coordinates) inside the rectangle that are not white
// (the cells' paper); -1 when the window cannot be pictured.
inline int InkInPicture(win::HWND window, const win::RECT& r) {
  win::HBITMAP shot = win::CaptureWindow(window);
  if (!shot) return -1;
  const win::BitmapPixels p = win::GetBitmapPixels(shot);
  int ink = 0;
  for (int y = std::max(0, static_cast<int>(r.top)); y < r.bottom && y < p.height; ++y)
    for (int x = std::max(0, static_cast<int>(r.left)); x < r.right && x < p.width; ++x)
      if ((p.data[y * p.stride + x] & 0xFFFFFF) != 0xFFFFFF) ++ink;
  win::DeleteObject(shot);
  return ink;
}

}  // namespace tw::script::testing
