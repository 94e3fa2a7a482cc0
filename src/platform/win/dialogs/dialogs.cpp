// The dialog manager: dialogs from templates, their default handling, modal runs through the
// answer provider, dialog items and keyboard navigation.
#include "platform/win/dialogs/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/win/answers.h"
#include "platform/win/back_end.h"
#include "platform/win/busy_work.h"
#include "platform/win/constants.h"
#include "platform/win/controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/dc.h"
#include "platform/win/dialogs/dialog_templates.h"
#include "platform/win/dialogs/dialog_text.h"
#include "platform/win/dialogs/modal_run.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win {

using namespace detail;

namespace {

struct DialogState {
  bool ended = false;
  INT_PTR result = 0;
  HFONT font = nullptr;  // made from the template, deleted with the dialog
  int baseX = 6, baseY = 12;
  int defId = 0;         // set by DM_SETDEFID; 0: the first BS_DEFPUSHBUTTON
  HWND lastFocus = nullptr;
  ~DialogState() {
    if (font) DeleteObject(font);
  }
};

DialogState* S(HWND hwnd) { return StateOf<DialogState>(hwnd); }
bool IsDialog(HWND hwnd) { return IsWindow(hwnd) && SameText(GetClassNameString(hwnd), WC_DIALOG); }

DLGPROC ProcOf(HWND hwnd) { return reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWLP_DLGPROC)); }

// Messages whose answer the dialog procedure returns directly instead of through DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
  return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_INITDIALOG;
}

LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (DLGPROC proc = ProcOf(hwnd)) {
    SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 0);
    // The procedure may be a bound one (a handle, not code), which only CallWindowProc runs.
    INT_PTR r = CallWindowProc(proc, hwnd, msg, wParam, lParam);
    if (r) return AnswersDirectly(msg) ? r : GetWindowLongPtr(hwnd, DWLP_MSGRESULT);
  }
  return DefDlgProc(hwnd, msg, wParam, lParam);
}

std::once_flag g_classOnce;
void EnsureDialogClass() {
  std::call_once(g_classOnce, [] { RegisterControlClass(WC_DIALOG, DialogWindowProc, CS_DBLCLKS, IDC_ARROW); });
}

// Children of a dialog in creation order (the tab order).
std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> list;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
  std::reverse(list.begin(), list.end());
  return list;
}

DWORD Style(HWND c) { return static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE)); }
// The control itself shows and takes input (the dialog may still be hidden).
bool CanFocus(HWND c) { return (Style(c) & WS_VISIBLE) && IsWindowEnabled(c); }

// A child dialog (a property sheet's page) whose controls take their turn among the dialog's own.
bool IsControlParent(HWND c) {
  return (GetWindowLongPtr(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && (Style(c) & WS_CHILD);
}

// The controls the keys move through, in tab order: those of a shown child dialog stand in its
// place.
void AddTabOrder(HWND parent, std::vector<HWND>& list) {
  for (HWND c : Controls(parent)) {
    if (!IsControlParent(c)) list.push_back(c);
    else if (CanFocus(c)) AddTabOrder(c, list);
  }
}
std::vector<HWND> TabOrder(HWND dialog) {
  std::vector<HWND> list;
  AddTabOrder(dialog, list);
  return list;
}

bool IsButton(HWND c) { return SameText(GetClassNameString(c), WC_BUTTON); }
bool IsRadio(HWND c) {
  const DWORD type = Style(c) & BS_TYPEMASK;
  return IsButton(c) && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// The group around a control: from the last sibling with WS_GROUP up to the next one.
std::vector<HWND> GroupOf(HWND control) {
  std::vector<HWND> list = Controls(GetParent(control));
  auto at = std::find(list.begin(), list.end(), control);
  if (at == list.end()) return {control};
  size_t first = static_cast<size_t>(at - list.begin()), last = first;
  while (first > 0 && !(Style(list[first]) & WS_GROUP)) --first;
  while (last + 1 < list.size() && !(Style(list[last + 1]) & WS_GROUP)) ++last;
  return std::vector<HWND>(list.begin() + static_cast<std::ptrdiff_t>(first), list.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

// The keys enter a group of radio buttons at the one chosen.
HWND ChosenOfGroup(HWND control) {
  if (!IsRadio(control) || SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) return control;
  for (HWND c : GroupOf(control))
    if (IsRadio(c) && CanFocus(c) && SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED) return c;
  return control;
}

HWND DefaultButton(HWND dialog) {
  LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  return GetDlgItem(dialog, id);
}

// Presses a control the way a user would: a button is clicked, anything else sends its command.
void Press(HWND dialog, int id) {
  if (id == kAnswerCloseBox) {
    SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  HWND c = GetDlgItem(dialog, id);
  if (c && IsButton(c)) {
    if (IsWindowEnabled(c)) SendMessage(c, BM_CLICK, 0, 0);
    return;
  }
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c));
}

int DefaultAnswer(HWND dialog) {
  LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

void MeasureBaseUnits(HWND dialog, HFONT font) {
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32(dc, alphabet, 52, &size);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  DialogState* s = S(dialog);
  s->baseX = std::max(1, static_cast<int>((size.cx / 26 + 1) / 2));
  s->baseY = std::max<int>(1, tm.tmHeight);
}

RECT ToPixels(HWND dialog, int x, int y, int cx, int cy) {
  RECT r{x, y, x + cx, y + cy};
  MapDialogRect(dialog, &r);
  return r;
}

void Center(HWND dialog, HWND owner) {
  RECT d, o;
  GetWindowRect(dialog, &d);
  if (!owner || !GetWindowRect(owner, &o)) o = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  int w = d.right - d.left, h = d.bottom - d.top;
  int x = std::max(0, static_cast<int>((o.left + o.right - w) / 2));
  int y = std::max(0, static_cast<int>((o.top + o.bottom - h) / 2));
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND Create(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param, bool show) {
  EnsureDialogClass();
  DWORD style = t.style & ~WS_VISIBLE;
  bool child = style & WS_CHILD;
  HWND dialog = CreateWindowEx(t.exStyle | WS_EX_CONTROLPARENT, WC_DIALOG, t.caption.c_str(), style, 0, 0, 100, 100,
                               parent, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LPARAM>(proc));
  DialogState* s = S(dialog);
  s->font = CreateFont(-(t.pointSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0,
                       t.fontFace.c_str());
  MeasureBaseUnits(dialog, s->font);
  SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);

  // Size the window so that its client area is the template's.
  RECT client = ToPixels(dialog, 0, 0, t.cx, t.cy);
  RECT wr, cr;
  GetWindowRect(dialog, &wr);
  GetClientRect(dialog, &cr);
  int frameW = (wr.right - wr.left) - cr.right, frameH = (wr.bottom - wr.top) - cr.bottom;
  RECT at = ToPixels(dialog, t.x, t.y, 0, 0);
  if (!child && parent) {
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    OffsetRect(&at, origin.x, origin.y);
  }
  SetWindowPos(dialog, nullptr, at.left, at.top, client.right + frameW, client.bottom + frameH,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (!child && ((t.style & DS_CENTER) || (t.x == 0 && t.y == 0))) Center(dialog, parent);

  for (const DialogItem& item : t.items) {
    RECT r = ToPixels(dialog, item.x, item.y, item.cx, item.cy);
    HWND c = CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, dialog,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id & 0xFFFF)), instance, nullptr);
    if (c) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(S(dialog)->font), FALSE);
  }

  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  LRESULT focus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dialog)) return nullptr;
  if (focus && first && IsWindow(first)) SetFocus(first);
  if (show && !S(dialog)->ended) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

bool WantsKey(HWND control, MSG* msg, UINT flag) {
  auto code = static_cast<UINT>(SendMessage(control, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
  return code & (flag | DLGC_WANTMESSAGE);
}

// The focus moved to a control by the keys: an edit field's text is selected, so that typing
// replaces it.
void FocusByKey(HWND control) {
  control = ChosenOfGroup(control);
  SetFocus(control);
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
}

bool IsLabel(HWND c) { return SameText(GetClassNameString(c), WC_STATIC) || (IsButton(c) && (Style(c) & BS_TYPEMASK) == BS_GROUPBOX); }

// A control's access key (the letter after '&' in its text, upper case): a label's moves the
// focus to the field after it, a button's presses it. False when no control has the key.
bool TakeAccessKey(HWND dialog, WPARAM key) {
  if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return false;
  const std::vector<HWND> list = TabOrder(dialog);
  for (size_t i = 0; i < list.size(); ++i) {
    HWND c = list[i];
    if (!CanFocus(c) || !(IsLabel(c) || IsButton(c)) || AccessKey(TextOf(c)) != static_cast<char>(key)) continue;
    if (!IsButton(c) && (Style(c) & SS_NOPREFIX)) continue;
    if (IsLabel(c)) {
      for (size_t j = i + 1; j < list.size(); ++j)
        if (!IsLabel(list[j]) && CanFocus(list[j]) && (Style(list[j]) & WS_TABSTOP)) {
          FocusByKey(list[j]);
          return true;
        }
      continue;
    }
    if (IsButton(c)) {
      const DWORD type = Style(c) & BS_TYPEMASK;
      SetFocus(c);
      if (type <= BS_DEFPUSHBUTTON)
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), reinterpret_cast<LPARAM>(c));
      else
        SendMessage(c, BM_CLICK, 0, 0);
      return true;
    }
  }
  return false;
}

}  // namespace

namespace detail {

INT_PTR RunModalDialog(HWND dialog, HWND owner, const char* kind, const std::string& name,
                       const std::function<int(int round)>& defaultAnswer) {
  BusyWorkQuestion shows;
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  INT_PTR result = -1;
  if (IsWindow(dialog)) {
    if (!S(dialog)->ended) ShowWindow(dialog, SW_SHOW);
    // Answered from elsewhere, the dialog settles before its question. On a desktop its own
    // loop takes what comes from now on: keys typed ahead for it go through its keyboard
    // handling (Enter its default button), not to its controls bare.
    if (!ActiveBackEnd()) PumpMessages();
    for (int round = 0; IsWindow(dialog) && !S(dialog)->ended; ++round) {
      if (round >= kMaxDialogRounds) {
        EndDialog(dialog, IDCANCEL);
        break;
      }
      Question q;
      q.kind = kind;
      q.owner = owner;
      q.dialog = dialog;
      q.text = name;
      q.caption = TextOf(dialog);
      if (const auto* shown = static_cast<const std::string*>(GetProp(dialog, kDialogTextProp)))
        q.input = *shown;
      q.defaultAnswer = defaultAnswer(round);
      int answer = Ask(q);
      if (!IsWindow(dialog) || S(dialog)->ended) break;
      Press(dialog, answer);
      PumpMessages();
    }
    if (IsWindow(dialog)) {
      result = S(dialog)->result;
      DestroyWindow(dialog);
    }
  }
  if (ownerWasEnabled && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
  return result;
}

}  // namespace detail

namespace {

INT_PTR RunModal(HINSTANCE instance, const DialogTemplate& t, const std::string& name, HWND owner, DLGPROC proc,
                 LPARAM param) {
  DialogTemplate shown = t;
  shown.style &= ~WS_VISIBLE;
  HWND dialog = Create(instance, shown, owner, proc, param, false);
  if (!dialog) return -1;
  return detail::RunModalDialog(dialog, owner, "Dialog", name,
                                [dialog](int round) { return round == 0 ? DefaultAnswer(dialog) : kAnswerCloseBox; });
}

}  // namespace

HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = FindDialogTemplate(templateName);
  return t ? CreateDialogIndirectParam(instance, t, parent, proc, param) : nullptr;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                               LPARAM param) {
  return tmpl ? Create(instance, *tmpl, parent, proc, param, (tmpl->style & WS_VISIBLE) != 0) : nullptr;
}

INT_PTR DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = FindDialogTemplate(templateName);
  return t ? RunModal(instance, *t, DialogTemplateName(templateName), owner, proc, param) : -1;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                               LPARAM param) {
  return tmpl ? RunModal(instance, *tmpl, tmpl->caption, owner, proc, param) : -1;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!IsDialog(dialog)) return FALSE;
  DialogState* s = S(dialog);
  s->ended = true;
  s->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogState* s = S(dialog);
  switch (msg) {
    case WM_ERASEBKGND: {
      auto dc = reinterpret_cast<HDC>(wParam);
      auto brush = reinterpret_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      RECT r;
      GetClientRect(dialog, &r);
      FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(dialog, WM_CLOSE, 0, 0);
      return 0;
    case DM_GETDEFID: {
      if (s->defId) return MAKELONG(s->defId, DC_HASDEFID);
      for (HWND c : Controls(dialog))
        if (IsButton(c) && (Style(c) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID:
      s->defId = static_cast<int>(wParam);
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND to = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (to) SetFocus(to);
      return 0;
    }
    case WM_SETFOCUS: {
      HWND to = IsWindow(s->lastFocus) && IsChild(dialog, s->lastFocus) ? s->lastFocus
                                                                          : GetNextDlgTabItem(dialog, nullptr, FALSE);
      if (to) SetFocus(to);
      return 0;
    }
    case WM_KILLFOCUS:
      if (HWND to = reinterpret_cast<HWND>(wParam); to && IsChild(dialog, to)) s->lastFocus = to;
      return 0;
    default:
      return DefWindowProc(dialog, msg, wParam, lParam);
  }
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> list = TabOrder(dialog);
  if (list.empty()) return nullptr;
  auto at = std::find(list.begin(), list.end(), control);
  size_t n = list.size();
  size_t start = at == list.end() ? (previous ? 0 : n - 1) : static_cast<size_t>(at - list.begin());
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (start + n - k) % n : (start + k) % n;
    if ((Style(list[i]) & WS_TABSTOP) && CanFocus(list[i])) return list[i];
  }
  return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!control || !IsChild(dialog, control)) return nullptr;
  // The group runs from a WS_GROUP control up to the next one; labels and lines in it take no
  // focus.
  const std::vector<HWND> group = GroupOf(control);
  auto at = std::find(group.begin(), group.end(), control);
  if (at == group.end()) return nullptr;
  const size_t i = static_cast<size_t>(at - group.begin()), n = group.size();
  for (size_t k = 1; k <= n; ++k) {
    HWND c = group[previous ? (i + n - k) % n : (i + k) % n];
    if (CanFocus(c) && !IsLabel(c)) return c;
  }
  return control;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    HWND control = focus && IsChild(dialog, focus) ? focus : dialog;
    // The keys move on from the control that holds the focus (a combo box's edit field is part
    // of its combo box).
    HWND item = control;
    while (item != dialog && GetParent(item) != dialog && !IsControlParent(GetParent(item))) item = GetParent(item);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Ctrl+Tab and Ctrl+Page Up / Down are the dialog's own (a property sheet turns its pages).
    if (ctrl && (msg->wParam == VK_TAB || msg->wParam == VK_PRIOR || msg->wParam == VK_NEXT) &&
        SendMessage(dialog, WM_KEYDOWN, msg->wParam, msg->lParam))
      return TRUE;
    switch (static_cast<int>(msg->wParam)) {
      case VK_TAB:
        if (!WantsKey(control, msg, DLGC_WANTTAB | DLGC_WANTALLKEYS)) {
          const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
          HWND to = GetNextDlgTabItem(dialog, item, back);
          // Back out of a group of radio buttons past its own first one, which would enter it again.
          if (back && IsRadio(item)) {
            const std::vector<HWND> group = GroupOf(item);
            while (to && to != item && std::find(group.begin(), group.end(), to) != group.end())
              to = GetNextDlgTabItem(dialog, to, TRUE);
          }
          if (to) FocusByKey(to);
          return TRUE;
        }
        break;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (control != dialog && !WantsKey(control, msg, DLGC_WANTARROWS | DLGC_WANTALLKEYS)) {
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          if (HWND to = GetNextDlgGroupItem(dialog, control, back); to && to != control) {
            SetFocus(to);
            // Among radio buttons the arrows choose, as the mouse would.
            if ((Style(to) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && IsRadio(to)) SendMessage(to, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        break;
      case VK_RETURN:
        if (!WantsKey(control, msg, DLGC_WANTALLKEYS)) {
          HWND button = control != dialog && IsButton(control) && (Style(control) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON
                            ? control
                            : DefaultButton(dialog);
          int id = button ? GetDlgCtrlID(button) : IDOK;
          if (!button || IsWindowEnabled(button))
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        break;
      case VK_ESCAPE:
        // Escape is the close box: a dialog whose button 2 is no cancel (a choice box's second
        // choice) answers it as it answers the close box, never by pressing that button.
        if (!WantsKey(control, msg, DLGC_WANTALLKEYS)) {
          SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
          return TRUE;
        }
        break;
      default:
        // A letter alone where no field takes characters (a button has the focus).
        if (!WantsKey(control, msg, DLGC_WANTCHARS | DLGC_WANTALLKEYS) && GetKeyState(VK_CONTROL) >= 0 &&
            TakeAccessKey(dialog, msg->wParam)) {
          detail::DropSentText(*msg);
          return TRUE;
        }
        break;
    }
  }
  // Alt with a letter, wherever the focus is; a letter no control has may be the dialog's own
  // (a property sheet's tab).
  if (msg->message == WM_SYSKEYDOWN && GetKeyState(VK_CONTROL) >= 0 &&
      (TakeAccessKey(dialog, msg->wParam) ||
       (msg->wParam >= '0' && msg->wParam <= 'Z' && SendMessage(dialog, WM_SYSKEYDOWN, msg->wParam, msg->lParam))))
    return TRUE;
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!rect) return FALSE;
  int bx = 6, by = 12;
  if (IsDialog(dialog)) {
    bx = S(dialog)->baseX;
    by = S(dialog)->baseY;
  }
  rect->left = rect->left * bx / 4;
  rect->right = rect->right * bx / 4;
  rect->top = rect->top * by / 8;
  rect->bottom = rect->bottom * by / 8;
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(6, 12); }

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int max) {
  return static_cast<UINT>(GetWindowText(GetDlgItem(dialog, id), buffer, max));
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  std::string text = TextOf(c);
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  const char* begin = text.c_str() + start;
  char* end = nullptr;
  long long v = std::strtoll(begin, &end, 10);
  if (end == begin || (!isSigned && v < 0) || v > 0xFFFFFFFFLL || v < -0x80000000LL) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  std::snprintf(text, sizeof text, isSigned ? "%d" : "%u", isSigned ? static_cast<int>(value) : value);
  return SetDlgItemText(dialog, id, text);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

}  // namespace win
