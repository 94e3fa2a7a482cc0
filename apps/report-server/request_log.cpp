#include "request_log.h"

#include <ctime>

#include "log_lines.h"
#include "server_clock.h"

namespace report_server {

std::string TimeText(time_t when) {
  // Made once a second on each thread: the system's conversion takes a lock all threads share.
  thread_local time_t made = -1;
  thread_local std::string text;
  if (when == made) return text;
  tm local;
  localtime_r(&when, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  made = when;
  text = stamp;
  return text;
}

std::string NowText() { return TimeText(static_cast<time_t>(ServerNow())); }

std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

void LogRequest(std::string_view method, std::string path, int status) {
  // One write of the whole line, past the stream's lock that every loop and thread would take.
  WriteLogLine(NowText() + " " + std::string(method) + " " + OneLine(std::move(path)) + " " +
               std::to_string(status) + "\n");
}

}  // namespace report_server
