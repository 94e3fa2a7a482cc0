// The rebar (cool bar): bands in rows, each with an optional gripper and caption and a child
// window; hidden bands take no room; with RBS_AUTOSIZE the bar's height follows its rows. The
// last band of a row ends at the bar's edge: wider bars stretch it, narrower ones shrink it down
// to its header and its child's minimum width.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/controls/bar_controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

// Keeps a list of bands per bar window and turns it into rectangles and child window positions.
// RebarProc changes the list or a band on RB_ messages and then calls Layout, which runs
// LayoutOnce to break the bands into rows, place the children and fit the bar's own height. Paint,
// RB_HITTEST and the size queries read the rectangles stored by the last layout, so a change that
// affects sizes must be followed by Layout. Placing children and notifying the parent send
// messages that can come back into RebarProc, which is why Layout guards against nesting.
constexpr int kGripper = 9;
constexpr int kBorder = 2;  // between rows and between bands (RBS_BANDBORDERS)

// The stored info is filled field by field by Apply. Its fMask records nothing but
// RBBIM_HEADERSIZE, and the caption lives in text, not in info.lpText.
struct Band {
  REBARBANDINFO info;
  std::string text;
  RECT rect;   // laid out; empty when hidden
  int row = 0;
};

struct RebarState {
  std::vector<Band> bands;
  COLORREF background = CLR_DEFAULT;
  int rows = 0;
  // Set while Layout runs, so that a WM_SIZE caused by the layout itself does not start a second
  // one inside it.
  bool layingOut = false;
  bool again = false;  // a band changed while the bar was laid out
};

RebarState* S(HWND hwnd) { return StateOf<RebarState>(hwnd); }
int Count(const RebarState& s) { return static_cast<int>(s.bands.size()); }

// Distance from the band's left edge to its child. Without a fixed header it is 9 for the gripper,
// or 2 without one, plus the caption and 4: a gripper and a caption 30 pixels wide give 9 + 30 + 4
// = 43.
int HeaderWidth(HWND hwnd, const Band& b) {
  if (b.info.fMask & RBBIM_HEADERSIZE) return static_cast<int>(b.info.cxHeader);
  int w = (b.info.fStyle & RBBS_NOGRIPPER) ? 2 : kGripper;
  if (!b.text.empty()) {
    HDC dc = GetDC(hwnd);
    // The caption is measured in the font Paint draws it with; the old font goes back before the
    // DC is released.
    HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
    SIZE t;
    GetTextExtentPoint32(dc, b.text.c_str(), static_cast<int>(b.text.size()), &t);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    w += t.cx + 4;
  }
  return w;
}

// A band is at least 8 high even without a child, and a child edge adds 2 above and 2 below:
// cyMinChild 22 with RBBS_CHILDEDGE gives 26.
int BandHeight(const Band& b) {
  int child = static_cast<int>(b.info.cyMinChild);
  if (b.info.fStyle & RBBS_VARIABLEHEIGHT) child = std::max<int>(child, b.info.cyChild);
  return std::max(child, 8) + ((b.info.fStyle & RBBS_CHILDEDGE) ? 4 : 0);
}

int MinWidth(HWND hwnd, const Band& b) { return HeaderWidth(hwnd, b) + static_cast<int>(b.info.cxMinChild); }

// One pass in four steps: assign bands to rows, compute rectangles, move the children, then fit
// the bar's height. The last two send messages, so the rectangles are complete before them.
void LayoutOnce(HWND hwnd) {
  RebarState* s = S(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  bool borders = StyleOf(hwnd) & RBS_BANDBORDERS;
  // Rows: a band starts a new one when it asks to or when the row is full.
  std::vector<std::vector<int>> rows;
  int x = 0;
  for (int i = 0; i < Count(*s); ++i) {
    Band& b = s->bands[i];
    // A hidden band keeps this empty rectangle, so hit tests miss it and its row height reads as
    // 0.
    b.rect = RECT{};
    if (b.info.fStyle & RBBS_HIDDEN) continue;
    int width = std::max<int>(static_cast<int>(b.info.cx), MinWidth(hwnd, b));
    // rows.empty() is tested first because back() needs a row. A band that is first in its row
    // stays there even if it is too wide, so no row is left empty. With a client width of 300 and
    // no borders, bands of 200 and 150 need 350, so the second starts a new row.
    if (rows.empty() || ((b.info.fStyle & RBBS_BREAK) && !rows.back().empty()) ||
        (!rows.back().empty() && x + width > client.right)) {
      rows.emplace_back();
      x = 0;
    }
    rows.back().push_back(i);
    x += width + (borders ? kBorder : 0);
  }
  int y = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    int height = 0;
    for (int i : rows[r]) height = std::max(height, BandHeight(s->bands[i]));
    int left = 0;
    for (size_t k = 0; k < rows[r].size(); ++k) {
      Band& b = s->bands[rows[r][k]];
      int width = std::max<int>(static_cast<int>(b.info.cx), MinWidth(hwnd, b));
      // The wanted width of a row's last band matters for the row break but not for its final
      // size. Only a band alone in its row can pass the bar's edge: with a client width of 300 and
      // a minimum of 320, right becomes 320.
      int right = k + 1 == rows[r].size() ? std::max<int>(client.right, left + MinWidth(hwnd, b)) : left + width;
      b.rect = RECT{left, y, right, y + height};
      b.row = static_cast<int>(r);
      left = right + (borders ? kBorder : 0);
    }
    // The gap is added between rows but not below the last one, so y ends as the exact height of
    // all rows.
    y += height + (borders && r + 1 < rows.size() ? kBorder : 0);
  }
  s->rows = static_cast<int>(rows.size());
  // Children take their bands' places.
  for (Band& b : s->bands) {
    HWND child = b.info.hwndChild;
    // Skips bands without a child and children that were destroyed while their band remained.
    if (!IsWindow(child)) continue;
    if (b.info.fStyle & RBBS_HIDDEN) {
      ShowWindow(child, SW_HIDE);
      continue;
    }
    int edge = (b.info.fStyle & RBBS_CHILDEDGE) ? 2 : 0;
    int left = b.rect.left + HeaderWidth(hwnd, b);
    int height = (b.info.fStyle & RBBS_VARIABLEHEIGHT) ? (b.rect.bottom - b.rect.top - 2 * edge)
                                                       : static_cast<int>(b.info.cyMinChild);
    // Centres the child in the row but not above the edge: a child 22 high in a row of 30 starts 4
    // down, and one taller than the row starts at the edge.
    int top = b.rect.top + std::max(edge, static_cast<int>((b.rect.bottom - b.rect.top - height) / 2));
    int width = std::max(0, static_cast<int>(b.rect.right) - left - edge);
    // A band of fixed size that ends its row fills the row, its child keeps its own width.
    if ((b.info.fStyle & RBBS_FIXEDSIZE) && b.info.cxMinChild > 0) width = std::min<int>(width, b.info.cxMinChild);
    // This also shows the child again after its band was hidden. A child that resizes itself in
    // response can call Layout again, which then sets the again flag.
    SetWindowPos(child, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  DWORD style = StyleOf(hwnd);
  // The height follows the rows without RBS_AUTOSIZE too, unless CCS_NORESIZE is set; RBS_AUTOSIZE
  // wins over CCS_NORESIZE.
  if ((style & RBS_AUTOSIZE) || !(style & CCS_NORESIZE)) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // Height of the window's frame outside the client area. A window 34 high with a client height
    // of 30 has a frame of 4, so rows of 52 in all ask for 56.
    int frame = (wr.bottom - wr.top) - client.bottom;
    int want = y + frame;
    // Resizing only on a difference lets the repeated passes settle: the WM_SIZE from this call
    // requests another pass, which then finds the height already right.
    if (want != wr.bottom - wr.top) {
      HWND parent = GetParent(hwnd);
      if (!(style & CCS_NOPARENTALIGN) && parent) {
        RECT pr;
        GetClientRect(parent, &pr);
        // An aligned bar also moves to the parent's top left corner and takes its client width;
        // the other branch keeps position and width.
        SetWindowPos(hwnd, nullptr, 0, 0, pr.right, want, SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, want, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      NMHDR h;
      // Sent after the resize, so a parent that rearranges its windows here reads the new height.
      NotifyParent(hwnd, h, RBN_HEIGHTCHANGE);
    }
  }
}

// A child that changes its height when the bar gives it a width (a wrapping tool bar) asks for
// another layout from inside this one: it runs when this one is done.
void Layout(HWND hwnd) {
  RebarState* s = S(hwnd);
  if (s->layingOut) {
    s->again = true;
    return;
  }
  s->layingOut = true;
  // Four passes at most, so a bar and a child that keep changing each other's size cannot loop
  // forever. A request still open after the fourth is dropped.
  for (int pass = 0; pass < 4; ++pass) {
    // Cleared before the pass so that only requests raised during it cause another one.
    s->again = false;
    LayoutOnce(hwnd);
    // The pass sends messages to other windows, whose handlers may destroy the bar, so the state
    // is fetched again and tested before use.
    s = S(hwnd);
    if (!s || !s->again) break;
  }
  if (!s) return;
  s->layingOut = false;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Copies just the fields that fMask names, so RB_SETBANDINFO leaves the others as they were. The
// caller runs Layout afterwards.
void Apply(Band& b, const REBARBANDINFO& in) {
  UINT m = in.fMask;
  if (m & RBBIM_STYLE) b.info.fStyle = in.fStyle;
  if (m & RBBIM_COLORS) {
    b.info.clrFore = in.clrFore;
    b.info.clrBack = in.clrBack;
  }
  // The text is copied, so the caller's buffer need not outlive the call; a null pointer clears
  // the caption.
  if (m & RBBIM_TEXT) b.text = in.lpText ? in.lpText : "";
  if (m & RBBIM_IMAGE) b.info.iImage = in.iImage;
  if (m & RBBIM_CHILD) b.info.hwndChild = in.hwndChild;
  if (m & RBBIM_CHILDSIZE) {
    b.info.cxMinChild = in.cxMinChild;
    b.info.cyMinChild = in.cyMinChild;
    b.info.cyChild = in.cyChild;
    b.info.cyMaxChild = in.cyMaxChild;
    b.info.cyIntegral = in.cyIntegral;
  }
  if (m & RBBIM_SIZE) b.info.cx = in.cx;
  if (m & RBBIM_BACKGROUND) b.info.hbmBack = in.hbmBack;
  if (m & RBBIM_ID) b.info.wID = in.wID;
  if (m & RBBIM_IDEALSIZE) b.info.cxIdeal = in.cxIdeal;
  if (m & RBBIM_LPARAM) b.info.lParam = in.lParam;
  if (m & RBBIM_HEADERSIZE) b.info.cxHeader = in.cxHeader;
  // Remembers that a header width was given. The bit is added and not removed, so later calls
  // without it keep the fixed width that HeaderWidth returns.
  b.info.fMask |= m & RBBIM_HEADERSIZE;
}

// The reverse of Apply: out->fMask selects what is filled in. For text the caller must supply both
// lpText and its size in cch.
void Read(HWND hwnd, const Band& b, REBARBANDINFO* out) {
  UINT m = out->fMask;
  if (m & RBBIM_STYLE) out->fStyle = b.info.fStyle;
  if (m & RBBIM_COLORS) {
    out->clrFore = b.info.clrFore;
    out->clrBack = b.info.clrBack;
  }
  if ((m & RBBIM_TEXT) && out->lpText) CopyOut(b.text, out->lpText, static_cast<int>(out->cch));
  if (m & RBBIM_IMAGE) out->iImage = b.info.iImage;
  if (m & RBBIM_CHILD) out->hwndChild = b.info.hwndChild;
  if (m & RBBIM_CHILDSIZE) {
    out->cxMinChild = b.info.cxMinChild;
    out->cyMinChild = b.info.cyMinChild;
    out->cyChild = b.info.cyChild;
    out->cyMaxChild = b.info.cyMaxChild;
    out->cyIntegral = b.info.cyIntegral;
  }
  if (m & RBBIM_SIZE) out->cx = b.info.cx;
  if (m & RBBIM_BACKGROUND) out->hbmBack = b.info.hbmBack;
  if (m & RBBIM_ID) out->wID = b.info.wID;
  if (m & RBBIM_IDEALSIZE) out->cxIdeal = b.info.cxIdeal;
  if (m & RBBIM_LPARAM) out->lParam = b.info.lParam;
  // Reports the width in use, computed from gripper and caption when none was set.
  if (m & RBBIM_HEADERSIZE) out->cxHeader = static_cast<UINT>(HeaderWidth(hwnd, b));
}

void TileBitmap(HDC dc, HBITMAP bitmap, const RECT& r) {
  BITMAP bm;
  // A bitmap without a positive width and height is refused, since the loops below step by these
  // sizes and would not end with 0.
  if (!GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  // Tiles at the right and bottom are cut to the rectangle: a width of 100 with a bitmap 32 wide
  // is drawn as 32, 32, 32 and 4.
  for (int y = r.top; y < r.bottom; y += bm.bmHeight)
    for (int x = r.left; x < r.right; x += bm.bmWidth)
      BitBlt(dc, x, y, std::min<int>(bm.bmWidth, r.right - x), std::min<int>(bm.bmHeight, r.bottom - y), mem, 0, 0,
             SRCCOPY);
  // The bitmap is taken out of the memory DC before that is deleted, so it can be selected again
  // for the next paint.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void Paint(HWND hwnd) {
  RebarState* s = S(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // Only a brush created here is deleted below; the system colour brush is shared and must not be.
  HBRUSH back = s->background == CLR_DEFAULT ? nullptr : CreateSolidBrush(s->background);
  FillRect(dc, &client, back ? back : GetSysColorBrush(COLOR_BTNFACE));
  if (back) DeleteObject(back);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  bool borders = StyleOf(hwnd) & RBS_BANDBORDERS;
  for (const Band& b : s->bands) {
    if (b.info.fStyle & RBBS_HIDDEN) continue;
    RECT r = b.rect;
    if (b.info.hbmBack) TileBitmap(dc, b.info.hbmBack, r);
    int x = r.left;
    // No gripper is drawn in a fixed header narrower than 4 pixels, where the strip from 2 to 5
    // would reach under the child.
    if (!(b.info.fStyle & RBBS_NOGRIPPER) && !(b.info.fMask & RBBIM_HEADERSIZE && b.info.cxHeader < 4)) {
      RECT grip{x + 2, r.top + 2, x + 5, r.bottom - 2};
      DrawEdge(dc, &grip, BDR_RAISEDINNER, BF_RECT);
      x += kGripper;
    } else {
      x += 2;
    }
    if (!b.text.empty()) {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      // The caption ends at HeaderWidth, which is where LayoutOnce puts the child.
      RECT t{x, r.top, r.left + HeaderWidth(hwnd, b), r.bottom};
      DrawLine(dc, b.text, t);
    }
    if (borders) {
      RECT line{r.right, r.top, r.right + kBorder, r.bottom};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
      RECT under{r.left, r.bottom, r.right, r.bottom + kBorder};
      DrawEdge(dc, &under, EDGE_ETCHED, BF_TOP);
    }
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// Checks a band index from a message; -1 stands for anything out of range, including negative
// values carried in wParam.
int IndexFromArg(const RebarState& s, WPARAM w) {
  int i = static_cast<int>(w);
  return i >= 0 && i < Count(s) ? i : -1;
}

LRESULT RebarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  RebarState* s = S(hwnd);
  switch (msg) {
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so a separate erase would only add flicker.
      return 1;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_SIZE:
      Layout(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
      // The font is handed on before Layout because header widths depend on the caption's size in
      // FontOf.
      DefWindowProc(hwnd, msg, wParam, lParam);
      Layout(hwnd);
      return 0;
    case WM_NOTIFY:
    case WM_COMMAND: {
      // Children's notifications go on to the bar's parent, as they would from the children's parent.
      HWND parent = GetParent(hwnd);
      // The parent's answer is returned to the child, as some notifications depend on it.
      return parent ? SendMessage(parent, msg, wParam, lParam) : 0;
    }
    case RB_INSERTBAND: {
      auto* in = reinterpret_cast<const REBARBANDINFO*>(lParam);
      if (!in) return FALSE;
      Band b;
      Apply(b, *in);
      // The child must belong to the bar because LayoutOnce positions it in the bar's client
      // coordinates.
      if (b.info.hwndChild && GetParent(b.info.hwndChild) != hwnd) SetParent(b.info.hwndChild, hwnd);
      int at = static_cast<int>(wParam);
      // An index out of range appends: with 3 bands, both -1 and 7 become 3.
      if (at < 0 || at > Count(*s)) at = Count(*s);
      s->bands.insert(s->bands.begin() + at, b);
      Layout(hwnd);
      return TRUE;
    }
    case RB_DELETEBAND: {
      int i = IndexFromArg(*s, wParam);
      if (i < 0) return FALSE;
      // The child is hidden but not destroyed, and it stays a child of the bar.
      if (IsWindow(s->bands[i].info.hwndChild)) ShowWindow(s->bands[i].info.hwndChild, SW_HIDE);
      s->bands.erase(s->bands.begin() + i);
      Layout(hwnd);
      return TRUE;
    }
    case RB_SETBANDINFO: {
      int i = IndexFromArg(*s, wParam);
      auto* in = reinterpret_cast<const REBARBANDINFO*>(lParam);
      if (i < 0 || !in) return FALSE;
      Apply(s->bands[i], *in);
      Layout(hwnd);
      return TRUE;
    }
    case RB_GETBANDINFO: {
      int i = IndexFromArg(*s, wParam);
      auto* out = reinterpret_cast<REBARBANDINFO*>(lParam);
      if (i < 0 || !out) return FALSE;
      Read(hwnd, s->bands[i], out);
      return TRUE;
    }
    case RB_GETBANDCOUNT:
      return Count(*s);
    case RB_GETROWCOUNT:
      return s->rows;
    case RB_GETROWHEIGHT: {
      int i = IndexFromArg(*s, wParam);
      // wParam is a band index, not a row number; a band is as high as its row.
      return i < 0 ? 0 : s->bands[i].rect.bottom - s->bands[i].rect.top;
    }
    case RB_GETBARHEIGHT: {
      RECT r;
      GetClientRect(hwnd, &r);
      return r.bottom;
    }
    case RB_GETRECT: {
      int i = IndexFromArg(*s, wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (i < 0 || !r) return FALSE;
      *r = s->bands[i].rect;
      return TRUE;
    }
    case RB_IDTOINDEX:
      for (int i = 0; i < Count(*s); ++i)
        if (s->bands[i].info.wID == static_cast<UINT>(wParam)) return i;
      return -1;
    case RB_SHOWBAND: {
      int i = IndexFromArg(*s, wParam);
      if (i < 0) return FALSE;
      UINT& style = s->bands[i].info.fStyle;
      // Only the flag changes here; LayoutOnce hides or shows the child window.
      style = lParam ? (style & ~RBBS_HIDDEN) : (style | RBBS_HIDDEN);
      Layout(hwnd);
      return TRUE;
    }
    case RB_MOVEBAND: {
      int from = IndexFromArg(*s, wParam), to = IndexFromArg(*s, static_cast<WPARAM>(lParam));
      if (from < 0 || to < 0) return FALSE;
      Band b = s->bands[from];
      s->bands.erase(s->bands.begin() + from);
      // The target is the index after removal, so the band ends up exactly at it: moving 0 to 2 in
      // A B C D gives B C A D.
      s->bands.insert(s->bands.begin() + to, b);
      Layout(hwnd);
      return TRUE;
    }
    case RB_HITTEST: {
      auto* h = reinterpret_cast<RBHITTESTINFO*>(lParam);
      if (!h) return -1;
      h->flags = RBHT_NOWHERE;
      h->iBand = -1;
      for (int i = 0; i < Count(*s); ++i) {
        const Band& b = s->bands[i];
        if (!PtInRect(&b.rect, h->pt)) continue;
        h->iBand = i;
        int header = HeaderWidth(hwnd, b);
        // With a header of 43, an offset of 5 from the band's left is the grabber, 20 the caption
        // and 60 the client part. Without a gripper the first pixels count as caption.
        h->flags = h->pt.x < b.rect.left + std::min(header, kGripper) && !(b.info.fStyle & RBBS_NOGRIPPER) ? RBHT_GRABBER
                   : h->pt.x < b.rect.left + header                                                         ? RBHT_CAPTION
                                                                                                              : RBHT_CLIENT;
        break;
      }
      return h->iBand;
    }
    case RB_SETBKCOLOR: {
      COLORREF old = s->background;
      s->background = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// Must run before a window of REBARCLASSNAME is created.
void RegisterRebarClass() { RegisterControlClass(REBARCLASSNAME, RebarProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win::detail
