/*
 * Declares the adapter through which drawing code written for ICellCanvas reaches a real toolkit
 * canvas. It has no drawing state of its own, only the reference it is built with, so it is cheap
 * to create for a single drawing job.
 */
#pragma once
// The cell canvas over the toolkit's canvas (a window's or a memory context's TCanvas): the
// drawing helpers change its font, pen and brush as they would on the canvas itself.
#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "ui/draw/cell_canvas.h"

namespace tw::ui {
// A forward declaration is enough for a reference; members that use the canvas itself are defined
// in the source file.
class TCanvas;
}

namespace tw::view {

// Does not own the canvas, which must outlive this object. Settings changed through it remain on
// the canvas after it is gone, since no destructor puts them back.
class TUiCanvas : public ICellCanvas {
 public:
  explicit TUiCanvas(ui::TCanvas& canvas) : Canvas_(canvas) {}

  ui::TCanvas& Canvas() const { return Canvas_; }
  win::HDC Handle() const;

  model::TFontRec GetFont() const override;
  void SetFontName(const std::string& name) override;
  void SetFontSize(int points) override;
  void SetFontColor(uint32_t color) override;
  void SetFontStyle(uint8_t style) override;
  int GetFontHeight() const override;
  void SetFontHeight(int height) override;

  uint32_t GetPenColor() const override;
  void SetPenColor(uint32_t color) override;
  int GetPenWidth() const override;
  void SetPenWidth(int width) override;
  uint8_t GetPenStyle() const override;
  void SetPenStyle(uint8_t style) override;
  TPenMode GetPenMode() const override;
  void SetPenMode(TPenMode mode) override;
  uint32_t GetBrushColor() const override;
  void SetBrushColor(uint32_t color) override;
  TBrushStyle GetBrushStyle() const override;
  void SetBrushStyle(TBrushStyle style) override;

  TSize TextExtent(const std::string& text) override;
  void TextRect(const TRect& clip, int x, int y, const std::string& text) override;
  void TextOut(int x, int y, const std::string& text) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(const TRect& rect) override;
  void DrawScrollDownButton(const TRect& rect) override;
  void StretchPicture(const TRect& rect, const win::Picture& picture) override;
  // Lets code holding just the interface reach the toolkit canvas; the pointer is never null here.
  ui::TCanvas* ToolkitCanvas() override { return &Canvas_; }

 private:
  // Bound once at construction; being a reference, it also rules out assigning one adapter to
  // another.
  ui::TCanvas& Canvas_;
};

}  // namespace tw::view
