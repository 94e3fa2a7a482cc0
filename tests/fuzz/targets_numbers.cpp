// Number texts: the one-pass reads (plain whole numbers of stored texts, short decimals) against
// the C library's conversion, the exact eighteen digits against printf's, and fixed texts that
// must come back unchanged, and texts without their exponent. Any difference in value aborts.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "fuzz_runner.h"
#include "model/defs/stored_number.h"

namespace tw::fuzz {
namespace {

[[noreturn]] void Differ(const char* what, const std::string& text, long double got, long double want) {
  fprintf(stderr, "[numbers] %s differs for \"%s\": %.21Lg against %.21Lg\n", what, text.c_str(), got, want);
  abort();
}

bool SameBits(long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); }

// The grammar of the general parse, the value left to strtold.
long double Reference(const std::string& text) {
  if (!core::isFltStr(text)) return 0;
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return strtold_l(text.substr(b, e - b).c_str(), nullptr, c);
}

void CheckDigits(long double v) {
  if (!std::isfinite(v) || v == 0) return;
  std::string digits;
  int intDigits = 0;
  core::EighteenDigits(v, &digits, &intDigits);
  char buf[64];
  snprintf(buf, sizeof buf, "%.17Le", std::fabs(v));
  std::string want;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') want.push_back(*p);
  const int wantInt = atoi(p + 1) + 1;
  if (digits != want || intDigits != wantInt) {
    fprintf(stderr, "[numbers] eighteen digits of %.21Lg: %s e%d against %s e%d\n", v, digits.c_str(),
            intDigits, want.c_str(), wantInt);
    abort();
  }
}

// A number text without its exponent: a few thousand characters beyond the text's own at most,
// and, when the text is a number, one that reads as that number.
void CheckPlain(const std::string& text, long double want) {
  const std::string plain = core::ExpToPlainNumber(text);
  if (plain.size() > text.size() + 10100) {
    fprintf(stderr, "[numbers] \"%s\" without exponent takes %zu characters\n", text.c_str(), plain.size());
    abort();
  }
  if (!core::isFltStr(text) || text.find_first_of(" ") != std::string::npos) return;
  if (plain.find_first_of("eE") != std::string::npos) return;  // too large: the text stays
  const long double got = core::ParseFloatDef(plain, 1);
  if (!(got == want)) Differ("number without exponent", text, got, want);
}

Register numbers(
    {"numbers",
     [] {
       return std::vector<std::string>{
           "0", "-0", "7", "-12", "123456789012345678", "-999999999999999999", "1234567890123456789",
           "0.5", "-0.25", "12.345", "0.000001", "1e5", "1.5E-3", " 42 ", "+3", "00012", "3.",
           ".5", "99999999999999999.99", "0.1000000000000000000001", "12,3", "-", "",
           "0e99999999", "0e2147483647", "-0.0E-2147483648", "1e-3000000000", "1e99999999",
           "2.5e-4951", "9.9e4932", "1e+4294967296", "-123.45e-99999999999"};
     },
     [](const std::string& input) {
       const std::string s = input.substr(0, 64);
       const long double want = Reference(s);
       const long double stored = model::StoredNumber(s);
       if (!SameBits(stored, want)) Differ("stored number", s, stored, want);
       const long double general = core::ParseFloatDef(s, 0);
       if (!SameBits(general, want)) Differ("general parse", s, general, want);
       CheckDigits(want);
       for (int decimals = 0; decimals <= 18; ++decimals) {
         if (!core::IsFixedNumberText(s, decimals)) continue;
         const std::string fixed = core::FloatToFixedText(want, decimals);
         if (fixed != s) {
           fprintf(stderr, "[numbers] fixed text \"%s\" written back as \"%s\"\n", s.c_str(), fixed.c_str());
           abort();
         }
       }
       CheckPlain(s, want);
       std::string written;
       for (int decimals : {0, 2, 6, 18}) {
         core::WriteFixedText(written, want, decimals);
         if (written != core::FloatToFixedText(want, decimals)) {
           fprintf(stderr, "[numbers] written fixed text of \"%s\" differs\n", s.c_str());
           abort();
         }
       }
     }});

}  // namespace
}  // namespace tw::fuzz
