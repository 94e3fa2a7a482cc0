#pragma once
// Reading server payloads line by line.
#include <functional>
#include <string>
#include <string_view>

namespace tw::server {

// Calls take with every line of the text: lines end at LF, a CR before it is dropped, and a
// last line without LF counts too.
void ForEachLine(std::string_view text, const std::function<void(const std::string&)>& take);
// The text without leading and trailing blanks, tabs and line ends.
std::string TrimBlanks(std::string_view text);

}  // namespace tw::server
