#pragma once
// The natives behind the script classes TGraphic and TBitmap. TScriptGraphic is the base
// graphic: it holds no image, and its stream operations are abstract. TScriptBitmap is a colour
// bitmap selected into its own memory DC, with a canvas on that DC; it is written to streams as
// BMP and read from any picture format the platform knows.
#include <memory>
#include <vector>

#include "platform/win/types.h"
#include "ui/canvas.h"

namespace vcl {
class TStream;
}

namespace tw::script {

class TScriptGraphic {
 public:
  virtual ~TScriptGraphic();
  virtual int Width() const { return 0; }
  virtual int Height() const { return 0; }
  virtual void SetWidth(int) {}
  virtual void SetHeight(int) {}
  virtual bool Empty() const { return true; }
  // The image to draw; none for the base graphic.
  virtual win::HBITMAP Image() const { return nullptr; }
  // Abstract in the base graphic: raise "Abstract error".
  virtual void SaveToStream(vcl::TStream& stream);
  virtual void LoadFromStream(vcl::TStream& stream);
  // Whole files through the path mapping; a saved file is written beside and renamed.
  void SaveToFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName);

  bool Transparent = false;
  bool Modified = false;
  bool PaletteModified = false;
  int64_t Palette = 0;  // this platform has no palettes
};

class TScriptBitmap : public TScriptGraphic {
 public:
  TScriptBitmap();
  ~TScriptBitmap() override;
  int Width() const override { return Width_; }
  int Height() const override { return Height_; }
  // Resizing keeps the part of the image that still fits; new pixels are white.
  void SetWidth(int width) override { Resize(width, Height_); }
  void SetHeight(int height) override { Resize(Width_, height); }
  bool Empty() const override { return Width_ == 0 || Height_ == 0; }
  win::HBITMAP Image() const override { return Empty() ? nullptr : Bitmap_; }
  void SaveToStream(vcl::TStream& stream) override;
  // Raises "Bitmap image is not valid" for data that is no picture.
  void LoadFromStream(vcl::TStream& stream) override;

  ui::TCanvas& Canvas() { return Canvas_; }
  void Resize(int width, int height);
  // Takes over a copy of the image of a bitmap handle the platform knows; raises otherwise.
  void SetHandle(win::HBITMAP handle);
  win::HBITMAP Handle() const { return Bitmap_; }
  // Hands the current handle out and carries on with a copy of the image; handed-out handles
  // are deleted with the bitmap.
  win::HBITMAP ReleaseHandle();
  // A monochrome mask: white where the image has the colour, black elsewhere.
  void Mask(ui::TColor transparent);
  win::HBITMAP MaskHandle() const { return Mask_; }
  void SetMaskHandle(win::HBITMAP handle);
  win::HBITMAP ReleaseMaskHandle();
  // The transparent colour: the fixed one, or in automatic mode the bottom-left pixel.
  ui::TColor TransparentColor();
  void SetTransparentColor(ui::TColor color);
  void Assign(const TScriptBitmap& source);

  int TransparentMode = 0;  // 0 automatic, 1 fixed
  int PixelFormat = 6;      // pf24bit
  bool Monochrome = false;
  bool IgnorePalette = false;

 private:
  void Replace(win::HBITMAP bitmap, int width, int height);
  win::HBITMAP Bitmap_ = nullptr;
  win::HBITMAP Mask_ = nullptr;
  win::HDC Dc_ = nullptr;
  win::HGDIOBJ Original_ = nullptr;
  int Width_ = 0, Height_ = 0;
  ui::TColor FixedTransparent_ = 0;
  std::vector<win::HBITMAP> Released_;
  ui::TCanvas Canvas_;
};

}  // namespace tw::script
