// Whether a unit's figures are unsubmitted, against the loopback report server: judged from the
// unit's figures against what the server last gave or took, so that opening another unit the
// server has nothing of (which starts that unit afresh) leaves the typed figure of the first one
// to be asked about by every road that asks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/commands/server_fixture.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"

namespace tw::host::testing {
namespace {

const std::string kAskBeforeDownload = "数据已改变尚未上报，下载后这些改变将丢失，是否继续下载?";
const std::string kAskBeforeClosing = "数据已改变是否需要上报?";
const std::string kNothingChanged = "您没有修改任何数据，确实需要【上报】吗？";
// The road task's figures do not pass its audit: the submission asks on.
const std::string kNotAudited = "数据没有通过审核,确实需要上报吗？";

class UnsubmittedFiguresTest : public TaskOnServerTest {
 protected:
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  // U1 holds 87 on the server and in the control, as the server took them.
  void SubmitU1() {
    Run("SetCellValue rpt=JB;cell=A1;value=87");
    ASSERT_EQ(Run("SubmitData silent=true"), "OK");
    boxes.clear();
  }
  // The unit tree's click on a unit.
  void PickInTree(const std::string& id) {
    model::TTask& task = *c->Task();
    bool accepted = false;
    c->Workspace()->OnBrowserUnitChange(task.CurrentBbh.id, task.CurrentBbh.type_, id, "0", accepted);
    ASSERT_EQ(task.CurrentBbh.id, id);
  }
  int Downloads() {
    const std::string log = server->Log();
    int n = 0;
    for (size_t p = log.find("downloaddata"); p != std::string::npos; p = log.find("downloaddata", p + 1)) ++n;
    return n;
  }
};

// 99 typed over 87 and not submitted; U2 added as the page adds a unit the server has nothing
// of, then U1 picked again in the unit tree: 99 shows, and the download asks before 87 comes
// back; "否" keeps 99 and asks the server nothing.
TEST_F(UnsubmittedFiguresTest, AFigureTypedBeforeOpeningAnotherUnitIsAskedAboutBeforeADownload) {
  ASSERT_NO_FATAL_FAILURE(SubmitU1());
  Run("SetCellValue rpt=JB;cell=A1;value=99");
  Run("AddBbh bbq=202405--;userid=U2;btype=0;username=U2;upid=");
  ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
  ASSERT_EQ(Value("A1"), "99");

  const int before = Downloads();
  answers = {win::IDNO};
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeDownload});
  EXPECT_EQ(Value("A1"), "99");
  EXPECT_EQ(Downloads(), before);

  // "是": the server's 87, which count as the unit's figures from then on.
  boxes.clear();
  answers = {win::IDYES};
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_EQ(Value("A1"), "87");
  boxes.clear();
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Every road that asks whether the figures are unsubmitted, after U2 was added by the page's own
// command in between: they all see the typed 99 (the submission by not asking whether nothing
// changed: it goes on to the audit's question); once the submission sent 99, none of them sees a
// change.
TEST_F(UnsubmittedFiguresTest, EveryRoadThatAsksSeesTheFigureTypedBeforeAnotherUnitWasAdded) {
  ASSERT_NO_FATAL_FAILURE(SubmitU1());
  const std::string kPageAsked = "needSubmit";
  struct Road {
    const char* name;
    std::function<void()> ask;
    std::vector<std::string> changed, unchanged;  // what it asks with the figure changed, and without
    int answer;                                    // the answer with the figure changed
  };
  const Road roads[] = {
      {"下载", [&] { Run("loadData bbq=202405--;userid=U1;btype=0"); }, {kAskBeforeDownload}, {}, win::IDNO},
      {"the batch",
       [&] {
         Run("cacheBbhs set U1,0");
         Run("loadCacheBBhData");
         Run("cacheBbhs clear");
       },
       {kAskBeforeDownload}, {}, win::IDNO},
      {"closing", [&] { control->canClose(); }, {kAskBeforeClosing}, {}, win::IDCANCEL},
      {"the page's question", [&] { if (control->needSubmit()) boxes.push_back(kPageAsked); }, {kPageAsked}, {}, 0},
      {"上报", [&] { Run("SubmitData"); }, {kNotAudited, "成功上报数据!"}, {kNothingChanged}, win::IDYES},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    Run("SetCellValue rpt=JB;cell=A1;value=99");
    Run("AddBbh bbq=202405--;userid=U2;btype=0;username=U2;upid=");
    ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
    ASSERT_EQ(Value("A1"), "99");
    boxes.clear();
    answers = {road.answer};
    road.ask();
    EXPECT_EQ(boxes, road.changed);
    EXPECT_EQ(Value("A1"), "99");
  }
  for (const Road& road : roads) {
    SCOPED_TRACE(std::string("after the submission: ") + road.name);
    boxes.clear();
    answers = {win::IDNO};
    road.ask();
    EXPECT_EQ(boxes, road.unchanged);
    EXPECT_EQ(Value("A1"), "99");
  }
}

}  // namespace
}  // namespace tw::host::testing
