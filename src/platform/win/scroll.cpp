/*
 * Keeps the scroll bar state of windows and moves client pixels when content scrolls. Changes to
 * range, page and position meet in SetScrollInfo, which clamps the position before storing the
 * track position and repainting the frame. Scrolling is separate from the bars: ScrollWindowEx
 * shifts pixels, pending updates and, on request, child windows, then reports or invalidates what
 * was uncovered. Moving a bar therefore scrolls nothing by itself.
 */
#include "platform/win/scroll.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/gdi_state.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {

using namespace detail;

namespace {

// Only the two standard bars have state here, and bar doubles as the index into the window's
// array.
SCROLLINFO* BarOf(HWND hwnd, int bar) {
  Window* w = WindowOf(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return &w->scroll[bar];
}

// The last position is the one where the final page still fits: range 0 to 99 with page 10 stops
// at 90. Pages of 0 or 1 reach nMax, and a page larger than the range pins the position to nMin.
void Clamp(SCROLLINFO& s) {
  int top = s.nMax - std::max<int>(static_cast<int>(s.nPage) - 1, 0);
  s.nPos = std::max(s.nMin, std::min(s.nPos, std::max(s.nMin, top)));
}

// A hidden window is only marked dirty; a visible one is painted at once.
void RedrawBars(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w) return;
  w->frameDirty = true;
  if (IsWindowVisible(hwnd)) PaintFrameIfDirty(w);
}

}  // namespace

// Answers the position after clamping, which may differ from the one asked for. A new range or
// page alone can move the position too, since clamping runs on each call. A maximum below the
// minimum is raised to it.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  SCROLLINFO* s = BarOf(hwnd, bar);
  if (!s || !info) return 0;
  if (info->fMask & SIF_RANGE) {
    s->nMin = info->nMin;
    s->nMax = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) s->nPage = info->nPage;
  if (info->fMask & SIF_POS) s->nPos = info->nPos;
  Clamp(*s);
  // The track position follows the position; a host that drags the thumb sets it itself.
  s->nTrackPos = (info->fMask & SIF_TRACKPOS) ? info->nTrackPos : s->nPos;
  if (redraw) RedrawBars(hwnd);
  return s->nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  SCROLLINFO* s = BarOf(hwnd, bar);
  if (!s || !info) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->nMin;
    info->nMax = s->nMax;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->nPage;
  if (info->fMask & SIF_POS) info->nPos = s->nPos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->nTrackPos;
  return TRUE;
}

// Answers the position before the change; 0 also stands for a missing bar.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO* s = BarOf(hwnd, bar);
  if (!s) return 0;
  int old = s->nPos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO* s = BarOf(hwnd, bar);
  return s ? s->nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  // The comma discards the position from SetScrollInfo, as a valid position of 0 would otherwise
  // read as failure.
  return BarOf(hwnd, bar) && (SetScrollInfo(hwnd, bar, &si, redraw), true);
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO* s = BarOf(hwnd, bar);
  if (!s) return FALSE;
  if (minPos) *minPos = s->nMin;
  if (maxPos) *maxPos = s->nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  // Values other than the two single bars select both.
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  // Nothing to change, so the frame recalculation is spared.
  if (style == w->style) return TRUE;
  w->style = style;
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags) {
  Window* w = WindowOf(hwnd);
  if (!w) return ERROR;
  RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT area = client;
  if (scroll) IntersectRect(&area, &area, scroll);
  if (clip) IntersectRect(&area, &area, clip);
  RectSet visible = VisibleClient(w).Intersected(area);
  // Pixels move inside the visible part; what has no source there is uncovered.
  RectSet moved = visible;
  moved.Offset(dx, dy);
  // Destinations that receive valid pixels: they and their sources are both visible. With a fully
  // visible client 100 high and dy -10, rows 0 to 89 are covered and rows 90 to 99 are uncovered.
  RectSet covered = RectSet::Combine(moved, visible, RGN_AND);
  // Subtracting from the area, not from its visible part, counts hidden pixels as uncovered as
  // well.
  RectSet uncovered = RectSet::Combine(RectSet(area), covered, RGN_DIFF);
  if (!covered.Empty() && (dx || dy)) {
    Window* top = TopLevelOf(w);
    cairo_surface_t* s = EnsureSurface(top);
    POINT o = ClientOffsetInRoot(w);
    // Cairo must finish pending drawing before the pixels are read directly, and must be told
    // afterwards that they changed.
    cairo_surface_flush(s);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    int stride = cairo_image_surface_get_stride(s) / 4;
    int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    // Source and destination overlap, so reading goes to a snapshot; copying in place would reread
    // rows already overwritten when scrolling down.
    std::vector<uint32_t> copy(data, data + static_cast<size_t>(stride) * sh);
    for (const RECT& r : covered.Rects())
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          // t is the destination and f the source, both shifted from client to surface
          // coordinates. Pairs with either end off the surface are skipped.
          int tx = x + o.x, ty = y + o.y, fx = tx - dx, fy = ty - dy;
          if (tx < 0 || ty < 0 || tx >= sw || ty >= sh || fx < 0 || fy < 0 || fx >= sw || fy >= sh) continue;
          data[ty * stride + tx] = copy[fy * stride + fx];
        }
    cairo_surface_mark_dirty(s);
  }
  // A pending update inside the area moves with the pixels.
  RectSet inside = w->update.Intersected(area);
  if (!inside.Empty()) {
    // Taken out at the old place and added at the new one: a pending strip at rows 20 to 29 with
    // dy -10 becomes rows 10 to 19. What leaves the client is dropped.
    w->update = RectSet::Combine(w->update, inside, RGN_DIFF);
    inside.Offset(dx, dy);
    w->update = RectSet::Combine(w->update, inside.Intersected(client), RGN_OR);
  }
  if (flags & SW_SCROLLCHILDREN) {
    // Iterates over a copy and looks each handle up again, so the loop stays valid if the calls
    // below change the child list.
    for (HWND c : std::vector<HWND>(w->children)) {
      Window* child = WindowOf(c);
      if (!child) continue;
      // With a scroll rectangle only the children touching it move, but those move whole; clip
      // plays no part here.
      if (scroll && !RectSet(*scroll).Overlaps(child->rect)) continue;
      SetWindowPos(c, nullptr, child->rect.left + dx, child->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
      RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
  }
  if (update)
    if (GdiObject* r = FindGdi(update, GdiKind::Region)) r->region = uncovered;
  if (updateRect) *updateRect = uncovered.Box();
  // Without this flag the uncovered area is not invalidated, and the caller has to repaint it from
  // update or updateRect.
  if (flags & SW_INVALIDATE) {
    for (const RECT& r : uncovered.Rects()) InvalidateRect(hwnd, &r, (flags & SW_ERASE) != 0);
  }
  if (uncovered.Empty()) return NULLREGION;
  return uncovered.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Children move along only when the whole client scrolls. An answer of NULLREGION still counts as
// success.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

}  // namespace win
