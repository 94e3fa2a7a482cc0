/*
 * Turns doubles into script text by way of decimal digit strings. ToDecimal takes the magnitude
 * apart into digits and a power of ten, RoundTo cuts that to the wanted length, and the writers
 * lay the digits out in fixed, exponent or mask form. Rounding on digits rather than on the double
 * keeps halves going away from zero. The sign is not kept in the digits, so each caller deals with
 * it separately. FormatFloatText splits the mask into sections, measures the chosen one with
 * Analyse and lets ApplySection walk it again to write the text.
 */
#include "platform/scriptengine/float_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/scriptengine/value.h"

namespace se {

namespace {

// A finite magnitude as decimal digits: value = 0.d1d2d3... * 10^exp. No digits means zero.
struct Decimal {
  // The point stands before the first digit: 1234.5 is "12345" with exp 4, and 0.05 is "5" with
  // exp -1.
  std::string digits;
  int exp = 0;
  bool zero() const { return digits.empty(); }
};

// The magnitude of x correctly rounded to sig significant digits (at most 17).
Decimal ToDecimal(double x, int sig) {
  Decimal d;
  x = std::fabs(x);
  // Infinity and NaN come back without digits, just like zero, so a caller that must tell them
  // apart tests for them first.
  if (x == 0 || !std::isfinite(x)) return d;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", sig - 1, x);
  const char* e = buf;
  while (*e && *e != 'e') {
    if (*e >= '0' && *e <= '9') d.digits += *e;
    ++e;
  }
  // printf puts one digit before the point while Decimal puts none, hence the added 1: 1234.5
  // prints as 1.2345e+03 and gets exp 4.
  d.exp = std::atoi(e + 1) + 1;
  return d;
}

// Keeps keep significant digits, rounding half away from zero.
void RoundTo(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  // With a negative keep the value is below a tenth of the last place kept, so it can't round up
  // to anything but zero.
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      // The carry ran off the front. 9.99 kept to two digits turns "99" into "00", then "10" with
      // exp raised from 1 to 2, which is 10.
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();
      // With keep 0 there is no digit left to raise: 0.6 to no decimals becomes "1" with exp 1,
      // which is 1.
      if (d.digits.empty()) d.digits = "1";
      ++d.exp;
    }
  }
  if (d.digits.find_first_not_of('0') == std::string::npos) d.digits.clear();
}

// Positions outside the stored digits read as zero, which supplies both the zeros after the point
// in 0.05 and the trailing ones of 1200 kept as "12".
char DigitAt(const Decimal& d, int i) {
  return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
}

std::string Group(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[i];
    // A comma follows a digit when the number of digits still to come is a multiple of three,
    // except at the end: "1234567" gives "1,234,567".
    if ((n - i - 1) % 3 == 0 && i != n - 1) out += ',';
  }
  return out;
}

// Integer part (no leading zeros, "" for zero) and decimals fraction digits of a rounded value.
void SplitFixed(const Decimal& d, int decimals, std::string& ip, std::string& fp) {
  ip.clear();
  fp.clear();
  if (!d.zero())
    for (int i = 0; i < d.exp; ++i) ip += DigitAt(d, i);
  // The fraction starts at index exp, which may be negative: "5" with exp -1 and two decimals
  // reads indexes -1 and 0 and gives "05".
  for (int i = 0; i < decimals; ++i) fp += d.zero() ? '0' : DigitAt(d, d.exp + i);
}

Decimal RoundedFixed(double x, int decimals) {
  Decimal d = ToDecimal(x, 17);
  // exp counts the digits before the point, so exp + decimals is the number to keep. 1234.5
  // without decimals keeps 4 digits and becomes 1235.
  if (!d.zero()) RoundTo(d, d.exp + decimals);
  return d;
}

std::string ExponentDigits(int e, int min_digits, bool always_sign) {
  std::string n = std::to_string(std::abs(e));
  if (static_cast<int>(n.size()) < min_digits) n.insert(0, min_digits - n.size(), '0');
  if (e < 0) return "-" + n;
  return always_sign ? "+" + n : n;
}

}  // namespace

std::string FixedText(double x, int decimals, bool grouped) {
  std::string ip, fp;
  SplitFixed(RoundedFixed(x, decimals), decimals, ip, fp);
  if (ip.empty()) ip = "0";
  if (grouped) ip = Group(ip);
  return decimals > 0 ? ip + "." + fp : ip;
}

std::string ExponentText(double x, int digits) {
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  Decimal d = ToDecimal(x, 17);
  RoundTo(d, digits);
  std::string out(1, DigitAt(d, 0));
  if (digits > 1) {
    out += '.';
    for (int i = 1; i < digits; ++i) out += DigitAt(d, i);
  }
  // One digit stands before the point, so the written exponent is one less than exp. Zero has no
  // meaningful exp and is written with +000.
  return out + "E" + ExponentDigits(d.zero() ? 0 : d.exp - 1, 3, true);
}

std::string FloatToText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  // Fifteen significant digits; fixed notation from 0.00001 up to fifteen integer digits.
  Decimal d = ToDecimal(v, 15);
  // Negative zero ends here too and gets no minus sign.
  if (d.zero()) return "0";
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  int e = d.exp - 1;
  if (e < -5 || e >= 15) {
    out += d.digits[0];
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    return out + "E" + ExponentDigits(e, 1, false);
  }
  // A magnitude below 0.1 needs -exp zeros after the point: 0.00012 is "12" with exp -3 and gives
  // "0.00012".
  if (d.exp <= 0) return out + "0." + std::string(-d.exp, '0') + d.digits;
  std::string ip, fp;
  for (int i = 0; i < d.exp; ++i) ip += DigitAt(d, i);
  for (int i = d.exp; i < static_cast<int>(d.digits.size()); ++i) fp += d.digits[i];
  return out + ip + (fp.empty() ? "" : "." + fp);
}

// ---- FormatFloat masks ----------------------------------------------------------------------

namespace {

std::vector<std::string> SplitSections(const std::string& mask) {
  std::vector<std::string> out(1);
  // A semicolon inside quotes is literal text. The quote marks stay in the section because Analyse
  // and ApplySection track them again.
  char quote = 0;
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

// What one section asks for.
struct MaskInfo {
  int int_places = 0;  // digit placeholders before the point
  int min_int = 0;     // integer digits always shown (from the first '0' to the point)
  int decimals = 0;    // digit placeholders after the point
  int min_dec = 0;     // up to the last '0' after the point
  bool grouped = false;
  bool has_digits = false;
  bool exponent = false;
  bool exp_sign = false;  // "E+": the exponent always has a sign
  int exp_digits = 0;
};

bool IsExponentAt(const std::string& s, size_t i) {
  // An E without a sign after it is ordinary literal text.
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// Measures a section without writing anything. "#,##0.0#" gives int_places 4, min_int 1, decimals
// 2, min_dec 1 and grouping.
MaskInfo Analyse(const std::string& s) {
  MaskInfo m;
  bool point = false;
  int first_zero = -1;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (m.exponent) {
      if (c == '0') ++m.exp_digits;
    } else if (c == '0' || c == '#') {
      m.has_digits = true;
      if (point) {
        ++m.decimals;
        if (c == '0') m.min_dec = m.decimals;
      } else {
        // The position of the first '0' is kept because the '#' places after it are forced as
        // well: "0##" shows at least three digits.
        if (c == '0' && first_zero < 0) first_zero = m.int_places;
        ++m.int_places;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else if (c == ',') {
      m.grouped = true;
    } else if (IsExponentAt(s, i) && m.has_digits) {
      m.exponent = true;
      m.exp_sign = s[i + 1] == '+';
      ++i;
    }
  }
  if (first_zero >= 0) m.min_int = m.int_places - first_zero;
  return m;
}

// Writes x (its magnitude) through one section; neg puts a minus sign in front.
std::string ApplySection(const std::string& s, const MaskInfo& m, double x, bool neg) {
  std::string ip, fp, exp_text;
  if (m.exponent) {
    // At least one digit leads the exponent form. 1234.5 through "00.0E+00" keeps three digits,
    // "12" and "3", with exponent 4 - 2, giving "12.3E+02".
    int lead = std::max(m.int_places, 1);
    Decimal d = ToDecimal(x, 17);
    RoundTo(d, lead + m.decimals);
    for (int i = 0; i < lead; ++i) ip += DigitAt(d, i);
    for (int i = 0; i < m.decimals; ++i) fp += DigitAt(d, lead + i);
    exp_text = ExponentDigits(d.zero() ? 0 : d.exp - lead, m.exp_digits, m.exp_sign);
    size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "" : ip.substr(nz);
  } else {
    SplitFixed(RoundedFixed(x, m.decimals), m.decimals, ip, fp);
  }
  while (static_cast<int>(fp.size()) > m.min_dec && fp.back() == '0') fp.pop_back();
  while (static_cast<int>(ip.size()) < m.min_int) ip.insert(0, "0");
  // Grouping comes after the zero padding so that padded zeros are grouped too: 5 through "0,000"
  // gives "0,005".
  if (m.grouped && !ip.empty()) ip = Group(ip);

  std::string out = neg ? "-" : "";
  // The whole integer part goes out at the first integer placeholder, so 1234 through "#" loses no
  // digits; later placeholders add nothing.
  bool int_done = false, point_done = false;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      else out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if ((c == '0' || c == '#') && !point_done) {
      if (!int_done) out += ip;
      int_done = true;
    } else if (c == '0' || c == '#') {
      // fraction placeholders: the digits went out with the point
    } else if (c == '.' && !point_done) {
      // A mask such as ".00" has no integer placeholder, so the integer part goes out just before
      // the point.
      if (!int_done) out += ip;
      int_done = point_done = true;
      // The point disappears with an empty fraction: 2 through "0.##" gives "2".
      if (!fp.empty()) out += "." + fp;
    } else if (c == ',') {
    } else if (IsExponentAt(s, i) && m.exponent) {
      out += std::string(1, c) + exp_text;
      // Skips the sign and the zeros of the exponent, which exp_text has already covered.
      ++i;
      while (i + 1 < s.size() && s[i + 1] == '0') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string FormatFloatText(const std::string& mask, double x) {
  if (!std::isfinite(x)) return FloatToText(x);
  std::vector<std::string> sec = SplitSections(mask);
  auto usable = [&](size_t i) { return i < sec.size() && !sec[i].empty(); };
  if (!usable(0) && !usable(1) && !usable(2)) return FloatToText(x);
  const std::string& pos = sec[0];
  if (x == 0 && usable(2)) return ApplySection(sec[2], Analyse(sec[2]), 0, false);
  bool neg = x < 0;
  const std::string& s = neg && usable(1) ? sec[1] : pos;
  MaskInfo m = Analyse(s);
  // A value that rounds to zero is written as zero: by the zero section when there is one and
  // without a minus sign otherwise.
  bool rounds_to_zero = m.has_digits && !m.exponent && RoundedFixed(x, m.decimals).zero();
  if (rounds_to_zero && usable(2)) return ApplySection(sec[2], Analyse(sec[2]), 0, false);
  // The automatic minus belongs to the first section; a negative section writes its own sign as
  // literal text. -0.004 through "0.00" gives "0.00".
  return ApplySection(s, m, x, neg && &s == &pos && !rounds_to_zero);
}

}  // namespace se
