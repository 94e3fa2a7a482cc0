#pragma once
// The open and save dialogs for data package files ("*.NDT").
#include <string>

#include "platform/win/types.h"

namespace tw::server {

// *fileName is the chosen package, empty on cancel.
void OpenPackageDialog(win::HWND owner, std::string* fileName);
// Starts in "c:\" with the given title and proposed name; adds ".NDT" when the name has no
// extension. *fileName is empty on cancel.
void SavePackageDialog(win::HWND owner, const std::string& title, const std::string& defaultName,
                       std::string* fileName);

}  // namespace tw::server
