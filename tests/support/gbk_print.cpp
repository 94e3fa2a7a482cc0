/*
 * Compares GBK texts as raw bytes and, when they differ, builds a message that shows each as UTF-8
 * and as hex.
 */
#include "support/gbk_print.h"

#include <cstdio>

#include "platform/text/encoding.h"

namespace tw::testing {

std::string ShowGbk(std::string_view s) {
  std::string hex;
  char buf[4];
  // Unsigned, so that byte B0 prints as B0 and is not sign-extended to FFFFFFB0; two digits and
  // the terminator fit buf.
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    if (!hex.empty()) hex += ' ';
    hex += buf;
  }
  return "\"" + text::GbkToUtf8(s) + "\" [" + hex + "]";
}

::testing::AssertionResult GbkEq(const char* aExpr, const char* bExpr, std::string_view a,
                                 std::string_view b) {
  if (a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "Expected equality of " << aExpr << " and " << bExpr
                                       << "\n  " << aExpr << " = " << ShowGbk(a) << "\n  "
                                       << bExpr << " = " << ShowGbk(b);
}

}  // namespace tw::testing
