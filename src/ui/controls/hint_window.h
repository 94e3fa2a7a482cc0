#pragma once
// TCustomHintWindow: a top-most balloon that shows a wrapped text with a pointer at one corner
// towards the point it was shown at, a close cross, and an automatic hide after a delay. One
// shared instance serves the views for cell notes, audit messages and the like.
#include <string>

#include "ui/canvas.h"
#include "ui/window.h"

namespace tw::ui {

class TCustomHintWindow : public TWindow {
 public:
  // Corners of the pointer: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 none.
  explicit TCustomHintWindow(win::HWND parent);
  ~TCustomHintWindow() override;

  // Nothing for an empty text, nor for the same text shown again within 2 pixels while visible.
  void ShowHintAt(int x, int y, const std::string& text);
  void Hide() {
    shown_ = false;
    SetVisible(false);
  }

  TColor BackgroundColor;
  TColor BorderColor;
  TFontState HintFont;
  int PreferredCorner = 3;
  bool Balloon = true;
  bool KeepShown = false;
  int HideDelay = 10000;  // milliseconds
  win::HBITMAP CloseBitmap = nullptr;
  win::HBITMAP HotCloseBitmap = nullptr;
  int CloseSize = 16;

  int Corner() const { return corner_; }
  bool Shown() const { return shown_; }
  const std::string& HintText() const { return text_; }
  const win::RECT& WindowRect() const { return windowRect_; }
  const win::RECT& CloseRect() const { return closeRect_; }
  // Width and height of the text area for the text (the window adds its margins and pointer).
  win::SIZE MeasureText(const std::string& text);
  // The client area without the pointer strip.
  win::RECT BodyRect() const;

 protected:
  void Dispatch(TMessage& message) override;
  void AfterCreate() override;

 private:
  bool HasPointer() const { return Balloon && corner_ != 4; }
  void Place(win::RECT r);
  void SetBalloonRegion();
  void StartHideTimer();
  void Paint();
  void PaintBalloon(TCanvas& canvas, const win::RECT& body);
  void PaintCloseCross(TCanvas& canvas);
  void MouseMoved(win::POINT p);
  // The pointer's triangle (three points) and the fill rectangle over the border at its base.
  void PointerShape(const win::RECT& body, win::POINT* points, win::RECT& fill) const;

  int pointX_ = 0, pointY_ = 0;
  std::string text_;
  bool shown_ = false;
  int corner_ = 3;
  win::RECT windowRect_{};
  win::RECT closeRect_{};
  win::POINT lastMouse_{-1, -1};
  bool timerRunning_ = false;
};

// The shared hint window, made on first use without a parent; it lives until the program ends.
TCustomHintWindow& GetSharedHintWindow();
// Hides the shared hint window when it exists.
void HideSharedHint();

}  // namespace tw::ui
