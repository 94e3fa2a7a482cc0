#pragma once
// Readable failure messages for GBK texts: compare byte for byte, print as UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tw::testing {

// Asserts two GBK texts are equal byte for byte; on failure shows both as UTF-8 and as hex.
::testing::AssertionResult GbkEq(const char* aExpr, const char* bExpr, std::string_view a,
                                 std::string_view b);

// The GBK text shown as UTF-8 with its bytes in hex, for use in custom messages.
std::string ShowGbk(std::string_view s);

}  // namespace tw::testing

#define EXPECT_GBK_EQ(a, b) EXPECT_PRED_FORMAT2(::tw::testing::GbkEq, a, b)
#define ASSERT_GBK_EQ(a, b) ASSERT_PRED_FORMAT2(::tw::testing::GbkEq, a, b)
