/*
 * Writes one number by a printf-like format that is parsed by hand. FormatNumberText walks the
 * format once, copying plain text, and at the single conversion lets ReadFormatItem fill a
 * FormatItem and Convert turn the value into text. The bounds are checked while reading, so
 * Convert can count on a width up to 100 and a precision up to 30. Any failure ends the call with
 * false and leaves the output as it was.
 */
#include "formula/format_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/chinese_number.h"
#include "core/number_text.h"
#include "formula/numeric_helpers.h"

namespace tw::engine {
namespace {

constexpr int kMaxWidth = 100;
constexpr int kMaxPrecision = 30;

struct FormatItem {
  bool left = false;
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  bool has_dot = false;
  bool has_digits = false;
  char conversion = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "[-][digits][.digits]letter" at pos (just after "%"); advances past the letter.
bool ReadFormatItem(std::string_view f, size_t* pos, FormatItem* item) {
  size_t p = *pos;
  if (p < f.size() && f[p] == '-') {
    item->left = true;
    ++p;
  }
  auto read_number = [&](int* n) {
    size_t start = p;
    int64_t value = 0;
    while (p < f.size() && IsDigit(f[p])) {
      value = value * 10 + (f[p] - '0');
      // Held at 1000 so that a long run of digits cannot overflow but still lies above both
      // limits: "%99999D" is refused.
      if (value > 1000) value = 1000;
      ++p;
    }
    if (p > start) {
      *n = static_cast<int>(value);
      item->has_digits = true;
    }
  };
  read_number(&item->width);
  if (p < f.size() && f[p] == '.') {
    item->has_dot = true;
    ++p;
    // A "." without digits means precision 0, not the default.
    item->precision = 0;
    read_number(&item->precision);
  }
  if (p >= f.size()) return false;
  char c = f[p];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (std::string_view("ODXUFNEG").find(c) == std::string_view::npos) return false;
  item->conversion = c;
  *pos = p + 1;
  return item->width <= kMaxWidth && item->precision <= kMaxPrecision;
}

std::string Pad(std::string body, int width, bool left) {
  // The width counts bytes and never cuts; -1 or a width below the body's size changes nothing.
  if (width > static_cast<int>(body.size())) {
    std::string fill(width - body.size(), ' ');
    body = left ? body + fill : fill + body;
  }
  return body;
}

std::string LeastDigits(std::string digits, int least) {
  if (least > static_cast<int>(digits.size())) digits.insert(0, least - digits.size(), '0');
  return digits;
}

// Digits of a value in base 8 or 16; a negative value as its two's complement pattern.
std::string BaseDigits(int64_t i, int base) {
  // -1 becomes FFFFFFFF in base 16, while -2147483649 does not fit 32 bits and becomes
  // FFFFFFFF7FFFFFFF.
  uint64_t u = i >= INT32_MIN && i < 0 ? static_cast<uint32_t>(static_cast<int32_t>(i))
                                       : static_cast<uint64_t>(i);
  const char* digits = "0123456789ABCDEF";
  std::string out;
  // The test comes last so that 0 still gives one digit.
  do {
    out.insert(out.begin(), digits[u % base]);
    u /= base;
  } while (u != 0);
  return out;
}

std::string GroupThousands(const std::string& fixed) {
  size_t start = fixed[0] == '-' ? 1 : 0;
  size_t dot = fixed.find('.');
  size_t end = dot == std::string::npos ? fixed.size() : dot;
  std::string out = fixed.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    out += fixed[i];
    // Counts the whole digits still to come: "-1234567.50" gets a comma where 6 and 3 remain and
    // becomes "-1,234,567.50".
    size_t rest = end - i - 1;
    if (rest > 0 && rest % 3 == 0) out += ',';
  }
  return out + fixed.substr(end);
}

bool Convert(const FormatItem& item, long double value, std::string* body) {
  long double rounded = RoundHalfAway(value);
  // Must come before the cast, which is undefined outside int64_t, and also keeps -i below from
  // overflowing. It holds for every conversion, so "%E" refuses 1e19 too.
  if (std::fabs(rounded) >= 9.2e18L) return false;
  int64_t i = static_cast<int64_t>(rounded);
  switch (item.conversion) {
    case 'O': {
      // For the value 8, "%5O" gives "00010", with the width used as least digits and no padding,
      // while "%5.3O" gives "  010".
      int least = item.has_dot ? item.precision : std::max(item.width, 0);
      int width = item.has_dot ? item.width : -1;
      *body = Pad(LeastDigits(BaseDigits(i, 8), least), width, item.left);
      return true;
    }
    case 'D': {
      // The sign is added after the zeros and before the blanks: "%6.3D" writes -7 as "  -007".
      std::string digits = LeastDigits(std::to_string(i < 0 ? -i : i), item.precision);
      *body = Pad(i < 0 ? "-" + digits : digits, item.width, item.left);
      return true;
    }
    case 'X':
      *body = Pad(LeastDigits(BaseDigits(i, 16), item.precision), item.width, item.left);
      return true;
    case 'U':
      if (item.has_digits || item.has_dot || item.left) return false;
      *body = core::IntToChineseDigits(i);
      return true;
    case 'F':
    case 'N': {
      std::string fixed = core::FloatToFixedText(value, item.precision < 0 ? 2 : item.precision);
      *body = Pad(item.conversion == 'N' ? GroupThousands(fixed) : fixed, item.width, item.left);
      return true;
    }
    default: {  // 'E', 'G'
      char buf[256];
      int precision = item.precision < 0 ? 15 : std::max(item.precision, 1);
      // The format given to snprintf is built here from checked numbers, never from the task.
      if (item.conversion == 'E') {
        // Precision counts significant digits, but "E" in C counts those after the point, hence
        // one less: "%.3E" writes 1234 as "1.23E+03". The least value of 1 set above keeps this
        // from going negative, which C would read as no precision.
        std::snprintf(buf, sizeof buf, "%.*LE", precision - 1, value);
      } else {
        std::snprintf(buf, sizeof buf, "%.*LG", precision, value);
      }
      *body = Pad(buf, item.width, item.left);
      return true;
    }
  }
}

}  // namespace

bool FormatNumberText(std::string_view format, long double value, std::string* out) {
  if (!std::isfinite(value)) return false;
  std::string result;
  bool converted = false;
  for (size_t pos = 0; pos < format.size();) {
    char c = format[pos];
    if (c != '%') {
      result += c;
      ++pos;
      continue;
    }
    // This does not count as the conversion: "%D%%" writes 42 as "42%", but "%%" alone makes the
    // call fail.
    if (pos + 1 < format.size() && format[pos + 1] == '%') {
      result += '%';
      pos += 2;
      continue;
    }
    if (converted) return false;
    ++pos;
    FormatItem item;
    std::string body;
    if (!ReadFormatItem(format, &pos, &item) || !Convert(item, value, &body)) return false;
    result += body;
    converted = true;
  }
  if (!converted) return false;
  *out = result;
  return true;
}

}  // namespace tw::engine
