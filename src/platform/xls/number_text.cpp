// Numbers as their number format shows them: digit placeholders, decimals, group and scaling
// commas, percent, scientific notation, fractions, Chinese numerals, literal texts, the
// sections for positive, negative and zero numbers and sections under conditions. What this does
// not show is said, with why, rather than shown wrongly.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/xls/gbk_cell_text.h"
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

// A section of a format, its condition ("[>100]") taken out of its text.
struct RawSection {
  std::string text;
  std::string op;  // "" for none; "<", "<=", ">", ">=", "=", "<>"
  double bound = 0;
};

// The sections of a format (split at ";" outside quotes and escapes); empty for a condition that
// cannot be read.
std::vector<RawSection> Sections(std::string_view format) {
  std::vector<RawSection> out(1);
  for (size_t i = 0; i < format.size(); i += FormatCharLength(format, i)) {
    const char c = format[i];
    if (c == '"') {
      const size_t end = format.find('"', i + 1);
      const size_t stop = end == std::string_view::npos ? format.size() : end + 1;
      out.back().text.append(format.substr(i, stop - i));
      i = stop - 1;
      continue;
    }
    if ((c == '\\' || c == '_' || c == '*') && i + 1 < format.size()) {
      out.back().text.append(format.substr(i, 1 + FormatCharLength(format, i + 1)));
      ++i;  // the loop's step passes the escaped character whole
      continue;
    }
    if (c == '[' && i + 1 < format.size() && std::strchr("<>=", format[i + 1]) != nullptr) {
      const size_t end = format.find(']', i);
      if (end == std::string_view::npos || !out.back().op.empty()) return {};
      std::string_view inner = format.substr(i + 1, end - i - 1);
      const size_t ops = inner.find_first_not_of("<>=");
      out.back().op = std::string(inner.substr(0, ops));
      const std::string bound(inner.substr(ops == std::string_view::npos ? inner.size() : ops));
      char* stop = nullptr;
      out.back().bound = std::strtod(bound.c_str(), &stop);
      static const char* const kOps[] = {"<", "<=", ">", ">=", "=", "<>"};
      if (bound.empty() || *stop != '\0' ||
          std::none_of(std::begin(kOps), std::end(kOps), [&](const char* op) { return out.back().op == op; }))
        return {};
      i = end;
      continue;
    }
    if (c == ';') {
      out.emplace_back();
      continue;
    }
    out.back().text.append(format.substr(i, FormatCharLength(format, i)));
  }
  return out;
}

bool Holds(const RawSection& s, double value) {
  if (s.op == "<") return value < s.bound;
  if (s.op == "<=") return value <= s.bound;
  if (s.op == ">") return value > s.bound;
  if (s.op == ">=") return value >= s.bound;
  if (s.op == "=") return value == s.bound;
  return value != s.bound;
}

// The section a value shows in, and whether a minus goes before the number it shows; nothing
// where no section takes it. Without conditions one section shows every number (a minus before
// a negative one), two: positive and zero, negative; three or four: positive, negative, zero
// (then texts). Under conditions the first section whose condition holds, else the next one
// without a condition; a negative number shows its minus in the first section only, unless its
// condition is one of the negative numbers as such ([<0], [<=0]), as LibreOffice shows them.
std::optional<size_t> SectionOf(const std::vector<RawSection>& sections, double value, bool* minus) {
  *minus = false;
  if (sections[0].op.empty() && (sections.size() < 2 || sections[1].op.empty())) {
    *minus = value < 0 && sections.size() == 1;
    return value > 0 || sections.size() == 1 ? 0 : value < 0 ? 1 : sections.size() >= 3 ? 2 : 0;
  }
  for (size_t i = 0; i < sections.size() && i < 3; ++i) {
    if (!sections[i].op.empty() && !Holds(sections[i], value)) continue;
    const bool negatives = (sections[i].op == "<" || sections[i].op == "<=") && sections[i].bound == 0;
    *minus = value < 0 && i == 0 && !sections[i].op.empty() && !negatives;
    return i;
  }
  return std::nullopt;
}

// The Chinese numerals a section asks for by a bracket: [DBNum1] lower-case digits
// (一万二千三百四十五), [DBNum2] capital digits (壹万贰仟叁佰肆拾伍), [DBNum3] full-width digits
// (１２３４５); kUnknown for a numeral shape not shown here.
enum class Numerals { kNone, kLower, kCapital, kFullWidth, kUnknown };

// The numerals the bracket at i of a section asks for, any case: [DBNumN] (*length: its size,
// to be taken out), or the numeral shape the high byte of a locale's bracket carries
// ([$-20000804], as LibreOffice writes [DBNum3]; *length 0: the bracket stays); kNone for
// another bracket.
Numerals NumeralsAt(std::string_view s, size_t i, size_t* length) {
  *length = 0;
  const size_t end = s.find(']', i);
  if (end == std::string_view::npos) return Numerals::kNone;
  const std::string_view inner = s.substr(i + 1, end - i - 1);
  if (inner.size() == 6 && text::AnsiSameAscii(inner.substr(0, 5), "DBNum")) {
    *length = inner.size() + 2;
    switch (inner[5]) {
      case '1': return Numerals::kLower;
      case '2': return Numerals::kCapital;
      case '3': return Numerals::kFullWidth;
    }
    return Numerals::kUnknown;
  }
  const size_t dash = inner.find('-');
  if (inner.empty() || inner[0] != '$' || dash == std::string_view::npos) return Numerals::kNone;
  const std::string hex(inner.substr(dash + 1));
  char* stop = nullptr;
  const unsigned long locale = std::strtoul(hex.c_str(), &stop, 16);
  if (hex.empty() || *stop != '\0' || hex.size() > 8) return Numerals::kUnknown;
  switch (locale >> 24) {
    case 0: return Numerals::kNone;
    // Full-width digits in a Chinese locale (China, Taiwan, Hong Kong, Singapore, Macau); the
    // digits of another locale's shape stay as they are.
    case 0x20:
      switch (locale & 0xFFFF) {
        case 0x0804: case 0x0404: case 0x0C04: case 0x1004: case 0x1404: return Numerals::kFullWidth;
      }
      return Numerals::kNone;
  }
  return Numerals::kUnknown;
}

constexpr const char* kLowerDigits[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// A whole number below a million million in Chinese digits, capital (12345: 壹万贰仟叁佰肆拾伍)
// or lower-case (一万二千三百四十五); a run of zeros inside it one zero (10010: 一万〇一十).
std::string ChineseDigits(long long value, bool capital) {
  static const char* const kCapitalDigits[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
  static const char* const kCapitalPlaces[] = {"", "拾", "佰", "仟"};
  static const char* const kLowerPlaces[] = {"", "十", "百", "千"};
  static const char* const kGroups[] = {"", "万", "亿"};
  const char* const* digits = capital ? kCapitalDigits : kLowerDigits;
  const char* const* places = capital ? kCapitalPlaces : kLowerPlaces;
  if (value == 0) return digits[0];
  std::string out;
  bool zero = false;     // a zero waits to be said before the next digit
  bool skipped = false;  // a whole group of zeros came between
  for (int group = 2; group >= 0; --group) {
    long long scale = 1;
    for (int k = 0; k < group; ++k) scale *= 10000;
    const int part = static_cast<int>(value / scale % 10000);
    if (part == 0) {
      skipped = skipped || !out.empty();
      zero = zero || !out.empty();
      continue;
    }
    // A group that starts with its thousands follows the group before it without a zero
    // (二十万一千), though not across a group of zeros (一亿〇一千).
    if (part >= 1000 && !skipped) zero = false;
    skipped = false;
    for (int place = 3; place >= 0; --place) {
      const int digit = part / (place == 3 ? 1000 : place == 2 ? 100 : place == 1 ? 10 : 1) % 10;
      if (digit == 0) {
        zero = zero || !out.empty();
        continue;
      }
      if (zero) out += digits[0];
      zero = false;
      out += std::string(digits[digit]) + places[place];
    }
    out += kGroups[group];
  }
  return out;
}

// A number's plain digits ("12.5") in lower-case Chinese digits (一十二．五: the whole number
// said, the decimals digit by digit) or full-width (１２．５).
std::string ChineseNumerals(const std::string& plain, Numerals numerals) {
  const size_t point = plain.find('.');
  std::string out;
  if (numerals == Numerals::kLower) out = ChineseDigits(std::atoll(plain.substr(0, point).c_str()), false);
  for (size_t i = numerals == Numerals::kLower ? point : 0; i < plain.size(); ++i) {
    if (plain[i] == '.') {
      out += "．";
    } else if (numerals == Numerals::kLower) {
      out += kLowerDigits[plain[i] - '0'];
    } else {
      out += static_cast<char>(0xA3);  // GBK's full-width digits follow one another from ０
      out += static_cast<char>(0xB0 + (plain[i] - '0'));
    }
  }
  return out;
}

// A value >= 0 under a section that holds a fraction ("# ?/?", "?/8"): the whole number, a
// blank, the numerator and the denominator in their places (a whole number alone, blanks in the
// fraction's room); nothing for a section of another shape, or a fraction of 0 without a whole
// number before it.
std::optional<std::string> ShowFraction(std::string_view s, double value) {
  const size_t slash = s.find('/');
  if (slash == std::string_view::npos || s.find('"') != std::string_view::npos) return std::nullopt;
  auto places = [](std::string_view run) { return !run.empty() && run.find_first_not_of("#0?") == std::string_view::npos; };
  const std::string_view left = s.substr(0, slash), right = s.substr(slash + 1);
  const size_t numeratorAt = left.find_last_not_of("#0?") + 1;
  const std::string_view numerator = left.substr(numeratorAt), before = left.substr(0, numeratorAt);
  std::string_view whole;
  if (!before.empty()) {
    if (before.back() != ' ' || !places(before.substr(0, before.size() - 1))) return std::nullopt;
    whole = before.substr(0, before.size() - 1);
  }
  const bool fixed = !right.empty() && right.find_first_not_of("0123456789") == std::string_view::npos;
  if (!places(numerator) || (!fixed && !places(right)) || right.size() > 4) return std::nullopt;
  double integer = whole.empty() ? 0 : std::floor(value);
  const double fraction = value - integer;
  long long num = 0, den = 1;
  if (fixed) {
    den = std::atoll(std::string(right).c_str());
    if (den <= 0) return std::nullopt;
    num = std::llround(fraction * static_cast<double>(den));
  } else {
    long long most = 1;
    for (size_t k = 0; k < right.size(); ++k) most *= 10;
    double best = 2;
    for (long long d = 1; d < most; ++d) {
      const long long n = std::llround(fraction * static_cast<double>(d));
      const double off = std::fabs(fraction - static_cast<double>(n) / static_cast<double>(d));
      if (off < best - 1e-12) {
        best = off;
        num = n;
        den = d;
      }
    }
  }
  if (!whole.empty() && num == den) {
    integer += 1;
    num = 0;
  }
  if ((num == 0 && whole.empty()) || integer >= 1e15) return std::nullopt;
  auto placed = [](std::string digits, std::string_view spec, bool right) {
    std::string pad;
    for (size_t k = digits.size(); k < spec.size(); ++k) {
      const char kind = right ? spec[k] : spec[spec.size() - 1 - k];
      if (kind != '#') pad += kind == '0' ? '0' : ' ';
    }
    return right ? digits + pad : pad + digits;
  };
  std::string out;
  if (!whole.empty()) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", integer);
    out = integer != 0 || num == 0 ? std::string(digits) : placed("", whole, false);
    if (num == 0) return out + std::string(2 + numerator.size() + right.size(), ' ');
    out += ' ';
  }
  out += placed(std::to_string(num), numerator, false) + "/";
  out += fixed ? std::string(right) : placed(std::to_string(den), right, true);
  return out;
}

}  // namespace

std::string GeneralNumberText(double value) {
  char buffer[40];
  if (std::fabs(value) < 1e15 && value == std::floor(value))
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  else
    std::snprintf(buffer, sizeof buffer, "%.15G", value);  // 1E+20, as the producers write it
  return buffer;
}

std::optional<std::string> ShownNumber(double value, std::string_view numberFormat, std::string* why) {
  auto cannot = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  if (numberFormat.find(kForeignFormatChar) != std::string_view::npos) return cannot("数值格式含有GBK编码以外的字符");
  // Spreadsheets keep a number format to 255 characters: a longer one comes from no spreadsheet
  // (and its commas and percent signs would cost time and room to no purpose).
  if (numberFormat.size() > kLongestNumberFormat) return cannot("数值格式过长");
  if (!std::isfinite(value)) return GeneralNumberText(value);
  if (DateKindOf(numberFormat) != DateKind::kNone) {
    // A section of a number beside a date's is not shown here: each section is the one kind or
    // the other.
    for (const RawSection& section : Sections(numberFormat)) {
      const std::optional<Section> number = DateKindOf(section.text) == DateKind::kNone ? Parse(section.text) : std::nullopt;
      if (number && (number->general || number->places > 0)) return cannot("数值格式中有本程序不能显示的部分");
    }
    // A date in Chinese numerals (二〇二四年十二月一日) is not shown here.
    for (size_t at = numberFormat.find('['); at != std::string_view::npos; at = numberFormat.find('[', at + 1)) {
      size_t length = 0;
      if (NumeralsAt(numberFormat, at, &length) != Numerals::kNone) return cannot("数值格式中有本程序不能显示的部分");
    }
    return FormatSerial(value, numberFormat);
  }
  if (numberFormat.empty()) return GeneralNumberText(value);
  const std::vector<RawSection> sections = Sections(numberFormat);
  if (sections.empty()) return cannot("数值格式的条件无法识别");
  bool minus = false;
  const std::optional<size_t> index = SectionOf(sections, value, &minus);
  if (!index) return cannot("数值格式的条件都不适用于该数值");
  std::string text = sections[*index].text;
  Numerals numerals = Numerals::kNone;
  for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at)) {
    size_t length = 0;
    const Numerals asked = NumeralsAt(text, at, &length);
    if (asked == Numerals::kUnknown) return cannot("数值格式中有本程序不能显示的部分");
    if (asked != Numerals::kNone) numerals = asked;
    if (length > 0) text.erase(at, length);
    else ++at;
  }
  bool zero = false;
  std::string shown;
  if (numerals != Numerals::kNone) {
    // Chinese numerals of the number as the general format or "0" would give it.
    const std::optional<Section> section = Parse(text);
    // Digits of a whole number, or the general format's, only: a decimal point or a minus among
    // the section's texts each producer shows its own way.
    const bool plain = section && (section->general || section->places == 1) && section->shift == 0 &&
                       std::none_of(section->parts.begin(), section->parts.end(), [](const Part& p) {
                         return p.kind == '.' || (p.kind == 0 && p.text.find('-') != std::string::npos);
                       });
    if (numerals == Numerals::kCapital) {
      if (!plain || value != std::floor(value) || std::fabs(value) >= 1e12 || value < 0)
        return cannot("中文大写数字格式只用于非负整数");
      shown = ChineseDigits(static_cast<long long>(value), true);
    } else {
      if (!plain || std::fabs(value) >= 1e12) return cannot("数值格式中有本程序不能显示的部分");
      // "0" rounds to a whole number (half away from zero); the general format keeps the
      // decimals it shows.
      const std::string digits = section->general ? GeneralNumberText(std::fabs(value))
                                                  : GeneralNumberText(std::round(std::fabs(value)));
      if (digits.find_first_not_of("0123456789.") != std::string::npos) return cannot("数值格式中有本程序不能显示的部分");
      // "#" of 0 shows nothing.
      const bool none = !section->general && digits == "0" &&
                        std::any_of(section->parts.begin(), section->parts.end(), [](const Part& p) { return p.kind == '#'; });
      shown = none ? std::string() : ChineseNumerals(digits, numerals);
      minus = minus && digits.find_first_not_of("0.") != std::string::npos;
    }
    // The section's texts where they stand, before or after the digits.
    std::string before, after;
    bool digitsSeen = false;
    for (const Part& part : section->parts) {
      if (part.kind == 'G' || IsDigitPlace(part.kind)) digitsSeen = true;
      else if (part.kind == 0) (digitsSeen ? after : before) += part.text;
    }
    // A minus where the section asks for one (the only section of the format), first: before
    // texts that lead as ASCII, else as the general format writes it, or full-width under "0".
    const std::string sign = !minus ? "" : !before.empty() || section->general ? "-" : "－";
    shown = sign + before + shown + after;
    minus = false;
    zero = value == 0;
  } else if (text.find('/') != std::string::npos) {
    const std::optional<std::string> fraction = ShowFraction(text, std::fabs(value));
    if (!fraction) return cannot("数值格式的分数无法显示该数值");
    shown = *fraction;
  } else {
    const std::optional<Section> section = Parse(text);
    if (!section) return cannot("数值格式中有本程序不能显示的部分");
    shown = ShowInSection(*section, std::fabs(value), &zero);
  }
  return minus && !zero ? "-" + shown : shown;
}

std::string FormatNumber(double value, std::string_view numberFormat) {
  return ShownNumber(value, numberFormat, nullptr).value_or(GeneralNumberText(value));
}

}  // namespace xls
