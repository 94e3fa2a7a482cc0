/*
 * Checks file times and attribute letters against files created under a temporary root. Times are
 * TDateTime values counted in days, and a missing file yields 0, an empty text or false instead of
 * an exception.
 */
#include "core/file_times.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

using FileTimesTest = tw::testing::TempRootTest;

TEST_F(FileTimesTest, ModifyTimeRoundTripsInLocalTime) {
  ForceDir("c:\\t");
  str2file("x", "c:\\t\\时间.txt");
  TDateTime when = EncodeDate(2021, 7, 15) + EncodeTime(13, 45, 30, 250);
  ASSERT_TRUE(SetFileModifyTime("c:\\t\\时间.txt", when));
  // The tolerance is two milliseconds, written as a fraction of a day.
  EXPECT_NEAR(GetFileModifyTime("c:\\t\\时间.txt"), when, 1.0 / 86400000 * 2);
  EXPECT_GT(GetFileCreateTime("c:\\t\\时间.txt"), EncodeDate(2000, 1, 1));
  EXPECT_GT(GetFileAccessTime("c:\\t\\时间.txt"), 0);
  EXPECT_EQ(GetFileModifyTime("c:\\t\\none"), 0);
  EXPECT_EQ(GetFileCreateTime("c:\\t\\none"), 0);
  EXPECT_FALSE(SetFileModifyTime("c:\\t\\none", when));
}

TEST_F(FileTimesTest, AttributeLetters) {
  ForceDir("c:\\a\\.hidden");
  str2file("x", "c:\\a\\f.txt");
  EXPECT_EQ(GetFileAttrText("c:\\a\\f.txt"), "");
  EXPECT_EQ(GetFileAttrText("c:\\a\\.hidden\\"), "H");
  // Letters are taken in either case, and "s" is accepted but not kept.
  ASSERT_TRUE(SetFileAttrText("c:\\a\\f.txt", "rs"));
  EXPECT_EQ(GetFileAttrText("c:\\a\\f.txt"), "R");
  // The new letters replace the old set, so R goes; H does not stick to a name without a leading
  // dot.
  ASSERT_TRUE(SetFileAttrText("c:\\a\\f.txt", "H"));
  EXPECT_EQ(GetFileAttrText("c:\\a\\f.txt"), "");
  EXPECT_EQ(GetFileAttrText("c:\\a\\none"), "");
  EXPECT_FALSE(SetFileAttrText("c:\\a\\none", "R"));
}

}  // namespace
}  // namespace tw::core
