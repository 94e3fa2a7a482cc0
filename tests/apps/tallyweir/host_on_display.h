#pragma once
// The host program as a person meets it on a private X server: its windows found by their
// titles, keys and text typed with xdotool at a typist's pace, screenshots.
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "support/x_session.h"

namespace tw::testing {

class HostOnDisplay {
 public:
  HostOnDisplay() = default;
  ~HostOnDisplay();
  HostOnDisplay(const HostOnDisplay&) = delete;
  HostOnDisplay& operator=(const HostOnDisplay&) = delete;
  // False, with the reason, when no X server could be started. A connection of its own keeps
  // the server up between the programs that come and go.
  bool Start(std::string* reason);
  const std::string& Display() const { return xvfb_.Display(); }

  // Runs another program on the display to its end (bounded); answers its output.
  std::string Run(const std::vector<std::string>& argv) { return RunToEnd(argv, xvfb_.Display()).value_or(""); }
  // The id of the first shown window whose title matches the pattern (GBK), waiting for it;
  // '' when none came.
  std::string Window(const std::string& pattern, int seconds = 30) {
    std::string id;
    WaitFor([&] { return !(id = Search(pattern)).empty(); }, seconds);
    return id.substr(0, id.find('\n'));
  }
  // Whether no window of that title shows any more, waiting for it to go.
  bool Gone(const std::string& pattern) {
    return WaitFor([&] { return Search(pattern).empty(); });
  }
  // How many of the program's windows show (boxes and menus count).
  int ShownWindows() {
    const std::string ids = Run({"xdotool", "search", "--onlyvisible", "--class", "tallyweir"});
    int n = 0;
    for (char c : ids) n += c == '\n';
    return n;
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
  }
  void Type(const std::string& text) { Run({"xdotool", "type", "--delay", "30", text}); }
  // The ids of the windows that show now with a title matching the pattern (GBK), without waiting.
  std::string Search(const std::string& pattern) {
    return Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(pattern)});
  }

 private:

  XvfbServer xvfb_;
  void* keepAlive_ = nullptr;  // the display connection
};

}  // namespace tw::testing
