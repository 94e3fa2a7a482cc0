#pragma once
// Small functions on raw window handles, and the toolkit's own message plumbing: the pump for
// long operations, procedures bound to a method, hidden message windows, and disabling the
// thread's windows around the program's own modal loops.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/busy_work.h"
#include "platform/win/types.h"
#include "ui/message.h"

namespace tw::ui {

// Takes and dispatches every waiting message of the thread; returns at once when none waits.
void ProcessPendingMessages();

// A method bound to a window procedure: it receives the message record (result preset 0).
using MessageMethod = std::function<void(TMessage&)>;
win::WNDPROC MakeWindowThunk(MessageMethod method);
void FreeWindowThunk(win::WNDPROC proc);

// A hidden window of class "TPUtilWindow" (popup, tool window, size 0, no parent) whose
// messages go to the method when one is given. DestroyMessageWindow frees the bound procedure.
win::HWND CreateMessageWindow(MessageMethod method);
void DestroyMessageWindow(win::HWND hwnd);

// Disables the visible, enabled windows of the thread except the one to keep and answers the
// list; EnableThreadWindows enables those that still exist. Calls nest. When disabling fails
// part-way, every window disabled so far is enabled again and the error is raised on.
struct DisabledWindows {
  std::vector<win::HWND> windows;  // newest first
  // Set for a window the program runs modal itself: it asks, as a box does, until the list is
  // given back.
  std::unique_ptr<win::BusyWorkQuestion> question;
};
std::unique_ptr<DisabledWindows> DisableThreadWindows(win::HWND keep);
// The same for a window the program then runs modal itself (a preview, a script's form, a
// wizard): to work running now it is a question, so that it takes only the input made while it
// shows, and what was clicked and typed during the work waits for the windows it was made in.
std::unique_ptr<DisabledWindows> DisableThreadWindowsForModal(win::HWND keep);
void EnableThreadWindows(std::unique_ptr<DisabledWindows> list);

// Window handle helpers.
std::string GetDlgItemTextString(win::HWND dialog, int id, int maxLength);
void SetEditCaret(win::HWND hwnd, int position);
int GetEditCaret(win::HWND hwnd);
int GetEditSelLength(win::HWND hwnd);
bool IsAncestorWindow(win::HWND ancestor, win::HWND hwnd);  // the window itself is not tested
win::HWND GetRootWindow(win::HWND hwnd);
// Bar letter "V" or "v" is the vertical bar, any other the horizontal one.
void SetScrollBarRange(win::HWND hwnd, char bar, int minimum, int maximum);
void SetScrollBarPos(win::HWND hwnd, char bar, int position);
void SetScrollBarPage(win::HWND hwnd, char bar, int page);
int GetScrollBarPos(win::HWND hwnd, char bar);
win::SCROLLINFO GetScrollBarInfo(win::HWND hwnd, char bar);
void ScrollClientArea(win::HWND hwnd, int dx, int dy, win::UINT flags);
win::RECT ClientRectToScreen(win::HWND hwnd, win::RECT rect);
bool IsMouseOverWindow(win::HWND hwnd);
bool HasWindowStyle(win::HWND hwnd, win::DWORD bits);
void AddWindowStyle(win::HWND hwnd, win::DWORD bits);
void RemoveWindowStyle(win::HWND hwnd, win::DWORD bits);
void MoveWindowToRect(win::HWND hwnd, const win::RECT& rect);
// -1 keeps that item.
void SetWindowBounds(win::HWND hwnd, int left, int top, int width, int height);
win::RECT GetWindowBoundsRect(win::HWND hwnd);
int GetWindowMetric(win::HWND hwnd, char letter);  // "x", "y", "w", "h"; 0 for others
int GetWindowClientWidth(win::HWND hwnd);
int GetWindowClientHeight(win::HWND hwnd);
void SetWindowClientWidth(win::HWND hwnd, int width);
void SetWindowClientHeight(win::HWND hwnd, int height);
std::string GetWindowClassNameString(win::HWND hwnd);
void CenterWindowOnRect(win::HWND hwnd, const win::RECT& rect, int mode);
void CenterWindowOn(win::HWND hwnd, win::HWND reference, int mode);
void SetWindowTopmost(win::HWND hwnd, bool topmost);
std::string GetWindowTextString(win::HWND hwnd);
void SetWindowTextString(win::HWND hwnd, const std::string& text);
void EnableDialogItems(win::HWND dialog, bool enable, std::initializer_list<int> ids);
win::LRESULT HitTestAtCursor(win::HWND hwnd);
win::LRESULT ForwardMessage(win::HWND hwnd, const TMessage& message);

}  // namespace tw::ui
