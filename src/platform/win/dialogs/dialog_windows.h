#pragma once
// Internal: the common dialogs as real dialog windows made of our own controls, for the
// desktop (headless the answer provider answers the common dialog's question instead). Each
// works the question as the common dialogs put it (see common_dialogs.h): it shows the window
// modally, writes the choice into question.input and answers IDOK, or IDCANCEL.
#include "platform/win/constants.h"
#include "platform/win/dialogs/dialog_templates.h"
#include "platform/win/dialogs/dialogs.h"

namespace win {
struct Question;
}

namespace win::detail {

int RunFileDialogWindow(Question& question);    // "OpenFile" and "SaveFile"
int RunFolderDialogWindow(Question& question);  // "BrowseFolder"
int RunPrintDialogWindow(Question& question);   // "PrintSetup"

// What the three windows share: a visible control of a template, the style of a modal window
// centred on the screen, and the modal run that answers IDOK or IDCANCEL.
DialogItem VisibleItem(const char* className, const char* text, int id, DWORD style, int x, int y, int cx, int cy,
                       DWORD exStyle = 0);
inline constexpr DWORD kDialogWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
int RunDialogWindow(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param);

}  // namespace win::detail
