#pragma once
// Property sheets and wizards: pages made from dialog templates in one modal frame, with tabs
// (OK, Cancel, Apply) or wizard buttons (Back, Next, Finish, Cancel). Pages learn of the
// sheet's steps through WM_NOTIFY (PSN_*; their answer goes through DWLP_MSGRESULT) and talk to
// the sheet with PSM_* messages sent to their parent. The modal run asks the answer provider
// (kind "PropertySheet", the caption as text, the sheet in question.dialog) which button to
// press, round by round; without a provider a sheet presses OK and a wizard presses Finish
// when it is enabled, otherwise Next, otherwise Cancel.
#include "platform/win/dialogs/dialogs.h"

namespace win {

struct PropSheetPageTag {};
using HPROPSHEETPAGE = PropSheetPageTag*;

constexpr DWORD PSP_DEFAULT = 0x0000;
constexpr DWORD PSP_USETITLE = 0x0008;
constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
constexpr DWORD PSH_WIZARD = 0x0020;
constexpr DWORD PSH_USEPSTARTPAGE = 0x0040;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_USECALLBACK = 0x0100;
constexpr DWORD PSH_MODELESS = 0x0400;

constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
constexpr UINT PSN_RESET = static_cast<UINT>(-203);
constexpr UINT PSN_WIZBACK = static_cast<UINT>(-206);
constexpr UINT PSN_WIZNEXT = static_cast<UINT>(-207);
constexpr UINT PSN_WIZFINISH = static_cast<UINT>(-208);
constexpr UINT PSN_QUERYCANCEL = static_cast<UINT>(-209);
constexpr LRESULT PSNRET_NOERROR = 0;
constexpr LRESULT PSNRET_INVALID = 1;
constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

constexpr UINT PSM_SETCURSEL = 0x0465;
constexpr UINT PSM_REMOVEPAGE = 0x0466;
constexpr UINT PSM_ADDPAGE = 0x0467;
constexpr UINT PSM_CHANGED = 0x0468;
constexpr UINT PSM_CANCELTOCLOSE = 0x046B;
constexpr UINT PSM_QUERYSIBLINGS = 0x046C;
constexpr UINT PSM_UNCHANGED = 0x046D;
constexpr UINT PSM_APPLY = 0x046E;
constexpr UINT PSM_SETTITLE = 0x046F;
constexpr UINT PSM_SETWIZBUTTONS = 0x0470;
constexpr UINT PSM_PRESSBUTTON = 0x0471;
constexpr UINT PSM_SETFINISHTEXT = 0x0473;
constexpr UINT PSM_GETTABCONTROL = 0x0474;
constexpr UINT PSM_ISDIALOGMESSAGE = 0x0475;
constexpr UINT PSM_GETCURRENTPAGEHWND = 0x0476;

constexpr LPARAM PSWIZB_BACK = 0x1;
constexpr LPARAM PSWIZB_NEXT = 0x2;
constexpr LPARAM PSWIZB_FINISH = 0x4;
constexpr LPARAM PSWIZB_DISABLEDFINISH = 0x8;
constexpr WPARAM PSBTN_BACK = 0;
constexpr WPARAM PSBTN_NEXT = 1;
constexpr WPARAM PSBTN_FINISH = 2;
constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_APPLYNOW = 4;
constexpr WPARAM PSBTN_CANCEL = 5;

// The sheet's own buttons.
constexpr int IDC_PS_APPLY = 0x3021;
constexpr int IDC_PS_BACK = 0x3023;
constexpr int IDC_PS_NEXT = 0x3024;
constexpr int IDC_PS_FINISH = 0x3025;

struct PROPSHEETPAGE {
  DWORD dwSize = sizeof(PROPSHEETPAGE);
  DWORD dwFlags = PSP_DEFAULT;
  HINSTANCE hInstance = nullptr;
  const char* pszTemplate = nullptr;  // a name or MAKEINTRESOURCE number
  HICON hIcon = nullptr;
  const char* pszTitle = nullptr;     // the tab's text with PSP_USETITLE, else the template's caption
  DLGPROC pfnDlgProc = nullptr;
  LPARAM lParam = 0;                  // the page's WM_INITDIALOG gets the address of its copy of this record
};

using PFNPROPSHEETCALLBACK = int (*)(HWND, UINT, LPARAM);

struct PROPSHEETHEADER {
  DWORD dwSize = sizeof(PROPSHEETHEADER);
  DWORD dwFlags = 0;
  HWND hwndParent = nullptr;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  const char* pszCaption = nullptr;
  UINT nPages = 0;
  UINT nStartPage = 0;
  const PROPSHEETPAGE* ppsp = nullptr;  // with PSH_PROPSHEETPAGE
  HPROPSHEETPAGE* phpage = nullptr;     // otherwise
  PFNPROPSHEETCALLBACK pfnCallback = nullptr;
};

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam = 0;
};

HPROPSHEETPAGE CreatePropertySheetPage(const PROPSHEETPAGE* page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Runs the sheet modally: answers 1 when it closed with OK or Finish, 0 when cancelled, -1 when
// it could not be made (no page, an unknown template).
INT_PTR PropertySheet(const PROPSHEETHEADER* header);

}  // namespace win
