#pragma once
// Reading server payloads line by line, and the pairs of a reply's message block.
#include <functional>
#include <string>
#include <string_view>

namespace tw::core {
class TStringMap;
}

namespace tw::server {

// Calls take with every line of the text: lines end at LF, a CR before it is dropped, and a
// last line without LF counts too.
void ForEachLine(std::string_view text, const std::function<void(const std::string&)>& take);
// The text without leading and trailing blanks, tabs and line ends.
std::string TrimBlanks(std::string_view text);

// Merges the "key=value" pairs of a reply's message block into *pairs. Servers write them one
// a line or several on a line after ";": CR LF, LF and ";" all end a pair. A piece without "="
// is skipped; a later pair of a name replaces an earlier one.
void ReadReplyPairs(std::string_view message, core::TStringMap* pairs);

}  // namespace tw::server
