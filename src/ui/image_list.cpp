/*
 * Owns one system image list from constructor to destructor; images come in as bitmaps, are
 * addressed by index and are drawn through their transparency.
 */
#include "ui/image_list.h"

#include "core/exception.h"
#include "core/system_functions.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "ui/draw_helpers.h"

namespace tw::ui {

using namespace win;

TImageList::TImageList(int width, int height, bool masked) : width_(width), height_(height) {
  list_ = ImageList_Create(width, height, ILC_COLOR32 | (masked ? ILC_MASK : 0), 1, 2);
  if (!list_) throw core::Exception("can not create image list.");
}

TImageList::~TImageList() { ImageList_Destroy(list_); }

int TImageList::AddMasked(HBITMAP bitmap, COLORREF maskColor) { return ImageList_AddMasked(list_, bitmap, maskColor); }

int TImageList::Count() const { return ImageList_GetImageCount(list_); }

void TImageList::AddResourceBitmap(const std::string& name, COLORREF maskColor) {
  std::string dir;
  text::SplitPath(core::GetModuleFilePath(), &dir, nullptr);
  HBITMAP bm = LoadPictureAsBitmap(dir + name + ".bmp");
  if (!bm) return;
  AddMasked(bm, maskColor);
  // The image list copies the pixels, so the bitmap loaded above still belongs to this method and
  // must be deleted.
  DeleteObject(bm);
}

void TImageList::Draw(HDC dc, int index, int x, int y) const {
  // A failed add answers -1, and drawing with that index does nothing.
  if (index < 0 || index >= Count()) return;
  ImageList_Draw(list_, index, dc, x, y, ILD_TRANSPARENT);
}

}  // namespace tw::ui
