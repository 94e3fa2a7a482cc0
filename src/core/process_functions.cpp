/*
 * Runs a program and returns what it wrote as GBK text. A command line is first cut into
 * arguments; these are converted to UTF-8 and given to Spawn, whose child writes both output
 * streams into one pipe. The caller blocks until that pipe ends, then Reap collects the child. A
 * refused command, a failed pipe and a failed start give the same empty text as a program that
 * printed nothing.
 */
#include "core/process_functions.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"

extern char** environ;

namespace tw::core {
namespace {

bool HasSeparator(std::string_view s) {
  // Steps by whole characters, since the second byte of a GBK character can equal a backslash.
  for (size_t i = 0; i < s.size(); i += text::CharLengthAt(s, i))
    if (text::IsPathDelimiter(s[i])) return true;
  return false;
}

// Reaps the child: at once when it has ended, else on a detached thread so the caller never
// waits for a program that keeps running after closing its output.
void Reap(pid_t pid) {
  // The output ends a moment before the process does: look a few times before handing over.
  for (int i = 0; i < 50; ++i) {
    int status;
    pid_t r;
    do r = ::waitpid(pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    // 0 means still running; the child's pid or an error ends the watch. The 50 looks span about
    // 50 ms.
    if (r != 0) return;
    ::usleep(1000);
  }
  std::thread([pid] {
    int s;
    while (::waitpid(pid, &s, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// posix_spawn with the child's ends of the pipes; SCHED_IDLE keeps it from competing with the
// interface, and is dropped where the system refuses it.
int Spawn(pid_t* pid, const std::string& program, bool search, char* const argv[], int outWrite) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outWrite, 1);
  posix_spawn_file_actions_adddup2(&actions, outWrite, 2);
  int rc = EINVAL;
  // The idle try comes first; EPERM or EINVAL leads to a second one without the scheduler flag.
  // Any other result ends the loop, so a missing program is not tried twice.
  for (bool idle : {true, false}) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child would otherwise inherit this thread's blocked signals and the process's ignored
    // ones.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    if (idle) {
      flags |= POSIX_SPAWN_SETSCHEDULER;
      sched_param param{};
      posix_spawnattr_setschedpolicy(&attr, SCHED_IDLE);
      posix_spawnattr_setschedparam(&attr, &param);
    }
    posix_spawnattr_setflags(&attr, flags);
    rc = search ? ::posix_spawnp(pid, program.c_str(), &actions, &attr, argv, environ)
                : ::posix_spawn(pid, program.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != EPERM && rc != EINVAL) break;
  }
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      size_t n = text::CharLengthAt(line, i);
      if (n == 2) {
        arg.append(line.substr(i, 2));
        i += 2;
      } else if (c == '\\') {
        size_t count = 0;
        while (i < line.size() && line[i] == '\\') ++count, ++i;
        if (i < line.size() && line[i] == '"') {
          // Three backslashes and a quote: 3 / 2 = 1 backslash, and the odd one makes the quote
          // literal. With two, one backslash is added and the quote stays for the next turn, which
          // toggles quoted.
          arg.append(count / 2, '\\');
          if (count % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(count, '\\');
        }
      } else if (c == '"') {
        quoted = !quoted;
        ++i;
      } else {
        arg += c;
        ++i;
      }
    }
    // Pushed even when empty, so a bare pair of quotes gives an empty argument.
    args.push_back(arg);
  }
  return args;
}

std::string execmd(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments[0].empty()) return std::string();
  std::vector<std::string> utf8;
  utf8.reserve(arguments.size());
  std::string commandLine;
  // Joined without quoting, for MayRun alone; the child gets the separate arguments.
  for (const std::string& a : arguments) commandLine += (commandLine.empty() ? "" : " ") + a;
  if (!reach::MayRun(commandLine)) return std::string();
  bool search = !HasSeparator(arguments[0]);
  utf8.push_back(search ? text::GbkToUtf8(arguments[0]) : text::LocalPath(arguments[0]));
  for (size_t i = 1; i < arguments.size(); ++i) utf8.push_back(text::GbkToUtf8(arguments[i]));
  std::vector<char*> argv;
  // These pointers lead into the strings of utf8, which must not grow or change until Spawn has
  // returned.
  for (std::string& a : utf8) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Close-on-exec, so that programs started concurrently by other threads do not inherit them.
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::string();
  pid_t pid = 0;
  int rc = Spawn(&pid, utf8[0], search, argv.data(), out[1]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return std::string();
  }
  std::string output;
  char buffer[4096];
  // The read gives 0 only when every write end is closed, hence the parent's own close above.
  while (true) {
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
      if (buffer[i] != '\0') output += buffer[i];
  }
  ::close(out[0]);
  Reap(pid);
  // Converted as a whole after the last read, because a 4096-byte piece may end inside a UTF-8
  // character.
  return text::Utf8ToGbk(output);
}

std::string execmd(std::string_view commandLine) { return execmd(SplitCommandLine(commandLine)); }

bool startService(std::string_view) { return false; }
bool stopService(std::string_view) { return false; }
bool installService(std::string_view, std::string_view, std::string_view, std::string_view) {
  return false;
}
void SetServiceDescription(std::string_view, std::string_view, std::string_view) {}
bool unInstallService(std::string_view) { return false; }
int getServiceState(std::string_view) { return -1; }

}  // namespace tw::core
