// The combo box: an edit field (or a display field) over a drop-down list box.
#include <algorithm>
#include <string>

#include "platform/win/constants.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win {
namespace detail {

// The list reports this code through WM_COMMAND. ComboProc answers it by closing the list with the
// selection accepted, whereas LBN_SELCHANGE only updates the field and leaves the list open.
constexpr UINT kDropListPicked = 0x0100;  // list_box.cpp
void MakeDropList(HWND list);

namespace {

// Only the child identifier given to CreateWindowEx. WM_COMMAND tells the field from the list by
// window handle, not by this number.
constexpr int kEditId = 1001;

// What one combo box keeps between messages. The list holds the items and the selection, and the
// field only shows a copy that ShowSelection writes. Keys and clicks go through FieldKey, Drop and
// CloseUp, which keep dropped in step with the list window and tell the parent through CBN_
// notifications.
struct ComboState {
  // Stays null for CBS_DROPDOWNLIST. The code tests this pointer to choose between passing work to
  // the edit control and using the combo box's own window text and painting.
  HWND edit = nullptr;
  HWND list = nullptr;
  bool dropped = false;
  // True while the focus is in the combo box or one of its parts, so the parent gets one
  // CBN_SETFOCUS and one CBN_KILLFOCUS however the focus moves between them.
  bool focused = false;
  bool settingText = false;  // the combo box itself writes the edit field
  // Height of the whole closed window, frame included. WM_WINDOWPOSCHANGING forces the window to
  // it once it is above zero.
  int fieldHeight = 0;
  // Height of the open list in pixels; zero lets Drop work it out from the number of items.
  int droppedHeight = 0;
  int droppedWidth = 0;
  // Used by Drop as the upper limit of rows when the list height is worked out from the item
  // count.
  int minVisible = 30;
  // The edit control's own procedure, which EditProc calls for whatever the combo box does not use
  // up.
  WNDPROC editProc = nullptr;
};

ComboState* S(HWND hwnd) { return StateOf<ComboState>(hwnd); }
// The type is a number within the masked bits, not a flag: CBS_DROPDOWNLIST is 3 and shares bits
// with CBS_SIMPLE (1) and CBS_DROPDOWN (2), so the masked value has to be compared as a whole.
bool IsDropList(HWND hwnd) { return (StyleOf(hwnd) & CBS_TYPEMASK) == CBS_DROPDOWNLIST; }
int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }
LRESULT ToList(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return SendMessage(S(hwnd)->list, msg, w, l); }

// Asks for the length first and leaves one byte more for the closing zero, which is then cut off:
// a 5-byte text uses a 6-byte buffer and comes back as 5 bytes. A negative length, as for an index
// outside the list, gives an empty string.
std::string ItemText(HWND hwnd, int index) {
  LRESULT n = ToList(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return {};
  std::string t(static_cast<size_t>(n) + 1, '\0');
  ToList(hwnd, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(n));
  return t;
}

// Writes the selected item's text into the field.
void ShowSelection(HWND hwnd) {
  ComboState* s = S(hwnd);
  int i = static_cast<int>(ToList(hwnd, LB_GETCURSEL, 0, 0));
  std::string text = i >= 0 ? ItemText(hwnd, i) : std::string();
  // The edit control reports changes while SetWindowText is still running. The flag makes
  // WM_COMMAND drop those reports, so the parent does not take a selection change for typing.
  if (s->edit) {
    s->settingText = true;
    SetWindowText(s->edit, text.c_str());
    SendMessage(s->edit, EM_SETSEL, 0, -1);
    s->settingText = false;
  } else {
    // This must go to DefWindowProc directly. Through ComboProc, WM_SETTEXT would look the text up
    // in the list and call ShowSelection again without end.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Fits the edit field beside the drop button. In a client area 100 wide with a 17-pixel button the
// field is 80 wide and covers 2 to 82, one pixel short of the button at 83. The limits at zero
// keep a tiny window from giving negative sizes.
void Layout(HWND hwnd) {
  ComboState* s = S(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  if (s->edit) MoveWindow(s->edit, 2, 2, std::max(0, static_cast<int>(r.right) - ButtonWidth() - 3),
                          std::max(0, static_cast<int>(r.bottom) - 4), TRUE);
}

// Adds 6 pixels of room and the window's frame to the line height: a 12-pixel line with a 4-pixel
// frame gives 22. The result depends on the font, so WM_SETFONT has to run it again.
void ComputeFieldHeight(HWND hwnd) {
  ComboState* s = S(hwnd);
  RECT w, c;
  GetWindowRect(hwnd, &w);
  GetClientRect(hwnd, &c);
  int frame = (w.bottom - w.top) - c.bottom;
  s->fieldHeight = LineHeightOf(hwnd) + 6 + frame;
}

void Drop(HWND hwnd, bool show) {
  ComboState* s = S(hwnd);
  // A repeated request sends no second notification, and CBS_SIMPLE never opens or closes its list
  // here.
  if (s->dropped == show || (StyleOf(hwnd) & CBS_TYPEMASK) == CBS_SIMPLE) return;
  if (!show) {
    // Cleared before the parent hears CBN_CLOSEUP, so a handler that asks for closing again finds
    // nothing to do.
    s->dropped = false;
    ShowWindow(s->list, SW_HIDE);
    NotifyCommand(hwnd, CBN_CLOSEUP);
    return;
  }
  NotifyCommand(hwnd, CBN_DROPDOWN);  // the parent may still size the list here
  s = S(hwnd);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int itemHeight = static_cast<int>(ToList(hwnd, LB_GETITEMHEIGHT, 0, 0));
  int count = static_cast<int>(ToList(hwnd, LB_GETCOUNT, 0, 0));
  // A height set by the caller wins. Otherwise 50 items of 16 pixels with the limit at 30 give 16
  // * 30 + 2 = 482, and an empty list still gets one row, 18.
  int height = s->droppedHeight > 0 ? s->droppedHeight
                                    : itemHeight * std::clamp(count, 1, s->minVisible) + 2;
  height = std::max(height, itemHeight + 2);
  int width = std::max<int>(s->droppedWidth, wr.right - wr.left);
  int y = wr.bottom;
  // Opens upwards only when the list would pass the bottom of the screen and fits above. On a
  // 768-pixel screen, a field from 678 to 700 with a 200-pixel list puts it at 478. If it fits
  // neither way it stays below.
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && wr.top - height >= 0) y = wr.top - height;
  s->dropped = true;
  // SWP_NOACTIVATE leaves the focus in the field, which goes on handling the keys while the list
  // is open.
  SetWindowPos(s->list, HWND_TOPMOST, wr.left, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  int current = static_cast<int>(ToList(hwnd, LB_GETCURSEL, 0, 0));
  if (current >= 0) ToList(hwnd, LB_SETCARETINDEX, static_cast<WPARAM>(current), 0);
}

// The user took the list's selection (Enter, a click) or left it (Escape).
void CloseUp(HWND hwnd, bool accept) {
  // Leaving early when closed lets callers such as CB_SHOWDROPDOWN ask freely. When open, the
  // field is written first, then the parent gets CBN_SELENDOK or CBN_SELENDCANCEL, and Drop sends
  // CBN_CLOSEUP last.
  if (!S(hwnd)->dropped) return;
  if (accept) ShowSelection(hwnd);
  NotifyCommand(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  Drop(hwnd, false);
}

void MoveSelection(HWND hwnd, int key) {
  int count = static_cast<int>(ToList(hwnd, LB_GETCOUNT, 0, 0));
  if (count == 0) return;
  int i = static_cast<int>(ToList(hwnd, LB_GETCURSEL, 0, 0));
  // With nothing selected i is -1, so Down gives 0 and Up gives -2, which the clamp turns into 0.
  // Down on the last item is clamped back to i and ends without a notification.
  int to = key == VK_UP ? i - 1 : key == VK_DOWN ? i + 1 : key == VK_HOME ? 0 : count - 1;
  to = std::clamp(to, 0, count - 1);
  if (to == i) return;
  ToList(hwnd, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
  // The field is updated before CBN_SELCHANGE, so a parent that reads the text in its handler gets
  // the new item.
  ShowSelection(hwnd);
  NotifyCommand(hwnd, CBN_SELCHANGE);
}

// Keys of the field; answers true when the combo box used the key.
bool FieldKey(HWND hwnd, int key) {
  ComboState* s = S(hwnd);
  // VK_F1 + 3 is F4. F4 and Alt+Down both toggle the list, and closing it this way accepts the
  // selection.
  if (key == VK_F1 + 3 || (key == VK_DOWN && (GetKeyState(VK_MENU) & 0x8000))) {
    s->dropped ? CloseUp(hwnd, true) : Drop(hwnd, true);
    return true;
  }
  if (key == VK_RETURN && s->dropped) {
    CloseUp(hwnd, true);
    return true;
  }
  if (key == VK_ESCAPE && s->dropped) {
    CloseUp(hwnd, false);
    return true;
  }
  // Home and End select items only without an edit field; with one they are left to the edit
  // control, which moves its caret.
  if (key == VK_UP || key == VK_DOWN || (IsDropList(hwnd) && (key == VK_HOME || key == VK_END))) {
    MoveSelection(hwnd, key);
    return true;
  }
  return false;
}

void LoseFocus(HWND hwnd, HWND to) {
  ComboState* s = S(hwnd);
  // Focus passing between the combo box, its field and its list is not a loss. For a real one the
  // open list is cancelled first, so its closing notifications reach the parent before
  // CBN_KILLFOCUS.
  if (to == hwnd || to == s->edit || to == s->list) return;
  if (s->dropped) CloseUp(hwnd, false);
  s->focused = false;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyCommand(hwnd, CBN_KILLFOCUS);
}

// The edit field's procedure while it sits in a combo box: the combo box sees its keys first.
LRESULT EditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The state belongs to the combo box, the edit control's parent, and not to the edit control
  // itself.
  HWND combo = GetParent(edit);
  ComboState* s = S(combo);
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:  // Alt+Down drops the list
      if (FieldKey(combo, static_cast<int>(wParam))) return 0;
      break;
    case WM_CHAR:
      // When Enter or Escape has just closed the list on WM_KEYDOWN, dropped is already false by
      // the time its character arrives, so that character is swallowed here as well.
      if ((wParam == '\r' || wParam == 27) && !s->dropped) {
        // Enter and Escape belong to the dialog around the combo box.
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (!s->focused) {
        s->focused = true;
        NotifyCommand(combo, CBN_SETFOCUS);
      }
      break;
    case WM_KILLFOCUS: {
      // The edit control finishes its own focus handling before the parent can react to
      // CBN_KILLFOCUS.
      LRESULT r = CallWindowProc(s->editProc, edit, msg, wParam, lParam);
      LoseFocus(combo, reinterpret_cast<HWND>(wParam));
      return r;
    }
    case WM_GETDLGCODE:
      // Without DLGC_WANTARROWS a dialog would use the arrow keys to move between controls and
      // FieldKey would not see them.
      return CallWindowProc(s->editProc, edit, msg, wParam, lParam) | DLGC_WANTARROWS;
    default:
      break;
  }
  return CallWindowProc(s->editProc, edit, msg, wParam, lParam);
}

void Create(HWND hwnd, const CREATESTRUCT* cs) {
  ComboState* s = S(hwnd);
  DWORD style = static_cast<DWORD>(cs->style);
  if ((style & CBS_TYPEMASK) != CBS_DROPDOWNLIST) {
    DWORD es = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
    if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
    // The 10 by 10 size is only a start; Layout gives the field its real place on WM_SIZE.
    s->edit = CreateWindowEx(0, WC_EDIT, "", es, 0, 0, 10, 10, hwnd,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(kEditId)), cs->hInstance, nullptr);
    // SetWindowLongPtr answers the procedure it replaces, which EditProc needs for every message
    // it passes on.
    s->editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(s->edit, GWL_WNDPROC, reinterpret_cast<LPARAM>(&EditProc)));
  }
  // A popup can reach beyond the combo box, where a child window would be clipped. LBS_NOTIFY
  // makes the list report selection changes, which WM_COMMAND relies on.
  DWORD ls = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | ((style & CBS_SORT) ? LBS_SORT : 0);
  s->list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WC_LISTBOX, "", ls, 0, 0, 10, 10, hwnd, nullptr,
                           cs->hInstance, nullptr);
  MakeDropList(s->list);
  ComputeFieldHeight(hwnd);
  // The height given at creation covers field and open list together: 200 with a 22-pixel field
  // leaves 178 for the list. A height no larger than the field leaves zero, and Drop works it out.
  if (cs->cy > s->fieldHeight) s->droppedHeight = cs->cy - s->fieldHeight;
}

void Paint(HWND hwnd) {
  ComboState* s = S(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  bool enabled = IsWindowEnabled(hwnd);
  HBRUSH bg = ControlColors(hwnd, dc, WM_CTLCOLOREDIT);
  FillRect(dc, &r, enabled ? bg : GetSysColorBrush(COLOR_BTNFACE));
  RECT button{r.right - ButtonWidth(), r.top, r.right, r.bottom};
  DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLDOWN | (s->dropped ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  // An edit control paints itself, so text, highlight and focus frame are drawn only for the
  // drop-down list type. The highlight is left out while the list is open.
  if (!s->edit) {
    RECT field{r.left + 2, r.top + 2, button.left - 1, r.bottom - 2};
    HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
    SetBkMode(dc, TRANSPARENT);
    if (s->focused && !s->dropped) {
      FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    RECT t{field.left + 2, field.top, field.right, field.bottom};
    DrawLine(dc, TextOf(hwnd), t);
    if (s->focused) DrawFocusRect(dc, &field);
    SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState* s = S(hwnd);
  switch (msg) {
    case WM_CREATE:
      // Scroll bar styles of a combo box are its list's (which scrolls anyway), never a bar of
      // its own beside the field: that bar showed as a second drop arrow.
      SetWindowLongPtr(hwnd, GWL_STYLE, GetWindowLongPtr(hwnd, GWL_STYLE) & ~static_cast<LPARAM>(WS_VSCROLL | WS_HSCROLL));
      Create(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
      // The window shrinks to the field alone. SWP_FRAMECHANGED makes the frame be worked out
      // again after the scroll bar styles were removed.
      SetWindowPos(hwnd, nullptr, 0, 0, reinterpret_cast<const CREATESTRUCT*>(lParam)->cx, S(hwnd)->fieldHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // The height asked for is the height with the list dropped; the window keeps its field's.
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // Asking for 200 with a 22-pixel field stores 178 for the list and sets cy to 22. A smaller
      // height is raised to 22 and leaves the list's height alone. Before Create has set
      // fieldHeight, sizes pass unchanged.
      if (!(wp->flags & SWP_NOSIZE) && s->fieldHeight > 0 && wp->cy != s->fieldHeight) {
        if (wp->cy > s->fieldHeight) s->droppedHeight = wp->cy - s->fieldHeight;
        wp->cy = s->fieldHeight;
      }
      return 0;
    }
    case WM_SIZE:
      Layout(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFONT: {
      // The font has to be stored first, because ComputeFieldHeight measures the line height with
      // it.
      DefWindowProc(hwnd, msg, wParam, lParam);
      if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, lParam);
      SendMessage(s->list, WM_SETFONT, wParam, lParam);
      ComputeFieldHeight(hwnd);
      RECT r;
      GetWindowRect(hwnd, &r);
      int dropped = s->droppedHeight;
      SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      s->droppedHeight = dropped;
      // Needed even when the window's size stays the same, since WM_SIZE may then not come.
      Layout(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_DESTROY:
      // The dropped list is a popup of its own: it goes with the combo box.
      if (IsWindow(s->list)) DestroyWindow(s->list);
      s->list = nullptr;
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing it beforehand would only add flicker.
      return 1;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, static_cast<BOOL>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      // The edit field takes the focus, and EditProc then sends CBN_SETFOCUS; sending it here too
      // would report it twice.
      if (s->edit) {
        SetFocus(s->edit);
        SendMessage(s->edit, EM_SETSEL, 0, -1);
      } else if (!s->focused) {
        s->focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyCommand(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!s->edit) LoseFocus(hwnd, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The focus is set before the list opens, so the parent gets CBN_SETFOCUS ahead of
      // CBN_DROPDOWN.
      if (!s->edit) SetFocus(hwnd);
      else if (GetFocus() != s->edit) SetFocus(s->edit);
      if (s->dropped) CloseUp(hwnd, true);
      else Drop(hwnd, true);
      return 0;
    case WM_MOUSEWHEEL:  // the field keeps the focus while the list is open: the wheel scrolls the list
      if (s->dropped) return SendMessage(s->list, msg, wParam, lParam);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
      FieldKey(hwnd, static_cast<int>(wParam));
      return 0;
    case WM_SYSKEYDOWN:
      if (FieldKey(hwnd, static_cast<int>(wParam))) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CHAR: {
      if (s->edit || wParam < 32) return 0;
      char c[2] = {static_cast<char>(wParam), 0};
      int from = static_cast<int>(ToList(hwnd, LB_GETCURSEL, 0, 0));
      // The search starts after the selected item and wraps round, so repeating a letter steps
      // through its items: with Apple, Avocado and Banana and Apple selected, "a" goes to Avocado
      // and the next "a" back to Apple.
      int i = static_cast<int>(ToList(hwnd, LB_FINDSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(c)));
      if (i >= 0 && i != from) {
        ToList(hwnd, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        ShowSelection(hwnd);
        NotifyCommand(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_COMMAND: {
      auto from = reinterpret_cast<HWND>(lParam);
      UINT code = HIWORD(wParam);
      if (from == s->edit && !s->settingText) {
        if (code == EN_UPDATE) NotifyCommand(hwnd, CBN_EDITUPDATE);
        if (code == EN_CHANGE) NotifyCommand(hwnd, CBN_EDITCHANGE);
      } else if (from == s->list) {
        if (code == LBN_SELCHANGE) {
          ShowSelection(hwnd);
          NotifyCommand(hwnd, CBN_SELCHANGE);
        } else if (code == kDropListPicked) {
          CloseUp(hwnd, true);
        }
      }
      return 0;
    }
    case WM_SETTEXT:
      if (s->edit) {
        s->settingText = true;
        LRESULT r = SendMessage(s->edit, WM_SETTEXT, wParam, lParam);
        s->settingText = false;
        return r;
      } else {
        // Without an edit field only the text of an existing item can be set. Any other text
        // answers CB_ERR and leaves the selection as it was.
        LRESULT i = ToList(hwnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
        if (i < 0) return CB_ERR;
        ToList(hwnd, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        ShowSelection(hwnd);
        return TRUE;
      }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return s->edit ? SendMessage(s->edit, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
    case CB_ADDSTRING: return ToList(hwnd, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return ToList(hwnd, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      // Read before the deletion, which can change the selection. An edit field keeps its text
      // even when the item it came from is deleted.
      int current = static_cast<int>(ToList(hwnd, LB_GETCURSEL, 0, 0));
      LRESULT r = ToList(hwnd, LB_DELETESTRING, wParam, lParam);
      if (r >= 0 && current == static_cast<int>(wParam) && !s->edit) ShowSelection(hwnd);
      return r;
    }
    case CB_RESETCONTENT:
      ToList(hwnd, LB_RESETCONTENT, 0, 0);
      ShowSelection(hwnd);
      return CB_OKAY;
    case CB_GETCOUNT: return ToList(hwnd, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT: return ToList(hwnd, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(hwnd, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return ToList(hwnd, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return ToList(hwnd, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING: return ToList(hwnd, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(hwnd, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETCURSEL: return ToList(hwnd, LB_GETCURSEL, 0, 0);
    case CB_GETTOPINDEX: return ToList(hwnd, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return ToList(hwnd, LB_SETTOPINDEX, wParam, 0);
    case CB_SETCURSEL: {
      LRESULT r = ToList(hwnd, LB_SETCURSEL, wParam, 0);
      // Runs whatever the list answered, so clearing the selection with -1 also empties the field.
      // No CBN_SELCHANGE is sent for a change made by the program.
      ShowSelection(hwnd);
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT r = ToList(hwnd, LB_SELECTSTRING, wParam, lParam);
      if (r >= 0) ShowSelection(hwnd);
      return r;
    }
    case CB_SHOWDROPDOWN:
      wParam ? Drop(hwnd, true) : CloseUp(hwnd, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return CB_ERR;
      // While the list is closed its place is estimated as the field plus droppedHeight, which is
      // the field alone when no height was set.
      if (s->dropped) {
        GetWindowRect(s->list, r);
      } else {
        GetWindowRect(hwnd, r);
        r->bottom += s->droppedHeight;
      }
      return TRUE;
    }
    case CB_SETDROPPEDWIDTH:
      s->droppedWidth = static_cast<int>(wParam);
      return s->droppedWidth;
    case CB_GETDROPPEDWIDTH: {
      RECT r;
      GetWindowRect(hwnd, &r);
      return std::max<int>(s->droppedWidth, r.right - r.left);
    }
    case CB_SETITEMHEIGHT:
      if (static_cast<int>(wParam) == -1) {
        RECT r;
        GetWindowRect(hwnd, &r);
        // Set before the resize, because WM_WINDOWPOSCHANGING would otherwise force the old height
        // back. An index of -1 means the field; other values go on to the list's rows.
        s->fieldHeight = LOWORD(lParam);
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return CB_OKAY;
      }
      return ToList(hwnd, LB_SETITEMHEIGHT, 0, lParam);
    case CB_GETITEMHEIGHT:
      return static_cast<int>(wParam) == -1 ? s->fieldHeight : ToList(hwnd, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETMINVISIBLE:
      if (static_cast<int>(wParam) <= 0) return FALSE;
      s->minVisible = static_cast<int>(wParam);
      return TRUE;
    case CB_GETMINVISIBLE:
      return s->minVisible;
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      // The casts through int16_t keep -1 negative: 0xFFFF would otherwise arrive as 65535. Start
      // 0 with end -1 selects the whole text.
      SendMessage(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<int16_t>(LOWORD(lParam))),
                  static_cast<int16_t>(HIWORD(lParam)));
      return TRUE;
    case CB_GETEDITSEL:
      if (!s->edit) return CB_ERR;
      return SendMessage(s->edit, EM_GETSEL, wParam, lParam);
    case CB_LIMITTEXT:
      if (!s->edit) return CB_ERR;
      SendMessage(s->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS turns a quick second click into WM_LBUTTONDBLCLK, which ComboProc treats like a first
// click, so two fast clicks open and close the list.
void RegisterComboBoxClass() { RegisterControlClass(WC_COMBOBOX, ComboProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace detail
}  // namespace win
