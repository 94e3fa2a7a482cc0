/*
 * Wraps raw window handle calls for the rest of the toolkit and supplies its message plumbing. A
 * method becomes a window procedure through MakeWindowThunk, CreateMessageWindow puts such a
 * procedure on a hidden window, and DestroyMessageWindow takes both down again. Around a modal
 * loop, the list from DisableThreadWindows or DisableThreadWindowsForModal must go back to
 * EnableThreadWindows, since that list is the sole record of what was disabled here. The geometry
 * helpers build on GetWindowBoundsRect, so they share its coordinates: the parent's client area
 * for a child, the screen for other windows.
 */
#include "ui/window_utils.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/exception.h"
#include "platform/win/back_end.h"
#include "platform/win/win.h"

namespace tw::ui {

using namespace win;

namespace {

constexpr const char* kUtilClass = "TPUtilWindow";

int Bar(char letter) { return (letter == 'V' || letter == 'v') ? SB_VERT : SB_HORZ; }

// One value is copied into minimum, position and page, and the mask decides which of them the
// system reads. The page field is unsigned, so a negative page is raised to 0 instead of wrapping
// to a huge number.
void SetBarField(HWND hwnd, char bar, UINT mask, int value, int value2 = 0) {
  SCROLLINFO si;
  si.fMask = mask;
  si.nMin = value;
  si.nMax = value2;
  si.nPos = value;
  si.nPage = static_cast<UINT>(std::max(0, value));
  SetScrollInfo(hwnd, Bar(bar), &si, TRUE);
}

}  // namespace

// A quit message ends the pump at once, and messages still waiting behind it stay in the queue.
// Handlers run inside this call, so a caller's state may have changed when it returns.
void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the main loop
      return;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

WNDPROC MakeWindowThunk(MessageMethod method) {
  try {
    // The bound procedure owns the method. The window handle is dropped, so the method must know
    // its window by other means, and whatever it captures must live until the procedure is freed.
    return MakeBoundProc([method = std::move(method)](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      TMessage m{msg, w, l, 0};
      method(m);
      return m.Result;
    });
  } catch (const std::bad_alloc&) {
    // Out of memory: the window cannot be made; the framework shows the message.
    throw core::Exception("can not create window.");
  }
}

void FreeWindowThunk(WNDPROC proc) { FreeBoundProc(proc); }

HWND CreateMessageWindow(MessageMethod method) {
  WNDCLASS existing;
  bool found = GetClassInfo(ModuleInstance(), kUtilClass, &existing);
  // A class left under this name with another procedure is replaced. DestroyMessageWindow relies
  // on this: it takes any procedure other than DefWindowProc for a bound one and frees it.
  if (found && existing.lpfnWndProc != &DefWindowProc) {
    UnregisterClass(kUtilClass, ModuleInstance());
    found = false;
  }
  if (!found) {
    WNDCLASS wc;
    wc.lpfnWndProc = &DefWindowProc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = kUtilClass;
    RegisterClass(wc);
  }
  HWND hwnd = CreateWindowEx(WS_EX_TOOLWINDOW, kUtilClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             ModuleInstance(), nullptr);
  // The procedure is put in place after creation, so the messages sent during CreateWindowEx go to
  // DefWindowProc and the method does not see them.
  if (hwnd && method) SetWindowLongPtr(hwnd, GWL_WNDPROC, reinterpret_cast<LPARAM>(MakeWindowThunk(std::move(method))));
  return hwnd;
}

void DestroyMessageWindow(HWND hwnd) {
  // The procedure is read while the window still exists, and freed only after DestroyWindow,
  // because the destroy messages still pass through it.
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWL_WNDPROC));
  DestroyWindow(hwnd);
  if (proc && proc != &DefWindowProc) FreeWindowThunk(proc);
}

std::unique_ptr<DisabledWindows> DisableThreadWindows(HWND keep) {
  auto list = std::make_unique<DisabledWindows>();
  try {
    ForEachThreadWindow(0, [&](HWND h) {
      // Windows that are already disabled are not listed, which is what makes calls nest. If an
      // outer call disabled A and B, an inner one for a dialog over C lists just C, and giving it
      // back leaves A and B disabled.
      if (h != keep && IsWindowVisible(h) && IsWindowEnabled(h)) {
        EnableWindow(h, FALSE);
        list->windows.insert(list->windows.begin(), h);
      }
      return true;
    });
  } catch (...) {
    for (HWND h : list->windows)
      if (IsWindow(h)) EnableWindow(h, TRUE);
    throw;
  }
  return list;
}

std::unique_ptr<DisabledWindows> DisableThreadWindowsForModal(HWND keep) {
  // The work gives its windows back before they are disabled for the modal one: the person's
  // input held for them stays theirs.
  auto question = std::make_unique<BusyWorkQuestion>();
  auto list = DisableThreadWindows(keep);
  // The question lives as long as the list. If disabling throws, it is released while the error
  // passes through here.
  list->question = std::move(question);
  return list;
}

// Takes the list over, and null does nothing. The question in it, if there is one, ends with the
// list, after the windows have been enabled. Handles are tested first because a window may have
// been destroyed during the modal loop.
void EnableThreadWindows(std::unique_ptr<DisabledWindows> list) {
  if (!list) return;
  win::detail::TopLevelsEnabledTogether together;
  for (HWND h : list->windows)
    if (IsWindow(h)) EnableWindow(h, TRUE);
}

std::string GetDlgItemTextString(HWND dialog, int id, int maxLength) {
  // The extra byte holds the terminator: a maxLength of 10 gives a buffer of 11. A negative
  // maxLength counts as 0 and yields an empty string.
  std::string buffer(static_cast<size_t>(std::max(0, maxLength)) + 1, '\0');
  GetWindowText(GetDlgItem(dialog, id), buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.c_str());
}

void SetEditCaret(HWND hwnd, int position) { SendMessage(hwnd, EM_SETSEL, position, position); }

// Answers the start of the selection: with characters 3 to 7 selected the result is 3, wherever
// the caret blinks.
int GetEditCaret(HWND hwnd) {
  DWORD start = 0, end = 0;
  SendMessage(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

int GetEditSelLength(HWND hwnd) {
  DWORD start = 0, end = 0;
  SendMessage(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end) - static_cast<int>(start);
}

bool IsAncestorWindow(HWND ancestor, HWND hwnd) {
  for (HWND p = GetParent(hwnd); p; p = GetParent(p))
    if (p == ancestor) return true;
  return false;
}

// A window without a parent is its own root.
HWND GetRootWindow(HWND hwnd) {
  HWND root = hwnd;
  for (HWND p = GetParent(hwnd); p; p = GetParent(p)) root = p;
  return root;
}

void SetScrollBarRange(HWND hwnd, char bar, int minimum, int maximum) {
  SetBarField(hwnd, bar, SIF_RANGE, minimum, maximum);
}

void SetScrollBarPos(HWND hwnd, char bar, int position) { SetBarField(hwnd, bar, SIF_POS, position); }

void SetScrollBarPage(HWND hwnd, char bar, int page) { SetBarField(hwnd, bar, SIF_PAGE, page); }

int GetScrollBarPos(HWND hwnd, char bar) { return GetScrollBarInfo(hwnd, bar).nPos; }

SCROLLINFO GetScrollBarInfo(HWND hwnd, char bar) {
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(hwnd, Bar(bar), &si);
  return si;
}

void ScrollClientArea(HWND hwnd, int dx, int dy, UINT flags) {
  RECT r;
  GetClientRect(hwnd, &r);
  // The same widened rectangle serves as scroll area and clip. With SW_SCROLLCHILDREN in the
  // flags, children up to 5000 pixels outside the visible area therefore move along with the rest.
  InflateRect(&r, 5000, 5000);
  ScrollWindowEx(hwnd, dx, dy, &r, &r, nullptr, nullptr, flags);
}

RECT ClientRectToScreen(HWND hwnd, RECT rect) {
  POINT a{rect.left, rect.top}, b{rect.right, rect.bottom};
  ClientToScreen(hwnd, &a);
  ClientToScreen(hwnd, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

// Tests the outer rectangle only, so the answer is also true where another window covers this one.
// The right and bottom edges count as outside.
bool IsMouseOverWindow(HWND hwnd) {
  POINT p;
  RECT r;
  return GetCursorPos(&p) && GetWindowRect(hwnd, &r) && PtInRect(&r, p);
}

// All the bits must be set. WS_CAPTION consists of two bits, so a window with WS_BORDER alone does
// not have it.
bool HasWindowStyle(HWND hwnd, DWORD bits) {
  return (static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & bits) == bits;
}

// Changes the stored style only. For frame styles the caller must follow with SetWindowPos and
// SWP_FRAMECHANGED before the change shows.
void AddWindowStyle(HWND hwnd, DWORD bits) {
  SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LPARAM>(static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) | bits));
}

void RemoveWindowStyle(HWND hwnd, DWORD bits) {
  SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LPARAM>(static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & ~bits));
}

void MoveWindowToRect(HWND hwnd, const RECT& rect) {
  SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
}

RECT GetWindowBoundsRect(HWND hwnd) {
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return r;
  // The style is tested because GetParent also answers the owner of a popup, whose bounds must
  // stay in screen coordinates.
  HWND parent = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
  if (parent) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    r = RECT{a.x, a.y, b.x, b.y};
  }
  return r;
}

// For a window at 10, 20 of size 100 by 50, a width of 200 with -1 elsewhere gives the rectangle
// 10, 20, 210, 70. Since -1 means keep, a window cannot be placed at coordinate -1 this way.
void SetWindowBounds(HWND hwnd, int left, int top, int width, int height) {
  RECT r = GetWindowBoundsRect(hwnd);
  int l = left == -1 ? r.left : left;
  int t = top == -1 ? r.top : top;
  int w = width == -1 ? r.right - r.left : width;
  int h = height == -1 ? r.bottom - r.top : height;
  MoveWindowToRect(hwnd, RECT{l, t, l + w, t + h});
}

int GetWindowMetric(HWND hwnd, char letter) {
  RECT r = GetWindowBoundsRect(hwnd);
  switch (letter) {
    case 'x': return r.left;
    case 'y': return r.top;
    case 'w': return r.right - r.left;
    case 'h': return r.bottom - r.top;
    default: return 0;
  }
}

int GetWindowClientWidth(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r.right - r.left;
}

int GetWindowClientHeight(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r.bottom - r.top;
}

void SetWindowClientWidth(HWND hwnd, int width) {
  int outer = GetWindowMetric(hwnd, 'w');
  // Outer minus client width is the frame, which is added to the wanted width: outer 120, client
  // 100 and a wanted 150 give 170.
  SetWindowBounds(hwnd, -1, -1, width + outer - GetWindowClientWidth(hwnd), -1);
}

void SetWindowClientHeight(HWND hwnd, int height) {
  int outer = GetWindowMetric(hwnd, 'h');
  SetWindowBounds(hwnd, -1, -1, -1, height + outer - GetWindowClientHeight(hwnd));
}

std::string GetWindowClassNameString(HWND hwnd) {
  char name[65];
  GetClassName(hwnd, name, sizeof name);
  return name;
}

void CenterWindowOnRect(HWND hwnd, const RECT& rect, int mode) {
  RECT w;
  if (!GetWindowRect(hwnd, &w)) return;
  int width = w.right - w.left, height = w.bottom - w.top;
  // A window of 200 by 100 on the rectangle 0, 0, 800, 600 gets 300 and 250.
  int cx = (rect.left + rect.right - width) / 2, cy = (rect.top + rect.bottom - height) / 2;
  int x = 0, y = 0;
  switch (mode) {
    case 0: x = cx; y = cy; break;
    case 1: x = cx; y = w.top - rect.top; break;
    case 2: x = w.left - rect.left; y = cy; break;
    default: break;
  }
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, 0x205);  // no size, no Z order, no owner Z order
}

void CenterWindowOn(HWND hwnd, HWND reference, int mode) {
  RECT r;
  // Without a reference window the desktop window is used.
  GetWindowRect(reference ? reference : GetDesktopWindow(), &r);
  CenterWindowOnRect(hwnd, r, mode);
}

void SetWindowTopmost(HWND hwnd, bool topmost) {
  SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, 0x13);
}

std::string GetWindowTextString(HWND hwnd) {
  int length = GetWindowTextLength(hwnd);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int got = static_cast<int>(SendMessage(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  // WM_GETTEXT answers the characters copied without the terminator, so this cuts off the spare
  // byte and anything the length estimate had too much.
  text.resize(static_cast<size_t>(std::max(0, got)));
  return text;
}

void SetWindowTextString(HWND hwnd, const std::string& text) {
  SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void EnableDialogItems(HWND dialog, bool enable, std::initializer_list<int> ids) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

LRESULT HitTestAtCursor(HWND hwnd) {
  POINT p;
  GetCursorPos(&p);
  // WM_NCHITTEST takes screen coordinates, so the cursor position goes in unconverted.
  return SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
}

// The answer is only returned; the Result of the given message stays as it was.
LRESULT ForwardMessage(HWND hwnd, const TMessage& message) {
  return SendMessage(hwnd, message.Msg, message.WParam, message.LParam);
}

}  // namespace tw::ui
