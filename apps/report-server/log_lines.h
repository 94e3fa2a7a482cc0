#pragma once
// The request log on standard error: each line in one write, every loop and thread writing to it.
#include <string>

namespace report_server {

// Writes the line, or, while the calling thread holds its lines, keeps it with them.
void WriteLogLine(const std::string& line);

// The lines of one thread, kept from Hold until Write: what a loop answers in a turn is logged in
// one write, before any of the turn's replies goes (a client with its answer finds its line).
class HeldLogLines {
 public:
  HeldLogLines() = default;
  HeldLogLines(const HeldLogLines&) = delete;
  HeldLogLines& operator=(const HeldLogLines&) = delete;
  // The calling thread's lines are kept here until Release.
  void Hold();
  void Release();
  // Writes those kept, in one go.
  void Write();

 private:
  std::string lines_;
};

}  // namespace report_server
