#pragma once
// The server's lines on the standard error: one line per request (time, method, path, never the
// query, which may carry a password; status), and the handlers' faults and refusals. Headers and
// bodies (cookies, passwords) are never written.
#include <ctime>
#include <string>
#include <string_view>

namespace report_server {

// A moment as "yyyy-mm-dd hh:mm:ss" of the server's own zone, the text downloads read as a time
// data changed after.
std::string TimeText(time_t when);
std::string NowText();
// Control characters made "?": one event, one log line.
std::string OneLine(std::string text);
void LogRequest(std::string_view method, std::string path, int status);

}  // namespace report_server
