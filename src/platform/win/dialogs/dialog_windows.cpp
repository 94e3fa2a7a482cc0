/*
 * Helpers for dialogs built in code: one makes a control visible from the start, the other runs a
 * template modally.
 */
#include "platform/win/dialogs/dialog_windows.h"

#include "platform/win/constants.h"
#include "platform/win/window.h"

namespace win::detail {

DialogItem VisibleItem(const char* className, const char* text, int id, DWORD style, int x, int y, int cx, int cy,
                       DWORD exStyle) {
  return DialogItem{className, text, id, WS_VISIBLE | style, exStyle, x, y, cx, cy};
}

int RunDialogWindow(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  // Any result but IDOK, including the -1 of a failed creation, counts as IDCANCEL.
  return DialogBoxIndirectParam(ModuleInstance(), &tmpl, owner, proc, param) == IDOK ? IDOK : IDCANCEL;
}

}  // namespace win::detail
