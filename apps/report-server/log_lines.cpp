/*
 * Writes log lines to standard error, or appends them to the calling thread's current holder.
 */
#include "log_lines.h"

#include <unistd.h>

#include <cerrno>

namespace report_server {

namespace {

// Not owned: the holder must live until Release.
thread_local std::string* tHeld = nullptr;

void WriteWhole(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t n = write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A short write, say 10 of 30 bytes, leaves 20 for the next pass.
    at += static_cast<size_t>(n);
  }
}

}  // namespace

void WriteLogLine(const std::string& line) {
  if (tHeld) tHeld->append(line);
  else WriteWhole(line);
}

void HeldLogLines::Hold() { tHeld = &lines_; }

// Lines already kept stay until Write.
void HeldLogLines::Release() { tHeld = nullptr; }

void HeldLogLines::Write() {
  if (lines_.empty()) return;
  WriteWhole(lines_);
  lines_.clear();
}

}  // namespace report_server
