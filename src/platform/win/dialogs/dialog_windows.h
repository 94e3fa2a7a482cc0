#pragma once
// Internal: the common dialogs as real dialog windows made of our own controls, for the
// desktop (headless the answer provider answers the common dialog's question instead). Each
// works the question as the common dialogs put it (see common_dialogs.h): it shows the window
// modally, writes the choice into question.input and answers IDOK, or IDCANCEL.
namespace win {
struct Question;
}

namespace win::detail {

int RunFileDialogWindow(Question& question);    // "OpenFile" and "SaveFile"
int RunFolderDialogWindow(Question& question);  // "BrowseFolder"
int RunPrintDialogWindow(Question& question);   // "PrintSetup"

}  // namespace win::detail
