#pragma once
// TSplitterBar: a bar the user drags to resize the panes beside it. While dragging, a dotted
// not-xor line of the bar's thickness shows on the screen where the bar will go; on release
// the bar moves, OnMoved fires and the parent gets WM_SIZE (0, 0) to lay out its panes.
#include "ui/canvas.h"
#include "ui/window.h"

namespace tw::ui {

class TSplitterBar : public TWindow {
 public:
  explicit TSplitterBar(win::HWND parent);

  TNotifyEvent OnMoved;
  bool Vertical = true;  // a vertical bar moves horizontally
  TColor LineColor = clBtnFace;
  int NearMargin = 0;
  void SetFarMargin(int pixels) { farMargin_ = pixels; }
  int FarMargin() const { return farMargin_; }
  bool Dragging() const { return dragging_; }
  int Offset() const { return offset_; }

 protected:
  void Dispatch(TMessage& message) override;

 private:
  void ShowSizeCursor();
  void DrawLine(const win::RECT& screenRect);
  win::RECT ScreenRect() const;
  int farMargin_ = 0;
  int offset_ = 0;
  bool dragging_ = false;
  int start_ = 0;
  win::RECT lastLine_{};
};

}  // namespace tw::ui
