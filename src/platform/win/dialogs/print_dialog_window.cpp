// The printer set-up as a window: the printer offered, which the user may change.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/common_dialogs.h"
#include "platform/win/dialogs/dialog_templates.h"
#include "platform/win/dialogs/dialog_windows.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

enum : int { kPrinterCombo = 1001 };

DialogTemplate PrintTemplate() {
  DialogTemplate t;
  t.style = kDialogWindowStyle;
  t.cx = 230;
  t.cy = 62;
  t.caption = "打印设置";
  t.items = {
      VisibleItem(WC_STATIC, "打印机(&P):", IDC_STATIC, SS_LEFT, 7, 12, 34, 8),
      VisibleItem(WC_COMBOBOX, "", kPrinterCombo, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 44, 10, 179, 60),
      VisibleItem(WC_BUTTON, "确定(&O)", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 119, 41, 50, 14),
      VisibleItem(WC_BUTTON, "取消(&C)", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 173, 41, 50, 14),
  };
  return t;
}

// Works directly on the caller's Question, kept in DWLP_USER: its input holds the printer offered
// at the start and the printer chosen after OK.
INT_PTR PrintDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* q = reinterpret_cast<Question*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      // q was read before the pointer was stored, so it has to be set again here.
      q = reinterpret_cast<Question*>(lParam);
      // The installed printers, the one offered selected (added when it is not installed).
      std::vector<std::string> printers = InstalledPrinters();
      if (!q->input.empty() && std::find(printers.begin(), printers.end(), q->input) == printers.end())
        printers.insert(printers.begin(), q->input);
      // The control has no sort style, so entry i of the list is also item i of the combo box.
      // With an empty input no name is selected.
      for (size_t i = 0; i < printers.size(); ++i) {
        SendDlgItemMessage(dialog, kPrinterCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(printers[i].c_str()));
        if (printers[i] == q->input) SendDlgItemMessage(dialog, kPrinterCombo, CB_SETCURSEL, i, 0);
      }
      return TRUE;
    }
    case WM_COMMAND:
      // A command that arrives before WM_INITDIALOG has no question to work on.
      if (!q) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        // The combo box has an edit field, so the name is read from its text, which may be typed
        // and not in the list.
        HWND combo = GetDlgItem(dialog, kPrinterCombo);
        // One character more than the text, for the terminator GetWindowText writes. For "ABC" the
        // buffer holds 4, the call answers 3, and resize cuts the terminator off again.
        std::string name(static_cast<size_t>(GetWindowTextLength(combo)) + 1, '\0');
        name.resize(static_cast<size_t>(GetWindowText(combo, name.data(), static_cast<int>(name.size()))));
        if (name.empty()) return TRUE;  // no printer, nothing to set up
        q->input = name;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        // The input is not touched, so the caller keeps the printer it offered.
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// Passes the question's address rather than a copy, so the choice is in the caller's question when
// the modal run returns.
int RunPrintDialogWindow(Question& question) {
  const DialogTemplate tmpl = PrintTemplate();
  return RunDialogWindow(tmpl, question.owner, &PrintDialogProc, reinterpret_cast<LPARAM>(&question));
}

}  // namespace win::detail
