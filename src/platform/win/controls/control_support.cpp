#include "platform/win/controls/control_support.h"

#include <algorithm>
#include <cstring>

#include "platform/text/gbk.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/gdi.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/scroll.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win::detail {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

HFONT FontOf(HWND hwnd) {
  auto f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

int LineHeightOf(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return std::max<int>(tm.tmHeight, 1);
}

std::string TextOf(HWND hwnd) {
  std::string text(GetWindowTextLength(hwnd) + 1, '\0');
  text.resize(GetWindowText(hwnd, text.data(), static_cast<int>(text.size())));
  return text;
}

void NotifyCommand(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), static_cast<int>(code)),
                reinterpret_cast<LPARAM>(hwnd));
}

LRESULT NotifyParent(HWND hwnd, NMHDR& header, UINT code) {
  header.hwndFrom = hwnd;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  header.code = code;
  HWND parent = GetParent(hwnd);
  return parent ? SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

HBRUSH ControlColors(HWND hwnd, HDC dc, UINT message) {
  HWND parent = GetParent(hwnd);
  auto w = reinterpret_cast<WPARAM>(dc);
  auto l = reinterpret_cast<LPARAM>(hwnd);
  LRESULT r = parent ? SendMessage(parent, message, w, l) : 0;
  if (!r) r = DefWindowProc(hwnd, message, w, l);
  return reinterpret_cast<HBRUSH>(r);
}

void RegisterControlClass(const char* name, WNDPROC proc, UINT classStyle, int cursor) {
  WNDCLASS wc;
  wc.style = classStyle;
  wc.lpfnWndProc = proc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, cursor);
  wc.lpszClassName = name;
  RegisterClass(wc);
}

int CopyOut(std::string_view text, char* buffer, int max) {
  if (!buffer) return 0;
  size_t n = text.size();
  if (max >= 0) {
    if (max == 0) return 0;
    n = std::min<size_t>(n, static_cast<size_t>(max - 1));
    // Never leave half of a double-byte character at the end.
    size_t whole = 0;
    while (whole < n) {
      size_t len = text::CharLengthAt(text, whole);
      if (whole + len > n) break;
      whole += len;
    }
    n = whole;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text::AnsiSameText(text.substr(0, prefix.size()), prefix);
}

bool SameText(std::string_view a, std::string_view b) { return text::AnsiSameText(a, b); }

int RowAfterScroll(WPARAM wParam, int top, int page, int count) {
  int to = top;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: to = top - 1; break;
    case SB_LINEDOWN: to = top + 1; break;
    case SB_PAGEUP: to = top - page; break;
    case SB_PAGEDOWN: to = top + page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: to = HIWORD(wParam); break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = count; break;
    default: break;
  }
  return std::clamp(to, 0, std::max(0, count - page));
}

void ShowRowsOnScrollBar(HWND hwnd, int count, int page, int top) {
  if (!(StyleOf(hwnd) & WS_VSCROLL)) return;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(0, count - 1);
  si.nPage = static_cast<UINT>(page);
  si.nPos = top;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

bool HandleRowViewBasics(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const RowViewHooks& hooks,
                         LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_PAINT:
      hooks.paint(hwnd);
      return true;
    case WM_SIZE:
      hooks.changed(hwnd);
      *result = DefWindowProc(hwnd, msg, wParam, lParam);
      return true;
    case WM_SETFONT:
      DefWindowProc(hwnd, msg, wParam, lParam);
      hooks.changed(hwnd);
      return true;
    case WM_GETDLGCODE:
      *result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      *hooks.focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      NMHDR h;
      NotifyParent(hwnd, h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return true;
    }
    default:
      return false;
  }
}

void DrawLine(HDC dc, const std::string& text, RECT rect, UINT align) {
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect,
           DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align);
}

}  // namespace win::detail
