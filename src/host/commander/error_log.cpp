/*
 * Builds the name of a log file dated today and appends stamped entries to a log by rewriting the
 * whole file. One process-wide format string drives both the file name and the stamps, so a change
 * of it shows in later names and entries alike. AppendErrorLog takes its file name from the caller
 * and turns standard exceptions into false.
 */
#include "host/commander/error_log.h"

#include <cstdio>
#include <exception>

#include "core/datetime.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"



namespace tw::host {

namespace {

std::string& DateFormatSetting() {
  static std::string format = "yyyy-mm-dd";
  return format;
}

// Characters a file name cannot hold (besides control bytes).
bool IsBadNameChar(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // control bytes.
  return static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

std::string Padded(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

std::string FormatDateWith(double date, const std::string& format) {
  int y = 0, m = 0, d = 0;
  core::DecodeDate(date, &y, &m, &d);
  std::string out;
  for (size_t i = 0; i < format.size();) {
    // Setting bit 0x20 lower-cases letters, so "D/M/YY" works like "d/m/yy": 2024-03-05 gives
    // "5/3/24".
    char c = format[i] | 0x20;
    size_t run = 1;
    if (c == 'y' || c == 'm' || c == 'd') {
      while (i + run < format.size() && (format[i + run] | 0x20) == c) ++run;
    }
    if (c == 'y') {
      out += run >= 3 ? Padded(y, 4) : Padded(y % 100, 2);
    } else if (c == 'm') {
      out += run >= 2 ? Padded(m, 2) : std::to_string(m);
    } else if (c == 'd') {
      out += run >= 2 ? Padded(d, 2) : std::to_string(d);
    } else {
      out += format[i];
    }
    i += run;
  }
  return out;
}

std::string NowStamp() {
  double now = core::Now();
  int h = 0, n = 0, s = 0, ms = 0;
  core::DecodeTime(now, &h, &n, &s, &ms);
  return FormatShortDate(now) + " " + Padded(h, 2) + ":" + Padded(n, 2) + ":" + Padded(s, 2);
}

}  // namespace

void SetShortDateFormat(const std::string& format) { DateFormatSetting() = format; }
const std::string& ShortDateFormat() { return DateFormatSetting(); }

std::string FormatShortDate(double date) { return FormatDateWith(date, DateFormatSetting()); }

std::string ErrorLogFileName() {
  std::string date = FormatShortDate(core::Today());
  // Done before the path is joined on, whose own colon and backslash must stay: "5/3/24" becomes
  // "5-3-24".
  for (char& c : date)
    if (IsBadNameChar(c)) c = '-';
  return "c:\\vstl" + date + ".log";
}

bool AppendErrorLog(const std::string& fileName, const std::string& message) {
  try {
    std::string text = core::file2str(fileName);
    // Ends an unfinished last line, so the new entry starts on its own; back() needs the empty
    // check.
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    std::string stamp = NowStamp();
    text += std::string(58, ' ') + "\r\n";
    text += "start:" + stamp + std::string(60, '-') + "\r\n";
    text += message + "\r\n";
    text += "end:" + stamp + std::string(63, '-') + "\r\n";
    size_t slash = fileName.find_last_of('\\');
    if (slash != std::string::npos) core::ForceDir(fileName.substr(0, slash + 1));
    core::str2file(text, fileName);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tw::host
