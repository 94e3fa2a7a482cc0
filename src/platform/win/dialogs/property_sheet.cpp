// Property sheets and wizards: a frame dialog with tabs or wizard buttons around pages made
// from dialog templates.
#include "platform/win/dialogs/property_sheet.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/dc.h"
#include "platform/win/dialogs/dialog_templates.h"
#include "platform/win/dialogs/modal_run.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win {
namespace {

// The record behind an HPROPSHEETPAGE. It derives from the tag type, so the public pointer can be
// cast back with static_cast.
struct PageHandle : PropSheetPageTag {
  PROPSHEETPAGE psp;
};

// Guards the map in Handles(); each access below takes it first.
std::mutex& HandleMutex() {
  static std::mutex m;
  return m;
}
// Owns the page records, keyed by their own address. A handle is looked up here before it is used,
// so an unknown or destroyed one is recognised without reading through it.
std::map<PageHandle*, std::unique_ptr<PageHandle>>& Handles() {
  static std::map<PageHandle*, std::unique_ptr<PageHandle>> m;
  return m;
}

// One page of a running sheet. The window stays null until the page is first activated, and the
// dialog procedure receives the address of this psp.
struct Page {
  PROPSHEETPAGE psp;
  const DialogTemplate* tmpl = nullptr;
  std::string title;
  HWND hwnd = nullptr;
};

// All the state of one sheet, living on the stack of PropertySheet for the modal run. Once pages
// are being made the vector must not grow, since page dialogs hold addresses into it.
struct Sheet {
  bool wizard = false;
  bool noApply = false;
  std::vector<Page> pages;
  // -1 until the first page has been activated; NotifyPage ignores that index.
  int current = -1;
  HWND hwnd = nullptr;
  RECT pageArea;
  int tabHeight = 0;
  // Matches pages by index; empty for a wizard.
  std::vector<RECT> tabs;
  PFNPROPSHEETCALLBACK callback = nullptr;
};

constexpr int kTabHeight = 20;

Sheet* SheetOf(HWND hwnd) { return reinterpret_cast<Sheet*>(GetWindowLongPtr(hwnd, DWLP_USER)); }

// Sends a PSN_ code to one page and returns its answer. An index out of range or a page without a
// window answers 0, which the callers take as consent, so pages that were never opened do not
// block OK or Cancel.
LRESULT NotifyPage(Sheet* s, int index, UINT code, LPARAM lParam = 0) {
  if (index < 0 || index >= static_cast<int>(s->pages.size()) || !IsWindow(s->pages[index].hwnd)) return 0;
  PSHNOTIFY nm;
  nm.hdr.hwndFrom = s->hwnd;
  nm.hdr.idFrom = 0;
  nm.hdr.code = code;
  nm.lParam = lParam;
  return SendMessage(s->pages[index].hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// Creates the page's dialog as a child of the frame. The changes are made to a copy, so the
// registered template stays as it is for the next use.
HWND MakePage(Sheet* s, Page& page) {
  DialogTemplate t = *page.tmpl;
  // The page loses its own frame and caption, and WS_VISIBLE too, so it appears only when Activate
  // shows it. DS_CONTROL lets the Tab key move through its controls as part of the frame.
  t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | WS_THICKFRAME)) | WS_CHILD | DS_CONTROL;
  t.x = t.y = 0;
  page.hwnd = CreateDialogIndirectParam(page.psp.hInstance, &t, s->hwnd, page.psp.pfnDlgProc,
                                        reinterpret_cast<LPARAM>(&page.psp));
  if (page.hwnd)
    SetWindowPos(page.hwnd, HWND_BOTTOM, s->pageArea.left, s->pageArea.top, s->pageArea.right - s->pageArea.left,
                 s->pageArea.bottom - s->pageArea.top, SWP_NOACTIVATE);
  return page.hwnd;
}

// Makes the page at index the shown one; answers false when it refused (PSN_SETACTIVE -1).
bool Activate(Sheet* s, int index) {
  if (index < 0 || index >= static_cast<int>(s->pages.size())) return false;
  Page& page = s->pages[index];
  // Pages are made on first use, so a page the user never visits never runs its WM_INITDIALOG.
  if (!page.hwnd && !MakePage(s, page)) return false;
  // Asked before anything changes, so after a refusal the old page is still current and visible.
  if (NotifyPage(s, index, PSN_SETACTIVE) == -1) return false;
  int old = s->current;
  s->current = index;
  // The test against index keeps a page that is activated again from being hidden.
  if (old >= 0 && old != index && IsWindow(s->pages[old].hwnd)) ShowWindow(s->pages[old].hwnd, SW_HIDE);
  ShowWindow(page.hwnd, SW_SHOW);
  if (HWND first = GetNextDlgTabItem(page.hwnd, nullptr, FALSE)) {
    SetFocus(first);
    // As in an ordinary dialog, the text of an edit field that receives the focus is selected.
    if (SendMessage(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(first, EM_SETSEL, 0, -1);
  }
  // The tabs are painted by the frame and the active one is drawn larger, so a change of page
  // needs a repaint.
  InvalidateRect(s->hwnd, nullptr, TRUE);
  return true;
}

// Leaving the current page by a tab or for OK / Apply: the page may keep the focus (TRUE).
bool LeaveCurrent(Sheet* s) { return !NotifyPage(s, s->current, PSN_KILLACTIVE); }

// Every made page applies; one that answers invalid is shown and the sheet stays.
bool ApplyAll(Sheet* s) {
  // The current page can veto first, before any page has been told to apply.
  if (!LeaveCurrent(s)) return false;
  for (int i = 0; i < static_cast<int>(s->pages.size()); ++i) {
    // Pages apply in order, so those before a refusing page have already applied when the loop
    // stops.
    LRESULT r = NotifyPage(s, i, PSN_APPLY, 0);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      if (r == PSNRET_INVALID) Activate(s, i);
      return false;
    }
  }
  // Greyed until a page reports a change with PSM_CHANGED.
  if (HWND apply = GetDlgItem(s->hwnd, IDC_PS_APPLY)) EnableWindow(apply, FALSE);
  return true;
}

// Finds the page whose template number equals a wizard page's answer: a page made with
// MAKEINTRESOURCE(102) is found by 102. Answers -1 when there is none.
int IndexOfTemplate(const Sheet* s, LRESULT id) {
  for (size_t i = 0; i < s->pages.size(); ++i)
    if (reinterpret_cast<uintptr_t>(s->pages[i].psp.pszTemplate) == static_cast<uintptr_t>(id)) return static_cast<int>(i);
  return -1;
}

// Moves a wizard on or back. The page's answer decides: 0 goes to the neighbour, -1 stays,
// anything else names the template to go to. From page 1 of 0 to 3, Next tries 2 and, if that
// refuses, 3. When the target leaves the range, the current page stays.
void Step(Sheet* s, bool forward) {
  LRESULT r = NotifyPage(s, s->current, forward ? PSN_WIZNEXT : PSN_WIZBACK);
  if (r == -1) return;
  int target = r ? IndexOfTemplate(s, r) : s->current + (forward ? 1 : -1);
  // A page that refuses to be shown is passed over in the same direction.
  while (target >= 0 && target < static_cast<int>(s->pages.size()) && !Activate(s, target)) target += forward ? 1 : -1;
}

void SetWizardButtons(Sheet* s, LPARAM flags) {
  HWND back = GetDlgItem(s->hwnd, IDC_PS_BACK), next = GetDlgItem(s->hwnd, IDC_PS_NEXT),
       finish = GetDlgItem(s->hwnd, IDC_PS_FINISH);
  if (back) EnableWindow(back, (flags & PSWIZB_BACK) != 0);
  // Either Finish flag swaps Next for Finish. Back with Finish (0x5) enables Back, hides Next and
  // shows Finish enabled; PSWIZB_DISABLEDFINISH alone shows Finish greyed.
  bool finishing = flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
  if (next) {
    ShowWindow(next, finishing ? SW_HIDE : SW_SHOW);
    EnableWindow(next, (flags & PSWIZB_NEXT) != 0);
  }
  if (finish) {
    ShowWindow(finish, finishing ? SW_SHOW : SW_HIDE);
    EnableWindow(finish, (flags & PSWIZB_FINISH) != 0);
  }
}

void PaintTabs(Sheet* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(s->hwnd, &ps);
  HGDIOBJ old = SelectObject(dc, detail::FontOf(s->hwnd));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT frame = s->pageArea;
  // The edge is drawn 2 pixels outside the page area, where the page window does not cover it; the
  // tabs end at this same height.
  InflateRect(&frame, 2, 2);
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  for (size_t i = 0; i < s->tabs.size(); ++i) {
    RECT r = s->tabs[i];
    bool active = static_cast<int>(i) == s->current;
    // The active tab grows 2 pixels to each side and upwards, and 1 down over the frame's edge, so
    // it looks joined to the page.
    if (active) {
      InflateRect(&r, 2, 0);
      r.top -= 2;
      r.bottom += 1;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // No bottom edge, so the tab opens towards the page.
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    // The title's access key is underlined.
    DrawText(dc, s->pages[i].title.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  // The old font goes back before the paint DC is released.
  SelectObject(dc, old);
  EndPaint(s->hwnd, &ps);
}

void LayoutTabs(Sheet* s) {
  s->tabs.clear();
  if (s->wizard) return;
  HDC dc = GetDC(s->hwnd);
  HGDIOBJ old = SelectObject(dc, detail::FontOf(s->hwnd));
  int x = s->pageArea.left;
  for (const Page& p : s->pages) {
    SIZE t{0, 0};
    // Measured without the access key's "&", which is not drawn as a character.
    const std::string shown = StripPrefix(p.title);
    GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(shown.size()), &t);
    // 12 pixels of room around the text. With the area starting at 6 and texts 40 and 30 wide, the
    // tabs run from 6 to 58 and from 58 to 100.
    int w = t.cx + 12;
    s->tabs.push_back(RECT{x, s->pageArea.top - 2 - kTabHeight, x + w, s->pageArea.top - 2});
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(s->hwnd, dc);
}

// The frame's dialog procedure. Its return value only says whether a message was handled; results
// for the sender, such as those of PSM_APPLY, go through DWLP_MSGRESULT.
INT_PTR SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Sheet* s = SheetOf(hwnd);
  if (msg == WM_INITDIALOG) {
    s = reinterpret_cast<Sheet*>(lParam);
    SetWindowLongPtr(hwnd, DWLP_USER, lParam);
    s->hwnd = hwnd;
    // The page area lies above the buttons and, for a sheet, below the tabs.
    RECT client;
    GetClientRect(hwnd, &client);
    RECT button;
    // Cancel serves as the measure for the button row because sheets and wizards both have it.
    GetWindowRect(GetDlgItem(hwnd, IDCANCEL), &button);
    POINT top{0, button.top};
    ScreenToClient(hwnd, &top);
    // With tabs the area starts at 6 + 20 + 2 = 28, which puts the tabs from 6 to 26; without them
    // it starts at 6.
    s->pageArea = RECT{6, 6 + (s->wizard ? 0 : kTabHeight + 2), client.right - 6, top.y - 8};
    LayoutTabs(s);
    // Only a starting state: the frame is initialised before the first page is activated, so a
    // page's own PSM_SETWIZBUTTONS comes later and wins.
    if (s->wizard) SetWizardButtons(s, PSWIZB_NEXT);
    // FALSE, because Activate sets the focus itself once the first page exists.
    return FALSE;
  }
  if (!s) return FALSE;
  switch (msg) {
    case WM_PAINT:
      if (s->wizard) return FALSE;
      PaintTabs(s);
      return TRUE;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Ctrl+Tab and Ctrl+Page Down turn to the next page, with Shift or Page Up to the one
      // before; Alt and a tab's letter to that page.
      if (s->wizard || s->pages.empty()) return FALSE;
      const int n = static_cast<int>(s->pages.size());
      int to = -1;
      if (msg == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
        const bool back = wParam == VK_PRIOR || (wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
        // Going back adds n - 1 instead of subtracting 1, which keeps the value from going
        // negative: with 3 pages, from page 0, (0 + 2) % 3 is 2, the last page.
        if (wParam == VK_TAB || wParam == VK_PRIOR || wParam == VK_NEXT) to = (s->current + (back ? n - 1 : 1)) % n;
      } else if (msg == WM_SYSKEYDOWN) {
        for (int i = 0; i < n && to < 0; ++i)
          if (AccessKey(s->pages[static_cast<size_t>(i)].title) == static_cast<char>(wParam)) to = i;
      }
      if (to < 0) return FALSE;
      if (to != s->current && LeaveCurrent(s)) Activate(s, to);
      // The key counts as used even when the page kept the focus or the target was already
      // current.
      SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Neighbouring tabs share an edge, but PtInRect leaves out the right one, so a point hits
      // one tab at most.
      for (size_t i = 0; i < s->tabs.size(); ++i)
        if (PtInRect(&s->tabs[i], p) && static_cast<int>(i) != s->current && LeaveCurrent(s)) Activate(s, static_cast<int>(i));
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // The sheet closes only when each page it asked has accepted.
          if (ApplyAll(s)) EndDialog(hwnd, 1);
          return TRUE;
        case IDCANCEL:
          // A nonzero answer from the current page keeps the sheet open; otherwise all pages that
          // were made get PSN_RESET before it closes.
          if (NotifyPage(s, s->current, PSN_QUERYCANCEL)) return TRUE;
          for (int i = 0; i < static_cast<int>(s->pages.size()); ++i) NotifyPage(s, i, PSN_RESET);
          EndDialog(hwnd, 0);
          return TRUE;
        case IDC_PS_APPLY:
          ApplyAll(s);
          return TRUE;
        case IDC_PS_BACK:
        case IDC_PS_NEXT:
          Step(s, LOWORD(wParam) == IDC_PS_NEXT);
          return TRUE;
        case IDC_PS_FINISH:
          // Finish asks the current page alone and sends no PSN_APPLY; a nonzero answer keeps the
          // wizard open.
          if (!NotifyPage(s, s->current, PSN_WIZFINISH)) EndDialog(hwnd, 1);
          return TRUE;
        default:
          return FALSE;
      }
    case PSM_SETCURSEL: {
      int index = static_cast<int>(wParam);
      // A page window in lParam takes precedence over the index in wParam; with lParam 0, or a
      // window that is not a page, the index stands.
      for (size_t i = 0; lParam && i < s->pages.size(); ++i)
        if (IsWindow(s->pages[i].hwnd) && reinterpret_cast<LPARAM>(s->pages[i].hwnd) == lParam) index = static_cast<int>(i);
      SetWindowLongPtr(hwnd, DWLP_MSGRESULT, Activate(s, index));
      return TRUE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      // A wizard or a sheet with PSH_NOAPPLYNOW has no such button, hence the test.
      if (HWND apply = GetDlgItem(hwnd, IDC_PS_APPLY)) EnableWindow(apply, msg == PSM_CHANGED);
      return TRUE;
    case PSM_SETWIZBUTTONS:
      if (s->wizard) SetWizardButtons(s, lParam);
      return TRUE;
    case PSM_PRESSBUTTON: {
      // The order must follow the PSBTN_ values 0 to 5, which index this table.
      static const int ids[] = {IDC_PS_BACK, IDC_PS_NEXT, IDC_PS_FINISH, IDOK, IDC_PS_APPLY, IDCANCEL};
      // Posted rather than sent, so a page may press a button from inside a notification and the
      // press is handled after that has returned.
      if (wParam < 6) PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(ids[wParam], BN_CLICKED), 0);
      return TRUE;
    }
    case PSM_SETTITLE:
      SetWindowText(hwnd, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case PSM_SETFINISHTEXT:
      if (HWND finish = GetDlgItem(hwnd, IDC_PS_FINISH)) {
        SetWindowText(finish, reinterpret_cast<const char*>(lParam));
        // Setting the text also makes Finish visible and enabled in place of Next, and Back is
        // then hidden.
        SetWizardButtons(s, PSWIZB_FINISH);
        if (HWND back = GetDlgItem(hwnd, IDC_PS_BACK)) ShowWindow(back, SW_HIDE);
      }
      return TRUE;
    case PSM_CANCELTOCLOSE:
      SetDlgItemText(hwnd, IDCANCEL, "关闭(&X)");
      if (HWND ok = GetDlgItem(hwnd, IDOK)) EnableWindow(ok, FALSE);
      return TRUE;
    case PSM_QUERYSIBLINGS:
      // Asks the made pages in order and stops at the first nonzero answer, which becomes the
      // result.
      for (const Page& p : s->pages)
        if (IsWindow(p.hwnd))
          if (LRESULT r = SendMessage(p.hwnd, PSM_QUERYSIBLINGS, wParam, lParam)) {
            SetWindowLongPtr(hwnd, DWLP_MSGRESULT, r);
            return TRUE;
          }
      return TRUE;
    case PSM_APPLY:
      SetWindowLongPtr(hwnd, DWLP_MSGRESULT, ApplyAll(s));
      return TRUE;
    case PSM_GETCURRENTPAGEHWND:
      SetWindowLongPtr(hwnd, DWLP_MSGRESULT,
                       s->current >= 0 ? reinterpret_cast<LPARAM>(s->pages[static_cast<size_t>(s->current)].hwnd) : 0);
      return TRUE;
    case PSM_ISDIALOGMESSAGE:
      SetWindowLongPtr(hwnd, DWLP_MSGRESULT, IsDialogMessage(hwnd, reinterpret_cast<MSG*>(lParam)));
      return TRUE;
    case PSM_GETTABCONTROL:
      return TRUE;
    default:
      return FALSE;
  }
}

// The frame: the page area as large as the largest page, buttons below it at the right.
DialogTemplate FrameTemplate(const Sheet& s, const char* caption) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  int cx = 100, cy = 60;
  for (const Page& p : s.pages) {
    cx = std::max(cx, p.tmpl->cx);
    cy = std::max(cy, p.tmpl->cy);
  }
  int tabs = s.wizard ? 0 : 16;
  t.cx = cx + 8;
  // Page, tabs, a gap of 8, buttons of 14 and 8 more below, in dialog units: a sheet page 60 high
  // gives 60 + 16 + 8 + 14 + 8 = 106.
  t.cy = cy + tabs + 8 + 14 + 8;
  t.caption = caption ? caption : "";
  struct Button {
    int id;
    const char* text;
    DWORD extra;
  };
  // The buttons' letters keep clear of O and C, which pages' fields commonly take.
  std::vector<Button> buttons;
  if (s.wizard)
    buttons = {{IDC_PS_BACK, "< 上一步(&B)", 0}, {IDC_PS_NEXT, "下一步(&N) >", BS_DEFPUSHBUTTON},
               {IDC_PS_FINISH, "完成(&F)", 0}, {IDCANCEL, "取消(&X)", 0}};
  else
    buttons = {{IDOK, "确定(&K)", BS_DEFPUSHBUTTON}, {IDCANCEL, "取消(&X)", 0}};
  // Starts disabled, since nothing has changed yet.
  if (!s.wizard && !s.noApply) buttons.push_back({IDC_PS_APPLY, "应用(&A)", WS_DISABLED});
  // Lines the row up 4 units from the right edge. For a sheet 208 wide with three buttons, x is
  // 208 - 4 - 150 - 8 = 46; they stand at 46, 100 and 154, and the last ends at 204.
  int x = t.cx - 4 - 50 * static_cast<int>(buttons.size()) - 4 * (static_cast<int>(buttons.size()) - 1);
  for (const Button& b : buttons) {
    // Finish starts hidden because Next occupies its place.
    DWORD visible = b.id == IDC_PS_FINISH ? 0 : WS_VISIBLE;
    t.items.push_back(DialogItem{WC_BUTTON, b.text, b.id, visible | WS_TABSTOP | b.extra, 0, x, t.cy - 18, 50, 14});
    // Next and Finish share one place.
    if (b.id != IDC_PS_NEXT) x += 54;
  }
  return t;
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPage(const PROPSHEETPAGE* page) {
  if (!page) return nullptr;
  auto h = std::make_unique<PageHandle>();
  // Only the record is copied; the strings and the template name it points to must stay valid as
  // long as the handle is used.
  h->psp = *page;
  PageHandle* handle = h.get();
  std::lock_guard lock(HandleMutex());
  Handles()[handle] = std::move(h);
  return handle;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  std::lock_guard lock(HandleMutex());
  // Erasing frees the record. A null or unknown handle finds nothing and gives FALSE.
  return Handles().erase(static_cast<PageHandle*>(page)) ? TRUE : FALSE;
}

// Gathers the pages, builds the frame around them, activates the start page and hands over to the
// modal run. The sheet's state is a local here, so it outlives the window that points to it.
INT_PTR PropertySheet(const PROPSHEETHEADER* header) {
  if (!header || header->nPages == 0) return -1;
  Sheet s;
  s.wizard = header->dwFlags & PSH_WIZARD;
  s.noApply = header->dwFlags & PSH_NOAPPLYNOW;
  s.callback = (header->dwFlags & PSH_USECALLBACK) ? header->pfnCallback : nullptr;
  for (UINT i = 0; i < header->nPages; ++i) {
    Page p;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      if (!header->ppsp) return -1;
      p.psp = header->ppsp[i];
    } else {
      // Held while the record is looked up and copied, so another thread cannot destroy the handle
      // in between.
      std::lock_guard lock(HandleMutex());
      auto* h = header->phpage ? static_cast<PageHandle*>(header->phpage[i]) : nullptr;
      if (!h || !Handles().count(h)) return -1;
      p.psp = h->psp;
    }
    p.tmpl = FindDialogTemplate(p.psp.pszTemplate);
    if (!p.tmpl) return -1;
    p.title = (p.psp.dwFlags & PSP_USETITLE) && p.psp.pszTitle ? p.psp.pszTitle : p.tmpl->caption;
    // All pages are in place before the frame is created, because its size comes from their
    // templates and their addresses must not move afterwards.
    s.pages.push_back(p);
  }
  DialogTemplate frame = FrameTemplate(s, header->pszCaption);
  HWND sheet = CreateDialogIndirectParam(header->hInstance, &frame, header->hwndParent, SheetProc,
                                         reinterpret_cast<LPARAM>(&s));
  if (!sheet) return -1;
  if (s.callback) s.callback(sheet, 1 /* PSCB_INITIALIZED */, 0);
  // A start page beyond the last falls back to the first.
  UINT start = header->nStartPage < header->nPages ? header->nStartPage : 0;
  // The modal run, which would destroy the window, is not reached from here, so the frame is
  // destroyed by hand.
  if (!Activate(&s, static_cast<int>(start))) {
    DestroyWindow(sheet);
    return -1;
  }
  auto defaultAnswer = [&s](int) {
    if (!s.wizard) return IDOK;
    for (int id : {IDC_PS_FINISH, IDC_PS_NEXT}) {
      HWND b = GetDlgItem(s.hwnd, id);
      // Finish exists in the wizard even while it is hidden, so being there is not enough: the
      // button must be both visible and enabled.
      if (b && (GetWindowLongPtr(b, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(b)) return id;
    }
    return IDCANCEL;
  };
  std::string name = header->pszCaption ? header->pszCaption : "";
  return detail::RunModalDialog(sheet, header->hwndParent, "PropertySheet", name, defaultAnswer);
}

}  // namespace win
