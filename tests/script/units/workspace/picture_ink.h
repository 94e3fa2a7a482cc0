#pragma once
// Reading a window's PNG picture back: how much is drawn inside a rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/win/win.h"

namespace tw::script::testing {

// Pixels of the PNG picture inside the rectangle that are not white (the cells' paper); -1 when
// the file is no PNG picture.
inline int InkInPicture(const std::string& png, const win::RECT& r) {
  win::Picture picture = win::LoadPictureFile(png);
  EXPECT_EQ(picture.kind, win::PictureKind::Png) << png;
  if (!picture.bitmap) return -1;
  const win::BitmapPixels p = win::GetBitmapPixels(picture.bitmap);
  int ink = 0;
  for (int y = std::max(0, static_cast<int>(r.top)); y < r.bottom && y < p.height; ++y)
    for (int x = std::max(0, static_cast<int>(r.left)); x < r.right && x < p.width; ++x)
      if ((p.data[y * p.stride + x] & 0xFFFFFF) != 0xFFFFFF) ++ink;
  win::FreePicture(picture);
  return ink;
}

}  // namespace tw::script::testing
