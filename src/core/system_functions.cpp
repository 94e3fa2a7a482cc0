/*
 * Locates the running module and its host executable, and wraps the win layer's cursor, key and
 * error-box calls. Paths are resolved through realpath, then given out in system form by
 * text::SystemPath; the version query turns them back with text::LocalPath before comparing files.
 */
#include "core/system_functions.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/system.h"
#include "platform/win/window.h"

namespace tw::core {
namespace {

std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  return ::realpath(path, resolved) ? std::string(resolved) : std::string();
}

void SetSystemCursor(int shape) { win::SetCursor(win::LoadCursor(nullptr, shape)); }

}  // namespace

std::string GetModuleFilePath() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&GetModuleFilePath), &info) || !info.dli_fname)
    return std::string();
  std::string path = RealPath(info.dli_fname);
  // For a main program dli_fname may be just argv[0], which realpath cannot find when the program
  // was started through PATH.
  if (path.empty()) path = RealPath("/proc/self/exe");
  return path.empty() ? std::string() : text::SystemPath(path);
}

std::string getExePath() {
  std::string path = RealPath("/proc/self/exe");
  if (path.empty()) return std::string();
  std::string dir;
  text::SplitPath(text::SystemPath(path), &dir, nullptr);
  return dir;
}

std::string GetFileVersionText(std::string_view fileName) {
  std::string own = GetModuleFilePath();
  if (fileName.empty() || own.empty()) return std::string();
  std::string wanted = RealPath(text::LocalPath(fileName).c_str());
  // Both sides go through realpath, so a symbolic link to the module still matches. The empty
  // check keeps two unresolvable paths from comparing equal.
  if (wanted.empty() || wanted != RealPath(text::LocalPath(own).c_str())) return std::string();
  return kVersionText;
}

void FreeObjectShowError(const std::function<void()>& freeObject) {
  if (!freeObject) return;
  try {
    freeObject();
  } catch (const Exception& e) {
    if (IsCancel(e)) throw;
    // A null caption is the box's default one.
    win::MessageBox(win::GetActiveWindow(), e.what(), nullptr, win::MB_OK | win::MB_ICONERROR);
  }
}

void SetWaitCursor() { SetSystemCursor(win::IDC_WAIT); }
void SetAppStartingCursor() { SetSystemCursor(win::IDC_APPSTARTING); }
void SetArrowCursor() { SetSystemCursor(win::IDC_ARROW); }

// Key-down is the sign bit; a released but toggled key such as Caps Lock gives 1 and so false.
bool IsKeyDown(int virtualKey) { return win::GetKeyState(virtualKey) < 0; }

}  // namespace tw::core
