#pragma once
// Internal: the modal run of a dialog window made by the caller (dialogs, property sheets).
#include <functional>
#include <string>

#include "platform/win/dialogs/dialogs.h"

namespace win::detail {

// Disables the owner, shows the dialog and asks the answer provider (question.kind = kind,
// question.text = name) until the dialog ends, pressing the control it answers; without a
// provider defaultAnswer(round) is pressed. After kMaxDialogRounds the dialog ends with
// IDCANCEL. Destroys the window and answers the EndDialog result.
INT_PTR RunModalDialog(HWND dialog, HWND owner, const char* kind, const std::string& name,
                       const std::function<int(int round)>& defaultAnswer);

}  // namespace win::detail
