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

namespace {

// The name of a reply pair: ASCII letters, digits and "_".
bool IsPairName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A line of the one-line form: pairs each ended by ";" (the last one's may be missing), so that
// every piece between ";" is a pair with a plain name.
bool IsOneLineForm(std::string_view line) {
  if (line.find('\n') != std::string_view::npos || line.find(';') == std::string_view::npos) return false;
  for (size_t pos = 0; pos < line.size();) {
    size_t stop = line.find(';', pos);
    if (stop == std::string_view::npos) stop = line.size();
    const std::string_view piece = line.substr(pos, stop - pos);
    if (!IsPairName(piece.substr(0, piece.find('=')))) return false;
    if (piece.find('=') == std::string_view::npos) return false;
    pos = stop + 1;
  }
  return true;
}

}  // namespace

void ReadReplyPairs(std::string_view message, core::TStringMap* pairs) {
  std::string_view text = message;
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  // ";", CR and LF are below 0x40: never the trail byte of a double-byte character.
  const char end = IsOneLineForm(text) ? ';' : '\n';
  size_t pos = 0;
  while (pos < text.size()) {
    size_t stop = text.find(end, pos);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view piece = text.substr(pos, stop - pos);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos && eq > 0 && !pairs->exists(piece.substr(0, eq)))
      pairs->setValue(piece.substr(0, eq), piece.substr(eq + 1));
    pos = stop + 1;
  }
}

}  // namespace tw::server
