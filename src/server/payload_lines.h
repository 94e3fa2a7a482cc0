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
// a line (a value may hold ";": a message that repeats outside text), or in the one-line form:
// a single line of pairs each ended by ";" (every piece between ";" a pair with a plain name),
// where ";" ends a pair. A piece without "=" is skipped; the first pair of a name stands, so
// that a later "status=" inside a message never replaces the real one.
void ReadReplyPairs(std::string_view message, core::TStringMap* pairs);

}  // namespace tw::server
