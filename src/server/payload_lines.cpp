#include "server/payload_lines.h"

#include "core/string_map.h"

namespace tw::server {

void ForEachLine(std::string_view text, const std::function<void(const std::string&)>& take) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string line(text.substr(pos, eol - pos));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    take(line);
    pos = eol + 1;
  }
}

std::string TrimBlanks(std::string_view text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(b, e - b + 1));
}

void ReadReplyPairs(std::string_view message, core::TStringMap* pairs) {
  size_t pos = 0;
  while (pos < message.size()) {
    // ";", CR and LF are below 0x40: never the trail byte of a double-byte character.
    size_t end = message.find_first_of(";\r\n", pos);
    if (end == std::string_view::npos) end = message.size();
    const std::string_view piece = message.substr(pos, end - pos);
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos && eq > 0) pairs->setValue(piece.substr(0, eq), piece.substr(eq + 1));
    pos = end + 1;
  }
}

}  // namespace tw::server
