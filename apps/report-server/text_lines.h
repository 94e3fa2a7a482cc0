#pragma once
#include <string>
#include <vector>

namespace report_server {

// The lines of a text joined by LF or CR LF, without their ends; no line after a last LF.
std::vector<std::string> Lines(const std::string& text);

}  // namespace report_server
