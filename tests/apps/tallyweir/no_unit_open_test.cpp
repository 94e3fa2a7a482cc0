// With no unit open there is nothing to type into: the host program headless through the page's
// commands against the loopback report server. May of U1 is on the server (A1 1); the page opens
// June while the link is down, which leaves none open. Every command on the unit's figures then
// refuses in words that say how to open a unit, the reports show no figures, and the server
// receives nothing. Opening again works from there by the page's roads, also after a start-up that
// could not open June: a period alone opens the unit the reports were bound to (never the
// account's log-in name).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/tallyweir/submission_crash_harness.h"
#include "support/closed_address.h"

namespace tw::testing::no_unit {
namespace {

using crash::U;

const std::string kOpenJune = "loadData bbq=202406--;userid=U1;btype=0";
const std::string kA1 = "GetCellValue rpt=JB;cell=A1";
const char* const kHowToOpen = "现在没有打开的单位。请先打开一个单位（文件 → 打开单位，或 文件 → 报表期），再做这一步。";

class NoUnitOpenTest : public crash::SubmissionCrashTest {
 protected:
  // The page's start-up of another unit or period (the link's address, the period).
  std::string StartUp(const std::string& url, const std::string& bbq) const {
    return "InitUser serverurl=" + url + ";taskid=" + crash::kTaskId + ";taskpublishdate=" + published + ";bbq=" + bbq +
           ";userid=U1;btype=0;username=U1;upid=;loaddata=true;loginInfo=\"id=u1;pw=s3cret\"";
  }
  // The start-up, then June asked for while the link is down (by a download, or by the start-up
  // of June); then the lines, with the link back.
  std::vector<std::string> NoneOpenThen(const std::vector<std::string>& then, bool byStartUp = false) const {
    const std::string down = AddressWithoutServer();
    std::vector<std::string> lines{"SetServerUrl serverurl=" + down, byStartUp ? StartUp(down, "202406--") : kOpenJune,
                                   "SetServerUrl serverurl=" + server->url()};
    lines.insert(lines.end(), then.begin(), then.end());
    return Start(true, lines);
  }
  static bool Reads(const std::vector<std::string>& output, const std::string& text) {
    for (const std::string& line : output)
      if (line.find(U(text)) != std::string::npos) return true;
    return false;
  }
};

// Each command on the unit's figures, given while none is open, answers how to open one and does
// nothing: no figure shows, no audit passes, no package goes to the server.
TEST_F(NoUnitOpenTest, EveryCommandOnTheFiguresRefusesInWordsThatSayHowToOpenAUnit) {
  const std::vector<std::string> refused{"SetCellValue rpt=JB;cell=A1;value=9",
                                         "setReportCellValues rpt=JB;A1=9",
                                         "CalculateAll",
                                         "AuditAllReport",
                                         "AuditCurrentReport",
                                         "SubmitData silent=true",
                                         "SubmitData",
                                         "sumChild",
                                         "LoadDataPackage fn=" + root() + "/any.zip",
                                         "Export way=excel;reports=*B"};
  std::vector<std::string> lines{kA1};
  lines.insert(lines.end(), refused.begin(), refused.end());
  lines.push_back(kA1);
  const size_t before = Received();
  ProgramRun day(root() + "/her", NoneOpenThen(lines));
  ASSERT_FALSE(day.Killed());
  const std::vector<std::string> output = day.Output();
  ASSERT_TRUE(Reads(output, "未能打开U1（U1） 2024年06月，现在没有打开的单位。")) << ReadAll(day.outputFile);
  EXPECT_EQ(ResultOf(output, kA1), "") << "May's figure shows under June";
  for (const std::string& command : refused)
    EXPECT_EQ(ResultOf(output, command), "EXCEPTION " + U(kHowToOpen)) << command;
  EXPECT_FALSE(Reads(output, "审核无误!"));
  EXPECT_EQ(Received(), before) << "nothing she did not send arrives";
}

// How none came to be open, and how the page opens a unit again.
enum class Again { kPeriodAlone, kOwnUnit };
struct Reopening {
  const char* name;
  bool noneByStartUp;  // the start-up of June left none open, else June's download
  Again again;
};

class ReopenTest : public NoUnitOpenTest, public ::testing::WithParamInterface<Reopening> {};

// The page opens May again: U1 opens with its figure, the states name it, and a figure typed and
// submitted reaches the server.
TEST_P(ReopenTest, OpensTheUnitTheReportsWereBoundTo) {
  const Reopening& road = GetParam();
  std::vector<std::string> lines{road.again == Again::kPeriodAlone ? "loadData bbq=202405--"
                                                                   : "loadData bbq=202405--;userid=U1;btype=0"};
  for (const char* line : {"GetStates userid", "GetStates bbq", "GetCellValue rpt=JB;cell=A1",
                           "SetCellValue rpt=JB;cell=A1;value=5", "SubmitData silent=true"})
    lines.push_back(line);
  const size_t before = Received();
  ProgramRun day(root() + "/her", NoneOpenThen(lines, road.noneByStartUp));
  ASSERT_FALSE(day.Killed());
  const std::vector<std::string> output = day.Output();
  ASSERT_TRUE(Reads(output, "现在没有打开的单位。")) << ReadAll(day.outputFile);
  EXPECT_FALSE(Reads(output, "无权访问单位:u1")) << ReadAll(day.outputFile);
  EXPECT_EQ(ResultOf(output, "GetStates userid"), "U1") << ReadAll(day.outputFile);
  EXPECT_EQ(ResultOf(output, "GetStates bbq"), "202405--");
  EXPECT_EQ(ResultOf(output, kA1), "1");
  EXPECT_EQ(ResultOf(output, "SubmitData silent=true"), "OK");
  EXPECT_EQ(Received(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ReopenTest,
    ::testing::Values(Reopening{"period_alone", false, Again::kPeriodAlone}, Reopening{"own_unit", false, Again::kOwnUnit},
                      Reopening{"period_alone_after_start_up", true, Again::kPeriodAlone},
                      Reopening{"own_unit_after_start_up", true, Again::kOwnUnit}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::testing::no_unit
