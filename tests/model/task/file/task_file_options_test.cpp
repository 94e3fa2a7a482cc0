/*
 * Feeds option texts to ReadTaskFileOptions and checks the typed values it returns, from the
 * defaults through unquoting and unescaping to numbers that do not fit.
 */
#include "model/task/file/task_file_options.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tw::model {
namespace {

TEST(TaskFileOptionsTest, AnEmptyTextGivesTheDefaults) {
  const TTaskFileOptions options = ReadTaskFileOptions("");
  EXPECT_EQ(options.DefaultDec, 0);
  EXPECT_EQ(options.AddProps, "");
  EXPECT_EQ(options.CalcSequenceText, "");
  // Only the fourth flag is on when the text says nothing.
  EXPECT_EQ(options.InfoShowFlags, (std::array<bool, 6>{false, false, false, true, false, false}));
}

TEST(TaskFileOptionsTest, InterpretedOptionsAreReadUnquotedAndUnescaped) {
  const std::string text =
      "addprops=\"a=1;b=2\"\r\n"
      "DEFAULTDEC=3\r\n"
      "unitcodevalue=01\r\n"
      "unitcodename=元\r\n"
      "updateTime=20240102\r\n"
      "rowvisible.hz=L\\u01R1\r\n"
      "upidAudit.zz=len(@upid)=4\r\n"
      "expCalcSequence=a\\\\u20b\r\n"
      "TaskOption.showRptInInfo=true\r\n"
      "TaskOption.showInfoInInfo=TRUE\r\n"
      "TaskOption.showExpInInfo=\r\n"
      "other=x";
  const TTaskFileOptions options = ReadTaskFileOptions(text);
  EXPECT_EQ(options.AddProps, "a=1;b=2");
  EXPECT_EQ(options.DefaultDec, 3);
  EXPECT_EQ(options.UnitCodeValue, "01");
  EXPECT_EQ(options.UnitCodeName, "元");
  EXPECT_EQ(options.UpdateTime, "20240102");
  // The text holds a backslash, u and two hex digits; 01 becomes the single byte 1 and R1 stays as
  // text.
  EXPECT_EQ(options.VisibilityFormulas.rowVisibleHz, "L\x01R1");
  EXPECT_EQ(options.TaskOptions.upidAuditZz, "len(@upid)=4");
  // Escaped twice in the file: once for the option, once for the calculation order itself.
  EXPECT_EQ(options.CalcSequenceText, "a b");
  // Only the exact lower-case true switches a flag on: TRUE and an empty value do not, and the
  // fourth flag loses its default.
  EXPECT_EQ(options.InfoShowFlags, (std::array<bool, 6>{true, false, false, false, false, false}));
}

// 255 is the largest value kept; 256 gives 0 and is not cut down to fit.
TEST(TaskFileOptionsTest, ADefaultDecimalsOutsideAByteOrNoNumberIsZero) {
  for (const char* value : {"x", "-1", "256", "1.5"})
    EXPECT_EQ(ReadTaskFileOptions(std::string("DefaultDec=") + value).DefaultDec, 0) << value;
  EXPECT_EQ(ReadTaskFileOptions("DefaultDec=255").DefaultDec, 255);
}

}  // namespace
}  // namespace tw::model
