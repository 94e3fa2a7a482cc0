// Stored texts read as numbers: whole numbers read in one pass give what the general parse gives,
// and every other text is left to it.
#include "model/defs/stored_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/number_text.h"

namespace tw::model {
namespace {

TEST(StoredNumberTest, EveryTextReadsAsTheGeneralParseReadsIt) {
  const char* const texts[] = {
      "0",     "-0",     "7",       "-1",     "007",    "-000",   "123456789012345678",
      "-123456789012345678",       "1234567890123456789",     "99999999999999999999",
      "2.5",   "-0.005", "1e3",     "+5",     " 5",     "5 ",     "-",      "",
      "abc",   "12a",    "1.",      ".5",     "--1",    "0x10",   "1,000",  "9223372036854775807"};
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const long double general = core::ParseFloatDef(text, 0);
    const long double stored = StoredNumber(text);
    EXPECT_EQ(stored, general);
    EXPECT_EQ(std::signbit(stored), std::signbit(general));
  }
}

}  // namespace
}  // namespace tw::model
