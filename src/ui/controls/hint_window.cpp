/*
 * Shows a text in a top-most pop-up window, as a balloon with a pointer or as a plain box.
 * ShowHintAt measures the wrapped text and hands a rectangle to Place, which settles the pointer's
 * corner, moves the window and sets its outline; painting follows later through Dispatch. The
 * settled corner is shared state: the body, the pointer, the region and the drawing all derive
 * from it, so it must be final before any of them is computed. Paint in turn records where the
 * close cross lies, and the mouse handling relies on that. A timer, the cross or a call to Hide
 * ends the display.
 */
#include "ui/controls/hint_window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/number_text.h"
#include "platform/win/win.h"
#include "ui/draw_helpers.h"
#include "ui/win_canvas.h"

namespace tw::ui {

using namespace win;

namespace {

constexpr DWORD kHintStyle = 0x80800800;  // pop-up with a thin border
constexpr UINT_PTR kHideTimer = 1;
constexpr int kPointerHeight = 20;
constexpr int kMinWidth = 55;
// Added to a COLOR_ index, so that the default colours name system colours instead of fixed RGB
// values.
constexpr TColor kSystemColor = 0xFF000000;
constexpr COLORREF kCrossColor = 0x0627AA;
constexpr const char* kHotCrossColor = "#FF907A";

// Breaks at CR, LF or the pair CR LF, which counts as one break. Empty lines are kept: "a\n\nb"
// gives "a", "" and "b". An empty text gives one empty line, so the result is never empty.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

int Sign(int v) { return (v > 0) - (v < 0); }

// The shared instance until it is freed at exit.
TCustomHintWindow*& SharedHintPointer() {
  static TCustomHintWindow* shared = nullptr;
  return shared;
}

}  // namespace

TCustomHintWindow::TCustomHintWindow(HWND parent)
    : TWindow(parent, WS_EX_TOOLWINDOW, kHintStyle),
      BackgroundColor(kSystemColor + COLOR_INFOBK),
      BorderColor(kSystemColor + COLOR_INFOTEXT) {
  HintFont.Name = "宋体";
  HintFont.SetSize(10);
  HintFont.Color = clBlack;
}

// The pointer is cleared only when it refers to this window; destroying another hint window leaves
// the shared one reachable.
TCustomHintWindow::~TCustomHintWindow() {
  if (SharedHintPointer() == this) SharedHintPointer() = nullptr;
}

void TCustomHintWindow::AfterCreate() { Canvas()->Brush.Style = TBrushStyle::bsClear; }

// Each line's width includes 20 pixels of padding and is capped at 22 wide characters, each with
// one extra pixel. If "啊" is 13 pixels wide, the cap is 22 * 14 = 308.
SIZE TCustomHintWindow::MeasureText(const std::string& text) {
  TCanvas* canvas = Canvas();
  canvas->Font = HintFont;
  const int unit = canvas->TextWidth("啊");
  const int widest = 22 * (unit + 1);
  int width = 50, lines = 0;
  for (const std::string& line : SplitLines(text)) {
    const int w = canvas->TextWidth(line) + 20;
    if (w < 50) {
      ++lines;
    } else if (w > widest) {
      width = std::max(width, widest);
      // Rounds up to the number of wrapped rows: 700 pixels at a cap of 308 give (700 + 307) / 308
      // = 3.
      lines += (w + widest - 1) / widest;
    } else {
      ++lines;
      width = std::max(width, w);
    }
  }
  // Each row takes the text height plus 2. Three rows of 13-pixel text need 15 * 3 + 20 = 65; 25
  // is the least height.
  const int height = std::max((canvas->TextHeight("啊") + 2) * lines + 20, 25);
  return SIZE{width, height};
}

void TCustomHintWindow::ShowHintAt(int x, int y, const std::string& text) {
  // This is a string comparison, so it stops more than an empty text: one whose first character
  // sorts below the space, such as a line break, is ignored too. A hint already on screen stays as
  // it is.
  if (text < " ") return;
  // Callers may repeat the same request while the mouse barely moves; leaving here avoids a hide
  // and show each time and lets the running timer go on.
  if (GetVisible() && std::abs(x - pointX_) < 2 && std::abs(y - pointY_) < 2 && text == text_) return;
  Canvas()->Font = HintFont;
  Hide();
  pointX_ = x;
  pointY_ = y;
  text_ = text;
  const SIZE size = MeasureText(text);
  Place(RECT{x, y, x + size.cx, y + size.cy});
  StartHideTimer();
}

// Restarts the countdown for the new hint. With KeepShown, or a delay of zero or less, no timer is
// set and the hint stays until it is closed or hidden.
void TCustomHintWindow::StartHideTimer() {
  if (timerRunning_) {
    KillTimer(Handle(), kHideTimer);
    timerRunning_ = false;
  }
  if (HideDelay > 0 && !KeepShown) {
    SetTimer(Handle(), kHideTimer, static_cast<UINT>(HideDelay), nullptr);
    timerRunning_ = true;
  }
}

// Takes the text area with its top left at the requested point. For corner 3, point (100, 200) and
// size 150 x 45, the margins give {96, 196, 254, 249} and the pointer strip moves the bottom to
// 269. The window is then 158 x 73, placed at x = 86 and y = 196 - 73 = 123, so it ends just above
// the point.
void TCustomHintWindow::Place(RECT r) {
  corner_ = PreferredCorner;
  // An empty rectangle contains no point, so the place of the previous cross cannot be hit before
  // the next painting sets it anew.
  closeRect_ = RECT{};
  Update();
  const int margin = HasPointer() ? 4 : 2;
  InflateRect(&r, margin, margin);
  if (HasPointer()) {
    if (corner_ <= 1) r.top -= kPointerHeight;
    else r.bottom += kPointerHeight;
  }
  const int cx = std::max(static_cast<int>(r.right - r.left), kMinWidth);
  const int dy = r.bottom - r.top;
  // A plain box has no pointer; corner 0 merely selects the position below the point.
  if (!Balloon) corner_ = 0;
  // The pointer's tip lies 10 pixels inside the window's side edge, so this shift brings it over
  // r.left. Corners 1 and 2 do the same from the right edge.
  int x = r.left - 10, y = r.top;
  switch (corner_) {
    case 1: x = r.left - cx + 10; break;
    case 2: x = r.left - cx + 10; y = r.top - dy; break;
    case 3: y = r.top - dy; break;
    default: break;
  }
  const int screenW = GetDeviceCaps(nullptr, HORZRES), screenH = GetDeviceCaps(nullptr, VERTRES);
  // Each of the four checks flips the window to the other side of the point and swaps the corner
  // to match. In the example above with the point at y = 50, y would be 46 - 73 = -27, so the
  // window goes to 46 and corner 3 becomes 0.
  if (y < 0) {
    if (corner_ == 3) corner_ = 0;
    else if (corner_ == 2) corner_ = 1;
    y = r.top;
  }
  if (y + dy > screenH) {
    if (corner_ == 0) corner_ = 3;
    else if (corner_ == 1) corner_ = 2;
    y = r.top - dy;
  }
  if (x + cx > screenW) {
    if (corner_ == 0) corner_ = 1;
    else if (corner_ == 3) corner_ = 2;
    x = r.left - cx - 1;
  }
  if (x < 0) {
    if (corner_ == 1) corner_ = 0;
    else if (corner_ == 2) corner_ = 3;
    x = r.left + 1;
  }
  // When flipping did not make it fit, the window is pushed along the screen edge, and the pointer
  // may then miss the point.
  if (HasPointer()) {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + cx > screenW) x -= x + cx - screenW;
    if (y + dy > screenH) y -= y + dy - screenH;
  }
  windowRect_ = RECT{x, y, x + cx, y + dy};
  // SWP_NOACTIVATE keeps the keyboard focus where the user is working.
  SetWindowPos(Handle(), HWND_TOPMOST, x, y, cx, dy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // The region is built from the client area, so the window must have its new size first.
  if (Balloon) SetBalloonRegion();
  Invalidate();
  shown_ = true;
}

RECT TCustomHintWindow::BodyRect() const {
  RECT r = ClientRect();
  if (HasPointer()) {
    if (corner_ <= 1) r.top += kPointerHeight;
    else r.bottom -= kPointerHeight;
  }
  return r;
}

// Builds a right-angled triangle in client coordinates: p[1] is the tip at the window's edge, and
// the other two points lie on the body's edge. For a body starting at (0, 20) and corner 0 they
// are (30, 21), (10, 1) and (10, 21). The edges of fill may come out reversed, so it has to be
// normalized before use.
void TCustomHintWindow::PointerShape(const RECT& b, POINT* p, RECT& fill) const {
  const RECT c = ClientRect();
  switch (corner_) {
    case 0:
      p[0] = {b.left + 30, b.top + 1};
      p[1] = {b.left + 10, c.top + 1};
      p[2] = {b.left + 10, b.top + 1};
      fill = {b.left + 10, b.top + 2, b.left + 31, b.top + 1};
      break;
    case 1:
      p[0] = {b.right - 30, b.top + 1};
      p[1] = {b.right - 10, c.top + 1};
      p[2] = {b.right - 10, b.top + 1};
      fill = {b.right - 9, b.top + 2, b.right - 30, b.top + 1};
      break;
    case 2:
      p[0] = {b.right - 30, b.bottom - 2};
      p[1] = {b.right - 10, c.bottom - 2};
      p[2] = {b.right - 10, b.bottom - 2};
      fill = {b.right - 9, b.bottom - 3, b.right - 30, b.bottom - 1};
      break;
    default:
      p[0] = {b.left + 30, b.bottom - 2};
      p[1] = {b.left + 10, c.bottom - 2};
      p[2] = {b.left + 10, b.bottom - 2};
      fill = {b.left + 10, b.bottom - 3, b.left + 31, b.bottom - 1};
      break;
  }
}

void TCustomHintWindow::SetBalloonRegion() {
  const RECT b = BodyRect();
  // Together the four rectangles round the corners in steps: from the top edge down, the rows are
  // inset by 4, 2, 1, 1 and then 0 pixels.
  const RECT parts[] = {{b.left, b.top + 4, b.right, b.bottom - 4},
                        {b.left + 4, b.top, b.right - 4, b.bottom},
                        {b.left + 2, b.top + 1, b.right - 2, b.bottom - 1},
                        {b.left + 1, b.top + 2, b.right - 1, b.bottom - 2}};
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& part : parts) {
    HRGN piece = CreateRectRgnIndirect(&part);
    CombineRgn(shape, shape, piece, RGN_OR);
    DeleteObject(piece);
  }
  if (corner_ < 4) {
    POINT p[3];
    RECT fill;
    PointerShape(b, p, fill);
    // One pixel wider on every side, so that the drawn outline lies inside the shape.
    const int cx = (p[0].x + p[1].x + p[2].x) / 3, cy = (p[0].y + p[1].y + p[2].y) / 3;
    // Moves each point one pixel away from the centre. The triangle (30, 21), (10, 1), (10, 21)
    // has its centre at (16, 14) and becomes (31, 22), (9, 0), (9, 22).
    for (POINT& pt : p) {
      pt.x += Sign(pt.x - cx);
      pt.y += Sign(pt.y - cy);
    }
    HRGN pointer = CreatePolygonRgn(p, 3, WINDING);
    CombineRgn(shape, shape, pointer, RGN_OR);
    DeleteObject(pointer);
  }
  // From here the system owns the region, so unlike the pieces it is not deleted.
  SetWindowRgn(Handle(), shape, TRUE);
}

void TCustomHintWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush.Color = BackgroundColor;
    canvas.Pen = TPenState{};
    canvas.Font = HintFont;
    const RECT body = BodyRect();
    // Also read by the mouse handling, so the cross can be hit only after a first painting.
    closeRect_ = RECT{body.right - CloseSize, body.top + 2, body.right, body.top + 2 + CloseSize};
    if (Balloon) PaintBalloon(canvas, body);
    RECT textRect = body;
    textRect.top += CloseSize;
    OffsetRect(&textRect, 12, HasPointer() ? 4 : 20);
    // Set after the offset, which moves the right edge along with the left. A body 158 wide gives
    // text from 12 to 148.
    textRect.right = (body.right - body.left) - 10;
    HFONT font = CreateFontOf(HintFont);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(HintFont.Color));
    DrawText(dc, text_.c_str(), -1, &textRect, DT_WORDBREAK | DT_EDITCONTROL);
    // A font must not be deleted while it is selected into a device context.
    SelectObject(dc, old);
    DeleteObject(font);
    PaintCloseCross(canvas);
    // Detaches the context from the canvas before the canvas is destroyed and EndPaint takes the
    // context back.
    canvas.SetHandle(nullptr);
  }
  EndPaint(Handle(), &ps);
}

void TCustomHintWindow::PaintBalloon(TCanvas& canvas, const RECT& b) {
  const int L = b.left, T = b.top, R = b.right, B = b.bottom;
  canvas.Pen.Color = BorderColor;
  // The right and bottom edges of a RECT lie outside it, hence R - 1 and B - 1 for the last
  // visible column and row.
  const POINT lines[][2] = {{{L, T}, {L, B}}, {{L, T}, {R, T}}, {{R - 1, T}, {R - 1, B}}, {{L, B - 1}, {R, B - 1}}};
  for (const auto& line : lines) {
    canvas.MoveTo(line[0].x, line[0].y);
    canvas.LineTo(line[1].x, line[1].y);
  }
  // These pixels follow the stepped corners of the window region, where the straight lines are cut
  // off.
  const POINT rounding[] = {{L + 1, T + 3}, {L + 1, T + 2}, {L + 2, T + 1}, {L + 3, T + 1}, {R - 4, T + 1}, {R - 3, T + 1},
                            {R - 2, T + 2}, {R - 2, T + 3}, {R - 2, B - 4}, {R - 2, B - 3}, {R - 3, B - 2}, {R - 4, B - 2},
                            {L + 3, B - 2}, {L + 2, B - 2}, {L + 1, B - 3}, {L + 1, B - 4}};
  const COLORREF border = ColorToRGB(BorderColor);
  for (const POINT& p : rounding) SetPixel(canvas.Handle(), p.x, p.y, border);
  if (corner_ < 4) {
    POINT p[3];
    RECT fill;
    PointerShape(b, p, fill);
    canvas.Polygon(p, 3);
    // Written with its edges in any order: the base of the pointer is covered either way.
    canvas.FillRect(NormalizeRect(fill));
  }
}

void TCustomHintWindow::PaintCloseCross(TCanvas& canvas) {
  const bool hot = PtInRect(&closeRect_, lastMouse_);
  if (!CloseBitmap) {
    TFontState cross = HintFont;
    cross.SetSize(9);
    cross.Style = fsBold;
    cross.Color = hot ? static_cast<TColor>(core::ColorTextToInt(kHotCrossColor)) : kCrossColor;
    canvas.Font = cross;
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(closeRect_.left, closeRect_.top, "×");
    return;
  }
  if (hot) {
    // Without a bitmap of its own, the hot state uses the normal one, copied whole. The normal
    // state instead treats the colour of pixel (1, 1) as transparent.
    HBITMAP bitmap = HotCloseBitmap ? HotCloseBitmap : CloseBitmap;
    int w = 0, h = 0;
    GetBitmapSize(bitmap, &w, &h);
    HDC memory = CreateCompatibleDC(canvas.Handle());
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(canvas.Handle(), closeRect_.left, closeRect_.top, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    DrawTransparentBitmap(canvas.Handle(), CloseBitmap, closeRect_.left, closeRect_.top,
                          GetBitmapPixel(CloseBitmap, 1, 1));
  }
}

void TCustomHintWindow::MouseMoved(POINT p) {
  // Windows also sends mouse moves when the position has not changed; these need no repaint.
  if (p.x == lastMouse_.x && p.y == lastMouse_.y) return;
  const bool wasIn = PtInRect(&closeRect_, lastMouse_), isIn = PtInRect(&closeRect_, p);
  lastMouse_ = p;
  // Testing the old and the new position repaints the cross both when the mouse enters it and when
  // it leaves.
  if (wasIn || isIn) {
    RECT r = closeRect_;
    InflateRect(&r, 2, 2);
    InvalidateArea(&r, false);
  }
}

void TCustomHintWindow::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      Paint();
      return;
    case WM_ERASEBKGND: {
      auto dc = reinterpret_cast<HDC>(m.WParam);
      RECT clip;
      GetClipBox(dc, &clip);
      HBRUSH brush = CreateSolidBrush(ColorToRGB(BackgroundColor));
      win::FillRect(dc, &clip, brush);
      DeleteObject(brush);
      // A non-zero result tells Windows that the background has been erased.
      m.Result = 1;
      return;
    }
    case WM_NCCALCSIZE:
      // The window paints its own outline: no border shows.
      if (Balloon && m.LParam) InflateRect(reinterpret_cast<RECT*>(m.LParam), 1, 1);
      return;
    case WM_TIMER:
      if (m.WParam == kHideTimer) {
        // A Windows timer repeats until it is killed, so this makes it fire once per hint.
        KillTimer(Handle(), kHideTimer);
        timerRunning_ = false;
        Hide();
      }
      return;
    case WM_MOUSEMOVE:
      MouseMoved(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
      return;
    case WM_LBUTTONUP: {
      POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      if (PtInRect(&closeRect_, p)) Hide();
      return;
    }
    default:
      TWindow::Dispatch(m);
  }
}

TCustomHintWindow& GetSharedHintWindow() {
  // The holder is built only after the window exists, so that at exit it is freed before the
  // window system's own tables are.
  static std::unique_ptr<TCustomHintWindow> holder = [] {
    auto made = TWindow::Make<TCustomHintWindow>(nullptr);
    SharedHintPointer() = made.get();
    return made;
  }();
  return *holder;
}

void HideSharedHint() {
  // Goes through the raw pointer because GetSharedHintWindow would create the window just to hide
  // it.
  if (TCustomHintWindow* hint = SharedHintPointer()) hint->Hide();
}

}  // namespace tw::ui
