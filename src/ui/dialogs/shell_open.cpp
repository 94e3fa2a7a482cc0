/*
 * Opens files and web addresses in the desktop's own programs, and lets the user open or save an
 * attachment. Files reach a program through ShellOpenFile, which tests existence, refuses runnable
 * files, asks, consults reach::MayRun and only then launches; ShellOpenUrl checks the address text
 * and then takes the same last steps. Launching means the installed TFileLauncher, or xdg-open
 * when there is none. Attachments are copied first, so the program that opens one works on the
 * copy.
 */
#include "ui/dialogs/shell_open.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>
#include <utility>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/work_folders.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/back_end.h"
#include "platform/win/win.h"
#include "ui/dialogs/choice_box.h"
#include "ui/dialogs/desktop_apps.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/info_form.h"
#include "ui/dialogs/message_boxes.h"

extern char** environ;

namespace tw::ui {
namespace {

// Extensions whose opening would run code (programs, scripts, installers, launchers).
constexpr const char* kRunnableExtensions[] = {
    ".exe", ".com", ".bat", ".cmd", ".scr", ".pif", ".msi", ".msp", ".cpl", ".hta", ".jar", ".js",
    ".jse", ".vbs", ".vbe", ".wsf", ".wsh", ".ps1", ".psm1", ".lnk", ".reg", ".sh", ".bash", ".zsh",
    ".csh", ".ksh", ".py", ".pyc", ".pl", ".rb", ".php", ".run", ".bin", ".appimage", ".desktop",
    ".elf", ".so", ".deb", ".rpm", ".apk", ".command", ".app", ".dll"};

// The path goes to the opener as one argument with no shell between, so spaces and quotes need no
// escaping. True means only that the opener started: its exit status is collected and dropped.
bool LaunchWithXdgOpen(const std::string& localPath) {
  char program[] = "xdg-open";
  std::string arg = localPath;
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // The opener hands the file on and ends; reap it without making the caller wait.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// Empty until SetFileLauncher fills it; the callers take empty to mean xdg-open.
TFileLauncher& Launcher() {
  static TFileLauncher launcher;
  return launcher;
}

std::string LowerAscii(std::string s) {
  // The unsigned char matters: tolower is undefined for negative values, which bytes above 0x7F
  // can be as plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool OpenCopy(const std::string& file, const std::string& folder) {
  std::string name = vcl::ExtractFileName(file);
  std::string ext = vcl::ExtractFileExt(name);
  // "report.pdf" splits into "report" and ".pdf", the extension keeping its dot.
  std::string base = name.substr(0, name.size() - ext.size());
  std::string copy = core::MakeUniqueFileName(folder, base, ext);
  core::CopyOneFile(file, copy, true);
  // Whether the copy exists decides, not what CopyOneFile returned.
  if (!vcl::FileExists(copy)) return false;
  return ShellOpenFile(copy);
}

// False covers a cancelled dialog and a failed copy. With largeFile the result is that of opening
// the saved file, so false can also follow a completed save.
bool SaveCopy(const std::string& file, const std::string& folder, bool largeFile) {
  std::string name = vcl::ExtractFileName(file);
  std::string ext = vcl::ExtractFileExt(name);
  std::string filter = MakeFileFilter(ext.empty() ? std::string("*.*") : "*" + ext, ext.empty() ? "*.*" : "*" + ext);
  std::string target;
  // The filter takes "*.pdf" but the default extension goes without its dot, as "pdf"; a file with
  // no extension passes an empty one and the filter "*.*".
  PromptSaveFileName(win::GetDesktopWindow(), folder, filter, ext.empty() ? ext : ext.substr(1), name, "", &target);
  if (target.empty()) return false;
  if (!core::CopyOneFile(file, target, false)) return false;
  ShowInformation("文件另存为完成！");
  if (largeFile) return ShellOpenFile(target);
  return true;
}

}  // namespace

// The name is judged first, in lower case, so "Setup.EXE" is caught even if the file does not
// exist. Other names are judged by their mode bits.
bool IsRunnableFile(const std::string& path) {
  std::string ext = LowerAscii(vcl::ExtractFileExt(path));
  if (!ext.empty())
    for (const char* bad : kRunnableExtensions)
      if (ext == bad) return true;
  struct stat st {};
  if (stat(text::LocalPath(path).c_str(), &st) != 0) return false;
  // One execute bit, for owner, group or others, is enough. Directories usually carry these bits
  // too, hence the regular-file test. stat follows links, so a link is judged by its target.
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// Returns the previous launcher so that the caller can put it back; an empty one brings xdg-open
// back.
TFileLauncher SetFileLauncher(TFileLauncher launcher) { return std::exchange(Launcher(), std::move(launcher)); }

bool ShellOpenFile(const std::string& file) {
  if (!vcl::FileExists(file)) return false;
  if (IsRunnableFile(file)) {
    ShowWarning("此文件可能是可执行程序或脚本，为安全起见不能直接打开，请另存后再处理。");
    return false;
  }
  win::Question q;
  q.kind = "ShellOpen";
  q.text = file;
  // On a desktop the user already chose to open; headless only a provider may agree.
  q.defaultAnswer = win::detail::ActiveBackEnd() != nullptr ? win::IDOK : win::IDCANCEL;
  if (win::Ask(q) != win::IDOK) return false;
  // The launcher gets the converted local path, while MayRun is asked about the path as the caller
  // gave it.
  const std::string local = text::LocalPath(file);
  // Opening a file starts the program that shows it.
  if (!reach::MayRun(file)) return false;
  return Launcher() ? Launcher()(local) : LaunchWithXdgOpen(local);
}

bool ShowTextFile(const std::string& file, const std::string& caption) {
  if (!vcl::FileExists(file)) return false;
  // The built-in form is used only on a desktop with no launcher installed and no graphical
  // program for plain text. If ShellOpenFile is chosen and refuses, its false is returned and the
  // form does not step in.
  if (win::detail::ActiveBackEnd() == nullptr || Launcher() || HasGraphicalApp("text/plain")) return ShellOpenFile(file);
  ShowInfoForm(core::file2str(file), caption);
  return true;
}

bool ShellOpenUrl(const std::string& url) {
  const std::string lower = LowerAscii(url);
  const bool web = (lower.rfind("http://", 0) == 0 && lower.size() > 7) ||
                   (lower.rfind("https://", 0) == 0 && lower.size() > 8);
  // A control byte could end the address early for the opener.
  const bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
  if (!web || !clean) return false;
  win::Question q;
  q.kind = "ShellOpen";
  q.text = url;
  q.defaultAnswer = win::detail::ActiveBackEnd() != nullptr ? win::IDOK : win::IDCANCEL;
  if (win::Ask(q) != win::IDOK) return false;
  if (!reach::MayRun(url)) return false;
  return Launcher() ? Launcher()(url) : LaunchWithXdgOpen(url);
}

// 1. The working folder is the target folder, or the temporary folder.
// 2. With testSize: small enough files open at once; larger ones are saved after a question.
// 3. Without: the user chooses open, save or nothing.
// Runnable files are never opened (ShellOpenFile refuses them); saving them stays possible.
bool OpenOrSaveAttachment(const std::string& file, const std::string& targetFolder, bool testSize, bool largeFile,
                          double largestMb) {
  if (!vcl::FileExists(file)) return false;
  std::string folder = targetFolder.empty() ? text::TempFolder() : targetFolder;
  folder = vcl::IncludeTrailingPathDelimiter(folder);
  // The folder has to be there before OpenCopy writes into it.
  core::ForceDir(folder);
  if (testSize) {
    // In units of 1024 * 1024 bytes: 3145728 bytes make 3.0, and with largestMb 3 the file still
    // opens at once, as the limit itself counts as small.
    const double mb = static_cast<double>(core::GetPathSize(file)) / 1024 / 1024;
    if (mb <= largestMb) return OpenCopy(file, folder);
    const char* question = largeFile ? "该附件较大，需要另存为后才能查看，是否继续查看？" : "是否需要将文件另存为？";
    if (!ConfirmYesNo(question)) return false;
    return SaveCopy(file, folder, largeFile);
  }
  // Only the low four bits pick the case, so 18 would count as 2, save. The third button and any
  // other result do nothing and return false.
  switch (ShowChoiceBox("您是要打开还是保存文件？", "选择", "", "打开\r\n保存\r\n取消") & 15) {
    case 1: return OpenCopy(file, folder);
    case 2: return SaveCopy(file, folder, false);
    default: return false;
  }
}

}  // namespace tw::ui
