#pragma once
// Internal: what the built-in controls share - their state record on the window, their font,
// notifications to the parent, colours asked from the parent, class registration.
#include <memory>
#include <string>
#include <string_view>

#include "platform/win/types.h"
#include "platform/win/window_state.h"

namespace win::detail {

// The control's state record, made on first use; 0 for an unknown window.
template <typename State>
State* StateOf(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_shared<State>();
  return static_cast<State*>(w->control.get());
}

DWORD StyleOf(HWND hwnd);
// The font the control draws with (WM_GETFONT, the system font when none was set).
HFONT FontOf(HWND hwnd);
// The height of a line of text in the control's font.
int LineHeightOf(HWND hwnd);
std::string TextOf(HWND hwnd);

// WM_COMMAND with the control's identifier and the code, sent to the parent (or owner).
void NotifyCommand(HWND hwnd, UINT code);
// WM_NOTIFY to the parent (or owner): fills the header's sender fields first. Answers the
// parent's answer (0 when there is no parent).
LRESULT NotifyParent(HWND hwnd, NMHDR& header, UINT code);
// Asks the parent for the colours and background brush of a control's painting.
HBRUSH ControlColors(HWND hwnd, HDC dc, UINT message);

void RegisterControlClass(const char* name, WNDPROC proc, UINT classStyle, int cursor);

// Copies text and a terminating zero into buffer (at most max bytes in all, never splitting a
// double-byte character); max < 0 means the buffer is known to be large enough. Answers the
// number of bytes copied without the zero.
int CopyOut(std::string_view text, char* buffer, int max);
// Prefix and whole-text comparison of GBK texts, ASCII letters without regard to case.
bool StartsWithText(std::string_view text, std::string_view prefix);
bool SameText(std::string_view a, std::string_view b);

// Views of rows (list box, tree view, list view). The first row to show after a WM_VSCROLL
// request (its code in the low word), kept inside the rows; top unchanged for codes that do not
// scroll (SB_ENDSCROLL).
int RowAfterScroll(WPARAM wParam, int top, int page, int count);
// The rows on the vertical scroll bar, when the window has one.
void ShowRowsOnScrollBar(HWND hwnd, int count, int page, int top);

// The messages the tree and list views answer alike (erase, paint, size, font, dialog code,
// focus, which they report as NM_SETFOCUS / NM_KILLFOCUS). Answers false for other messages.
struct RowViewHooks {
  void (*paint)(HWND);
  void (*changed)(HWND);  // the rows or their sizes changed
  bool* focused;
};
bool HandleRowViewBasics(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const RowViewHooks& hooks,
                         LRESULT* result);

// Paints the text in the rectangle in one line, vertically centred, without prefix marks.
void DrawLine(HDC dc, const std::string& text, RECT rect, UINT align = 0);

}  // namespace win::detail
