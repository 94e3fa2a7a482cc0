#pragma once
// The cell canvas over a device context of the window system. It makes the font, pen and brush
// its state asks for, selects them into the context and frees them; the objects the context had
// are selected back when the canvas goes.
#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "view/draw/cell_canvas.h"

namespace tw::view {

class TDcCanvas : public ICellCanvas {
 public:
  explicit TDcCanvas(win::HDC dc);
  ~TDcCanvas() override;
  TDcCanvas(const TDcCanvas&) = delete;
  TDcCanvas& operator=(const TDcCanvas&) = delete;

  win::HDC Handle() const { return Dc_; }

  model::TFontRec GetFont() const override;
  void SetFontName(const std::string& name) override;
  void SetFontSize(int points) override;
  void SetFontColor(uint32_t color) override { Font_.color = color; }
  void SetFontStyle(uint8_t style) override;
  int GetFontHeight() const override { return Height_; }
  void SetFontHeight(int height) override;

  uint32_t GetPenColor() const override { return PenColor_; }
  void SetPenColor(uint32_t color) override;
  int GetPenWidth() const override { return PenWidth_; }
  void SetPenWidth(int width) override;
  uint8_t GetPenStyle() const override { return PenStyle_; }
  void SetPenStyle(uint8_t style) override;
  TPenMode GetPenMode() const override { return PenMode_; }
  void SetPenMode(TPenMode mode) override { PenMode_ = mode; }
  uint32_t GetBrushColor() const override { return BrushColor_; }
  void SetBrushColor(uint32_t color) override;
  TBrushStyle GetBrushStyle() const override { return BrushStyle_; }
  void SetBrushStyle(TBrushStyle style) override;

  TSize TextExtent(const std::string& text) override;
  void TextRect(const TRect& clip, int x, int y, const std::string& text) override;
  void TextOut(int x, int y, const std::string& text) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(const TRect& rect) override;
  void DrawScrollDownButton(const TRect& rect) override;
  // Fills a rectangle with a colour, leaving pen and brush as they are.
  void FillRect(const TRect& rect, uint32_t color);

 private:
  void RealizeFont();
  void RealizePen();
  void RealizeBrush();

  win::HDC Dc_;
  win::HGDIOBJ OldFont_ = nullptr, OldPen_ = nullptr, OldBrush_ = nullptr;
  win::HFONT FontHandle_ = nullptr;
  win::HPEN PenHandle_ = nullptr;
  win::HBRUSH BrushHandle_ = nullptr;
  bool FontDirty_ = true, PenDirty_ = true, BrushDirty_ = true;
  model::TFontRec Font_;
  int Height_ = -12;
  uint32_t PenColor_ = 0;
  int PenWidth_ = 1;
  uint8_t PenStyle_ = 0;
  TPenMode PenMode_ = TPenMode::Copy;
  uint32_t BrushColor_ = 0xFFFFFF;
  TBrushStyle BrushStyle_ = TBrushStyle::Solid;
};

// A colour of the system (high byte set: a system colour index) as the context's colour.
win::COLORREF ToColorRef(uint32_t color);

}  // namespace tw::view
