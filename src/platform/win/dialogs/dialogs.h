#pragma once
// Dialogs made from templates: creation (modeless) and modal runs, the dialog procedure and its
// default handling, dialog items, keyboard navigation (Tab, arrows, Enter, Escape) and dialog
// units. A modal run never blocks: once the dialog is initialized and shown, the answer
// provider is asked (kind "Dialog", the template's name or number as text, the dialog window in
// question.dialog); its answer is the control to press (a button is clicked, any other
// identifier comes as a command), or kAnswerCloseBox for the close box. Without a provider the
// default button is pressed (the one DM_GETDEFID names, else IDOK), as Enter would; when the
// dialog stays open it is asked again (without provider the close box comes next), and after
// kMaxDialogRounds answers it ends with IDCANCEL.
#include <cstdint>

#include "platform/win/types.h"

namespace win {

struct DialogTemplate;

using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT DM_GETDEFID = 0x0400;
constexpr UINT DM_SETDEFID = 0x0401;
constexpr WORD DC_HASDEFID = 0x534B;

// Window words of a dialog (GetWindowLongPtr / SetWindowLongPtr).
constexpr int DWLP_MSGRESULT = 0;  // the answer to a message whose procedure returned TRUE
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;

constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;

constexpr UINT DLGC_WANTMESSAGE = 0x0004;
constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr UINT DLGC_RADIOBUTTON = 0x0040;
constexpr UINT DLGC_STATIC = 0x0100;
constexpr UINT DLGC_BUTTON = 0x2000;

constexpr int IDC_STATIC = 0xFFFF;
constexpr int kAnswerCloseBox = -1;
constexpr int kMaxDialogRounds = 16;

// A template named by number: MAKEINTRESOURCE(8809).
inline const char* MAKEINTRESOURCE(int id) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(id & 0xFFFF)); }
inline bool IS_INTRESOURCE(const char* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// The window class of dialogs.
inline constexpr const char* WC_DIALOG = "#32770";

// Creates the dialog (and its controls, in template order, which is the tab order), sends it
// WM_INITDIALOG with param, and shows it when the template says WS_VISIBLE. Answers 0 for an
// unknown template.
HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                               LPARAM param);
// Runs the dialog modally as described above; the owner is disabled meanwhile. Answers the
// EndDialog result, -1 for an unknown template.
INT_PTR DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                               LPARAM param);
// Ends a modal run with the result (the window goes when the run returns); hides a modeless
// dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The handling a dialog gets for messages its procedure leaves (answers FALSE to).
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Keyboard navigation for a dialog's messages: Tab and Shift+Tab move between WS_TABSTOP
// controls, arrows within a group, Enter presses the default button, Escape does what the close
// box does (by default IDCANCEL, when that button is enabled); other messages for the dialog are
// dispatched. Answers false for messages of other windows.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Dialog units to pixels with the dialog's font (a quarter of the average character width
// horizontally, an eighth of the character height vertically).
BOOL MapDialogRect(HWND dialog, RECT* rect);
LONG GetDialogBaseUnits();

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int max);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

}  // namespace win
