#include "ui/image_list.h"

#include "core/exception.h"
#include "core/system_functions.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "ui/draw_helpers.h"

namespace tw::ui {

using namespace win;

TImageList::TImageList(int width, int height, bool masked) : width_(width), height_(height), masked_(masked) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) throw core::Exception("can not create image list.");
}

TImageList::~TImageList() {
  for (HBITMAP b : images_) DeleteObject(b);
}

int TImageList::AddMasked(HBITMAP bitmap, COLORREF maskColor) {
  BitmapPixels src = GetBitmapPixels(bitmap);
  if (!src.data) return -1;
  int first = Count();
  uint32_t key = ((maskColor & 0xFF) << 16) | (maskColor & 0xFF00) | ((maskColor >> 16) & 0xFF);
  for (int left = 0; left + width_ <= src.width; left += width_) {
    HBITMAP image = CreateImageBitmap(width_, height_, true);
    BitmapPixels dst = GetBitmapPixels(image);
    for (int y = 0; y < height_ && y < src.height; ++y)
      for (int x = 0; x < width_; ++x) {
        uint32_t p = src.data[y * src.stride + left + x];
        uint32_t rgb = p & 0xFFFFFF;
        bool clear = masked_ && rgb == key;
        dst.data[y * dst.stride + x] = clear ? 0 : (src.alpha ? p : (0xFF000000 | rgb));
      }
    MarkBitmapChanged(image);
    images_.push_back(image);
  }
  return Count() > first ? first : -1;
}

void TImageList::AddResourceBitmap(const std::string& name, COLORREF maskColor) {
  std::string dir;
  text::SplitPath(core::GetModuleFilePath(), &dir, nullptr);
  HBITMAP bm = LoadPictureAsBitmap(dir + name + ".bmp");
  if (!bm) return;
  AddMasked(bm, maskColor);
  DeleteObject(bm);
}

void TImageList::Draw(HDC dc, int index, int x, int y) const {
  if (index < 0 || index >= Count()) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, images_[index]);
  AlphaBlend(dc, x, y, width_, height_, mem, 0, 0, width_, height_, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace tw::ui
