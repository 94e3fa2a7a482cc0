#include "core/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/exception.h"
#include "platform/text/gbk.h"

namespace tw::core {

// v * 10^(17 - X), X the decimal exponent, is m * 5^s * 2^k exactly (v = m * 2^e), rounded to
// a whole number with halves to even as printf rounds. The significand and exponent are read
// from the bits (no library calls, no control word switch).
bool EighteenDigitsWhole(long double v, uint64_t* digits, int* intDigits) {
  if (!(v >= 1e-10L && v < 1e18L)) return false;
  static constexpr uint64_t kLow = 100000000000000000ull, kHigh = 1000000000000000000ull;
  static const std::array<uint64_t, 28> kPowersOf5 = [] {
    std::array<uint64_t, 28> powers{};
    powers[0] = 1;
    for (size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 5;
    return powers;
  }();
  static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended long double");
  uint64_t mantissa = 0;  // v = mantissa * 2^e, the integer bit set (v is normal here)
  uint16_t signExponent = 0;
  std::memcpy(&mantissa, &v, sizeof mantissa);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&v) + 8, sizeof signExponent);
  const int binary = (signExponent & 0x7FFF) - 16382;  // v = fraction * 2^binary, fraction in [0.5, 1)
  const int e = binary - 64;
  // v >= 2^(binary-1) bounds the decimal exponent from below; it is that or one more.
  const double bound = (binary - 1) * 0.30102999566398119521;
  int exponent = static_cast<int>(bound);
  if (exponent > bound) --exponent;  // the floor
  for (int attempt = 0; attempt < 2; ++attempt, ++exponent) {
    const int s = 17 - exponent;
    if (s < 0 || s >= static_cast<int>(kPowersOf5.size())) return false;
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kPowersOf5[s];
    const int shift = s + e;  // the scaled value is product * 2^shift
    unsigned __int128 whole = product, rest = 0, half = 0;
    if (shift > 0) {
      if (shift > 63) return false;
      whole = product << shift;
    } else if (shift < 0) {
      if (-shift > 120) return false;
      whole = product >> -shift;
      rest = product & ((static_cast<unsigned __int128>(1) << -shift) - 1);
      half = static_cast<unsigned __int128>(1) << (-shift - 1);
    }
    if (whole >= kHigh) continue;  // the exponent is one more
    if (whole < kLow) return false;
    uint64_t n = static_cast<uint64_t>(whole);
    if (rest > half || (rest != 0 && rest == half && (n & 1))) ++n;
    int place = exponent + 1;
    if (n == kHigh) {
      n = kLow;
      ++place;
    }
    *digits = n;
    *intDigits = place;
    return true;
  }
  return false;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// A checked number text of at most 19 significant digits, no exponent and at most 27 decimals:
// the digits as an integer and the power of ten are both exact long doubles, so one division
// or product rounds exactly as strtold does (and skips its copy and locale work).
bool QuickDecimal(std::string_view s, long double* value) {
  static const std::array<long double, 28> kPowers = [] {
    std::array<long double, 28> powers{};
    powers[0] = 1;
    for (size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
    return powers;
  }();
  size_t i = 0;
  const bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') ++i;
  uint64_t digits = 0;
  int significant = 0, decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      point = true;
      continue;
    }
    if (!IsDigit(c)) return false;  // an exponent
    if (point) ++decimals;
    if (digits == 0 && c == '0') continue;
    if (++significant > 19) return false;
    digits = digits * 10 + static_cast<uint64_t>(c - '0');
  }
  if (decimals >= static_cast<int>(kPowers.size())) return false;
  const long double v = static_cast<long double>(digits) / kPowers[static_cast<size_t>(decimals)];
  *value = negative ? -v : v;
  return true;
}

// The digits and exponent printf writes for |v| with precision (at least 18) digits.
void WrittenDigits(long double v, int precision, std::string* digits, int* intDigits) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*Le", std::max(precision, 18) - 1, std::fabs(v));
  digits->clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (IsDigit(*p)) digits->push_back(*p);
  int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  *intDigits = exponent + 1;
}

// Rounds a digit string to keep digits, a decimal half going up; a carry out of the first
// digit prepends "1" and raises *intDigits.
void RoundDigits(std::string* digits, size_t keep, int* intDigits) {
  if (keep >= digits->size()) return;
  bool up = (*digits)[keep] >= '5';
  digits->resize(keep);
  if (!up) return;
  size_t i = digits->size();
  while (i > 0 && (*digits)[i - 1] == '9') (*digits)[--i] = '0';
  if (i > 0) {
    ++(*digits)[i - 1];
  } else {
    digits->insert(digits->begin(), '1');
    if (digits->size() > keep && keep > 0) digits->pop_back();
    ++*intDigits;
  }
}

bool EighteenDigitsExactly(long double v, std::string* digits, int* intDigits) {
  uint64_t n = 0;
  if (!EighteenDigitsWhole(v, &n, intDigits)) return false;
  digits->assign(18, '0');
  for (size_t i = 18; i-- > 0; n /= 10) (*digits)[i] = static_cast<char>('0' + n % 10);
  return true;
}

// Decimal digits of |v| rounded to precision significant digits: v = 0.digits * 10^intDigits.
// Trailing zeros are kept. The value is first written with 18 digits and that text rounded,
// so decimal halves go up as users expect (12345 to 4 digits is 1235). v must be finite and
// not zero.
void SignificantDigits(long double v, int precision, std::string* digits, int* intDigits) {
  if (precision <= 18) EighteenDigits(v, digits, intDigits);
  else WrittenDigits(v, precision, digits, intDigits);
  RoundDigits(digits, static_cast<size_t>(precision), intDigits);
}

}  // namespace

void EighteenDigits(long double v, std::string* digits, int* intDigits) {
  if (!EighteenDigitsExactly(std::fabs(v), digits, intDigits)) WrittenDigits(v, 18, digits, intDigits);
}

bool TryParseInt(std::string_view text, int* value) {
  // The usual text, up to nine plain digits, read at once.
  if (!text.empty() && text.size() <= 9) {
    int v = 0;
    size_t k = 0;
    for (; k < text.size() && IsDigit(text[k]); ++k) v = v * 10 + (text[k] - '0');
    if (k == text.size()) {
      *value = v;
      return true;
    }
  }
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t acc = 0;
  for (; i < text.size(); ++i) {
    int d = hex ? HexDigitValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) return false;
    acc = acc * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    if (acc > 0xFFFFFFFFull) return false;
  }
  int64_t result;
  if (hex) {
    result = static_cast<int32_t>(static_cast<uint32_t>(acc));
    if (negative) result = -result;
    if (result > INT32_MAX) return false;  // "-$80000000"
  } else {
    result = negative ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc);
    if (result < INT32_MIN || result > INT32_MAX) return false;
  }
  *value = static_cast<int>(result);
  return true;
}

int ParseIntDef(std::string_view text, int def) {
  int v = def;
  return TryParseInt(text, &v) ? v : def;
}

bool isIntStr(std::string_view text) {
  int v;
  return TryParseInt(text, &v);
}

bool TryParseFloat(std::string_view text, long double* value) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  std::string_view s = text.substr(b, e - b);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  if (QuickDecimal(s, value)) return true;
  std::string copy(s);
  errno = 0;
  long double v = strtold_l(copy.c_str(), nullptr, CLocale());
  if (errno == ERANGE && std::isinf(v)) return false;
  *value = v;
  return true;
}

bool isFltStr(std::string_view text) {
  long double v;
  return TryParseFloat(text, &v);
}

long double ParseFloatDef(std::string_view text, long double def) {
  long double v;
  return TryParseFloat(text, &v) ? v : def;
}

double ParseFloatDefDouble(std::string_view text, double def) {
  long double v;
  return TryParseFloat(text, &v) ? static_cast<double>(v) : def;
}

bool TryRoundToInt(long double v, int* out) {
  if (!std::isfinite(v)) return false;
  long double r = std::nearbyintl(v);  // default rounding: halves to even
  if (r < INT32_MIN || r > INT32_MAX) return false;
  *out = static_cast<int>(r);
  return true;
}

int RoundEven(double value) {
  if (!std::isfinite(value)) return 0;
  const double r = std::nearbyint(value);  // default rounding: halves to even
  if (r <= INT32_MIN) return INT32_MIN;
  if (r >= INT32_MAX) return INT32_MAX;
  return static_cast<int>(r);
}

int ParseIntRoundDef(std::string_view text, int def) {
  long double v;
  int r;
  if (!TryParseFloat(text, &v) || !TryRoundToInt(v, &r)) return def;
  return r;
}

std::string FloatToGeneralText(long double value, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  if (precision < 1) precision = 1;
  if (precision > 19) precision = 19;
  std::string digits;
  int intDigits;
  SignificantDigits(value, precision, &digits, &intDigits);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = value < 0 ? "-" : "";
  int exponent = intDigits - 1;
  if (exponent < -4 || exponent >= precision) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (intDigits > 0) {
    size_t n = static_cast<size_t>(intDigits);
    if (digits.size() <= n) {
      out += digits + std::string(n - digits.size(), '0');
    } else {
      out += digits.substr(0, n) + "." + digits.substr(n);
    }
  } else {
    out += "0." + std::string(static_cast<size_t>(-intDigits), '0') + digits;
  }
  return out;
}

std::string FloatToFixedText(long double value, int decimals, int precision) {
  std::string out;
  WriteFixedText(out, value, decimals, precision);
  return out;
}

void WriteFixedText(std::string& out, long double value, int decimals, int precision) {
  if (std::isnan(value)) {
    out = "NAN";
    return;
  }
  if (std::isinf(value)) {
    out = value < 0 ? "-INF" : "INF";
    return;
  }
  if (decimals < 0) decimals = 0;
  if (precision < 1) precision = 1;
  if (precision > 19) precision = 19;
  // A whole number of no more digits than kept is its digits and zero decimals: what the
  // rounding below comes to, without it (most results of sums and products of entered values).
  if (precision >= 15 && std::fabs(value) < 1e15L && value == std::truncl(value)) {
    char text[24];
    const auto whole = static_cast<long long>(value);
    out.clear();  // and appended to: no overlap to allow for, as assign would
    out.append(text, std::to_chars(text, text + sizeof text, whole).ptr);
    if (decimals > 0) {
      out += '.';
      out.append(static_cast<size_t>(decimals), '0');
    }
    return;
  }
  std::string digits;
  int intDigits = 0;
  if (value != 0) SignificantDigits(value, precision, &digits, &intDigits);
  // Round the decimal digits at the last place shown, halves away from zero.
  long keep = static_cast<long>(intDigits) + decimals;
  if (keep < 0) {
    digits.clear();
  } else {
    RoundDigits(&digits, static_cast<size_t>(keep), &intDigits);
  }
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  out.assign(value < 0 && !zero ? "-" : "");
  if (zero || intDigits <= 0) {
    out += "0";
  } else {
    for (int i = 0; i < intDigits; ++i)
      out += static_cast<size_t>(i) < digits.size() ? digits[static_cast<size_t>(i)] : '0';
  }
  if (decimals > 0) {
    out += '.';
    for (int i = 0; i < decimals; ++i) {
      long idx = static_cast<long>(intDigits) + i;
      out += !zero && idx >= 0 && static_cast<size_t>(idx) < digits.size()
                 ? digits[static_cast<size_t>(idx)]
                 : '0';
    }
  }
}

std::string FloatToPlainText(int precision, long double value) {
  std::string general = FloatToGeneralText(value, precision);
  if (general.find('E') == std::string::npos) return general;
  if (!std::isfinite(value)) return general;
  return FloatToFixedText(value, 18, precision);
}

bool IsFixedNumberText(std::string_view text, int decimals) {
  if (decimals < 0) return false;
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  const size_t start = i;
  bool zero = true;
  for (; i < text.size() && IsDigit(text[i]); ++i) zero = zero && text[i] == '0';
  const size_t whole = i - start;
  if (whole == 0 || (whole > 1 && text[start] == '0')) return false;
  if (decimals > 0) {
    if (i >= text.size() || text[i] != '.') return false;
    const size_t point = ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i) zero = zero && text[i] == '0';
    if (i - point != static_cast<size_t>(decimals)) return false;
  }
  return i == text.size() && whole + decimals <= 18 && !(zero && start == 1);
}

std::string FormatDecimalText(std::string_view numberText, int decimals) {
  long double v;
  if (!TryParseFloat(numberText, &v)) return std::string();
  if (decimals < 0) return std::string(numberText);
  std::string out = FloatToFixedText(v, decimals, 18);
  if (out.size() >= 18) out = FloatToGeneralText(v, 16);
  return out;
}

// More decimal places than lie between the largest extended number and the smallest above 0.
constexpr long double kExtendedDigitsRange = 10000;

std::string ExpToPlainNumber(std::string_view text) {
  size_t e = text.find('e');
  if (e == std::string_view::npos) e = text.find('E');
  if (e == std::string_view::npos) return std::string(text);
  std::string mantissa(text.substr(0, e));
  // A zero has no digit to move: whatever its exponent, it is its mantissa.
  if (mantissa.find_first_of("123456789") == std::string::npos) return mantissa;
  // The exponent as a whole number (halves to the even one), beyond 32 bits as well.
  long double exponent = 0;
  if (!TryParseFloat(text.substr(e + 1), &exponent)) exponent = 0;
  exponent = std::nearbyint(exponent);
  // Beyond the mantissa's digits and the whole range of extended numbers the text is no number
  // to write out: below it one that reads as 0, above it one that does not read at all.
  const long double bound = static_cast<long double>(mantissa.size()) + kExtendedDigitsRange;
  if (exponent < -bound) return "0";
  if (exponent > bound) return std::string(text);
  const long k = static_cast<long>(exponent);
  bool negative = false;
  if (!mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+')) {
    negative = mantissa[0] == '-';
    mantissa.erase(0, 1);
  }
  std::string out;
  size_t point = mantissa.find('.');
  if (k == 0) {
    out = mantissa;
  } else if (k > 0) {
    size_t uk = static_cast<size_t>(k);
    if (point == std::string::npos) {
      out = mantissa + std::string(uk, '0');
    } else {
      size_t after = mantissa.size() - point - 1;
      std::string intPart = mantissa.substr(0, point), frac = mantissa.substr(point + 1);
      if (after > uk)
        out = intPart + frac.substr(0, uk) + "." + frac.substr(uk);
      else
        out = intPart + frac + std::string(uk - after, '0');
    }
  } else {
    long shift = -static_cast<long>(k);
    if (point == std::string::npos) point = mantissa.size();
    std::string digits = mantissa.substr(0, point);
    if (point < mantissa.size()) digits += mantissa.substr(point + 1);
    long newPoint = static_cast<long>(point) - shift;
    if (newPoint <= 0)
      out = "0." + std::string(static_cast<size_t>(-newPoint), '0') + digits;
    else
      out = digits.substr(0, static_cast<size_t>(newPoint)) + "." +
            digits.substr(static_cast<size_t>(newPoint));
  }
  return negative ? "-" + out : out;
}

bool IsPercentText(std::string_view text) {
  if (text.empty() || text.back() != '%') return false;
  int v;
  return TryParseInt(text.substr(0, text.size() - 1), &v) && v >= 0 && v <= 100;
}

int PercentKind(std::string_view text) {
  if (isIntStr(text)) return 0;
  if (IsPercentText(text)) return 1;
  return -1;
}

long double PercentToFloat(std::string_view text) {
  if (!IsPercentText(text)) throw Exception("百分比转换异常");
  return ParseIntDef(text.substr(0, text.size() - 1), 0) / 100.0L;
}

int IntOrPercentOf(int base, std::string_view text) {
  int v;
  if (TryParseInt(text, &v)) return v;
  if (IsPercentText(text)) {
    int r = 0;
    TryRoundToInt(base * PercentToFloat(text), &r);  // at most |base|: always fits
    return r;
  }
  throw Exception("既不是整数也不是百分比");
}

std::string strToHex(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string hexToStr(std::string_view hex) {
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
    out += static_cast<char>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
  }
  return out;
}

int HexTextToInt(std::string_view hex) {
  uint64_t acc = 0;
  for (size_t i = 0; i < hex.size(); ++i) {
    int d = HexDigitValue(hex[i]);
    if (d < 0) throw Exception("不合法的字符:" + std::string(hex.substr(i, text::CharLengthAt(hex, i))));
    acc = acc * 16 + static_cast<uint64_t>(d);
    if (acc > 0xFFFFFFFFull) throw Exception("十六进制数超出范围:" + std::string(hex));
  }
  return static_cast<int32_t>(static_cast<uint32_t>(acc));
}

int HexTextToIntDef(std::string_view hex, int def) {
  if (hex.size() > 8) {
    size_t first = hex.find_first_not_of('0');
    if (first != std::string_view::npos && hex.size() - first > 8) return def;
  }
  for (char c : hex)
    if (HexDigitValue(c) < 0) return def;
  return HexTextToInt(hex);
}

std::string IntToHexText(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(value));
  return buf;
}

int ParseColorText(std::string_view text, int def) {
  if (text.empty()) return def;
  if (text[0] == '#') {
    if (text.size() != 7) return def;
    int v[6];
    for (int i = 0; i < 6; ++i)
      if ((v[i] = HexDigitValue(text[static_cast<size_t>(i) + 1])) < 0) return def;
    int r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
    return r + g * 256 + b * 65536;
  }
  return ParseIntDef(text, def);
}

}  // namespace tw::core
