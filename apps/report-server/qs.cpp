/*
 * Looks up many keys in one table by cutting each table line after its fifth TAB into key and
 * value. QsKeyUnits uses the same cut to find the unit at the end of each key.
 */
#include "qs.h"

#include <map>
#include <vector>

#include "text_lines.h"

namespace report_server {
namespace {

// A GBK character of two bytes starts at i.
bool IsDoubleByte(const std::string& text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x81 || lead > 0xFE || i + 1 >= text.size()) return false;
  const auto trail = static_cast<unsigned char>(text[i + 1]);
  return trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The second byte of a GBK character can equal a backslash, so both are copied untouched;
    // escaping bytewise would break the character.
    if (IsDoubleByte(text, i)) {
      out.append(text, i++, 2);
      continue;
    }
    switch (text[i]) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += text[i];
    }
  }
  return out;
}

// The position after the fifth TAB of a table line (npos when it has fewer).
size_t ValueStart(const std::string& line) {
  size_t pos = 0;
  for (int tabs = 0; tabs < 5; ++tabs) {
    pos = line.find('\t', pos);
    if (pos == std::string::npos) return pos;
    ++pos;
  }
  return pos;
}

}  // namespace

std::string AnswerQsKeys(const std::string& table, const std::string& params) {
  std::map<std::string, std::string> values;
  for (const std::string& line : Lines(table)) {
    const size_t start = ValueStart(line);
    // The TAB before the value belongs to neither side. Where a key occurs twice, emplace keeps
    // the first line's value.
    if (start != std::string::npos) values.emplace(line.substr(0, start - 1), line.substr(start));
  }
  std::string answer;
  const std::vector<std::string> keys = Lines(params);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) answer += "\r\n";
    auto it = values.find(keys[i]);
    if (it != values.end()) answer += Escape(it->second);
  }
  return answer;
}

std::vector<std::string> QsKeyUnits(const std::string& params) {
  std::vector<std::string> units;
  for (const std::string& key : Lines(params)) {
    // A key ends without the fifth TAB, so one is added. For "a\tb\tc\td\tu" start is 10, the TAB
    // before the unit is at 7, and the unit is the one character at 8.
    const size_t start = ValueStart(key + "\t");
    if (start == std::string::npos) continue;
    const size_t unit = key.rfind('\t', start - 2) + 1;
    units.push_back(key.substr(unit, start - 1 - unit));
  }
  return units;
}

}  // namespace report_server
