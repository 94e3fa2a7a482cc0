#include "desktop_window.h"

#include <string>

#include "platform/win/win.h"

namespace tallyweir {
namespace {

using namespace win;

enum : int { kUnitEdit = 10, kSubmitButton, kStatusBar };

std::string EditText(HWND edit) {
  std::string text(static_cast<size_t>(GetWindowTextLength(edit)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kSubmitButton) {
        std::string unit = EditText(GetDlgItem(hwnd, kUnitEdit));
        SetWindowText(GetDlgItem(hwnd, kStatusBar), ("单位: " + unit).c_str());
        MessageBox(hwnd, unit.empty() ? "请先填写单位名称。" : ("上报单位: " + unit).c_str(),
                   "Tallyweir", MB_OK | MB_ICONINFORMATION);
      }
      return 0;
    case WM_SIZE:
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
  HWND child = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                              at.right - at.left, at.bottom - at.top, parent,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), ModuleInstance(), nullptr);
  SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return child;
}

}  // namespace

int RunDesktopWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = "TallyweirMain";
  RegisterClass(wc);
  HWND main = CreateWindowEx(0, "TallyweirMain", "Tallyweir 报表采集客户端", WS_OVERLAPPEDWINDOW,
                             80, 60, 480, 260, nullptr, nullptr, ModuleInstance(), nullptr);
  if (!main) return 1;
  AddChild(main, "STATIC", "单位名称:", 0, RECT{16, 24, 96, 44}, 0);
  HWND edit = AddChild(main, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, RECT{100, 20, 360, 44}, kUnitEdit);
  AddChild(main, "BUTTON", "上报", WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{100, 60, 190, 88}, kSubmitButton);
  HWND status = CreateStatusWindow(WS_CHILD | WS_VISIBLE, "就绪", main, kStatusBar);
  SendMessage(status, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  ShowWindow(main, SW_SHOW);
  SetFocus(edit);
  MSG msg;
  BOOL got;
  while ((got = GetMessage(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return got == 0 ? static_cast<int>(msg.wParam) : 1;
}

}  // namespace tallyweir
