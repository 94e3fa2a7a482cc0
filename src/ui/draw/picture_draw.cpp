/*
 * Draws loaded pictures, background pictures and file icons through GDI, choosing the blit that
 * suits each kind of picture. LoadCellPicture hands out a picture only when its content agrees
 * with the file name; DrawPicture and DrawBackgroundPicture then select its bitmap into a
 * short-lived SourceDc and copy, blend or stretch it onto the canvas. DrawFileIcon and
 * DrawSharedBitmap instead go through the toolkit's transparent-colour helpers. Pictures passed in
 * stay the caller's; contexts, icons and temporary bitmaps made here are released here.
 */
#include "ui/draw/picture_draw.h"

#include <algorithm>

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "ui/draw/cell_text.h"
#include "ui/draw/file_type_icon.h"
#include "ui/canvas.h"
#include "ui/draw_helpers.h"
#include "ui/draw/ui_canvas.h"
#include "ui/draw/selection_draw.h"

namespace tw::view {

namespace {

const char* const kOutOfResources =
    "Some operation could not be performed because the system is out of resources. Close some "
    "windows and try again.";

// A memory context with the picture's bitmap selected, freed with the object.
class SourceDc {
 public:
  // Throws before anything is held: the destructor does not run for a half-built object, so there
  // must be nothing to release at that point.
  SourceDc(win::HDC dest, win::HBITMAP bitmap) {
    dc_ = win::CreateCompatibleDC(dest);
    if (!dc_) throw core::Exception(kOutOfResources);
    old_ = win::SelectObject(dc_, bitmap);
  }
  ~SourceDc() {
    // The old object goes back first, so the picture's bitmap is no longer tied to a context when
    // its owner frees it.
    win::SelectObject(dc_, old_);
    win::DeleteDC(dc_);
  }
  // A copy would delete the same context twice.
  SourceDc(const SourceDc&) = delete;
  SourceDc& operator=(const SourceDc&) = delete;
  win::HDC get() const { return dc_; }

 private:
  win::HDC dc_ = nullptr;
  win::HGDIOBJ old_ = nullptr;
};

// Compares from the last dot on, so "a.b.PNG" is tested as ".PNG". A name without a dot has no
// extension and matches nothing.
bool HasExtension(const std::string& name, const char* ext) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && text::AnsiSameText(name.substr(dot), ext);
}

// Scales the top-left sw x sh part of the source into the target, weighting each pixel by its own
// alpha.
void Blend(win::HDC dest, const TRect& to, win::HDC src, int sw, int sh) {
  win::BLENDFUNCTION blend;
  blend.AlphaFormat = win::AC_SRC_ALPHA;
  win::AlphaBlend(dest, to.Left, to.Top, to.Width(), to.Height(), src, 0, 0, sw, sh, blend);
}

void Stretch(win::HDC dest, const TRect& to, win::HDC src, int sw, int sh, bool alpha) {
  if (alpha) {
    Blend(dest, to, src, sw, sh);
  } else {
    win::StretchBlt(dest, to.Left, to.Top, to.Width(), to.Height(), src, 0, 0, sw, sh,
                    win::SRCCOPY);
  }
}

}  // namespace

TSize GetPictureSize(const win::Picture& picture) {
  if (picture.kind == win::PictureKind::None || picture.kind == win::PictureKind::Icon ||
      !picture.bitmap)
    return {0, 0};
  return {picture.width, picture.height};
}

bool IsPngFile(const std::string& fileName) {
  return !fileName.empty() && HasExtension(fileName, ".png");
}
bool IsTiffFile(const std::string& fileName) {
  return HasExtension(fileName, ".tif") || HasExtension(fileName, ".tiff");
}
bool IsIcoFile(const std::string& fileName) { return HasExtension(fileName, ".ico"); }

// The ending decides which content is acceptable, and the loaded kind must agree: a PNG stored as
// "photo.jpg" is refused. A refused picture is freed here, so the caller never has to release
// anything for an empty result.
win::Picture LoadCellPicture(const std::string& fileName) {
  if (fileName.empty()) return {};
  win::Picture picture = win::LoadPictureFile(text::LocalPath(fileName));
  const win::PictureKind kind = picture.kind;
  bool wanted;
  if (IsPngFile(fileName)) {
    wanted = kind == win::PictureKind::Png;
  } else if (IsTiffFile(fileName)) {
    wanted = kind == win::PictureKind::Tiff;
  } else if (IsIcoFile(fileName)) {
    wanted = kind == win::PictureKind::Icon;
  } else {
    wanted = kind == win::PictureKind::Bmp || kind == win::PictureKind::Jpeg;
  }
  if (!wanted) {
    win::FreePicture(picture);
    return {};
  }
  return picture;
}

// Returns without drawing when there is no canvas, picture or bitmap. The early return further
// down is covered too, because SourceDc cleans up in its destructor.
void DrawPicture(ui::TCanvas* canvas, const TRect& rect, const win::Picture* picture, int mode) {
  if (!canvas || !picture || !picture->bitmap || picture->kind == win::PictureKind::None) return;
  const win::HDC dc = canvas->Handle();
  const int pw = picture->width, ph = picture->height;
  SourceDc src(dc, picture->bitmap);
  const bool png = picture->kind == win::PictureKind::Png;
  if (mode == 0) {
    // Own size at the top-left corner, cut to the rectangle.
    const int w = std::min(rect.Width(), pw), h = std::min(rect.Height(), ph);
    // Source and target have the same size here, so nothing is scaled: a 100 x 60 picture in a 50
    // x 80 rectangle shows its left 50 x 60 pixels.
    if (w <= 0 || h <= 0) return;
    const TRect to{rect.Left, rect.Top, rect.Left + w, rect.Top + h};
    // A PNG at its own size is blended whatever its alpha flag says; the other modes go by the
    // flag.
    if (png) {
      Blend(dc, to, src.get(), w, h);
    } else if (picture->kind == win::PictureKind::Tiff) {
      // A TIFF keeps every colour: only its own transparency counts.
      Stretch(dc, to, src.get(), w, h, picture->alpha);
    } else {
      // Icons and bitmaps: the colour of pixel (1, 1) is transparent.
      const win::COLORREF transparent = win::GetPixel(src.get(), 1, 1);
      win::TransparentBlt(dc, rect.Left, rect.Top, w, h, src.get(), 0, 0, w, h, transparent);
    }
    return;
  }
  // Here the whole picture is scaled into the target, and only the choice of target differs
  // between the modes.
  const TRect to = mode == 1 ? FitPictureRect(rect, pw, ph) : rect;
  Stretch(dc, to, src.get(), pw, ph, picture->alpha);
}

void DrawBackgroundPicture(ui::TCanvas& canvas, const TRect& rect, int mode,
                           const win::Picture& picture) {
  if (!picture.bitmap) return;
  const win::HDC dc = canvas.Handle();
  SourceDc src(dc, picture.bitmap);
  // At least 1, because the tile counts below divide by these sizes.
  const int tw = std::max(picture.width, 1), th = std::max(picture.height, 1);
  // Unlike DrawPicture, own size is not cut to the rectangle here. Tile counts round up by adding
  // one: a width of 100 with tiles of 40 gives columns 0 to 2, reaching 120.
  if (mode == 0) {
    Stretch(dc, {rect.Left, rect.Top, rect.Left + tw, rect.Top + th}, src.get(), tw, th,
            picture.alpha);
  } else if (mode == 3) {
    // Tiles start at the canvas origin, not at the rectangle.
    for (int c = 0; c <= rect.Width() / tw; ++c)
      for (int r = 0; r <= rect.Height() / th; ++r)
        Stretch(dc, {c * tw, r * th, c * tw + tw, r * th + th}, src.get(), tw, th, picture.alpha);
  } else {
    Stretch(dc, rect, src.get(), tw, th, picture.alpha);
  }
}

void DrawFileIcon(ui::TCanvas& canvas, const TRect& rect, const std::string& fileName,
                  bool useFile) {
  const std::string shown = fileName.empty() ? "未命名文档" : fileName;
  // The extracted icon belongs to this function and is destroyed after drawing.
  win::HICON icon = useFile ? ui::ExtractFileIcon(fileName, true, 0) : nullptr;
  int iconHeight = 0;
  // Without an icon of its own a named file shows the icon of its type.
  if (!icon && !fileName.empty()) {
    DrawFileTypeIcon(canvas, TPoint{rect.Left, rect.Top}, fileName);
    iconHeight = kFileTypeIconSize;
  }
  if (icon) {
    // Red marks the transparent pixels of the icon drawn on its bitmap.
    win::HBITMAP bitmap = ui::IconToBitmap(icon, 0x0000FF);
    // If no bitmap can be made, iconHeight stays 0 and the name moves up to the top of the
    // rectangle.
    if (bitmap) {
      int w = 0, h = 0;
      ui::GetBitmapSize(bitmap, &w, &h);
      iconHeight = h;
      ui::DrawTransparentBitmapRect(canvas.Handle(), bitmap, rect.Left, rect.Top,
                                    std::min(w, rect.Width()), std::min(h, rect.Height()),
                                    0x0000FF);
      win::DeleteObject(bitmap);
    }
    win::DestroyIcon(icon);
  }
  TUiCanvas cells(canvas);
  // The name starts 2 pixels below the icon: with Top 10 and an icon 32 high it begins at 44.
  DrawWrappedCaption(cells, {rect.Left, rect.Top + iconHeight + 2, rect.Right, rect.Bottom},
                     shown);
}

// The bitmap is shared and stays cached by the toolkit, so it must not be deleted here.
void DrawSharedBitmap(ui::TCanvas& canvas, TPoint point, const std::string& name) {
  const win::HBITMAP bitmap = ui::GetSharedBitmap(name);
  if (!bitmap) return;
  ui::DrawTransparentBitmap(canvas.Handle(), bitmap, point.X, point.Y,
                            ui::GetBitmapPixel(bitmap, 1, 1));
}

}  // namespace tw::view
