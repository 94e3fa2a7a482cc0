/*
 * Finds out whether a file type opens in a program with its own window. HasGraphicalApp asks
 * xdg-mime for the name of the default desktop entry, looks for that entry in the application
 * folders in order of precedence, and lets the first one found decide.
 */
#include "ui/dialogs/desktop_apps.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace tw::ui {
namespace {

// The standard output of a program (no shell), '' when it cannot be started.
std::string OutputOf(std::vector<std::string> argv) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The spawn call wants writable, null-terminated pointers; they point into argv, the function's
  // own copy.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or the read would never see the end of
  // the output.
  close(pipeFds[1]);
  std::string out;
  char buffer[512];
  // Reads to the end before waiting, as a child blocked on a full pipe would never exit.
  for (ssize_t n; started && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  if (started) waitpid(pid, nullptr, 0);
  return out;
}

std::string FromEnvironment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset.
  return value && *value ? value : fallback;
}

// The folders desktop entries live in, the user's first.
std::vector<std::string> ApplicationFolders() {
  const std::string home = FromEnvironment("HOME", "");
  std::vector<std::string> folders{FromEnvironment("XDG_DATA_HOME", home + "/.local/share") + "/applications"};
  std::stringstream dirs(FromEnvironment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty()) folders.push_back(dir + "/applications");
  return folders;
}

}  // namespace

bool HasGraphicalApp(const std::string& mimeType) {
  std::string entry = OutputOf({"xdg-mime", "query", "default", mimeType});
  while (!entry.empty() && (entry.back() == '\n' || entry.back() == ' ')) entry.pop_back();
  // The entry is joined to each folder below, so only a bare file name is accepted.
  if (entry.empty() || entry.find('/') != std::string::npos) return false;
  for (const std::string& folder : ApplicationFolders()) {
    std::ifstream in(folder + "/" + entry);
    if (!in) continue;
    bool inEntry = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Only the main group counts; a later header such as [Desktop Action new] ends it.
      if (!line.empty() && line.front() == '[') inEntry = line == "[Desktop Entry]";
      else if (inEntry && line == "Terminal=true") return false;
    }
    // The first folder holding the entry settles it, so a user's entry overrides a system one.
    return true;
  }
  return false;
}

}  // namespace tw::ui
