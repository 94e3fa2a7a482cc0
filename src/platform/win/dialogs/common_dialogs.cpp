// The common dialogs, answered through the answer provider.
#include "platform/win/dialogs/common_dialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/window.h"

namespace win {

// What a PIDLIST_ABSOLUTE points at. ILCreateFromPath makes it, Lists() owns it, and it lives
// until the holder of the handle passes it to ILFree.
struct ItemIdList {
  std::string path;
};

namespace {

// Set by the file dialogs alone; the folder browser and the printer set-up leave it as it is.
thread_local DWORD t_lastError = 0;

// Walks strings laid end to end until an empty one: "Text\0*.txt\0\0" gives {"Text", "*.txt"}. The
// list must end in that further zero, or the walk runs past it. Null gives an empty list.
std::vector<std::string> FilterPairs(const char* filter) {
  std::vector<std::string> out;
  for (const char* p = filter; p && *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

// Splits an answer into its paths, dropping a CR before the line feed and skipping empty lines, so
// "a\r\n\r\nb" gives {"a", "b"} and an empty answer gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Where the name part of a path starts (after the last separator, stepping over GBK pairs).
size_t NameStart(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); i += text::CharLengthAt(path, i))
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
  return start;
}

// Index just after the last dot of the name part, 0 without one. The search starts at the name, so
// a dot in a folder ("C:\v1.2\file") does not count.
size_t ExtensionStart(const std::string& path) {
  size_t name = NameStart(path), dot = std::string::npos;
  for (size_t i = name; i < path.size(); i += text::CharLengthAt(path, i))
    if (path[i] == '.') dot = i;
  return dot == std::string::npos ? 0 : dot + 1;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(text::LocalPath(path).c_str(), &st) == 0;
}

// A default extension is taken with or without its dot: "a" with ".txt" or "txt" becomes "a.txt".
// A name that ends in a dot counts as having an extension and stays unchanged.
std::string WithDefaultExtension(std::string path, const char* defExt) {
  if (!defExt || !*defExt || ExtensionStart(path)) return path;
  std::string ext = defExt[0] == '.' ? defExt + 1 : defExt;
  return ext.empty() ? path : path + "." + ext;
}

// Writes the choice into the caller's buffers; false (FNERR_BUFFERTOOSMALL) when it does not fit.
bool StoreChoice(OPENFILENAME* ofn, const std::vector<std::string>& paths) {
  std::string out;
  WORD nameOffset = 0;
  // One file: "C:\data\a.txt" takes 13 bytes and two zeros, with the name at offset 8 and the
  // extension at 10. With b.txt of the same folder the buffer holds "C:\data", "a.txt" and
  // "b.txt", each ended by a zero, then a further zero; the names again start at 8.
  if (paths.size() == 1) {
    out = paths[0];
    out.push_back('\0');
    nameOffset = static_cast<WORD>(NameStart(paths[0]));
  } else {
    // The folder of the first, then every name; a file of another folder keeps its whole path.
    std::string folder = paths[0].substr(0, NameStart(paths[0]));
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    out = folder;
    out.push_back('\0');
    nameOffset = static_cast<WORD>(out.size());
    for (const std::string& p : paths) {
      bool inFolder = p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0;
      out += inFolder ? p.substr(folder.size() + 1) : p;
      out.push_back('\0');
    }
  }
  out.push_back('\0');
  // Tested before anything is written, so a choice that does not fit leaves the caller's buffers
  // and offsets untouched.
  if (!ofn->lpstrFile || out.size() > ofn->nMaxFile) {
    t_lastError = FNERR_BUFFERTOOSMALL;
    return false;
  }
  // The text holds zeros between its parts, so it is copied by length and not as a C string.
  std::memcpy(ofn->lpstrFile, out.data(), out.size());
  ofn->nFileOffset = nameOffset;
  size_t ext = paths.size() == 1 ? ExtensionStart(paths[0]) : 0;
  ofn->nFileExtension = static_cast<WORD>(ext);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
    detail::CopyOut(paths[0].substr(NameStart(paths[0])), ofn->lpstrFileTitle, static_cast<int>(ofn->nMaxFileTitle));
  return true;
}

// The folder of the last file chosen in a file dialog: the next one without a folder of its own
// starts there.
std::string& LastFolder() {
  static std::string folder;
  return folder;
}

// Where a file dialog starts: the folder it was given, else the last one used, else the user's
// home.
std::string StartFolder(const char* given) {
  if (given && *given) return given;
  if (!LastFolder().empty()) return LastFolder();
  const char* home = std::getenv("HOME");
  return home && *home ? text::SystemPath(home) : std::string();
}

void RememberFolder(const std::string& path) {
  std::string folder = path.substr(0, NameStart(path));
  // "C:\data\a.txt" gives "C:\data", but "C:\a.txt" keeps "C:\", because "C:" alone would mean the
  // current folder of that drive. A bare file name has no folder and leaves the remembered one in
  // place.
  if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') && folder[folder.size() - 2] != ':')
    folder.pop_back();
  if (!folder.empty()) LastFolder() = folder;
}

// Asks until a choice passes the checks, at most kMaxDialogRounds times. The caller's buffer is
// read for the proposal at the start and written only by StoreChoice at the end.
BOOL FileDialog(OPENFILENAME* ofn, bool save) {
  // Cleared first, so that a cancel reads as 0 in CommDlgExtendedError and not as the error of an
  // earlier dialog.
  t_lastError = 0;
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  HWND owner = ofn->hwndOwner ? ofn->hwndOwner : GetActiveWindow();
  std::string proposed = ofn->lpstrFile;
  for (int round = 0; round < kMaxDialogRounds; ++round) {
    Question q;
    q.kind = save ? "SaveFile" : "OpenFile";
    q.owner = owner;
    q.caption = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "另存为" : "打开");
    q.text = StartFolder(ofn->lpstrInitialDir);
    q.input = proposed;
    q.flags = ofn->Flags;
    q.filters = FilterPairs(ofn->lpstrFilter);
    q.defaultAnswer = IDCANCEL;
    if (Ask(q) != IDOK) return FALSE;
    std::vector<std::string> paths = Lines(q.input);
    if (paths.empty()) return FALSE;
    if (paths.size() > 1 && !(ofn->Flags & OFN_ALLOWMULTISELECT)) paths.resize(1);
    // The extension goes on before the existence test, so the question about overwriting concerns
    // the file name the caller will really get.
    if (save) paths[0] = WithDefaultExtension(paths[0], ofn->lpstrDefExt);
    bool again = false;
    for (const std::string& p : paths) {
      if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(p)) {
        MessageBox(owner, (p + "\r\n找不到文件。\r\n请检查文件名是否正确。").c_str(), q.caption.c_str(), MB_OK | MB_ICONWARNING);
        again = true;
        break;
      }
      // Any answer but Yes, a closed box included, leads back to the file question.
      if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(p) &&
          MessageBox(owner, (p + " 已存在。\r\n要替换它吗？").c_str(), q.caption.c_str(),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
        again = true;
        break;
      }
    }
    if (again) {
      // The next round proposes the refused name, extension included, so that it can be corrected.
      proposed = paths[0];
      continue;
    }
    if (!StoreChoice(ofn, paths)) return FALSE;
    RememberFolder(paths[0]);
    return TRUE;
  }
  // Rounds used up: the caller sees the same as for a cancel, FALSE with error 0.
  return FALSE;
}

// The folder browser's window as its callback sees it: it takes the preselected folder.
struct BrowseState {
  std::string selection;
};

// Handles BFFM_SETSELECTION, sent by the callback: a nonzero wParam means lParam is a path string,
// zero means it is an item list. A later message replaces the selection of an earlier one.
LRESULT BrowseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == BFFM_SETSELECTION && lParam) {
    auto* state = reinterpret_cast<BrowseState*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
    if (state) {
      if (wParam) state->selection = reinterpret_cast<const char*>(lParam);
      else state->selection = reinterpret_cast<ItemIdList*>(lParam)->path;
    }
    return TRUE;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Owns each item list under its own address, so a handle can be looked up without being
// dereferenced first. Hold ListMutex() for every access.
std::map<ItemIdList*, std::unique_ptr<ItemIdList>>& Lists() {
  static std::map<ItemIdList*, std::unique_ptr<ItemIdList>> m;
  return m;
}
std::mutex& ListMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return FileDialog(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return FileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return t_lastError; }
void ForgetFileDialogFolder() { LastFolder().clear(); }

// The caller keeps the handle until it calls ILFree; nothing else removes the list.
PIDLIST_ABSOLUTE ILCreateFromPath(const char* path) {
  if (!path) return nullptr;
  auto list = std::make_unique<ItemIdList>();
  list->path = path;
  ItemIdList* h = list.get();
  std::lock_guard lock(ListMutex());
  Lists()[h] = std::move(list);
  return h;
}

// A null, freed or unknown handle gives FALSE, since the registry is asked before the list is
// read. The result is TRUE only if the copied length equals the whole path's.
BOOL SHGetPathFromIDList(PIDLIST_ABSOLUTE list, char* path) {
  std::lock_guard lock(ListMutex());
  if (!path || !Lists().count(list)) return FALSE;
  return detail::CopyOut(list->path, path, MAX_PATH) == static_cast<int>(list->path.size());
}

void ILFree(PIDLIST_ABSOLUTE list) {
  std::lock_guard lock(ListMutex());
  // Erasing destroys the list; a handle that is not registered, null included, changes nothing.
  Lists().erase(list);
}

// Lets the callback preselect a folder, asks the question, then turns the answer into a new item
// list, which the caller releases with ILFree.
PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* info) {
  if (!info) return nullptr;
  static const bool registered = [] {
    detail::RegisterControlClass("TwFolderBrowser", BrowseProc, 0, IDC_ARROW);
    return true;
  }();
  (void)registered;
  BrowseState state;
  HWND owner = info->hwndOwner ? info->hwndOwner : GetActiveWindow();
  // The callback talks to a hidden window that stands for the browser.
  HWND browser = CreateWindowEx(WS_EX_TOOLWINDOW, "TwFolderBrowser", info->lpszTitle, WS_POPUP, 0, 0, 0, 0, owner, nullptr,
                                nullptr, nullptr);
  // The window points at a local of this call, so it must be set before the callback runs and the
  // window destroyed before the function returns.
  SetWindowLongPtr(browser, GWL_USERDATA, reinterpret_cast<LPARAM>(&state));
  // Runs before the question is built, because a selection the callback sends becomes q.input
  // below.
  if (info->lpfn) info->lpfn(browser, BFFM_INITIALIZED, 0, info->lParam);
  Question q;
  q.kind = "BrowseFolder";
  q.owner = owner;
  q.caption = info->lpszTitle ? info->lpszTitle : "";
  {
    // The lock covers just this lookup. ILCreateFromPath takes the same non-recursive mutex, so
    // holding it to the end would deadlock.
    std::lock_guard lock(ListMutex());
    if (Lists().count(info->pidlRoot)) q.text = info->pidlRoot->path;
  }
  q.input = state.selection;
  q.defaultAnswer = IDCANCEL;
  int answer = Ask(q);
  DestroyWindow(browser);
  std::vector<std::string> chosen = Lines(q.input);
  if (answer != IDOK || chosen.empty()) return nullptr;
  std::string folder = chosen[0];
  // A folder outside the root is not a choice the browser offers.
  if (!q.text.empty() && !detail::StartsWithText(folder, q.text)) return nullptr;
  if (info->pszDisplayName) {
    // Trailing separators go first, or the name after the last one would be empty: "C:\data\"
    // gives "data".
    std::string name = folder;
    while (name.size() > 1 && (name.back() == '\\' || name.back() == '/')) name.pop_back();
    detail::CopyOut(name.substr(NameStart(name)), info->pszDisplayName, MAX_PATH);
  }
  return ILCreateFromPath(folder.c_str());
}

namespace {
PrinterListSource& ListSource() {
  static PrinterListSource source;
  return source;
}
}  // namespace

void SetPrinterListSource(PrinterListSource source) { ListSource() = std::move(source); }

std::vector<std::string> InstalledPrinters() {
  // Calling an empty std::function throws, so without a source the list is simply empty.
  return ListSource() ? ListSource()() : std::vector<std::string>{};
}

BOOL PrintDlg(PRINTDLG* pd) {
  if (!pd) return FALSE;
  Question q;
  q.kind = "PrintSetup";
  q.owner = pd->hwndOwner ? pd->hwndOwner : GetActiveWindow();
  q.input = pd->szPrinterName;
  q.flags = pd->Flags;
  // With PD_RETURNDEFAULT the default answer accepts, and q.input already holds the caller's
  // printer name. After a cancel szPrinterName keeps its old content.
  q.defaultAnswer = (pd->Flags & PD_RETURNDEFAULT) ? IDOK : IDCANCEL;
  if (Ask(q) != IDOK) return FALSE;
  detail::CopyOut(q.input, pd->szPrinterName, MAX_PATH);
  return TRUE;
}

}  // namespace win
