/*
 * Wraps the system's folder, save and open dialogs so that callers deal in strings. Each function
 * lends the dialog its own buffer and copies the choice out afterwards. After a cancel the file
 * functions leave an empty name, while BrowseForFolder returns false and leaves the caller's
 * string as it was.
 */
#include "ui/dialogs/file_dialogs.h"

#include <cstring>

#include "core/file_funcs.h"
#include "platform/win/dialogs/common_dialogs.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"

using namespace win;

namespace tw::ui {
namespace {

constexpr size_t kNameBuffer = 260;
// Has to hold the folder and all chosen names together, 65536 bytes in all.
constexpr size_t kMultiBuffer = 64 * 1024;

// Splits a multiple choice (folder, zero, names, zero, a further zero) or one path into paths.
std::vector<std::string> ChosenFiles(const char* buffer) {
  std::vector<std::string> parts;
  for (const char* p = buffer; *p; p += std::strlen(p) + 1) parts.emplace_back(p);
  // A single part is already a full path.
  if (parts.size() <= 1) return parts;
  std::string folder = parts.front();
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  std::vector<std::string> files;
  for (size_t i = 1; i < parts.size(); ++i) files.push_back(folder + parts[i]);
  return files;
}

int BrowseInit(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED) {
    const char* initial = reinterpret_cast<const char*>(data);
    // The selection can be set only once the dialog exists, hence the callback. TRUE says that a
    // path is passed, not an item list.
    if (initial && *initial) SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(initial));
  }
  return 0;
}

// The dialog's structure over buffer, with the flags every dialog here shares.
OPENFILENAME FileDialogParams(HWND owner, const std::string& initialFolder, const std::string& filter,
                              const std::string& title, std::string& buffer, DWORD flags) {
  // Only pointers are stored, so the strings and the buffer must live until the dialog returns.
  OPENFILENAME ofn;
  ofn.hwndOwner = DialogOwner(owner);
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = initialFolder.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | flags;
  return ofn;
}

}  // namespace

std::string MakeFileFilter(const std::string& description, const std::string& pattern) {
  std::string filter = description;
  // Added as single characters, since a "\0" literal would append nothing. Text with *.txt gives
  // 12 bytes: 4, a zero, 5 and two zeros. Code that treats the result as a plain C string sees
  // only the description.
  filter += '\0';
  filter += pattern;
  filter += '\0';
  filter += '\0';
  return filter;
}

bool BrowseForFolder(HWND owner, const std::string& title, const std::string& root, const std::string& initial,
                     std::string* folder) {
  char display[MAX_PATH] = {};
  BROWSEINFO info;
  info.hwndOwner = DialogOwner(owner);
  // This item list belongs to the function and is freed as soon as the dialog is done with it.
  info.pidlRoot = root.empty() ? nullptr : ILCreateFromPath(root.c_str());
  info.pszDisplayName = display;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseInit;
  info.lParam = reinterpret_cast<LPARAM>(initial.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&info);
  if (info.pidlRoot) ILFree(info.pidlRoot);
  if (!chosen) return false;
  char path[MAX_PATH] = {};
  // Fails for a chosen item that has no file system path; the function then returns false as for a
  // cancel.
  bool ok = SHGetPathFromIDList(chosen, path);
  ILFree(chosen);
  if (ok && folder) *folder = path;
  return ok;
}

void PromptSaveFileName(HWND owner, const std::string& initialFolder, const std::string& filter,
                        const std::string& defaultExt, const std::string& proposed, const std::string& title,
                        std::string* fileName) {
  // The buffer carries the proposed name in and the chosen path out. A 300-byte name is cut to
  // 260, and the extra byte keeps a closing zero.
  std::string buffer = core::RemoveBadFileNameChars(proposed).substr(0, kNameBuffer);
  buffer.resize(kNameBuffer + 1, '\0');
  OPENFILENAME ofn = FileDialogParams(owner, initialFolder, filter, title, buffer, OFN_OVERWRITEPROMPT);
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  // Cleared only after proposed was copied, so the same string may serve as both.
  fileName->clear();
  if (GetSaveFileName(&ofn)) {
    *fileName = buffer.c_str();
    return;
  }
  // Zero here means the user cancelled; only a real failure shows its number.
  if (DWORD error = CommDlgExtendedError())
    MessageBox(nullptr, std::to_string(error).c_str(), nullptr, MB_OK);
}

void PromptOpenFileName(HWND owner, const std::string& initialFolder, const std::string& filter,
                        std::string* fileName, const std::string& title) {
  std::string buffer(kNameBuffer + 1, '\0');
  // Without OFN_FILEMUSTEXIST the answer may name a file that does not exist.
  OPENFILENAME ofn = FileDialogParams(owner, initialFolder, filter, title, buffer, 0);
  fileName->clear();
  if (GetOpenFileName(&ofn)) *fileName = buffer.c_str();
}

void PromptOpenFiles(const std::string& initialFolder, const std::string& filter, std::string* first,
                     std::vector<std::string>* files) {
  // Both outputs are emptied before the dialog, so a cancel leaves no old choice. files may be
  // null, first may not.
  if (files) files->clear();
  first->clear();
  std::string buffer(kMultiBuffer, '\0');
  OPENFILENAME ofn =
      FileDialogParams(nullptr, initialFolder, filter, "", buffer, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  if (!GetOpenFileName(&ofn)) return;
  std::vector<std::string> chosen = ChosenFiles(buffer.c_str());
  if (chosen.empty()) return;
  *first = chosen.front();
  // Moved last, after first took its copy from the list.
  if (files) *files = std::move(chosen);
}

}  // namespace tw::ui
