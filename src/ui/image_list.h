#pragma once
// TImageList: images of one size kept with their transparency (a mask colour), drawn by index.
#include <string>
#include <vector>

#include "platform/win/types.h"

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
  int Count() const { return static_cast<int>(images_.size()); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Draw(win::HDC dc, int index, int x, int y) const;

 private:
  int width_, height_;
  bool masked_;
  std::vector<win::HBITMAP> images_;  // alpha bitmaps
};

}  // namespace tw::ui
