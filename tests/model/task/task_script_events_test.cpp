// The task's script manager made on first use through the registered maker, the work after
// the reports are loaded (relations of linked reports, the show-lock-state flag), the image
// cache's release and the formula-enabled handler installed in every formula manager.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/api/cell_interfaces.h"
#include "model/cells/context_cell.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/report/report_managers.h"
#include "model/task/loaded_task.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "model/wrappers/cell_wraper.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

class CountingScripts : public ITaskScripts {
 public:
  explicit CountingScripts(int* alive) : Alive_(alive) { ++*Alive_; }
  ~CountingScripts() override { --*Alive_; }
  bool HasEvent(const std::string&, const std::string&) override { return false; }
  void Run(const std::string&, const std::string&, TScriptEventArgs&) override {}
  // Appends rather than assigns, so an event delivered twice would show up as a doubled string.
  void CallEvent(const std::string& eventAndFunction) override { Called += eventAndFunction; }
  std::string Called;

 private:
  int* Alive_;
};

class TaskScriptMgrTest : public LoadedTaskTest {
 protected:
  // The maker is registered for the whole process, not for one task. It is cleared here because a
  // test's lambda captures locals by reference, and these are gone once the test body ends.
  void TearDown() override {
    SetTaskScriptsCreator({});
    LoadedTaskTest::TearDown();
  }
};

TEST_F(TaskScriptMgrTest, ManagerMadeOnFirstUseAndFreedWithTheTask) {
  EXPECT_EQ(task_.GetScriptMgr(), nullptr);  // no maker registered
  int alive = 0, made = 0;
  std::string folder;
  // The maker notes the task's folder at the moment it is called, which shows that TaskDir is
  // already set when the manager is made on demand.
  SetTaskScriptsCreator([&](TTask& task) -> std::unique_ptr<ITaskScripts> {
    ++made;
    folder = task.TaskDir;
    return std::make_unique<CountingScripts>(&alive);
  });
  {
    // The block ends the task's life before the last check. Locals go in reverse order, so the
    // replacement dies first and then the task with the manager it owns; the task must not still
    // point at the replacement by then.
    TTask task;
    task.TaskDir = kTaskDir;
    ITaskScripts* scripts = task.GetScriptMgr();
    ASSERT_NE(scripts, nullptr);
    EXPECT_EQ(task.Scripts(), scripts);
    task.RunScriptProc("onOpenTask.onAfterOpen");
    EXPECT_EQ(static_cast<CountingScripts*>(scripts)->Called, "onOpenTask.onAfterOpen");
    // A stack object, so SetScripts may only borrow the pointer; a task that deleted it would
    // crash.
    CountingScripts replacement(&alive);
    task.SetScripts(&replacement);
    EXPECT_EQ(task.GetScriptMgr(), &replacement);
    // Null takes the replacement away and brings back the manager made earlier. The maker is not
    // asked again, so made stays at 1.
    task.SetScripts(nullptr);
    EXPECT_EQ(task.GetScriptMgr(), scripts);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(folder, kTaskDir);
    // Two are alive here: the task's own manager, kept while it was replaced, and the replacement
    // on the stack.
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
}

TEST_F(TaskScriptMgrTest, DrawnCellsReachScriptsAsTheirWrappers) {
  TReport* basic = task_.FindReport("JB");
  TContextCell* shown = basic->GetDraw().FindContextCell(basic->FindDataCell("A1"));
  ASSERT_NE(shown, nullptr);
  core::Ref<IContextCell> cell = task_.GetContextCellObject(*shown);
  ASSERT_TRUE(cell);
  EXPECT_NE(dynamic_cast<TRpCellWraper*>(cell->GetImplementingObject()), nullptr);
  EXPECT_EQ(cell->getname(), "A1");
  EXPECT_EQ(task_.GetContextCellIntf(*shown).get(), cell.get());  // one wrapper per cell

  // This report belongs to the test and was never given to the task, so the task has no wrapper
  // for its cells. GetContextCellIntf then answers with an empty reference, while
  // GetContextCellObject raises an error that names the report and the cell.
  std::unique_ptr<TReport> loose = MakeBasic();
  loose->Name = "LOOSE";
  TContextCell* other = loose->GetDraw().FindContextCell(loose->FindDataCell("B1"));
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(task_.GetContextCellIntf(*other));
  try {
    task_.GetContextCellObject(*other);
    ADD_FAILURE() << "no exception";
  } catch (const core::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "无法获得表元LOOSE->B1的IContextCell接口");
  }
}

TEST_F(TaskScriptMgrTest, LinkedReportsKnowWhoShowsThem) {
  TReport* basic = task_.FindReport("JB");
  // Rows count from 0, so three rows are needed for the links in rows 1 and 2.
  basic->SetRowCount(3);
  for (int row : {1, 2}) {
    auto* link = dynamic_cast<TLinkRptCell*>(&basic->PlaceNewCell("linkrpt", row, 0));
    ASSERT_NE(link, nullptr);
    // Row 1 links to an entry of the task and row 2 to a name that no entry has, which must be
    // passed over without an error.
    link->SetLinkedReportName(row == 1 ? "BB" : "nosuch");
  }
  // A link placed over a data cell, and a data cell over the other link: still one link left.
  basic->PlaceNewCell("N", 2, 0);
  auto* over = dynamic_cast<TLinkRptCell*>(&basic->PlaceNewCell("linkrpt", 0, 0));
  ASSERT_NE(over, nullptr);
  over->SetLinkedReportName("nosuch");
  task_.LinkReportRelations();
  task_.LinkReportRelations();  // listed once
  TReportProxy* planar = task_.FindReportProxy("BB");
  // The relation is kept on the report being shown and points back to the one holding the link: BB
  // lists JB, while JB's own list stays empty.
  ASSERT_EQ(planar->Relations.size(), 1u);
  EXPECT_EQ(planar->Relations[0], task_.FindReportProxy("JB"));
  EXPECT_TRUE(task_.FindReportProxy("JB")->Relations.empty());
}

TEST_F(TaskScriptMgrTest, ShowLockStateFollowsTheOptionAfterLoad) {
  EXPECT_TRUE(task_.ShowLockState());
  task_.Options().setValue("TaskOption.ShowLockState", "false");
  // The option text reaches the flag in this step, so the option has to be set before it. The
  // setter used afterwards changes the flag without another pass over the reports.
  task_.PrepareReportsAfterLoad();
  EXPECT_FALSE(task_.ShowLockState());
  task_.SetShowLockState(true);
  EXPECT_TRUE(task_.ShowLockState());
}

TEST_F(TaskScriptMgrTest, FreedImagesAreLoadedAgain) {
  EXPECT_EQ(task_.GetImage("logo.bmp"), nullptr);
  const unsigned char bitmap[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                  0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0,
                                  0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 255, 0};
  core::ForceDir(std::string(kTaskDir) + "\\_Resource\\image");
  // The length is passed explicitly because the data holds zero bytes; a string built from the
  // pointer alone would end at the first of them.
  core::str2file(std::string(reinterpret_cast<const char*>(bitmap), sizeof bitmap),
                 std::string(kTaskDir) + "\\_Resource\\image\\logo.bmp");
  EXPECT_EQ(task_.GetImage("logo.bmp"), nullptr);  // the miss is cached
  // Dropping the cache also forgets the recorded miss, so the next request goes back to the disk
  // and finds the file, even with the name in another case.
  task_.FreeImages();
  EXPECT_NE(task_.GetImage("LOGO.bmp"), nullptr);
}

// A formula manager that only keeps the task's formula-enabled handler.
class HandlerKeeper : public IReportExpMgr {
 public:
  bool IsCellExpEnabled(const TDataCell&) override { return true; }
  void SetReportData(IRpData*) override {}
  void SetFormulaEnabledHandler(std::function<void(const TDataCell&, bool&)> handler) override {
    Handler = std::move(handler);
  }
  std::function<void(const TDataCell&, bool&)> Handler;
};

class FormulaEnabledTest : public LoadedTaskTest {
 protected:
  void SetUp() override {
    // Registered before the base fixture runs, so that reports made during its set-up already get
    // a HandlerKeeper.
    SetReportManagerCreators(
        [](TReport&, bool) -> std::unique_ptr<IReportExpMgr> {
          return std::make_unique<HandlerKeeper>();
        },
        {});
    LoadedTaskTest::SetUp();
    task_.AddBbhFields(kBbq, "S9", "9", "汇总单位", "");
  }
  void TearDown() override {
    SetReportManagerCreators({}, {});
    LoadedTaskTest::TearDown();
  }
  // Asks the handler the way a formula manager would: the flag goes in as true and the handler may
  // turn it to false. EXPECT_TRUE does not stop the test, so the pointer and the handler are
  // checked again before the call.
  bool Enabled(const char* cell) {
    TReport* report = task_.FindReport("JB");
    auto* mgr = dynamic_cast<HandlerKeeper*>(report->GetExpMgr());
    EXPECT_TRUE(mgr && mgr->Handler);
    bool enabled = true;
    if (mgr && mgr->Handler) mgr->Handler(*report->FindDataCell(cell), enabled);
    return enabled;
  }
};

TEST_F(FormulaEnabledTest, SummaryUnitsComputeSummedCellsOnlyWhenAllowed) {
  struct Case {
    const char* unit;
    const char* cell;
    bool canUpdate, ignoreSum, reportSummed;
    // The expected answer. Only the second row gives false; each of the other rows differs from it
    // in exactly one condition, so each condition is shown to matter by itself.
    bool enabled;
  } cases[] = {
      {"U1", "A1", false, false, true, true},   // not a summary unit
      {"S9", "A1", false, false, true, false},  // a summed number of a summary unit
      {"S9", "B1", false, false, true, true},   // a text cell is not summed
      {"S9", "A1", true, false, true, true},    // "canUpdateHzUserData"
      {"S9", "A1", false, true, true, true},    // the ignore-need-sum flag
      {"S9", "A1", false, false, false, true},  // the report is not summed
  };
  for (const Case& c : cases) {
    // The type must match the one the unit's row was added with: S9 was added as "9", and U1 is
    // looked up as "0".
    task_.SelectBbh(kBbq, c.unit, c.unit[0] == 'S' ? "9" : "0");
    // All three settings are written on every pass, so nothing carries over from the case before.
    task_.Options().setValue("canUpdateHzUserData", c.canUpdate ? "true" : "false");
    task_.SummaryEdit = c.ignoreSum;
    task_.FindReportProxy("JB")->IsAutoSum = c.reportSummed;
    EXPECT_EQ(Enabled(c.cell), c.enabled) << c.unit << " " << c.cell;
  }
}

}  // namespace
}  // namespace tw::model
