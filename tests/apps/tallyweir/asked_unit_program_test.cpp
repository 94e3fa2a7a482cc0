// What the page asks to open is what she types into, through the host program and the loopback
// report server. May of U1 is on the server (A1 1); the page opens June with a download while the
// server holds nothing of June yet (the first day of a month), or while her link is down (June
// on the server, A1 6). She types her June figure and submits once the link is back. A program
// that downloads each month reads the server back: May keeps its figure, and June holds hers
// only where she had June open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/tallyweir/submission_crash_harness.h"
#include "support/closed_address.h"

namespace tw::testing::asked_unit {
namespace {

using crash::U;

const std::string kOpenJune = "loadData bbq=202406--;userid=U1;btype=0";
const std::string kSubmit = "SubmitData silent=true", kA1 = "GetCellValue rpt=JB;cell=A1";

class AskedUnitProgramTest : public crash::SubmissionCrashTest {
 protected:
  // A1 of U1 for the period as a program that downloads it reads it; "" when the server holds
  // nothing of it.
  std::string OnServer(const std::string& bbq) const {
    const std::string has = "HasBbhData taskid=" + crash::kTaskId + ";bbq=" + bbq + ";bbh=U1;btype=0;dataset=";
    ProgramRun reader(root() + "/reader-" + bbq, Start(true, {has, "loadData bbq=" + bbq + ";userid=U1;btype=0", kA1}));
    EXPECT_FALSE(reader.Killed());
    return ResultOf(reader.Output(), has) == "TRUE" ? ResultOf(reader.Output(), kA1) : "";
  }
  static bool Reads(const std::vector<std::string>& output, const std::string& text) {
    for (const std::string& line : output)
      if (line.find(U(text)) != std::string::npos) return true;
    return false;
  }
};

// The server holds nothing of June: she reads "没有数据!", June opens empty, and her figure goes to
// June.
TEST_F(AskedUnitProgramTest, AMonthTheServerHoldsNothingOfOpensEmptyAndTakesHerFigures) {
  ProgramRun day(root() + "/her", Start(true, {kOpenJune, kA1, "SetCellValue rpt=JB;cell=A1;value=7", kSubmit}));
  ASSERT_FALSE(day.Killed());
  const std::vector<std::string> output = day.Output();
  EXPECT_TRUE(Reads(output, "没有数据!"));
  EXPECT_EQ(ResultOf(output, kA1), "");
  EXPECT_EQ(ResultOf(output, kSubmit), "OK");
  EXPECT_EQ(OnServer("202405--"), "1");
  EXPECT_EQ(OnServer("202406--"), "7");
}

// Her link is down as the page opens June: she reads which could not be opened and why, none is
// open, and what she then types is submitted nowhere. With the link back June opens with the
// server's figure.
TEST_F(AskedUnitProgramTest, AMonthThatCannotBeDownloadedLeavesNoneOpenToSubmitOverAnother) {
  ProgramRun june(root() + "/june",
                  Start(false, {"AddBbh bbq=202406--;userid=U1;btype=0;username=U1;upid=", "SetCellValue rpt=JB;cell=A1;value=6", kSubmit}));
  ASSERT_FALSE(june.Killed());
  ASSERT_EQ(ResultOf(june.Output(), kSubmit), "OK");

  const std::string down = AddressWithoutServer();
  ProgramRun day(root() + "/her", Start(true, {"SetServerUrl serverurl=" + down, kOpenJune, "SetServerUrl serverurl=" + server->url(),
                                               "SetCellValue rpt=JB;cell=A1;value=9", kSubmit}));
  ASSERT_FALSE(day.Killed());
  const std::vector<std::string> output = day.Output();
  EXPECT_TRUE(Reads(output, "未能打开U1（U1） 2024年06月，现在没有打开的单位。")) << ReadAll(day.outputFile);
  EXPECT_TRUE(Reads(output, "无法与服务器建立连接。"));
  EXPECT_NE(ResultOf(output, kSubmit), "OK");
  EXPECT_EQ(OnServer("202405--"), "1");
  EXPECT_EQ(OnServer("202406--"), "6");

  ProgramRun back(root() + "/her", Start(true, {kOpenJune, kA1}));
  ASSERT_FALSE(back.Killed());
  EXPECT_EQ(ResultOf(back.Output(), kA1), "6");
}

}  // namespace
}  // namespace tw::testing::asked_unit
