/*
 * Checks that GUID text is parsed into its fields, written back in upper case with braces, and
 * compared by value; malformed text is refused.
 */
#include "core/guid.h"

#include <gtest/gtest.h>

namespace tw::core {
namespace {

TEST(Guid, ParsesAndWritesBack) {
  // constexpr makes the parser run at compile time, as the static_assert on the fields requires.
  constexpr TGUID g = MakeGuid("{06822076-DAFC-427B-B5B4-0A213EF97988}");
  static_assert(g.D1 == 0x06822076 && g.D2 == 0xDAFC && g.D3 == 0x427B && g.D4[0] == 0xB5 &&
                g.D4[7] == 0x88);
  EXPECT_EQ(GuidToString(g), "{06822076-DAFC-427B-B5B4-0A213EF97988}");
  TGUID lower;
  ASSERT_TRUE(TryParseGuid("{06822076-dafc-427b-b5b4-0a213ef97988}", &lower));
  EXPECT_EQ(lower, g);
}

TEST(Guid, RefusesMalformedTexts) {
  const char* bad[] = {"", "06822076-DAFC-427B-B5B4-0A213EF97988",
                       "{06822076-DAFC-427B-B5B4-0A213EF9798}",
                       "{06822076-DAFC-427B-B5B40-A213EF97988}",
                       "{0682207G-DAFC-427B-B5B4-0A213EF97988}"};
  for (const char* text : bad) {
    // The output starts with a known last byte of 1, so the check below shows that a failed parse
    // leaves it untouched.
    TGUID g = MakeGuid("{00000000-0000-0000-0000-000000000001}");
    EXPECT_FALSE(TryParseGuid(text, &g)) << text;
    EXPECT_EQ(g.D4[7], 1) << text;
  }
}

}  // namespace
}  // namespace tw::core
