/*
 * Builds and takes apart the texts by which server values are cached, requested and read back. The
 * key functions fix the order and separators of their parts, so storing and looking up must go
 * through the same function. SplitValueNames and SubstituteValueNames share IsNameByte and
 * therefore agree on where a cell name starts and ends.
 */
#include "server/values/value_keys.h"

#include <cstdio>

#include "core/key_value.h"
#include "platform/text/gbk.h"

namespace tw::server {

namespace {

// Compares ASCII ranges directly, so the locale has no influence and bytes above 127 are
// separators.
bool IsNameByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Empty parts keep their separator: "a", "" and "b" give "a..b", so later parts do not shift
// position.
std::string Joined(std::initializer_list<std::string_view> parts, std::string_view sep) {
  std::string out;
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) out += sep;
    out += part;
    first = false;
  }
  return out;
}

}  // namespace

std::string Period8(std::string_view period) {
  std::string out(period.substr(0, 8));
  // Pads after the cut: "202401" becomes "202401--", while "2024010155" was already shortened to
  // "20240101".
  out.resize(8, '-');
  return out;
}

std::string QualifiedReference(std::string_view report, std::string_view reference) {
  if (reference.find("->") != std::string_view::npos) return std::string(reference);
  return std::string(report) + "->" + std::string(reference);
}

std::string CellValueKey(std::string_view period, std::string_view report,
                         std::string_view unitId, std::string_view unitType,
                         std::string_view reference) {
  // Period "202401", unit "U7", type "9", report "R1" and reference "B2" give "202401--u79r1->b2".
  // Lower-casing the whole key makes lookups ignore case.
  return text::AnsiLowerCase(Period8(period) + std::string(unitId) + std::string(unitType) +
                             QualifiedReference(report, reference));
}

std::string FieldValueKey(std::string_view spec, std::string_view period, std::string_view unitId,
                          std::string_view unitType, std::string_view qualified,
                          std::string_view key) {
  return Joined({spec, period, unitId, unitType, qualified, key}, ".");
}

std::string XxbQueryKey(std::string_view taskId, std::string_view period, std::string_view unitId,
                        std::string_view unitType, std::string_view action) {
  std::string key;
  for (std::string_view part : {taskId, period, unitId, unitType}) key.append(part).append(".");
  return key.append(action);
}

std::string UnitDataKey(std::string_view report, std::string_view period, std::string_view unitId,
                        std::string_view unitType) {
  return Joined({report, period, unitId, unitType}, ".");
}

bool UnitDataKeyParts(std::string_view key, std::string* report, std::string* period,
                      std::string* unitId, std::string* unitType) {
  // Report names and periods hold no "."; a unit id might, so the type is cut from the end.
  const size_t first = key.find('.');
  // Searching on from npos + 1 would start at 0 again, so a missing first dot is passed on as a
  // missing second one.
  const size_t second = first == std::string_view::npos ? first : key.find('.', first + 1);
  const size_t last = key.rfind('.');
  // Three separate dots are needed. "R1.202401.u.7.9" has them at 2, 9 and 13, giving unit "u.7"
  // and type "9"; in "R1.202401.u7" the last dot is the second, so the outputs stay untouched.
  if (second == std::string_view::npos || last <= second) return false;
  *report = std::string(key.substr(0, first));
  *period = std::string(key.substr(first + 1, second - first - 1));
  *unitId = std::string(key.substr(second + 1, last - second - 1));
  *unitType = std::string(key.substr(last + 1));
  return true;
}

std::string SumChildKey(std::string_view report, std::string_view cell, std::string_view filter) {
  std::string text;
  // The fixed order matters because the text is a key: the same three values must give the same
  // bytes.
  core::setValue(&text, "rpt", report, ";", "=");
  core::setValue(&text, "cell", cell, ";", "=");
  core::setValue(&text, "filter", filter, ";", "=");
  return text;
}

std::vector<std::string> SplitValueNames(std::string_view text) {
  // Starts with one empty name, so an empty text yields one empty piece and "a1++b2" yields "A1",
  // "" and "B2".
  std::vector<std::string> names(1);
  for (char c : text) {
    if (IsNameByte(c)) names.back() += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    else names.emplace_back();
  }
  return names;
}

std::string SubstituteValueNames(std::string_view text, const std::vector<std::string>& names,
                                 const std::vector<std::string>& values) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    if (!IsNameByte(text[pos])) {
      out += text[pos++];
      continue;
    }
    // The whole run of name bytes is taken before comparing, so the name "A1" does not match
    // inside "A10".
    size_t end = pos;
    while (end < text.size() && IsNameByte(text[end])) ++end;
    const std::string_view word = text.substr(pos, end - pos);
    // Empty names are skipped and the first match wins among duplicates.
    size_t i = 0;
    while (i < names.size() && (names[i].empty() || !text::AnsiSameText(word, names[i]))) ++i;
    // A value missing from a shorter list counts as "0" too. With A1 = "B1" and B1 empty,
    // "a1+b1+c1" becomes "B1+0+c1".
    if (i < names.size()) out += i < values.size() && !values[i].empty() ? values[i] : "0";
    else out += word;
    pos = end;
  }
  return out;
}

std::string PercentEncodeOption(std::string_view text) {
  static constexpr std::string_view kKept = "!$'()*-.@_";
  std::string out;
  for (char c : text) {
    // Unsigned, so that a byte such as 0xB0 prints as "b0" and is not sign-extended beyond two
    // digits.
    const auto b = static_cast<unsigned char>(c);
    if (IsNameByte(c) || kKept.find(c) != std::string_view::npos) {
      out += c;
    } else if (c == ' ') {
      // A literal plus sign is not among the kept characters and becomes "%2b", so the two stay
      // distinguishable.
      out += '+';
    } else {
      // Room for the percent sign, two digits and the terminating zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02x", b);
      out += hex;
    }
  }
  return out;
}

std::string PoolParameterText(std::string_view taskId, std::string_view bbq,
                              std::string_view unitId, std::string_view unitType,
                              std::string_view options) {
  std::string text;
  core::setValue(&text, "taskid", taskId, ";", "=");
  core::setValue(&text, "bbq", bbq, ";", "=");
  core::setValue(&text, "userid", unitId, ";", "=");
  core::setValue(&text, "btype", unitType, ";", "=");
  core::setValue(&text, "options", options, ";", "=");
  return text;
}

std::vector<std::string> ReplyLines(std::string_view text) {
  std::vector<std::string> lines;
  // Chosen once for the whole text: if a CRLF occurs anywhere, a lone LF stays inside its line, so
  // "a\nb\r\nc" gives "a\nb" and "c".
  const std::string_view sep = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  size_t pos = 0;
  // Ends once pos reaches the text's end, so "a\n\nb\n" gives "a", "" and "b", and an empty text
  // gives no lines.
  while (pos < text.size()) {
    size_t end = text.find(sep, pos);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + sep.size();
  }
  return lines;
}

}  // namespace tw::server
