#pragma once
// TPicButton: an own-drawn button that shows one bitmap per state (normal, hot, pressed,
// disabled), optionally split into a main part and a drop-down arrow part with bitmaps of their
// own. It tracks the mouse itself to show the hot state (the capture makes leaving visible; the
// message 0x622 tells sibling buttons that another one has the mouse) and draws a caption over
// the bitmap with DrawTextInRect. The bitmaps belong to the caller.
#include <functional>
#include <string>

#include "model/defs/style_pool.h"
#include "ui/window.h"

namespace tw::ui {

class TCanvas;

// Posted to the parent by a picture button under the mouse, with its handle as wParam.
inline constexpr win::UINT WM_PICBUTTON_HOT = 0x622;

class TPicButton : public TWindow {
 public:
  // Parts: 0 none, 1 main, 2 arrow.
  enum : int { kNoPart = 0, kMainPart = 1, kArrowPart = 2 };
  // Slots 0-4 main part: normal, hot over the arrow and pressed on the arrow, hot, pressed,
  // disabled; slots 5-9 arrow part: normal, hot and pressed on the main part, hot over the
  // arrow, pressed, disabled.
  static constexpr int kSlots = 10;

  explicit TPicButton(win::HWND parent);

  // The previous bitmap of the slot; a slot outside 0-9 changes nothing and answers 0.
  win::HBITMAP SetBitmap(int slot, win::HBITMAP bitmap);
  win::HBITMAP Bitmap(int slot) const { return slot >= 0 && slot < kSlots ? bitmaps_[slot] : nullptr; }
  void SetTransparent(bool transparent);
  bool Transparent() const { return transparent_; }
  void SetHotPart(int part);
  int HotPart() const { return hotPart_; }
  int PressedPart() const { return pressedPart_; }
  bool Pressed() const { return pressed_; }
  bool Down() const { return down_; }
  // The part under a client point: main, arrow, the default on the margin between the parts,
  // none outside.
  int HitPart(win::POINT point, int defaultPart) const;
  win::RECT MainRect() const;
  win::RECT ArrowRect() const;

  int ArrowWidth = 22;
  bool HasArrow = false;
  bool Toggle = false;  // a click toggles the down state, which shows as pressed while hot
  std::string Caption;
  bool Stretch = true;
  uint8_t CaptionVertAlign = 2;
  uint8_t CaptionHorzAlign = 2;
  model::TFontRec FontRec;

  // (sender, in/out caption): may change the caption before it is drawn.
  std::function<void(TPicButton* sender, std::string& caption)> OnGetCaption;
  // (sender, arrow, in/out handled): asked first on a click.
  std::function<void(TPicButton* sender, bool arrow, bool& handled)> OnBeforeClick;
  // OnClick (of TWindow) fires on a click of the main part.

 protected:
  void Dispatch(TMessage& message) override;
  // Answers 0 for the owner-draw, command and menu messages a button's parent would route here.
  virtual void SwallowMessage(TMessage& message);

 private:
  void Paint();
  void DrawPart(TCanvas& canvas, const win::RECT& part, win::HBITMAP bitmap);
  void DrawCaption(TCanvas& canvas);
  void ChooseSlots(int& main, int& arrow) const;
  void Click(bool arrow);

  win::HBITMAP bitmaps_[kSlots] = {};
  bool down_ = false;
  int hotPart_ = kNoPart;
  bool pressed_ = false;
  int pressedPart_ = kNoPart;
  bool transparent_ = false;
};

}  // namespace tw::ui
