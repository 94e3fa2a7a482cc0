/*
 * Builds a main window with a caption, an edit box and a status bar, then runs its message loop.
 * RunDesktopWindow calls CreateDesktopWindow, shows the result and dispatches messages to
 * MainProc. Closing the window destroys it, which makes MainProc post the quit message that ends
 * the loop.
 */
#include "desktop_window.h"

#include "platform/win/win.h"

namespace tallyweir {
namespace {

using namespace win;

enum : int { kUnitEdit = 10, kStatusBar };

LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      // A status bar places itself along the parent's bottom edge when it receives WM_SIZE;
      // without this it would stay put as the window is resized.
      SendMessage(GetDlgItem(hwnd, kStatusBar), WM_SIZE, wParam, lParam);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

HWND AddChild(HWND parent, const char* cls, const char* text, DWORD style, RECT at, int id) {
  // Windows wants a width and height, not edges: the edit box's {100, 20, 360, 44} becomes 260 by
  // 24.
  HWND child = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                              at.right - at.left, at.bottom - at.top, parent,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), ModuleInstance(), nullptr);
  SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return child;
}

}  // namespace

HWND CreateDesktopWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = "TallyweirMain";
  WNDCLASS existing;
  // Registering the same class name twice in one module fails, so a second call reuses the first
  // registration.
  if (!GetClassInfo(ModuleInstance(), wc.lpszClassName, &existing)) RegisterClass(wc);
  HWND main = CreateWindowEx(0, "TallyweirMain", "Tallyweir 报表采集客户端", WS_OVERLAPPEDWINDOW,
                             80, 60, 480, 260, nullptr, nullptr, ModuleInstance(), nullptr);
  if (!main) return nullptr;
  // No submit button until the host's submission command exists: a button that sends nothing
  // would make a user believe the data went.
  AddChild(main, "STATIC", "单位名称:", 0, RECT{16, 24, 96, 44}, 0);
  AddChild(main, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, RECT{100, 20, 360, 44}, kUnitEdit);
  HWND status = CreateStatusWindow(WS_CHILD | WS_VISIBLE, "就绪", main, kStatusBar);
  SendMessage(status, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return main;
}

int RunDesktopWindow() {
  HWND main = CreateDesktopWindow();
  if (!main) return 1;
  ShowWindow(main, SW_SHOW);
  SetFocus(GetDlgItem(main, kUnitEdit));
  MSG msg;
  BOOL got;
  // GetMessage gives 0 for WM_QUIT and -1 on an error; testing for > 0 stops on both, and an error
  // yields exit code 1.
  while ((got = GetMessage(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return got == 0 ? static_cast<int>(msg.wParam) : 1;
}

}  // namespace tallyweir
