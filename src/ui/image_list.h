#pragma once
// TImageList: one system image list (images of one size kept with their transparency), drawn
// by index; tool bars and views take its handle.
#include <string>

#include "platform/win/types.h"

namespace win {
struct ImageListTag;
}

namespace tw::ui {

class TImageList {
 public:
  // Raises "can not create image list." for a size that cannot hold images.
  TImageList(int width, int height, bool masked);
  ~TImageList();
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;

  // Adds the bitmap cut into images of the list's width; pixels of the mask colour become
  // transparent when the list is masked. Answers the index of the first image, -1 on failure.
  int AddMasked(win::HBITMAP bitmap, win::COLORREF maskColor);
  // Resources of a module do not exist here: a bitmap file of that name in the program's
  // folder stands in; nothing when there is none.
  void AddResourceBitmap(const std::string& name, win::COLORREF maskColor);
  int Count() const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Draw(win::HDC dc, int index, int x, int y) const;
  win::ImageListTag* Handle() const { return list_; }

 private:
  int width_, height_;
  win::ImageListTag* list_ = nullptr;
};

}  // namespace tw::ui
