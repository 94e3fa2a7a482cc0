#pragma once
// Pictures into bitmaps: BMP (own reader and writer), PNG (libpng), JPEG (libjpeg), TIFF
// (libtiff), ICO; and
// pictures of windows. Paths are local (UTF-8) paths; map Windows paths with text::LocalPath.
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace win {

enum class PictureKind { None, Bmp, Png, Jpeg, Icon, Tiff };

// A loaded picture. The bitmap has alpha when the picture has transparency (PNG with alpha,
// icons); an icon also comes as an HICON. The caller owns both (DeleteObject, DestroyIcon).
struct Picture {
  PictureKind kind = PictureKind::None;
  HBITMAP bitmap = nullptr;
  HICON icon = nullptr;
  int width = 0;
  int height = 0;
  bool alpha = false;
};

// Recognises the format by its leading bytes. Answers kind None (and no handles) for data
// that is not a picture of these formats or is damaged; never reads past the data.
Picture LoadPicture(std::string_view bytes);
Picture LoadPictureFile(const std::string& localPath);
void FreePicture(Picture& picture);
// The resolution a picture file records, in dots per inch: PNG physical size, JPEG (JFIF)
// density, BMP pixels per metre, TIFF resolution. False, *dpiX and *dpiY untouched, when the
// data records none (or only an aspect ratio) or is no such picture.
bool PictureResolution(std::string_view bytes, double* dpiX, double* dpiY);

// Writers answer false when the bitmap is unknown or the file cannot be written.
bool SaveBitmapPng(HBITMAP bitmap, const std::string& localPath);
bool SaveBitmapBmp(HBITMAP bitmap, const std::string& localPath);  // 24-bit, bottom-up
std::string EncodeBmp(HBITMAP bitmap);

// Paints what is pending in a window and its children (frames and WM_PAINT) now.
void PaintNow(HWND hwnd);
// The window's pixels as they are on its top-level window's surface, after PaintNow.
HBITMAP CaptureWindow(HWND hwnd);
bool WriteWindowPng(HWND hwnd, const std::string& localPath);
// The screen DC's pixels (what was drawn through GetDC(0)).
HBITMAP CaptureScreen();

}  // namespace win
