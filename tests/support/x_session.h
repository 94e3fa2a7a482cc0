#pragma once
// A private X server for the desktop tests, and other X programs run against it.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw::testing {

// Xvfb on a display number it picks itself; stopped when this goes away. With the environment
// variable TW_WINDOW_MANAGER naming a program (openbox), that window manager runs on it too, as
// on a person's desktop, and the server counts as started once the manager manages the screen.
class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // False, with the reason, when no server could be started (Xvfb missing, or it failed).
  // depth: bits per pixel of the screen; size: its width and height ("1280x800"), else
  // TW_SCREEN_SIZE, else 1024x768.
  bool Start(std::string* reason, int depth = 24, const std::string& size = "");
  const std::string& Display() const { return display_; }

 private:
  bool StartWindowManager(const std::string& program, std::string* reason);

  pid_t pid_ = -1;
  pid_t managerPid_ = -1;
  std::string display_;
};

// The window manager the desktop tests run under (TW_WINDOW_MANAGER); empty for none.
std::string WindowManagerOfTests();

// Another program on the test display (no shell): its standard input is written and closed at
// the start, its standard output is collected.
class XProgram {
 public:
  XProgram(const std::vector<std::string>& argv, const std::string& display,
           const std::string& input = "");
  ~XProgram();  // stops it when it still runs
  XProgram(const XProgram&) = delete;
  XProgram& operator=(const XProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // True once it ended (then ExitCode and Output are final); never blocks.
  bool Finished();
  int ExitCode() const { return exitCode_; }
  const std::string& Output() const { return output_; }

 private:
  void Drain();
  pid_t pid_ = -1;
  int out_ = -1;
  int exitCode_ = -1;
  std::string output_;
};

// Runs another program on the display to its end, waiting at most 30 s; answers its output,
// nothing when it could not be started or did not end in time (then it is stopped).
std::optional<std::string> RunToEnd(const std::vector<std::string>& argv, const std::string& display);

// Asks done() every 0.1 s until it holds (true) or the seconds have passed (false).
bool WaitFor(const std::function<bool()>& done, int seconds = 30);

}  // namespace tw::testing
