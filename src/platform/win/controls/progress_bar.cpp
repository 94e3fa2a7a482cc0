// The progress bar: a range, a position and a step, drawn as a filled part of the bar.
#include <algorithm>

#include "platform/win/constants.h"
#include "platform/win/controls/bar_controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

// Holds a range, position and step, and draws the share of the range already covered. Messages
// that move the position go through SetPos, which clamps it to the range and repaints on a change,
// and SetRange clamps the old position again after new limits. Colours left at CLR_DEFAULT use
// system brushes.
struct ProgressState {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, background = CLR_DEFAULT;
};

void Paint(HWND hwnd, ProgressState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH back = s->background == CLR_DEFAULT ? nullptr : CreateSolidBrush(s->background);
  FillRect(dc, &r, back ? back : GetSysColorBrush(COLOR_BTNFACE));
  if (back) DeleteObject(back);
  RECT inner = r;
  InflateRect(&inner, -1, -1);
  // Calculated in 64 bits, because the distance between two int limits can exceed an int. An empty
  // or reversed range draws no filled part.
  long long span = static_cast<long long>(s->high) - s->low;
  long long done = span > 0 ? static_cast<long long>(s->pos) - s->low : 0;
  bool vertical = StyleOf(hwnd) & PBS_VERTICAL;
  long long length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  // An inner width of 200 with range 0 to 100 and position 25 fills 200 * 25 / 100 = 50 pixels.
  // Multiplying first keeps the fraction.
  int filled = span > 0 ? static_cast<int>(length * done / span) : 0;
  RECT bar = inner;
  // A vertical bar grows upwards from the bottom edge.
  if (vertical) bar.top = bar.bottom - filled;
  else bar.right = bar.left + filled;
  HBRUSH fill = s->bar == CLR_DEFAULT ? nullptr : CreateSolidBrush(s->bar);
  if (filled > 0) FillRect(dc, &bar, fill ? fill : GetSysColorBrush(COLOR_HIGHLIGHT));
  if (fill) DeleteObject(fill);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  EndPaint(hwnd, &ps);
}

// Returns the previous position. If high lies below low, the position becomes low, since
// std::clamp needs ordered limits.
int SetPos(HWND hwnd, ProgressState* s, long long pos) {
  int old = s->pos;
  s->pos = static_cast<int>(std::clamp<long long>(pos, s->low, std::max(s->low, s->high)));
  if (s->pos != old) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT SetRange(HWND hwnd, ProgressState* s, int low, int high) {
  // The old limits are packed as 16-bit halves, so larger values are cut off in the result.
  LRESULT old = MAKELONG(s->low, s->high);
  s->low = low;
  s->high = high;
  SetPos(hwnd, s, s->pos);
  InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ProgressState>(hwnd);
  switch (msg) {
    case WM_ERASEBKGND:
      // Erasing is skipped because Paint fills the whole client area, which avoids flicker.
      return 1;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case PBM_SETRANGE:
      return SetRange(hwnd, s, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
      return SetRange(hwnd, s, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
      if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) *r = PBRANGE{s->low, s->high};
      return wParam ? s->low : s->high;
    case PBM_SETPOS:
      return SetPos(hwnd, s, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      // Added in 64 bits, so a large delta is clamped and cannot overflow.
      return SetPos(hwnd, s, static_cast<long long>(s->pos) + static_cast<int>(wParam));
    case PBM_GETPOS:
      return s->pos;
    case PBM_SETSTEP: {
      int old = s->step;
      s->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      long long next = static_cast<long long>(s->pos) + s->step;
      // From 95 with step 10 in a range of 0 to 100, 105 becomes 5. A negative step wraps at the
      // low end: 5 - 10 = -5 becomes 95.
      if (next > s->high) next = s->low + (next - s->high);  // wraps around
      if (next < s->low) next = s->high - (s->low - next);
      return SetPos(hwnd, s, next);
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
      COLORREF& c = msg == PBM_SETBARCOLOR ? s->bar : s->background;
      COLORREF old = c;
      c = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterProgressClass() { RegisterControlClass(PROGRESS_CLASS, ProgressProc, 0, IDC_ARROW); }

}  // namespace win::detail
