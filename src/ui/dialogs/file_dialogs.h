#pragma once
// Folder browsing and the open and save file dialogs. Filters are lists of description and
// pattern, each ended by a zero byte, with a further zero byte at the end.
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace tw::ui {

// The folder browser for file-system folders, rooted at root when one is given and preselecting
// initial. True and the chosen folder's path in *folder when the user chose one.
bool BrowseForFolder(win::HWND owner, const std::string& title, const std::string& root,
                     const std::string& initial, std::string* folder);
// The save dialog with overwrite prompt; the proposed name loses the characters a file name
// cannot hold. *fileName is empty on cancel; a failing dialog shows its error number.
void PromptSaveFileName(win::HWND owner, const std::string& initialFolder, const std::string& filter,
                        const std::string& defaultExt, const std::string& proposed, const std::string& title,
                        std::string* fileName);
// The open dialog; *fileName is empty on cancel.
void PromptOpenFileName(win::HWND owner, const std::string& initialFolder, const std::string& filter,
                        std::string* fileName, const std::string& title);
// An open dialog for several files: *first is the first chosen file (empty on cancel); files, when
// given, is cleared and receives every chosen file.
void PromptOpenFiles(const std::string& initialFolder, const std::string& filter, std::string* first,
                     std::vector<std::string>* files);

// A filter list of one description and pattern.
std::string MakeFileFilter(const std::string& description, const std::string& pattern);

}  // namespace tw::ui
