#include "support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

// Last: Xlib's macros would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace tw::testing {
namespace {

// How long a server may take to come up before the tests give up on it.
constexpr int kServerStartMs = 20000;

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> EnvironmentWithDisplay(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  return env;
}

// The process, and with group its whole process group: what it started (a session bus) goes too.
void Stop(pid_t pid, bool group = false) {
  if (pid <= 0) return;
  kill(group ? -pid : pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

std::string WindowManagerOfTests() {
  const char* name = std::getenv("TW_WINDOW_MANAGER");
  return name ? name : "";
}

XvfbServer::~XvfbServer() {
  Stop(managerPid_, true);
  Stop(pid_);
}

namespace {

// Whether a window manager announces itself on the display's root window.
bool ManagerRuns(::Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data) == Success &&
                     count == 1;
  if (data) XFree(data);
  return found;
}

// Whether the manager maps a window asked to show: it announces itself before it takes the
// requests, and a request made meanwhile is lost (the window would never show). A probe window
// is asked to show until one does.
bool ManagerMapsWindows(::Display* display) {
  ::Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(display, probe);
  XSync(display, False);
  const bool mapped = WaitFor(
      [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(display, probe, &a) && a.map_state == IsViewable;
      },
      1);
  XDestroyWindow(display, probe);
  XSync(display, False);
  return mapped;
}

}  // namespace

bool XvfbServer::StartWindowManager(const std::string& program, std::string* reason) {
  std::vector<std::string> args{program};
  if (program == "openbox") args.push_back("--sm-disable");
  // xfwm4 reads its settings over a session bus: it gets one of its own, gone with it.
  if (program == "xfwm4") args = {"dbus-run-session", "--", "xfwm4"};
  auto env = EnvironmentWithDisplay(display_);
  env.push_back("NO_AT_BRIDGE=1");
  auto argv = Pointers(args), envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A group of its own, stopped whole: the bus dbus-run-session starts outlives a stopped
  // dbus-run-session, and each such bus keeps an inotify instance of the user's few.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int rc = posix_spawnp(&managerPid_, args.front().c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    managerPid_ = -1;
    *reason = "the window manager " + program + " cannot be run: " + std::strerror(rc);
    return false;
  }
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) {
    *reason = "no connection to the display";
    return false;
  }
  const bool runs = WaitFor([&] { return ManagerRuns(display) && ManagerMapsWindows(display); }, kServerStartMs / 1000);
  XCloseDisplay(display);
  if (!runs) *reason = "the window manager " + program + " did not start";
  return runs;
}

bool XvfbServer::Start(std::string* reason, int depth, const std::string& size) {
  const char* asked = std::getenv("TW_SCREEN_SIZE");
  const std::string screen = !size.empty() ? size : asked && *asked ? asked : "1024x768";
  int fds[2];
  if (pipe(fds) != 0) {
    *reason = "no pipe for the X server";
    return false;
  }
  std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                screen + "x" + std::to_string(depth), "-nolisten", "tcp", "-terminate"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto argv = Pointers(args);
  int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    pid_ = -1;
    *reason = "Xvfb cannot be run: " + std::string(std::strerror(rc));
    return false;
  }
  // The server writes its display number once it takes connections.
  std::string number;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, kServerStartMs) <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    Stop(pid_);
    pid_ = -1;
    *reason = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number;
  const std::string manager = WindowManagerOfTests();
  if (manager.empty() || StartWindowManager(manager, reason)) return true;
  // Asked for and missing is a failure, not a reason to skip the desktop tests; a fatal one, so
  // that a fixture's test body, which needs the desktop, is not run after its set-up.
  ::testing::internal::AssertHelper(::testing::TestPartResult::kFatalFailure, __FILE__, __LINE__, reason->c_str()) =
      ::testing::Message();
  return false;
}

XProgram::XProgram(const std::vector<std::string>& argv, const std::string& display,
                   const std::string& input) {
  int in[2], out[2];
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = argv;
  auto argp = Pointers(args);
  auto env = EnvironmentWithDisplay(display);
  auto envp = Pointers(env);
  if (posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, argp.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (pid_ > 0 && !input.empty()) {
    [[maybe_unused]] ssize_t n = write(in[1], input.data(), input.size());
  }
  close(in[1]);
  out_ = out[0];
  fcntl(out_, F_SETFL, O_NONBLOCK);
}

XProgram::~XProgram() {
  if (pid_ > 0 && !Finished()) Stop(pid_);
  if (out_ >= 0) close(out_);
}

void XProgram::Drain() {
  char buffer[4096];
  ssize_t n;
  while ((n = read(out_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<size_t>(n));
}

bool XProgram::Finished() {
  if (pid_ <= 0) return true;
  if (exitCode_ >= 0) return true;
  Drain();
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  Drain();
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  pid_ = -1;
  return true;
}

std::optional<std::string> RunToEnd(const std::vector<std::string>& argv, const std::string& display) {
  XProgram program(argv, display);
  if (!program.Started() || !WaitFor([&] { return program.Finished(); })) return std::nullopt;
  return program.Output();
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const time_t end = time(nullptr) + seconds;
  while (!done()) {
    if (time(nullptr) > end) return false;
    usleep(100 * 1000);
  }
  return true;
}

}  // namespace tw::testing
