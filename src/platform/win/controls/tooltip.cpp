// Tooltips: tools (areas of windows) with texts; a tip shows when the mouse rests on a tool
// (mouse messages reach the tooltip through TTM_RELAYEVENT, or by itself with TTF_SUBCLASS).
#include <algorithm>
#include <map>
#include <mutex>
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
#include "platform/win/timers.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

// Keeps a list of tools in the tip window's TipState and shows one tip at a time. Mouse messages
// come in through TTM_RELAYEVENT, from the program or from SubclassProc; Relay finds the tool
// under the point, stores it in hovered and starts kShowTimer. When that fires, Show gets the
// text, sizes and places the window and starts kPopTimer; Pop hides the tip and stops both timers.
// TTM_TRACKACTIVATE skips the hovering and calls Show at the stored track point. Both hovered and
// shown are indices into tools, so removing a tool resets them to -1.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

// The pair of hwnd and id identifies a tool. With TTF_IDISHWND the id is itself a window handle,
// and rect plays no part in finding the tool.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect;
  std::string text;
  bool callback = false;
  LPARAM lParam = 0;
};

struct TipState {
  // Order matters where tools overlap: ToolAt returns the first match, so the tool added earlier
  // wins.
  std::vector<Tool> tools;
  bool active = true;
  UINT initial = 500, autopop = 5000;
  // Zero or less means no limit and a tip of one line; a positive width makes the text wrap.
  int maxWidth = -1;
  int hovered = -1;  // the tool under the mouse
  int shown = -1;    // the tool whose tip shows
  POINT track;
};

TipState* S(HWND hwnd) { return StateOf<TipState>(hwnd); }

int FindTool(const TipState& s, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].hwnd == hwnd && s.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

// Replaces every field, so a null lpszText clears the old text. LPSTR_TEXTCALLBACK is a marker and
// not a readable string, which is why it is compared before anything is copied.
void Store(Tool& t, const TOOLINFO& info) {
  t.flags = info.uFlags;
  t.hwnd = info.hwnd;
  t.id = info.uId;
  t.rect = info.rect;
  t.lParam = info.lParam;
  t.callback = info.lpszText == LPSTR_TEXTCALLBACK;
  t.text = (t.callback || !info.lpszText) ? "" : info.lpszText;
}

// Leaves lpszText alone: it is the caller's buffer, which TTM_GETTOOLINFO fills afterwards.
void Fill(const Tool& t, TOOLINFO* info) {
  info->uFlags = t.flags;
  info->hwnd = t.hwnd;
  info->uId = t.id;
  info->rect = t.rect;
  info->lParam = t.lParam;
}

// The tool at a point of a window (client coordinates).
int ToolAt(const TipState& s, HWND hwnd, POINT p) {
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const Tool& t = s.tools[i];
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == hwnd) return static_cast<int>(i);
    } else if (t.hwnd == hwnd && PtInRect(&t.rect, p)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A callback tool has its text asked of its window each time, by a synchronous WM_NOTIFY. The
// handler may change the tools, so a reference into the list must not be trusted across this call.
std::string TextOfTool(HWND tip, const Tool& t) {
  if (!t.callback) return t.text;
  NMTTDISPINFO info;
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = t.id;
  info.hdr.code = TTN_GETDISPINFO;
  info.lParam = t.lParam;
  info.uFlags = t.flags;
  SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
  // The answer may be a pointer in lpszText or characters in szText. With hinst set, lpszText can
  // name a string resource, so it is not read as text then.
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK && !info.hinst) return info.lpszText;
  return info.szText;
}

// Stops the timers even when nothing shows, which also cancels a tip that is still waiting.
void Pop(HWND hwnd) {
  TipState* s = S(hwnd);
  KillTimer(hwnd, kShowTimer);
  KillTimer(hwnd, kPopTimer);
  if (s->shown < 0) return;
  // The tool is copied and shown reset before the notice goes out, so a handler that changes the
  // tools or pops again finds the tip already closed.
  Tool t = s->tools[s->shown];
  s->shown = -1;
  ShowWindow(hwnd, SW_HIDE);
  NMHDR h;
  h.hwndFrom = hwnd;
  h.idFrom = t.id;
  h.code = TTN_POP;
  SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&h));
}

void Show(HWND hwnd, int index, POINT at) {
  TipState* s = S(hwnd);
  // A window timer repeats until it is killed; without this the tip would be shown again at every
  // interval.
  KillTimer(hwnd, kShowTimer);
  if (index < 0 || index >= static_cast<int>(s->tools.size()) || !s->active) return;
  std::string text = TextOfTool(hwnd, s->tools[index]);
  // Getting the text may have run the parent's code, so the state is fetched and the index checked
  // a second time.
  s = S(hwnd);
  if (text.empty() || index >= static_cast<int>(s->tools.size())) return;
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  RECT r{0, 0, s->maxWidth > 0 ? s->maxWidth : 10000, 0};
  DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | (s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  s->shown = index;
  // The extra 8 and 6 pixels are the margins Paint leaves, 4 on each side and 3 above and below: a
  // text of 100 by 16 gets a window of 108 by 22.
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, r.right + 8, r.bottom + 6, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  NMHDR h;
  h.hwndFrom = hwnd;
  h.idFrom = s->tools[index].id;
  h.code = TTN_SHOW;
  SendMessage(s->tools[index].hwnd, WM_NOTIFY, h.idFrom, reinterpret_cast<LPARAM>(&h));
  if (!(s->tools[index].flags & TTF_TRACK)) SetTimer(hwnd, kPopTimer, S(hwnd)->autopop, nullptr);
}

void Relay(HWND hwnd, const MSG& m) {
  TipState* s = S(hwnd);
  if (m.message == WM_MOUSEMOVE) {
    int tool = ToolAt(*s, m.hwnd, POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
    // Moves inside the same tool do not restart the timer, so the delay counts from entering the
    // tool.
    if (tool == s->hovered) return;
    s->hovered = tool;
    // Comes before SetTimer because Pop kills kShowTimer too; the other way round it would cancel
    // the new wait.
    if (s->shown >= 0 && s->shown != tool) Pop(hwnd);
    if (tool >= 0) SetTimer(hwnd, kShowTimer, S(hwnd)->initial, nullptr);
    else KillTimer(hwnd, kShowTimer);
  } else if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
             m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) {
    // The hovered tool stays recorded, so moving on within it does not bring the tip back; the
    // mouse has to leave the tool first.
    Pop(hwnd);
  }
}

// Windows whose tools asked for TTF_SUBCLASS: their mouse messages go to the tooltip first.
struct Subclassed {
  HWND tip;
  WNDPROC previous;
};
std::map<HWND, Subclassed>& SubclassedWindows() {
  static std::map<HWND, Subclassed> m;
  return m;
}

LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = SubclassedWindows().find(hwnd);
  if (it == SubclassedWindows().end()) return DefWindowProc(hwnd, msg, wParam, lParam);
  // Copied because the entry is erased on WM_NCDESTROY while the previous procedure still has to
  // be called.
  Subclassed entry = it->second;
  if ((msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONUP) && IsWindow(entry.tip)) {
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    SendMessage(entry.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  if (msg == WM_NCDESTROY) SubclassedWindows().erase(hwnd);
  return CallWindowProc(entry.previous, hwnd, msg, wParam, lParam);
}

void Subclass(HWND tip, HWND target) {
  // A window already in the table is skipped: hooking it twice would store SubclassProc as its own
  // predecessor and recurse without end.
  if (!IsWindow(target) || SubclassedWindows().count(target)) return;
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(target, GWL_WNDPROC));
  SubclassedWindows()[target] = Subclassed{tip, previous};
  SetWindowLongPtr(target, GWL_WNDPROC, reinterpret_cast<LPARAM>(&SubclassProc));
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
  FrameRect(dc, &r, GetSysColorBrush(COLOR_INFOTEXT));
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT t{4, 3, r.right - 4, r.bottom - 3};
  std::string text = TextOf(hwnd);
  DrawText(dc, text.c_str(), -1, &t, DT_NOPREFIX | (S(hwnd)->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

LRESULT TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TipState* s = S(hwnd);
  auto* info = reinterpret_cast<TOOLINFO*>(lParam);
  switch (msg) {
    case WM_CREATE:
      SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
      return 0;
    case WM_NCHITTEST:
      // Lets the mouse through to the window below, so the tip does not take the moves that keep
      // it up.
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kShowTimer) {
        POINT p;
        GetCursorPos(&p);
        Show(hwnd, s->hovered, POINT{p.x, p.y + 20});
      } else if (wParam == kPopTimer) {
        Pop(hwnd);
      }
      return 0;
    case TTM_ACTIVATE:
      s->active = wParam != 0;
      if (!s->active) Pop(hwnd);
      return 0;
    case TTM_SETDELAYTIME: {
      // The low word is signed and a negative value restores the default. TTDT_AUTOMATIC with 300
      // gives 300 ms before showing and 3000 ms before hiding.
      int ms = static_cast<int16_t>(LOWORD(lParam));
      if (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC) s->initial = ms < 0 ? 500 : ms;
      if (wParam == TTDT_AUTOPOP || wParam == TTDT_AUTOMATIC) s->autopop = ms < 0 ? 5000 : (wParam == TTDT_AUTOMATIC ? ms * 10 : ms);
      return 0;
    }
    case TTM_ADDTOOL: {
      if (!info) return FALSE;
      // Adding a pair of window and id that is already known overwrites that tool, so the list
      // holds no duplicates.
      int i = FindTool(*s, info->hwnd, info->uId);
      if (i < 0) {
        s->tools.emplace_back();
        i = static_cast<int>(s->tools.size()) - 1;
      }
      Store(s->tools[i], *info);
      if (info->uFlags & TTF_SUBCLASS)
        Subclass(hwnd, (info->uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info->uId) : info->hwnd);
      return TRUE;
    }
    case TTM_DELTOOL: {
      int i = info ? FindTool(*s, info->hwnd, info->uId) : -1;
      if (i < 0) return 0;
      // Pop needs the tool for its TTN_POP notice, so it runs before the erase. Later tools then
      // move down one index, which is why both indices are dropped.
      if (s->shown == i) Pop(hwnd);
      s->tools.erase(s->tools.begin() + i);
      s->hovered = s->shown = -1;
      return 0;
    }
    case TTM_NEWTOOLRECT: {
      int i = info ? FindTool(*s, info->hwnd, info->uId) : -1;
      if (i >= 0) s->tools[i].rect = info->rect;
      return 0;
    }
    case TTM_GETTOOLINFO: {
      int i = info ? FindTool(*s, info->hwnd, info->uId) : -1;
      if (i < 0) return FALSE;
      Fill(s->tools[i], info);
      if (info->lpszText && !s->tools[i].callback) CopyOut(s->tools[i].text, info->lpszText, 80);
      return TRUE;
    }
    case TTM_SETTOOLINFO:
    case TTM_UPDATETIPTEXT: {
      int i = info ? FindTool(*s, info->hwnd, info->uId) : -1;
      if (i < 0) return 0;
      if (msg == TTM_SETTOOLINFO) {
        Store(s->tools[i], *info);
      } else {
        s->tools[i].callback = info->lpszText == LPSTR_TEXTCALLBACK;
        s->tools[i].text = (s->tools[i].callback || !info->lpszText) ? "" : info->lpszText;
      }
      if (s->shown == i) {
        std::string text = TextOfTool(hwnd, s->tools[i]);
        DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_GETTEXT: {
      int i = info ? FindTool(*s, info->hwnd, info->uId) : -1;
      if (i < 0 || !info->lpszText) return 0;
      std::string text = TextOfTool(hwnd, s->tools[i]);
      return CopyOut(text, info->lpszText, wParam ? static_cast<int>(wParam) : 80);
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s->tools.size());
    case TTM_RELAYEVENT:
      if (auto* m = reinterpret_cast<MSG*>(lParam)) Relay(hwnd, *m);
      return 0;
    case TTM_POP:
      Pop(hwnd);
      return 0;
    case TTM_POPUP:
      if (s->hovered >= 0) {
        POINT p;
        GetCursorPos(&p);
        Show(hwnd, s->hovered, POINT{p.x, p.y + 20});
      }
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      int old = s->maxWidth;
      s->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_TRACKPOSITION:
      s->track = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (s->shown >= 0) SetWindowPos(hwnd, HWND_TOPMOST, s->track.x, s->track.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    case TTM_TRACKACTIVATE: {
      int i = info ? FindTool(*s, info->hwnd, info->uId) : -1;
      if (wParam && i >= 0) Show(hwnd, i, s->track);
      else Pop(hwnd);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterTooltipClass() { RegisterControlClass(TOOLTIPS_CLASS, TipProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win::detail
