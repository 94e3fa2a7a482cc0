/*
 * Moves pictures between streams, files, platform handles and a bitmap that scripts can draw on.
 * The file methods open the file and pass it to the virtual stream methods, so a derived class
 * gets both by overriding the stream pair. TScriptBitmap keeps its current bitmap selected into
 * one memory DC shared with the canvas. New images come in through Replace, which frees the old
 * one; ReleaseHandle swaps by hand because the old one must live on. Width_ and Height_ may be 0,
 * yet bitmaps are created at least one pixel each way.
 */
#include "script/units/script_graphic.h"

#include <algorithm>

#include "platform/scriptengine/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/win/win.h"

namespace tw::script {

TScriptGraphic::~TScriptGraphic() = default;

void TScriptGraphic::SaveToStream(vcl::TStream&) { throw se::ScriptException("Abstract error"); }
void TScriptGraphic::LoadFromStream(vcl::TStream&) { throw se::ScriptException("Abstract error"); }

void TScriptGraphic::SaveToFile(const std::string& fileName) {
  vcl::WriteFileBesideWith(fileName, [this](vcl::TFileStream& file) { SaveToStream(file); });
}

void TScriptGraphic::LoadFromFile(const std::string& fileName) {
  vcl::TFileStream file(fileName, vcl::fmOpenRead);
  LoadFromStream(file);
}

TScriptBitmap::TScriptBitmap() {
  Dc_ = win::CreateCompatibleDC(nullptr);
  // The DC must exist before this call selects into it. The 1x1 bitmap is recorded as 0x0, so a
  // new object counts as empty.
  Replace(win::CreateImageBitmap(1, 1, false), 0, 0);
  Canvas_.SetHandle(Dc_);
}

TScriptBitmap::~TScriptBitmap() {
  // The canvas lets go of the DC before it is deleted, and Original_ goes back in so that Bitmap_
  // is no longer selected when it is deleted.
  Canvas_.SetHandle(nullptr);
  win::SelectObject(Dc_, Original_);
  win::DeleteDC(Dc_);
  win::DeleteObject(Bitmap_);
  if (Mask_) win::DeleteObject(Mask_);
  for (win::HBITMAP h : Released_) win::DeleteObject(h);
}

// Takes ownership of bitmap. The first call finds the DC's own initial bitmap and keeps it in
// Original_ for the destructor; later calls find the previous image, which is free to delete once
// deselected.
void TScriptBitmap::Replace(win::HBITMAP bitmap, int width, int height) {
  win::HGDIOBJ old = win::SelectObject(Dc_, bitmap);
  if (!Original_) Original_ = old;
  else win::DeleteObject(old);
  Bitmap_ = bitmap;
  Width_ = width;
  Height_ = height;
  Modified = true;
}

// Negative sizes count as 0. Going from 10x4 to 6x8 makes a white 6x8 bitmap and copies 6x4
// pixels, so rows 4 to 7 stay white.
void TScriptBitmap::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width_ && height == Height_) return;
  win::HBITMAP fresh = win::CreateImageBitmap(std::max(width, 1), std::max(height, 1), false);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, fresh);
  win::RECT all{0, 0, std::max(width, 1), std::max(height, 1)};
  win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  win::BitBlt(dc, 0, 0, std::min(width, Width_), std::min(height, Height_), Dc_, 0, 0, win::SRCCOPY);
  // A bitmap can be selected into one DC at a time, so fresh must leave this one before Replace
  // selects it into Dc_.
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  Replace(fresh, width, height);
}

void TScriptBitmap::SaveToStream(vcl::TStream& stream) {
  const std::string bytes = win::EncodeBmp(Bitmap_);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TScriptBitmap::LoadFromStream(vcl::TStream& stream) {
  const int64_t rest = stream.Size() - stream.Position();
  std::string bytes(static_cast<size_t>(std::max<int64_t>(rest, 0)), '\0');
  // Cuts the buffer to the bytes that really arrived, in case the stream gives fewer than its size
  // promised.
  bytes.resize(static_cast<size_t>(stream.ReadAll(bytes.data(), rest)));
  win::Picture picture = win::LoadPicture(bytes);
  // Checked before Replace, so data that fails to load leaves the current image as it was.
  if (!picture.bitmap) {
    win::FreePicture(picture);
    throw se::ScriptException("Bitmap image is not valid");
  }
  if (picture.icon) win::DestroyIcon(picture.icon);
  Replace(picture.bitmap, picture.width, picture.height);
}

void TScriptBitmap::SetHandle(win::HBITMAP handle) {
  win::BITMAP info{};
  if (!handle || win::GetObjectType(handle) != win::OBJ_BITMAP ||
      !win::GetObject(handle, sizeof info, &info))
    throw se::ScriptException("Invalid bitmap handle");
  // The pixels are copied, so the caller's handle stays the caller's and is not deleted here.
  win::HBITMAP copy = win::CreateImageBitmap(std::max<int>(info.bmWidth, 1), std::max<int>(info.bmHeight, 1), false);
  win::HDC from = win::CreateCompatibleDC(nullptr), to = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ oldFrom = win::SelectObject(from, handle), oldTo = win::SelectObject(to, copy);
  win::BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, win::SRCCOPY);
  win::SelectObject(from, oldFrom);
  win::SelectObject(to, oldTo);
  win::DeleteDC(from);
  win::DeleteDC(to);
  Replace(copy, info.bmWidth, info.bmHeight);
}

win::HBITMAP TScriptBitmap::ReleaseHandle() {
  win::HBITMAP handed = Bitmap_;
  win::HBITMAP keep = win::CreateImageBitmap(std::max(Width_, 1), std::max(Height_, 1), false);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, keep);
  // The copy is taken while the old bitmap is still selected in Dc_. Replace is not used here
  // because it would delete the handle being handed out.
  win::BitBlt(dc, 0, 0, Width_, Height_, Dc_, 0, 0, win::SRCCOPY);
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  win::SelectObject(Dc_, keep);  // the handed-out handle is no longer selected anywhere
  Bitmap_ = keep;
  Released_.push_back(handed);
  return handed;
}

void TScriptBitmap::Mask(ui::TColor transparent) {
  win::HBITMAP mask = win::CreateBitmap(std::max(Width_, 1), std::max(Height_, 1), 1, 1, nullptr);
  win::BitmapPixels dst = win::GetBitmapPixels(mask);
  // GetPixel answers plain RGB, so a system colour has to be resolved before the two can be
  // compared.
  const win::COLORREF key = ui::ColorToRGB(transparent);
  for (int y = 0; y < Height_ && dst.data; ++y)
    for (int x = 0; x < Width_; ++x)
      dst.data[y * dst.stride + x] = win::GetPixel(Dc_, x, y) == key ? 0xFFFFFF : 0;
  win::MarkBitmapChanged(mask);
  SetMaskHandle(mask);
}

// Takes ownership: the mask is deleted when another replaces it or with the bitmap. Setting the
// same handle again keeps it alive, and null drops the mask.
void TScriptBitmap::SetMaskHandle(win::HBITMAP handle) {
  if (Mask_ && Mask_ != handle) win::DeleteObject(Mask_);
  Mask_ = handle;
}

win::HBITMAP TScriptBitmap::ReleaseMaskHandle() {
  win::HBITMAP handed = Mask_;
  if (handed) Released_.push_back(handed);
  Mask_ = nullptr;
  return handed;
}

ui::TColor TScriptBitmap::TransparentColor() {
  if (TransparentMode == 1) return FixedTransparent_;
  if (Empty()) return 0x20000000;  // clDefault
  return win::GetPixel(Dc_, 0, Height_ - 1);
}

// Also leaves automatic mode; otherwise TransparentColor would go on answering the bottom-left
// pixel.
void TScriptBitmap::SetTransparentColor(ui::TColor color) {
  FixedTransparent_ = color;
  TransparentMode = 1;
}

void TScriptBitmap::Assign(const TScriptBitmap& source) {
  if (&source == this) return;
  // Emptying first means the next Resize has no old pixels to carry over. On self-assignment this
  // would wipe the source, hence the test above.
  Resize(0, 0);
  Resize(source.Width_, source.Height_);
  win::BitBlt(Dc_, 0, 0, Width_, Height_, source.Dc_, 0, 0, win::SRCCOPY);
  TransparentMode = source.TransparentMode;
  FixedTransparent_ = source.FixedTransparent_;
  PixelFormat = source.PixelFormat;
  Monochrome = source.Monochrome;
  Transparent = source.Transparent;
}

}  // namespace tw::script
