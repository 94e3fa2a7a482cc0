#include "platform/win/desktop/message_box_window.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/win/answers.h"
#include "platform/win/clipboard.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/gdi.h"
#include "platform/win/icon_resources.h"
#include "platform/win/messages.h"
#include "platform/win/modal_loop.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

constexpr const char* kClassName = "TwMessageBox";
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;
constexpr int kTextWidthLimit = 420;
constexpr int kIconSize = 32;

struct BoxState {
  int answer = 0;
  int cancel = 0;  // the answer of Escape and closing; 0 when the box has none
  HWND focus = nullptr;  // the button that has the focus when the box has it
  std::string text;      // its message
};

// The buttons' captions; the letter after '&' answers by the button, alone or with Alt.
const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "确定(&O)";
    case IDCANCEL: return "取消(&C)";
    case IDABORT: return "中止(&A)";
    case IDRETRY: return "重试(&R)";
    case IDIGNORE: return "忽略(&I)";
    case IDYES: return "是(&Y)";
    case IDNO: return "否(&N)";
    default: return "";
  }
}

// The button whose caption marks the key's letter; 0 for none.
int ButtonOfLetter(const std::vector<HWND>& buttons, WPARAM key) {
  if (key < 'A' || key > 'Z') return 0;
  for (HWND b : buttons)
    if (AccessKey(ButtonText(GetDlgCtrlID(b))) == static_cast<char>(key)) return GetDlgCtrlID(b);
  return 0;
}

// The message icon the flags ask for; 0 for none.
HICON BoxIcon(UINT flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR: return LoadIcon(nullptr, IDI_ERROR);
    case MB_ICONQUESTION: return LoadIcon(nullptr, IDI_QUESTION);
    case MB_ICONWARNING: return LoadIcon(nullptr, IDI_WARNING);
    case MB_ICONINFORMATION: return LoadIcon(nullptr, IDI_INFORMATION);
    default: return nullptr;
  }
}

BoxState* StateOf(HWND box) { return reinterpret_cast<BoxState*>(GetWindowLongPtr(box, GWL_USERDATA)); }

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED)
        if (BoxState* s = StateOf(hwnd)) s->answer = LOWORD(wParam);
      return 0;
    case WM_CLOSE:
      if (BoxState* s = StateOf(hwnd); s && s->cancel) s->answer = s->cancel;
      return 0;
    case WM_SETFOCUS:
      // The box activated (the desktop gave it the keyboard): its button takes the focus, and
      // shows it.
      if (BoxState* s = StateOf(hwnd); s && s->focus && IsWindow(s->focus)) SetFocus(s->focus);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void EnsureClass() {
  WNDCLASS wc{};
  if (GetClassInfo(ModuleInstance(), kClassName, &wc)) return;
  wc.lpfnWndProc = BoxProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kClassName;
  RegisterClass(wc);
}

HWND TopLevelOwner(HWND hwnd) {
  while (hwnd && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

SIZE MeasureText(const std::string& text, HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, kTextWidthLimit, 0};
  DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Puts the box's message on the clipboard.
void CopyText(HWND box) {
  const BoxState* s = StateOf(box);
  if (!s || !OpenClipboard(box)) return;
  EmptyClipboard();
  SetClipboardData(CF_TEXT, s->text);
  CloseClipboard();
}

// Enter, Escape, the arrow and tab keys, Ctrl+C and the buttons' letters (alone or with Alt)
// of the box; true when the key was the box's.
bool HandleKey(HWND box, const std::vector<HWND>& buttons, int defaultId, const MSG& msg) {
  if (msg.hwnd != box && !IsChild(box, msg.hwnd)) return false;
  if (msg.message == WM_CHAR) return msg.wParam == '\r' || msg.wParam == 27 || msg.wParam == '\t' || std::isalpha(static_cast<int>(msg.wParam));
  BoxState* s = StateOf(box);
  if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && GetKeyState(VK_CONTROL) >= 0) {
    if (const int id = ButtonOfLetter(buttons, msg.wParam)) {
      s->answer = id;
      return true;
    }
  }
  if (msg.message != WM_KEYDOWN) return false;
  if (msg.wParam == 'C' && GetKeyState(VK_CONTROL) < 0) {
    // Ctrl+C copies the box's text, to be kept or passed on.
    CopyText(box);
    return true;
  }
  HWND focus = GetFocus();
  auto at = std::find(buttons.begin(), buttons.end(), focus);
  switch (static_cast<int>(msg.wParam)) {
    case VK_RETURN:
      s->answer = at != buttons.end() ? GetDlgCtrlID(*at) : defaultId;
      return true;
    case VK_ESCAPE:
      if (s->cancel) s->answer = s->cancel;
      return true;
    case VK_TAB:
    case VK_RIGHT:
    case VK_LEFT: {
      size_t i = at == buttons.end() ? 0 : static_cast<size_t>(at - buttons.begin());
      bool back = msg.wParam == VK_LEFT || (msg.wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
      i = (i + (back ? buttons.size() - 1 : 1)) % buttons.size();
      s->focus = buttons[i];
      SetFocus(buttons[i]);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

int RunMessageBoxWindow(const Question& question) {
  EnsureClass();
  int ids[3];
  MessageBoxButtons(question.flags, ids);
  int count = ids[2] ? 3 : ids[1] ? 2 : 1;
  int defaultId = DefaultMessageBoxAnswer(question.flags);
  BoxState state;
  state.text = question.text;
  for (int i = 0; i < count; ++i)
    if (ids[i] == IDCANCEL) state.cancel = IDCANCEL;
  if (count == 1) state.cancel = ids[0];
  // A question without Cancel is declined by Escape (and the close box): No changes nothing.
  for (int i = 0; i < count && !state.cancel; ++i)
    if (ids[i] == IDNO) state.cancel = IDNO;

  auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SIZE text = MeasureText(question.text, font);
  HICON icon = BoxIcon(question.flags);
  const int textLeft = icon ? kMargin + kIconSize + kMargin : kMargin;
  const int bodyHeight = icon ? std::max<int>(text.cy, kIconSize) : text.cy;
  int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
  int clientWidth = std::max<int>({textLeft - kMargin + text.cx, buttonsWidth, 180}) + 2 * kMargin;
  int clientHeight = kMargin + bodyHeight + kMargin + kButtonHeight + kMargin;

  HWND owner = TopLevelOwner(question.owner);
  // Asked to stay on top, or above an owner that stays on top (a progress window): the box is
  // topmost too, so that it shows and takes the mouse above every window it answers for.
  const bool topmost = (question.flags & MB_TOPMOST) || (owner && (GetWindowLongPtr(owner, GWL_EXSTYLE) & WS_EX_TOPMOST));
  HWND box = CreateWindowEx(WS_EX_DLGMODALFRAME | (topmost ? WS_EX_TOPMOST : 0), kClassName, question.caption.c_str(),
                            WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, clientWidth, clientHeight,
                            owner, nullptr, ModuleInstance(), nullptr);
  if (!box) return defaultId;
  SetWindowLongPtr(box, GWL_USERDATA, reinterpret_cast<LPARAM>(&state));
  // The frame comes around the client area: grow the window by it and centre it on the owner.
  RECT outer, inner;
  GetWindowRect(box, &outer);
  GetClientRect(box, &inner);
  int width = clientWidth + (outer.right - outer.left) - inner.right;
  int height = clientHeight + (outer.bottom - outer.top) - inner.bottom;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner) GetWindowRect(owner, &area);
  int x = std::max<int>(0, area.left + (area.right - area.left - width) / 2);
  int y = std::max<int>(0, area.top + (area.bottom - area.top - height) / 2);
  SetWindowPos(box, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

  if (icon) {
    HWND picture = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, kMargin, kMargin, kIconSize,
                                  kIconSize, box, nullptr, ModuleInstance(), nullptr);
    SendMessage(picture, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  HWND label = CreateWindowEx(0, "STATIC", question.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT,
                              textLeft, kMargin + (bodyHeight - text.cy) / 2, text.cx, text.cy, box, nullptr,
                              ModuleInstance(), nullptr);
  SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  std::vector<HWND> buttons;
  HWND defaultButton = nullptr;
  int left = (clientWidth - buttonsWidth) / 2;
  for (int i = 0; i < count; ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (ids[i] == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowEx(0, "BUTTON", ButtonText(ids[i]), style,
                            left + i * (kButtonWidth + kButtonGap), clientHeight - kMargin - kButtonHeight,
                            kButtonWidth, kButtonHeight, box,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(ids[i])), ModuleInstance(), nullptr);
    SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    buttons.push_back(b);
    if (ids[i] == defaultId) defaultButton = b;
  }

  HWND focusBefore = GetFocus();
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOW);
  SetActiveWindow(box);
  state.focus = defaultButton ? defaultButton : buttons.front();
  SetFocus(state.focus);
  RunModalLoop([&] { return state.answer != 0 || !IsWindow(box); },
               [&](const MSG& msg) { return IsWindow(box) && HandleKey(box, buttons, defaultId, msg); }, box);
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (IsWindow(box)) DestroyWindow(box);
  if (owner) SetActiveWindow(owner);
  if (focusBefore && IsWindow(focusBefore)) SetFocus(focusBefore);
  return state.answer ? state.answer : (state.cancel ? state.cancel : defaultId);
}

}  // namespace win::detail
