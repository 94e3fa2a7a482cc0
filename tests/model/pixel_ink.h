#pragma once
// Counting painted pixels for the drawing tests.
#include "platform/win/win.h"
#include "ui/draw/draw_types.h"

namespace tw::model::testing {

// Counts the pixels of a rectangle that are not the background colour.
inline int InkIn(win::HDC dc, const view::TRect& r, win::COLORREF background) {
  int ink = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (win::GetPixel(dc, x, y) != background) ++ink;
  return ink;
}

}  // namespace tw::model::testing
