#pragma once
// The host program run headless on a folder of its own, its command lines in a file and its
// output in another, with extra environment variables (a preloaded library, its settings).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/key_value.h"

namespace tw::testing {

inline std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  core::SplitToArray(&lines, text, "\n");
  return lines;
}

// What follows "command: <command>" up to its result line; "(none)" when it did not end.
inline std::string ResultOf(const std::vector<std::string>& output, const std::string& command) {
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] != "command: " + command) continue;
    for (size_t j = i + 1; j < output.size(); ++j)
      if (output[j].rfind("result: ", 0) == 0) return output[j].substr(8);
  }
  return "(none)";
}

struct ProgramRun {
  int pid = -1, status = 0;
  bool ended = false;
  std::string outputFile;

  // name: the program among others running at once on one folder (its commands and output
  // files are its own).
  ProgramRun(const std::string& programRoot, const std::vector<std::string>& lines,
             const std::map<std::string, std::string>& environment = {}, const std::string& name = "") {
    std::filesystem::create_directories(programRoot);
    const std::string commands = programRoot + "/commands" + name + ".txt";
    std::ofstream out(commands);
    for (const std::string& line : lines) out << line << "\n";
    out.close();
    outputFile = programRoot + "/output" + name + ".txt";
    pid = fork();
    if (pid == 0) {
      setenv("TALLYWEIR_ROOT", programRoot.c_str(), 1);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      if (!freopen(outputFile.c_str(), "w", stdout) || dup2(1, 2) < 0) _exit(126);
      execl(TW_TALLYWEIR, TW_TALLYWEIR, "--commands", commands.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // Waits for the end; true when the program was killed.
  bool Killed() {
    if (!ended) {
      waitpid(pid, &status, 0);
      ended = true;
    }
    return WIFSIGNALED(status);
  }
  // Waits until the program stops itself (TW_PAUSE_AT, TW_PAUSE_ON) or ends; true when it stopped.
  bool Stopped() {
    int now = 0;
    if (ended || waitpid(pid, &now, WUNTRACED) != pid) return false;
    if (WIFSTOPPED(now)) return true;
    ended = true;
    status = now;
    return false;
  }
  // Lets a stopped program go on.
  void Continue() const { kill(pid, SIGCONT); }
  std::vector<std::string> Output() const { return Lines(ReadAll(outputFile)); }
};

// Runs trial(point) for each point, three at once: each trial's programs (and server) are its own,
// and they spend most of their time waiting on disks, servers and kills.
template <typename Point, typename Trial>
void RunThreeAtOnce(const std::vector<Point>& points, const Trial& trial) {
  constexpr size_t kTogether = 3;
  for (size_t first = 0; first < points.size(); first += kTogether) {
    std::vector<std::thread> runs;
    for (size_t i = first; i < first + kTogether && i < points.size(); ++i) runs.emplace_back(trial, points[i]);
    for (std::thread& run : runs) run.join();
  }
}

}  // namespace tw::testing
