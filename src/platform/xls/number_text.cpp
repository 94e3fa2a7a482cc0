// Numbers as their number format shows them: digit placeholders, decimals, group and scaling
// commas, percent, scientific notation, literal texts and the sections for positive, negative
// and zero numbers. What this does not show (fractions, conditions, Chinese numerals) shows the
// number in the general way rather than wrongly.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/xls/number_formats.h"

namespace xls {
namespace {

// A number >= 0 as decimal digits: the value is 0.digits x 10^point. The digits hold no
// leading or trailing zeros; none for zero.
struct Decimal {
  std::string digits;
  int point = 0;
};

// Fifteen significant digits, as a spreadsheet keeps them: 2.675 is 2.675, not 2.67499...
Decimal DecimalOf(double value) {
  Decimal d;
  if (value == 0) return d;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", value);
  const char* e = std::strchr(buffer, 'e');
  d.digits = std::string(1, buffer[0]) + std::string(static_cast<const char*>(buffer) + 2, e);
  d.point = std::atoi(e + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero.
void RoundTo(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d = Decimal();
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(0, "1");
      ++d.point;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

// The digits before the point ("" below one).
std::string IntegerDigits(const Decimal& d) {
  if (d.point <= 0) return {};
  std::string out = d.digits.substr(0, static_cast<size_t>(d.point));
  out.resize(static_cast<size_t>(d.point), '0');
  return out;
}

// The first `count` digits after the point.
std::string FractionDigits(const Decimal& d, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const int at = d.point + i;
    out += at >= 0 && at < static_cast<int>(d.digits.size()) ? d.digits[at] : '0';
  }
  return out;
}

// One part of a section: a literal text, a digit placeholder ('0', '#', '?'), the decimal
// point '.', a comma ',', a percent sign '%', the exponent 'E' (its text the letter and the
// sign: "E+", "e-") or the general number 'G'.
struct Part {
  char kind = 0;
  std::string text;
};

bool IsDigitPlace(char kind) { return kind == '0' || kind == '#' || kind == '?'; }

bool IsColour(std::string_view name) {
  static const char* const kColours[] = {"black", "blue", "cyan", "green", "magenta", "red", "white", "yellow"};
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* colour : kColours)
    if (lower == colour) return true;
  return lower.rfind("color", 0) == 0 && lower.size() > 5 &&
         lower.find_first_not_of("0123456789", 5) == std::string::npos;
}

// The parts of one section; nullopt for what this does not show.
std::optional<std::vector<Part>> Parts(std::string_view s) {
  std::vector<Part> out;
  auto literal = [&out](std::string_view text) {
    if (out.empty() || out.back().kind != 0) out.emplace_back();
    out.back().text.append(text);
  };
  bool point = false, exponent = false;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    const size_t length = FormatCharLength(s, i);
    if (length == 2) {
      literal(s.substr(i, 2));
    } else if (c == '"') {
      const size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      literal(s.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      if (i + 1 >= s.size()) return std::nullopt;
      // An escaped character shows; "_x" leaves the room of x (a blank); "*x" fills the cell.
      const size_t next = FormatCharLength(s, i + 1);
      if (c == '\\') literal(s.substr(i + 1, next));
      if (c == '_') literal(" ");
      i += next;
    } else if (c == '[') {
      const size_t end = s.find(']', i);
      if (end == std::string_view::npos) return std::nullopt;
      const std::string_view inner = s.substr(i + 1, end - i - 1);
      const size_t dash = inner.find('-');
      if (!inner.empty() && inner[0] == '$')  // a currency text and its locale
        literal(inner.substr(1, dash == std::string_view::npos ? dash : dash - 1));
      else if (!IsColour(inner))
        return std::nullopt;
      i = end;
    } else if (IsDigitPlace(c) || c == ',') {
      out.push_back({c, {}});
    } else if (c == '.' && !point && !exponent) {
      point = true;
      out.push_back({'.', {}});
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') && !exponent) {
      exponent = true;
      out.push_back({'E', std::string(s.substr(i, 2))});
      ++i;
    } else if ((c == 'G' || c == 'g') && (s.substr(i, 7) == "General" || s.substr(i, 7) == "general")) {
      out.push_back({'G', {}});
      i += 6;
    } else if (c == '%') {
      out.push_back({'%', {}});
    } else if (c != '\0' && std::strchr("$-+():!^&'~{}<>= .", c) != nullptr) {
      literal(std::string_view(&c, 1));
    } else {
      return std::nullopt;  // fractions, "@", letters outside quotes
    }
    i += length;
  }
  return out;
}

// A section parsed: its parts, commas resolved into grouping and scaling.
struct Section {
  std::vector<Part> parts;
  bool grouping = false;
  int shift = 0;  // powers of ten the value is multiplied by (percent, thousands scaling)
  bool general = false;
  int places = 0;  // digit placeholders
};

std::optional<Section> Parse(std::string_view text) {
  std::optional<std::vector<Part>> parts = Parts(text);
  if (!parts) return std::nullopt;
  Section s;
  const std::vector<Part>& p = *parts;
  for (size_t i = 0; i < p.size(); ++i) {
    const char kind = p[i].kind;
    if (kind == 'G') s.general = true;
    if (IsDigitPlace(kind)) ++s.places;
    if (kind == '%') s.shift += 2;
    if (kind != ',') {
      s.parts.push_back(p[i]);
      continue;
    }
    // A comma between digit placeholders of the integer part groups thousands; after the
    // last placeholder of a part it divides by a thousand.
    bool before = false, after = false;
    for (size_t j = 0; j < i; ++j) before = before || IsDigitPlace(p[j].kind);
    for (size_t j = i + 1; j < p.size() && p[j].kind != '.' && p[j].kind != 'E'; ++j)
      after = after || IsDigitPlace(p[j].kind);
    if (before && after) s.grouping = true;
    else if (before) s.shift -= 3;
  }
  if (s.general && s.places > 0) return std::nullopt;
  bool exponentPlaces = false;
  for (size_t i = 0; i < s.parts.size(); ++i)
    if (s.parts[i].kind == 'E')
      for (size_t j = i + 1; j < s.parts.size(); ++j) exponentPlaces = exponentPlaces || IsDigitPlace(s.parts[j].kind);
  for (const Part& part : s.parts)
    if (part.kind == 'E' && !exponentPlaces) return std::nullopt;
  return s;
}

// The section's parts with the number put in: `d` the digits shown (the mantissa for a
// scientific section), `exponent` its power of ten.
std::string Fill(const Section& s, const Decimal& d, int exponent) {
  std::vector<size_t> integer, fraction, power;
  std::vector<size_t>* part = &integer;
  for (size_t i = 0; i < s.parts.size(); ++i) {
    const char kind = s.parts[i].kind;
    if (kind == '.') part = &fraction;
    if (kind == 'E') part = &power;
    if (IsDigitPlace(kind)) part->push_back(i);
  }
  std::vector<std::string> shown(s.parts.size());
  // Integer digits from the right; the leftmost placeholder takes the digits left over.
  const std::string digits = IntegerDigits(d);
  size_t k = 0;
  auto put = [&](std::string& into, char c) {
    if (s.grouping && k > 0 && k % 3 == 0) into.insert(0, ",");
    into.insert(0, 1, c);
    ++k;
  };
  for (size_t n = integer.size(); n-- > 0;) {
    std::string& into = shown[integer[n]];
    const char kind = s.parts[integer[n]].kind;
    if (k < digits.size()) put(into, digits[digits.size() - 1 - k]);
    else if (kind == '0') put(into, '0');
    else if (kind == '?') into = " ";
    if (n == 0)
      while (k < digits.size()) put(into, digits[digits.size() - 1 - k]);
  }
  std::string leading;  // the integer digits of a section without integer placeholders (".00")
  if (integer.empty())
    while (k < digits.size()) put(leading, digits[digits.size() - 1 - k]);
  // Decimals: trailing zeros a "#" drops and a "?" turns into a blank.
  const std::string decimals = FractionDigits(d, static_cast<int>(fraction.size()));
  bool significant = false;
  for (size_t n = fraction.size(); n-- > 0;) {
    const char kind = s.parts[fraction[n]].kind;
    significant = significant || decimals[n] != '0' || kind == '0';
    shown[fraction[n]] = significant ? std::string(1, decimals[n]) : kind == '?' ? " " : "";
  }
  // The exponent's digits, at least as many as its "0" placeholders.
  size_t zeros = 0;
  for (size_t at : power) zeros += s.parts[at].kind == '0';
  std::string powerText = std::to_string(std::abs(exponent));
  if (exponent == 0 && zeros == 0) powerText.clear();
  if (powerText.size() < zeros) powerText.insert(0, zeros - powerText.size(), '0');
  if (!power.empty()) shown[power.front()] = powerText;

  std::string out;
  for (size_t i = 0; i < s.parts.size(); ++i) {
    const Part& part = s.parts[i];
    switch (part.kind) {
      case 0: out += part.text; break;
      case '%': out += '%'; break;
      case '.':
        out += leading;
        // A point no decimal follows is left out.
        for (size_t at : fraction)
          if (!shown[at].empty()) {
            out += '.';
            break;
          }
        break;
      case 'E':
        out += part.text[0];
        if (exponent < 0) out += '-';
        else if (part.text[1] == '+') out += '+';
        break;
      default: out += shown[i];
    }
  }
  return out;
}

// A value >= 0 in one section; whether what shows is zero is answered too.
std::string ShowInSection(const Section& s, double value, bool* zero) {
  if (s.general) {
    std::string out;
    for (const Part& part : s.parts) out += part.kind == 'G' ? GeneralNumberText(value) : part.text;
    *zero = value == 0;
    return out;
  }
  Decimal d = DecimalOf(value);
  if (!d.digits.empty()) d.point += s.shift;
  int integerPlaces = 0, decimalPlaces = 0;
  bool scientific = false, afterPoint = false;
  for (const Part& part : s.parts) {
    if (part.kind == '.') afterPoint = true;
    if (part.kind == 'E') scientific = true;
    if (IsDigitPlace(part.kind) && !scientific) ++(afterPoint ? decimalPlaces : integerPlaces);
  }
  int exponent = 0;
  if (scientific && !d.digits.empty()) {
    // The mantissa shows one integer digit; with "#" among several integer placeholders the
    // exponent is a multiple of their number (engineering notation).
    bool hash = false;
    for (const Part& part : s.parts) {
      if (part.kind == '.' || part.kind == 'E') break;
      hash = hash || part.kind == '#';
    }
    const int step = hash && integerPlaces > 1 ? integerPlaces : 1;
    auto powerOf = [step](const Decimal& x) {
      const int lead = x.point - 1;
      return (lead >= 0 ? lead / step : -((-lead + step - 1) / step)) * step;
    };
    exponent = powerOf(d);
    RoundTo(d, d.point - exponent + decimalPlaces);
    exponent = powerOf(d);
    d.point -= exponent;
  } else {
    RoundTo(d, d.point + decimalPlaces);
  }
  *zero = d.digits.empty();
  return Fill(s, d, exponent);
}

// The sections of a format (split at ";" outside quotes and escapes); empty when a section
// holds a condition such as "[>100]", which this does not show.
std::vector<std::string_view> Sections(std::string_view format) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < format.size(); i += FormatCharLength(format, i)) {
    const char c = format[i];
    if (c == '"') {
      const size_t end = format.find('"', i + 1);
      i = end == std::string_view::npos ? format.size() - 1 : end;
    } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < format.size()) {
      ++i;
    } else if (c == '[' && i + 1 < format.size() && std::strchr("<>=", format[i + 1]) != nullptr) {
      return {};
    } else if (c == ';') {
      out.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(format.substr(start));
  return out;
}

}  // namespace

std::string GeneralNumberText(double value) {
  char buffer[40];
  if (std::fabs(value) < 1e15 && value == std::floor(value))
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  else
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

std::string FormatNumber(double value, std::string_view numberFormat) {
  // Spreadsheets keep a number format to 255 characters: a longer one comes from no spreadsheet
  // (and its commas and percent signs would cost time and room to no purpose).
  if (!std::isfinite(value) || numberFormat.size() > kLongestNumberFormat) return GeneralNumberText(value);
  if (DateKindOf(numberFormat) != DateKind::kNone) return FormatSerial(value, numberFormat);
  const std::vector<std::string_view> sections = Sections(numberFormat);
  if (sections.empty() || numberFormat.empty()) return GeneralNumberText(value);
  // One section shows every number, a minus before a negative one that does not show as zero;
  // two: positive and zero, negative; three or four: positive, negative, zero (then texts).
  const size_t index = value > 0 || sections.size() == 1 ? 0 : value < 0 ? 1 : sections.size() >= 3 ? 2 : 0;
  const std::optional<Section> section = Parse(sections[index]);
  if (!section) return GeneralNumberText(value);
  bool zero = false;
  const std::string shown = ShowInSection(*section, std::fabs(value), &zero);
  return value < 0 && sections.size() == 1 && !zero ? "-" + shown : shown;
}

}  // namespace xls
