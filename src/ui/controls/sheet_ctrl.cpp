/*
 * Draws and runs a strip of slanted tabs with four scroll buttons at its left. The state is the
 * tab widths measured in AddSheet, the active index and the first visible tab; positions are
 * worked out anew from these at each call, so painting, hit tests and scrolling agree. Dispatch
 * offers a mouse press to the scroll buttons and then to the tabs, a timer repeats the scrolling
 * while a button is held, and EndPress clears the press. Code that changes the state does so first
 * and then invalidates, because some of the invalidating calls paint at once.
 */
#include "ui/controls/sheet_ctrl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/number_text.h"
#include "platform/win/win.h"
#include "ui/win_canvas.h"

namespace tw::ui {

using namespace win;

namespace {

constexpr TColor kGreyArrow = 0x848284;  // RGB 132,130,132
constexpr TColor kHiddenActiveEdge = 0x5A5A5A;  // RGB 90,90,90
// Pace of repeated scrolling; the longer wait before the first repeat is kept by Timer.
constexpr UINT kRepeatMs = 100;
constexpr double kNudge = 0.00001;  // keeps the slope quotients finite

double Radians(int degrees) { return degrees * std::numbers::pi / 180.0; }

// Brush and pen colours of the canvas as they were, put back after one drawing step.
class ColourScope {
 public:
  explicit ColourScope(TCanvas& canvas)
      : canvas_(canvas), brush_(canvas.Brush), pen_(canvas.Pen) {}
  ~ColourScope() {
    // The whole brush state goes back, style included, so the clear brush of DrawCaption doesn't
    // reach later fills.
    canvas_.Brush = brush_;
    canvas_.Pen = pen_;
  }

 private:
  TCanvas& canvas_;
  TBrushState brush_;
  TPenState pen_;
};

}  // namespace

TSheetCtrl::TSheetCtrl(HWND parent)
    : TWindow(parent, WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) {}

TSheetCtrl::~TSheetCtrl() {
  if (Handle() && repeatTimer_) KillTimer(Handle(), repeatTimer_);
}

void TSheetCtrl::AfterCreate() {
  // The GUI font, in the face the captions are written for.
  LOGFONT gui{};
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
  TFontState& font = Canvas()->Font;
  // The structure starts zeroed, so if GetObject fails the canvas keeps its own font height.
  if (gui.lfHeight) font.Height = gui.lfHeight;
  font.Name = "宋体";
}

// --- tabs ---

void TSheetCtrl::AddSheet(const std::string& caption) {
  // Measures the caption in normal and bold type, as the active tab is drawn bold. The widths are
  // fixed with the font, height and angle of this moment. A caption 40 wide with a slant of 12
  // gives 56.
  TCanvas& canvas = *Canvas();
  const uint8_t style = canvas.Font.Style;
  Sheet sheet{caption, {}};
  canvas.Font.Style = style & ~fsBold;
  sheet.Info.NormalWidth = canvas.TextWidth(caption) + Slant() + 4;
  canvas.Font.Style = style | fsBold;
  sheet.Info.ActiveWidth = canvas.TextWidth(caption) + Slant() + 4;
  canvas.Font.Style = style;
  sheets_.push_back(std::move(sheet));
}

void TSheetCtrl::Clear() {
  sheets_.clear();
  // -1 stands for no active tab. No change handler is called.
  activeIndex_ = -1;
  firstVisible_ = 0;
  Invalidate();
}

std::string TSheetCtrl::GetCaption(int index) const {
  return index >= 0 && index < Count() ? sheets_[index].Caption : std::string();
}

// The pointer leads into the vector, so a later AddSheet or Clear can leave it dangling.
TSheetInfo* TSheetCtrl::GetSheetInfo(int index) {
  return index >= 0 && index < Count() ? &sheets_[index].Info : nullptr;
}

// A handler may refuse the change; without one it is allowed. Only mouse presses ask,
// SetActiveIndex does not.
bool TSheetCtrl::CanChange(int index) {
  bool allow = true;
  if (OnChanging) OnChanging(this, index, allow);
  return allow;
}

// Keeps the Active flag and activeIndex_ in step; an index outside the range, such as -1, just
// touches no sheet.
void TSheetCtrl::MoveActive(int index) {
  if (TSheetInfo* old = GetSheetInfo(activeIndex_)) old->Active = false;
  activeIndex_ = index;
  if (TSheetInfo* now = GetSheetInfo(index)) now->Active = true;
}

// Changes the tab from code. DoBeforeChange runs while the old tab is still active, DoChange when
// index and scroll position are settled. An invalid or already active index does nothing.
void TSheetCtrl::SetActiveIndex(int index) {
  if (index < 0 || index >= Count() || index == activeIndex_) return;
  DoBeforeChange(activeIndex_);
  MoveActive(index);
  const int last = LastVisibleTab();
  // A tab scrolled out of view, or the last visible one when it is cut off, becomes the first
  // visible tab in one jump.
  if (index < firstVisible_ || index > last || (index == last && !FitsUpTo(index)))
    firstVisible_ = index;
  Invalidate();
  DoChange(index);
}

// --- geometry ---

int TSheetCtrl::ButtonWidth() {
  // -1 means not set yet: the first call takes the height of the strip and keeps it, even if the
  // height changes later.
  if (buttonWidth_ == -1) buttonWidth_ = Height();
  return buttonWidth_;
}

void TSheetCtrl::SetButtonWidth(int width) {
  const int height = Height();
  // Limited to the room below buttonTop_: with height 20 and top 4, a width of 18 becomes 16. A
  // result of 0 or less leaves the old width.
  if (width > height - buttonTop_) width = height - buttonTop_;
  if (width > 0 && width <= height) buttonWidth_ = width;
}

void TSheetCtrl::SetButtonTop(int top) {
  if (top >= 0 && top < Height()) buttonTop_ = top;
}

int TSheetCtrl::Slant() const {
  // Horizontal run of a tab's sloping side over the full height. At 45 degrees and height 20 it is
  // 20; at 60 degrees 11.5 is rounded to 12.
  return core::RoundEven(std::tan(Radians(90 - tabAngle_)) * Height());
}

int TSheetCtrl::TabsLeft() { return 4 * ButtonWidth(); }
int TSheetCtrl::TabsAreaWidth() { return std::max(Width() - 4 * ButtonWidth(), 0); }
// Neighbouring tabs overlap by one slant, as a width includes only one of the two slopes. That is
// why sums of widths need one more Slant() when compared with the room.
int TSheetCtrl::TabLeft(int index) { return TabsLeft() + TabsWidth(firstVisible_, index); }

// Sums from up to but not including to, so Count() is a valid end. With widths 50, 60 and 70, the
// range 0 to 2 gives 110.
int TSheetCtrl::TabsWidth(int from, int to) const {
  if (to < from || to < 0 || from > Count() - 1) return 0;
  int sum = 0;
  for (int i = std::max(from, 0); i < std::min(to, Count()); ++i) sum += sheets_[i].Info.Width();
  return sum;
}

// The last tab of which some part shows; whether it shows whole is for FitsUpTo to say. With an
// area of 200, a slant of 12 and three tabs of 80, the room is 188 and the answer is tab 2, though
// it is cut off. Without sheets the result is -1.
int TSheetCtrl::LastVisibleTab() {
  const int room = TabsAreaWidth() - Slant();
  if (TabsWidth(firstVisible_, Count()) <= room) return Count() - 1;
  for (int j = firstVisible_; j < Count(); ++j)
    if (TabsWidth(firstVisible_, j + 1) >= room) return j;
  return Count() - 1;
}

// Counts back from the end to the first position from which the rest fits. With an area of 200, a
// slant of 12 and three tabs of 80, the sums are 92, 172 and 252, so the answer is 1.
int TSheetCtrl::MaxFirstTab() {
  const int area = TabsAreaWidth();
  int sum = Slant();
  for (int i = Count() - 1; i >= 0; --i) {
    sum += sheets_[i].Info.Width();
    if (sum > area) return i + 1;
  }
  return 0;
}

// Buttons 1 and 2 go to the start and one back, 3 and 4 one forward and to the end. The last two
// stay enabled until the last tab shows whole.
bool TSheetCtrl::IsButtonEnabled(int button) {
  if (button == 1 || button == 2) return firstVisible_ != 0;
  if (button == 3 || button == 4)
    return !(LastVisibleTab() == Count() - 1 &&
             TabsWidth(firstVisible_, Count()) + Slant() <= TabsAreaWidth());
  return true;
}

bool TSheetCtrl::FitsUpTo(int index) {
  return TabsWidth(firstVisible_, index + 1) + Slant() <= TabsAreaWidth();
}

// --- hit tests ---

int TSheetCtrl::ScrollButtonAt(int x, int y) {
  const int b = ButtonWidth();
  if (x <= 0 || y < buttonTop_ || y > buttonTop_ + b || b <= 0) return 0;
  // Counts from 1 and isn't capped at 4: with a width of 20, x = 45 gives 3 and x = 130, over the
  // tabs, gives 7. The drawing and invalidating methods ignore numbers above 4.
  return x / b + 1;
}

bool TSheetCtrl::LeftOfLine(int x, int y, int xb) const {
  // The line is the right side of a tab, rising from xb at the bottom to xb plus the slant at the
  // top. At 45 degrees, height 20 and xb 100, the point (105,10) lies left of it and (115,10)
  // doesn't. For x below xb the quotient is negative and the answer false.
  return std::atan((Height() - y) / (x - xb + kNudge)) >= Radians(tabAngle_);
}

// Picks the tab by its horizontal span, then corrects for the slopes where two tabs overlap. The
// result can be firstVisible_ - 1, the tab scrolled out at the left whose right slope still shows.
int TSheetCtrl::TabAt(int x, int y) {
  const int h = Height(), s = Slant(), left = TabsLeft();
  const double angle = Radians(tabAngle_);
  if (y < 0 || y > h || x <= left) return -1;
  const int last = LastVisibleTab();
  const int end = left + TabsWidth(firstVisible_, last + 1);
  if (x > end + s) return -1;
  int result = -1;
  // Beyond the last span only the right slope of the last tab is left to hit.
  if (x > end) {
    result = LeftOfLine(x, y, end) ? last : -1;
  } else {
    int i = firstVisible_;
    while (i < std::min(last, Count() - 1) && x >= TabLeft(i + 1)) ++i;
    result = i;
    const int x0 = TabLeft(i);
    if (LeftOfLine(x, y, x0)) {
      // The active tab is drawn over its left neighbour, so the part of the overlap above its own
      // left side belongs to it. With x0 = 100, 45 degrees and height 20, (105,3) hits the active
      // tab and (105,10) the one before.
      const bool ownEdge = i == activeIndex_ && std::atan(y / (x - x0 + kNudge)) <= angle;
      if (!ownEdge) result = i - 1;
    }
  }
  // Tab 0 has no neighbour at its left, so its left slope is judged apart: the two tests give -1
  // below the side that runs down from the strip's left end and 0 above it.
  const int intoStrip = x - left;
  if (result == 0 && firstVisible_ == 0 && intoStrip < s &&
      !(std::atan((h - y) / (s - intoStrip + kNudge)) > angle))
    result = -1;
  if (firstVisible_ == 0 && intoStrip > 0 && intoStrip < s &&
      !(std::atan(y / (intoStrip + kNudge)) > angle))
    result = 0;
  return result;
}

// --- painting ---

void TSheetCtrl::Line(int x1, int y1, int x2, int y2, TColor color) {
  TCanvas& canvas = *Canvas();
  ColourScope scope(canvas);
  canvas.Pen.Color = color;
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

void TSheetCtrl::FillPolygon(const std::vector<POINT>& points, TColor line, TColor fill) {
  TCanvas& canvas = *Canvas();
  ColourScope scope(canvas);
  canvas.Pen.Color = line;
  canvas.Brush.Color = fill;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Polygon(points.data(), static_cast<int>(points.size()));
}

void TSheetCtrl::DrawScrollButton(int button, UINT edge, TColor arrow) {
  if (button < 1 || button > 4) return;
  const int b = ButtonWidth();
  const int L = b * (button - 1), R = b * button, T = buttonTop_, B = buttonTop_ + b;
  RECT r{L, T, R, B};
  DrawEdge(Canvas()->Handle(), &r, edge, BF_RECT);
  // Sixteenths of the button width, so the arrows grow with the button: u(4) is 4 at width 16 and
  // 6 at width 24.
  auto u = [b](int k) { return b * k / 16; };
  const int M = (T + B) / 2;
  std::vector<POINT> triangle;
  switch (button) {
    case 1:
      triangle = {{L + u(6), M}, {R - u(5), T + u(3)}, {R - u(5), B - u(3) - 1}};
      break;
    case 2:
      triangle = {{L + u(4), M}, {R - u(6), T + u(3)}, {R - u(6), B - u(3) - 1}};
      break;
    case 3:
      triangle = {{R - u(4), M}, {L + u(6), T + u(3)}, {L + u(6), B - u(3) - 1}};
      break;
    default:
      triangle = {{R - u(6), M}, {L + u(5), T + u(3)}, {L + u(5), B - u(3) - 1}};
      break;
  }
  FillPolygon(triangle, arrow, arrow);
  // The bar at the arrow's tip marks the buttons that jump to the very start or end.
  if (button == 1) Line(L + u(4), T + u(3), L + u(4), B - u(3), arrow);
  if (button == 4) Line(R - u(4), T + u(3), R - u(4), B - u(3), arrow);
}

void TSheetCtrl::DrawRaisedButtons() {
  // Draws at once instead of invalidating, and shows every button raised, also the one still held
  // down.
  for (int n = 1; n <= 4; ++n)
    DrawScrollButton(n, BDR_RAISEDINNER, IsButtonEnabled(n) ? clBlack : kGreyArrow);
}

void TSheetCtrl::TabColors(int index, TColor& line, TColor& fill) {
  line = clBlack;
  fill = ColorToRGB(clWindow);
  // The handler starts from the default colours and may replace either or both.
  if (OnGetTabColor) OnGetTabColor(this, index, line, fill);
}

void TSheetCtrl::ActiveColors(TColor& line, TColor& fill) {
  line = clBlack;
  fill = ColorToRGB(clBtnFace);
  if (OnGetActiveTabColor) OnGetActiveTabColor(this, line, fill);
}

void TSheetCtrl::DrawTab(int index) {
  TColor line, fill;
  TabColors(index, line, fill);
  TCanvas& canvas = *Canvas();
  const int h = Height(), s = Slant(), x0 = TabLeft(index);
  const std::string& caption = sheets_[index].Caption;
  const int w = std::min(sheets_[index].Info.Width() - s, canvas.TextWidth(caption) + 4);
  // The notch at the left leaves out the part covered by the right slope of the tab before: both
  // slopes cross at half the slant and half the height.
  FillPolygon({{x0 + s, 0}, {x0 + s / 2, h / 2}, {x0 + s, h - 1}, {x0 + s + w, h - 1}, {x0 + 2 * s + w, 0}},
              line, fill);
  DrawCaption(caption, x0 + s, x0 + s + w);
  // Before tab 0 there is nothing to cover the notch. Its upper line is painted over in the fill
  // colour, so it joins the triangle drawn by DrawLeftEdge; the corner pixel gets its line colour
  // back.
  if (index == 0 && firstVisible_ == 0) {
    Line(x0 + s, 0, x0 + s / 2, h / 2, fill);
    SetPixel(canvas.Handle(), x0 + s, 0, ColorToRGB(line));
  }
}

// One line centred both ways in the strip from left to right, on a transparent background.
void TSheetCtrl::DrawCaption(const std::string& caption, int left, int right) {
  TCanvas& canvas = *Canvas();
  ColourScope scope(canvas);
  canvas.Brush.Style = TBrushStyle::bsClear;
  const SIZE size = canvas.TextExtent(caption);
  const RECT r{left, 0, right, Height()};
  canvas.TextRect(r, left + (right - left - size.cx) / 2, (Height() - size.cy) / 2, caption);
}

// Runs after the other tabs, so that both slopes lie over the neighbours. It draws nothing when
// the active tab is scrolled out of view.
void TSheetCtrl::DrawActiveTab() {
  const int active = activeIndex_;
  if (active < firstVisible_ || active > LastVisibleTab() || active >= Count()) return;
  TColor line, fill;
  ActiveColors(line, fill);
  TCanvas& canvas = *Canvas();
  const int h = Height(), s = Slant();
  const int L = TabLeft(active) + s, R = TabLeft(active) + sheets_[active].Info.Width();
  SetText(sheets_[active].Caption);
  FillPolygon({{L - s, 0}, {L, h - 1}, {R, h - 1}, {R + s, 0}}, line, fill);
  const uint8_t style = canvas.Font.Style;
  // Bold, as ActiveWidth was measured; the style is put back for the tabs drawn later.
  canvas.Font.Style = style | fsBold | fsUnderline;
  DrawCaption(GetText(), L, R);
  canvas.Font.Style = style;
  Line(L - s + 1, 0, L + 1, h - 2, ColorToRGB(clWindow));
  Line(R + s - 1, 0, R - 1, h - 1, clBlack);
  Line(L, h - 2, R, h - 2, kGreyArrow);
  Line(L - s, 0, R + s, 0, fill);  // open to the area above the strip
}

// Fills the strip's left end before the tabs are drawn. At scroll position 0 this is the corner
// above tab 0's left side, which DrawTab leaves open; an active tab 0 paints that itself. Scrolled
// on, it is the right slope of the hidden tab before.
void TSheetCtrl::DrawLeftEdge() {
  const int h = Height(), s = Slant(), left = TabsLeft();
  if (firstVisible_ == 0) {
    if (activeIndex_ == 0) return;
    TColor line, fill;
    TabColors(0, line, fill);
    FillPolygon({{left, 0}, {left + s / 2, h / 2}, {left + s / 2 + s, 0}}, line, fill);
    return;
  }
  const int hidden = firstVisible_ - 1;
  TColor line, fill;
  if (hidden == activeIndex_) {
    ActiveColors(line, fill);
    FillPolygon({{left, 0}, {left, h - 1}, {left + s, 0}}, line, fill);
    Line(left - 1, h - 1, left + s - 1, 0, kHiddenActiveEdge);
    Line(left, 0, left + s, 0, fill);
  } else {
    TabColors(hidden, line, fill);
    FillPolygon({{left, 0}, {left, h - 1}, {left + s, 0}}, line, fill);
  }
  // Paints over the outline at the cut, so the hidden tab seems to run on under the buttons.
  Line(left, 0, left, h - 1, fill);
}

void TSheetCtrl::Paint() {
  PAINTSTRUCT ps;
  // Needed although the drawing goes through the canvas: without it the window would stay invalid
  // and WM_PAINT would keep coming.
  BeginPaint(Handle(), &ps);
  // The strip is painted whole: after a resize the tabs sit elsewhere and nothing else clears
  // where they were.
  const RECT client = ClientRect();
  FillRect(Canvas()->Handle(), &client, GetSysColorBrush(COLOR_BTNFACE));
  for (int n = 1; n <= 4; ++n) {
    if (n == pressedButton_) DrawScrollButton(n, EDGE_SUNKEN, clBlack);  // held down
    else DrawScrollButton(n, BDR_RAISEDINNER, IsButtonEnabled(n) ? clBlack : kGreyArrow);
  }
  if (Count() > 0) {
    DrawLeftEdge();
    const int last = LastVisibleTab();
    for (int i = firstVisible_; i <= last; ++i)
      if (i != activeIndex_) DrawTab(i);
    DrawActiveTab();
  }
  EndPaint(Handle(), &ps);
}

// --- invalidation ---

void TSheetCtrl::InvalidateScrollButton(int button) {
  if (button < 1 || button > 4) return;
  const int b = ButtonWidth();
  RECT r{b * (button - 1), 0, b * button, buttonTop_ + b};
  InvalidateRect(Handle(), &r, TRUE);
  // Paints right away, together with whatever else is waiting. The state must therefore be final
  // before this call.
  UpdateWindow(Handle());
}

void TSheetCtrl::InvalidateScrollButtons() {
  for (int n = 1; n <= 4; ++n) InvalidateScrollButton(n);
}

void TSheetCtrl::InvalidateTabArea() {
  RECT r{TabsLeft(), 0, TabsLeft() + TabsAreaWidth(), Height()};
  // Only marks the area; it is painted with the next UpdateWindow or when the queue is empty.
  InvalidateRect(Handle(), &r, TRUE);
}

// --- mouse ---

void TSheetCtrl::StartRepeat(int button) {
  // The button number doubles as the timer id, from which Timer takes the direction: 2 is back, 3
  // is forward.
  repeatTimer_ = SetTimer(Handle(), static_cast<UINT_PTR>(button), kRepeatMs, nullptr);
}

void TSheetCtrl::PressScrollButton(int x, int y) {
  const int n = ScrollButtonAt(x, y);
  if (n <= 0) return;
  // Set before any invalidating, because Paint draws the button with this number as sunken.
  pressedButton_ = n;
  if (IsButtonEnabled(n)) DrawScrollButton(n, EDGE_SUNKEN, clBlack);
  switch (n) {
    case 1:
      if (firstVisible_ != 0) {
        firstVisible_ = 0;
        InvalidateTabArea();
        InvalidateScrollButtons();
      }
      break;
    case 2:
      // Scrolls one tab at once; the timer adds further steps if the button stays down, counted
      // from pressTime_.
      if (firstVisible_ > 0) {
        --firstVisible_;
        InvalidateScrollButton(3);
        InvalidateScrollButton(4);
        InvalidateTabArea();
        StartRepeat(2);
        pressTime_ = GetTickCount();
      } else {
        InvalidateScrollButtons();
      }
      break;
    case 3:
      // MaxFirstTab is the limit, so scrolling stops as soon as the last tab shows whole.
      if (MaxFirstTab() > firstVisible_) {
        ++firstVisible_;
        InvalidateScrollButton(1);
        InvalidateScrollButton(2);
        InvalidateTabArea();
        StartRepeat(3);
        pressTime_ = GetTickCount();
      } else {
        InvalidateScrollButtons();
      }
      break;
    case 4:
      if (firstVisible_ != MaxFirstTab()) {
        firstVisible_ = MaxFirstTab();
        InvalidateTabArea();
        InvalidateScrollButtons();
      }
      break;
    default:
      break;
  }
  // The capture brings the button's release here even if the pointer has left the window. This
  // part runs for disabled buttons as well.
  SetCapture(Handle());
  mouseHeld_ = true;
  pointerInside_ = true;
}

void TSheetCtrl::PressTab(int x, int y) {
  const int t = TabAt(x, y);
  if (t < 0) return;
  const int old = activeIndex_;
  // If the handler refuses, the active tab stays and changed below is false.
  if (t != activeIndex_ && CanChange(t)) {
    DoBeforeChange(old);
    MoveActive(t);
    DoChange(t);
  }
  const bool changed = activeIndex_ != old;
  const int active = activeIndex_;
  if (changed && active == LastVisibleTab() && !FitsUpTo(active)) {
    // Scroll forward until the tab shows whole, or the first visible tab alone is too wide.
    do {
      // Without this stop a tab wider than the area would never fit and the loop would run past
      // it. With an area of 200, a slant of 12 and three tabs of 80, picking tab 2 from position 0
      // takes one step: 160 + 12 fits.
      if (sheets_[firstVisible_].Info.Width() + Slant() > TabsAreaWidth()) {
        InvalidateTabArea();
        break;
      }
      ++firstVisible_;
      InvalidateTabArea();
      InvalidateScrollButton(1);
      InvalidateScrollButton(2);
      if (firstVisible_ == MaxFirstTab()) {
        InvalidateScrollButton(3);
        InvalidateScrollButton(4);
      }
    } while (!FitsUpTo(active));
  }
  if (active == firstVisible_ - 1) {
    --firstVisible_;
    InvalidateTabArea();
    InvalidateScrollButton(3);
    InvalidateScrollButton(4);
    if (firstVisible_ == 0) {
      InvalidateScrollButton(1);
      InvalidateScrollButton(2);
    }
  }
  const bool lastVisible = active == LastVisibleTab();
  if (lastVisible && changed && FitsUpTo(active)) InvalidateTabArea();
  if (!lastVisible && active != firstVisible_ - 1 && changed) {
    // Tabs overlap, so repainting starts two before the lower of the old and new tab, but not
    // before the first visible one: going from 5 to 3 with nothing scrolled starts at tab 1.
    RECT r{TabLeft(std::max(firstVisible_, std::min(old, active) - 2)), 0,
           TabsLeft() + TabsAreaWidth(), Height()};
    InvalidateRect(Handle(), &r, TRUE);
    InvalidateScrollButtons();
  }
}

// Raises a held button when the pointer slides off and presses it again on return. The two flags
// let each crossing act once instead of at every move.
void TSheetCtrl::MouseMove(int x, int y) {
  if (!mouseHeld_) return;
  const int n = ScrollButtonAt(x, y);
  if (n != pressedButton_ && pointerInside_) {
    InvalidateScrollButton(pressedButton_);
    DrawRaisedButtons();
    // Scrolling pauses while the pointer is off the button; the press itself lasts until EndPress.
    if (repeatTimer_) KillTimer(Handle(), repeatTimer_);
    pointerInside_ = false;
    pointerLeft_ = true;
  } else if (n == pressedButton_ && pointerLeft_) {
    const bool repeats = (n == 2 && firstVisible_ > 0) || (n == 3 && firstVisible_ < MaxFirstTab());
    if (repeats) {
      InvalidateScrollButton(n);
      DrawScrollButton(n, EDGE_SUNKEN, clBlack);
      // pressTime_ isn't set anew, so after the first half second scrolling goes on without
      // another wait.
      StartRepeat(n);
    }
    pointerInside_ = true;
    pointerLeft_ = false;
  }
}

void TSheetCtrl::Timer(UINT_PTR id) {
  // Unsigned subtraction stays right when the tick count wraps to 0. Ticks come from the start,
  // but nothing moves until 500 ms have passed.
  const DWORD held = GetTickCount() - pressTime_;
  if (id == 2 && firstVisible_ > 0 && held > 499) {
    --firstVisible_;
    InvalidateTabArea();
    if (firstVisible_ == 0) {
      InvalidateScrollButton(1);
      InvalidateScrollButton(2);
    }
    // True only around the first repeated step, which saves redrawing the opposite buttons at each
    // tick.
    if (held < 600) {
      InvalidateScrollButton(3);
      InvalidateScrollButton(4);
    }
  } else if (id == 3 && firstVisible_ < MaxFirstTab() && held >= 500) {
    ++firstVisible_;
    InvalidateTabArea();
    if (held < 600) {
      InvalidateScrollButton(1);
      InvalidateScrollButton(2);
    }
    if (firstVisible_ == MaxFirstTab()) {
      InvalidateScrollButton(3);
      InvalidateScrollButton(4);
    }
  }
}

void TSheetCtrl::EndPress() {
  if (pressedButton_ < 1) return;
  const int pressed = pressedButton_;
  if (repeatTimer_) KillTimer(Handle(), repeatTimer_);
  repeatTimer_ = 0;
  // Cleared before the invalidating calls, which paint at once and would otherwise show the button
  // sunken again; the copy remembers which one it was.
  pressedButton_ = 0;
  InvalidateScrollButton(pressed);
  InvalidateScrollButtons();
  mouseHeld_ = false;
  ReleaseCapture();
}

void TSheetCtrl::Dispatch(TMessage& m) {
  const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  switch (m.Msg) {
    case WM_PAINT:
      Paint();
      return;
    case WM_LBUTTONDOWN:
      // Both methods see every press; PressTab finds no tab at or left of the end of the buttons.
      PressScrollButton(x, y);
      PressTab(x, y);
      return;
    case WM_LBUTTONDBLCLK:
      // The second of two quick clicks arrives as a double click, so without this fast clicking
      // would lose every other scroll step.
      PressScrollButton(x, y);
      return;
    case WM_MOUSEMOVE:
      MouseMove(x, y);
      return;
    case WM_LBUTTONUP:
      EndPress();
      return;
    case WM_TIMER:
      Timer(m.WParam);
      return;
    case WM_SIZE:
      // The base class handles the new size first; then the whole strip is redrawn, since the
      // slant and the number of visible tabs depend on it.
      TWindow::Dispatch(m);
      Invalidate();
      return;
    default:
      TWindow::Dispatch(m);
  }
}

}  // namespace tw::ui
