#pragma once
// Opening files with the desktop's opener, and the prompt that opens or saves an attachment.
// Files that came from the server never run a program: executable and script files (by
// extension or by the executable bit) are refused for opening and can only be saved.
#include <functional>
#include <string>

namespace tw::ui {

// True for a file that would run a program when opened: an executable or script extension, or
// a file with an executable permission bit. path: the system (GBK) form.
bool IsRunnableFile(const std::string& path);

// Opens the file with the desktop's opener after the answer provider (kind "ShellOpen", text the
// file) agrees; headless without a provider nothing is opened. A runnable file is refused with
// a warning. True when the opener was started.
bool ShellOpenFile(const std::string& file);

// Shows a text file (system form) to the person: on the desktop, where no program with a window
// of its own is associated with text files, in the long-text information window under the
// caption (the opener would start a terminal editor that takes over the terminal the program
// runs in); otherwise as ShellOpenFile. True when it was shown or the opener started.
bool ShowTextFile(const std::string& file, const std::string& caption);

// Opens a web address with the desktop's opener after the answer provider (kind "ShellOpen",
// text the address) agrees; only http and https addresses are opened, any other is refused
// (false). Headless without a provider nothing is opened. True when the opener was started.
bool ShellOpenUrl(const std::string& url);

// Starts the desktop's opener for a local (UTF-8) path; the default runs xdg-open with the path
// as its one argument (no shell). Tests install their own; an empty function restores the default.
using TFileLauncher = std::function<bool(const std::string& localPath)>;
TFileLauncher SetFileLauncher(TFileLauncher launcher);

// Offers an existing attachment for viewing or saving; see the implementation for the steps.
// targetFolder empty: the temporary folder. With testSize, files up to largestMb megabytes are
// opened at once and larger ones only after a question. True when a file was opened or saved.
bool OpenOrSaveAttachment(const std::string& file, const std::string& targetFolder, bool testSize,
                          bool largeFile, double largestMb);

}  // namespace tw::ui
