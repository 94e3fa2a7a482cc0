#pragma once
// The dated error log of command failures too long for a box: "c:\vstl" + the date in the short
// date format + ".log". The date format is a setting; characters that a file name cannot hold
// become "-", so every format gives a writable name.
#include <string>

namespace tw::host {

// "yyyy-mm-dd" unless set; letters y, m, d as in the system's date formats.
void SetShortDateFormat(const std::string& format);
const std::string& ShortDateFormat();
// The date (days since 1899-12-30) in that format: yyyy, yy, mm, m, dd, d; other characters
// stand as they are.
std::string FormatShortDate(double date);
// "c:\vstl" + today in the short date format, file-safe, + ".log".
std::string ErrorLogFileName();
// Reads the file's lines when it exists, adds a blank line of 58 blanks, "start:" + now + 60 "-",
// the message, "end:" + now + 63 "-", and writes the whole beside and renames. False on any
// failure (the old file stays).
bool AppendErrorLog(const std::string& fileName, const std::string& message);

}  // namespace tw::host
