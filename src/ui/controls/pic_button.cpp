/*
 * Draws a button from per-state bitmaps and turns mouse messages into hot, pressed and click
 * states. Dispatch finds the part under the mouse with HitPart and records it in hotPart_ and
 * pressedPart_; Paint then has ChooseSlots turn these into two bitmap slots and draws the parts,
 * with the caption on top. Mouse capture keeps moves coming after the mouse has left, which is how
 * the hot state ends. A release over a part ends in Click, which asks OnBeforeClick before
 * OnClick.
 */
#include "ui/controls/pic_button.h"

#include "core/number_text.h"
#include "model/defs/text_layout.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/controls/caption_layout.h"
#include "ui/draw_helpers.h"

namespace tw::ui {

using namespace win;

namespace {

// The edge does not count: in a rectangle of 100 by 30 pixels at the origin, x must be 2 to 98 and
// y 3 to 27.
bool StrictlyInside(RECT r, POINT p) {
  InflateRect(&r, -1, -2);
  return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

// A canvas on the paint DC that puts the DC's own objects back when it goes.
struct PaintCanvas {
  TCanvas canvas;
  explicit PaintCanvas(HDC dc) { canvas.SetHandle(dc); }
  ~PaintCanvas() { canvas.SetHandle(nullptr); }
};

}  // namespace

TPicButton::TPicButton(HWND parent)
    : TWindow(parent, WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) {}

// Neither deletes the previous bitmap nor repaints; both are left to the caller.
HBITMAP TPicButton::SetBitmap(int slot, HBITMAP bitmap) {
  if (slot < 0 || slot >= kSlots) return nullptr;
  HBITMAP previous = bitmaps_[slot];
  bitmaps_[slot] = bitmap;
  return previous;
}

void TPicButton::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Invalidate();
}

void TPicButton::SetHotPart(int part) {
  if (part == hotPart_) return;
  hotPart_ = part;
  Invalidate();
}

RECT TPicButton::MainRect() const {
  RECT r = ClientRect();
  if (HasArrow) r.right -= ArrowWidth;
  return r;
}

RECT TPicButton::ArrowRect() const {
  RECT r = ClientRect();
  // An empty rectangle at the right edge, which no point can be inside, so HitPart finds no arrow
  // part.
  if (!HasArrow) return RECT{r.right, r.top, r.right, r.bottom};
  r.left = r.right - ArrowWidth;
  return r;
}

// With a width of 100 and an arrow of 22, the main part covers x 2 to 76 and the arrow 80 to 98; x
// 77 to 79 gives the default. Mouse moves pass the present hot part as default, so crossing the
// seam does not make it flicker.
int TPicButton::HitPart(POINT point, int defaultPart) const {
  if (StrictlyInside(MainRect(), point)) return kMainPart;
  if (StrictlyInside(ArrowRect(), point)) return kArrowPart;
  if (StrictlyInside(ClientRect(), point)) return defaultPart;
  return kNoPart;
}

void TPicButton::ChooseSlots(int& main, int& arrow) const {
  if (!GetEnabled()) {
    main = 4, arrow = 9;
  } else if ((pressed_ || (Toggle && down_)) && hotPart_ != kNoPart) {
    if (pressedPart_ == kMainPart) main = 3, arrow = 6;
    else main = 1, arrow = 8;
  } else if (hotPart_ == kMainPart) {
    main = bitmaps_[2] ? 2 : 1, arrow = 6;
  } else if (hotPart_ == kArrowPart) {
    main = 1, arrow = bitmaps_[7] ? 7 : 6;
  } else {
    main = 0, arrow = 5;
  }
  // A state without a bitmap falls back to the normal one, so a button with only slots 0 and 5
  // filled still draws in every state.
  if (!bitmaps_[main]) main = 0;
  if (!bitmaps_[arrow]) arrow = 5;
}

void TPicButton::DrawPart(TCanvas& canvas, const RECT& part, HBITMAP bitmap) {
  HDC dc = canvas.Handle();
  if (!bitmap) {
    FillRect(dc, &part, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return;
  }
  // Stretching is tested first, so the transparent setting has an effect only when Stretch is off.
  if (Stretch) {
    StretchBitmapToRect(dc, bitmap, part);
    return;
  }
  if (transparent_) {
    DrawTransparentBitmap(dc, bitmap, 0, 0, GetBitmapPixel(bitmap, 1, 1));
    return;
  }
  int width = 0, height = 0;
  GetBitmapSize(bitmap, &width, &height);
  // A bitmap larger than the part gets a negative offset and overhangs equally: 40 pixels in a
  // width of 30 start 5 to the left.
  const int x = part.left + core::RoundEven((part.right - part.left - width) / 2.0);
  const int y = part.top + core::RoundEven((part.bottom - part.top - height) / 2.0);
  canvas.Draw(x, y, bitmap);
}

void TPicButton::DrawCaption(TCanvas& canvas) {
  std::string caption = Caption;
  // The handler changes a copy, so Caption itself stays as it was set.
  if (OnGetCaption) OnGetCaption(this, caption);
  if (caption.empty()) return;
  RECT r = MainRect();
  InflateRect(&r, -4, -4);
  ApplyFontRec(FontRec, canvas.Font);
  if (!GetEnabled()) canvas.Font.Color = RGB(128, 128, 128);
  if ((pressed_ || (Toggle && down_)) && hotPart_ != kNoPart) {
    // The caption moves one pixel down and right while the main part is pressed, and one up and
    // left while the button is merely hot.
    const int by = pressedPart_ == kMainPart ? 1 : -1;
    OffsetRect(&r, by, by);
  } else if (hotPart_ != kNoPart) {
    OffsetRect(&r, -1, -1);
  }
  model::TTextLayout options;
  options.wrap = 0;
  options.horizontal = 1;
  options.vertAlign = CaptionVertAlign;
  options.horzAlign = CaptionHorzAlign;
  DrawTextInRect(canvas, r, caption, options);
}

void TPicButton::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  {
    // The inner block ends the canvas before EndPaint, after which the DC may no longer be used.
    PaintCanvas paint(dc);
    int main = 0, arrow = 5;
    ChooseSlots(main, arrow);
    DrawPart(paint.canvas, MainRect(), bitmaps_[main]);
    if (HasArrow) DrawPart(paint.canvas, ArrowRect(), bitmaps_[arrow]);
    DrawCaption(paint.canvas);
  }
  EndPaint(Handle(), &ps);
}

void TPicButton::Click(bool arrow) {
  // Switched before the handlers run, so they see the new state. A click on the arrow reaches only
  // OnBeforeClick, and a handled click skips both the hot reset and OnClick.
  down_ = !down_;
  Invalidate();
  bool handled = false;
  if (OnBeforeClick) OnBeforeClick(this, arrow, handled);
  if (handled) return;
  SetHotPart(kNoPart);
  if (!arrow && OnClick) OnClick(this);
}

void TPicButton::SwallowMessage(TMessage& m) { m.Result = 0; }

void TPicButton::Dispatch(TMessage& m) {
  const POINT point{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  switch (m.Msg) {
    case WM_PAINT:
      Paint();
      return;
    case WM_DRAWITEM:
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
      SwallowMessage(m);
      return;
    case WM_CONTEXTMENU:
      m.Result = 1;  // swallowed: no menu of the parent
      return;
    case WM_LBUTTONDOWN:
      pressed_ = true;
      pressedPart_ = HitPart(point, pressedPart_);
      if (bitmaps_[3]) Invalidate();
      SetCapture(Handle());
      return;
    case WM_MOUSEMOVE:
      SetHotPart(HitPart(point, hotPart_));
      if (hotPart_ != kNoPart) SetCapture(Handle());
      else if (!pressed_) ReleaseCapture();
      // This reaches only the parent, which has to pass it on for other buttons to drop their hot
      // state.
      PostMessage(ParentHandle(), WM_PICBUTTON_HOT, reinterpret_cast<WPARAM>(Handle()), 0);
      return;
    case WM_PICBUTTON_HOT:
      if (static_cast<intptr_t>(m.WParam) < 0 || reinterpret_cast<HWND>(m.WParam) != Handle())
        SetHotPart(kNoPart);
      return;
    case WM_LBUTTONUP:
      pressed_ = false;
      pressedPart_ = kNoPart;
      if (bitmaps_[3]) Invalidate();
      // The capture ends before Click, so a menu or dialog opened by a handler can get the mouse.
      ReleaseCapture();
      if (GetEnabled()) {
        // Here the seam counts as no part, so a release on it clicks nothing.
        const int part = HitPart(point, kNoPart);
        if (part != kNoPart) Click(part == kArrowPart);
      }
      return;
    default:
      TWindow::Dispatch(m);
  }
}

}  // namespace tw::ui
