// The workspace's handlers on the task book run the task's cell events with their values in and
// out; the automatic audit after a post abandons the post when the user asks to see failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/commander.h"
#include "core/exception.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/report_proxy.h"
#include "model/task/task_scripts_seam.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::view::testing {
namespace {

// Calls the workspace's task-book event handlers directly and watches what reaches the task's
// scripts and what comes back. A scripts double logs each run as one text line and then overwrites
// some arguments, so a test can compare the values going in with those coming out. The set-up
// opens the task with its units, installs the double and makes JB the current view, in that order,
// because the later steps use the earlier ones. The post test adds a commander that calls back
// into the workspace's audit while the post is still running.
class TAnsweringScripts : public model::ITaskScripts {
 public:
  bool HasEvent(const std::string&, const std::string&) override { return true; }
  void Run(const std::string& object, const std::string& event, model::TScriptEventArgs& args) override {
    // The line is built before any answer is written, so it holds the incoming values: a set of 5
    // is logged as value=5 valid=T although the caller gets back 99 and false.
    std::string line = object + "." + event;
    for (const auto& [name, value] : args.Texts) line += " " + name + "=" + value;
    for (const auto& [name, value] : args.Flags) line += " " + name + "=" + (value ? "T" : "F");
    if (args.Cell) line += " cl=" + args.Cell->GetName();
    runs.push_back(line);
    if (event == "onSetCellValue") {
      args.Text("value") = "99";
      args.Flag("valid") = false;
    }
    if (event == "onEditCell") args.Flag("handled") = true;
    if (event == "onGetCellValue") args.Text("value") += "!";
    // The option is sampled inside the run, since the handler has put it back by the time it
    // returns.
    if (event == "onAfterSetCellValue" && task) checkDuring.push_back(task->OptionReader().NeedCheckXxbEmpty());
  }
  std::vector<std::string> runs;
  // Borrowed; while null, no option is sampled.
  model::TTask* task = nullptr;
  std::vector<bool> checkDuring;
};

// Runs the audit command against the workspace, as the plug-in commander does.
class TAuditingCommander : public core::ICommander {
 public:
  explicit TAuditingCommander(TRpWorkSpace& ws) : ws_(ws) {}
  // The counts are constant because the commander lives on the test's stack and must not be
  // destroyed by a release.
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void Execute(vcl::TObject*, const std::string& command, std::string& result) override {
    commands.push_back(command);
    // Only this exact command starts an audit; any other is just recorded and answered OK.
    if (command == "AuditCurrentReport err") ws_.AuditCurrentReport(false, true, nullptr);
    result = "OK";
  }
  bool GetCommandState(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandVisible(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandChecked(vcl::TObject*, const std::string&) override { return false; }
  std::vector<std::string> commands;

 private:
  TRpWorkSpace& ws_;
};

class EventsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    OpenWithUnits();
    ws->Task()->SetScripts(&scripts);
    ws->ChangeBbh("U1", "0");
    ws->GetTabset().SelectReport("JB");
    view = ws->GetCurrentView();
    // HasEvent answers true for everything, so runs caused by the set-up itself are dropped before
    // a test compares the whole list.
    scripts.runs.clear();
  }
  model::TContextCell& Cell(const std::string& name) {
    // The name must exist in the current view's report; the result is dereferenced unchecked.
    return *view->Report()->GetDraw().getContextCellByName(name);
  }
  // Lent to the task by address; as a fixture member it outlives the workspace, which TearDown
  // resets.
  TAnsweringScripts scripts;
  TAbstractReportEditor* view = nullptr;
};

TEST_F(EventsTest, CellEventsGoToTheScriptsWithTheirValuesInAndOut) {
  const TBookViewEvents& events = ws->GetTaskBook().Events();
  bool valid = true;
  std::string value = "5";
  events.OnSetCellValue(view, Cell("A1"), valid, value);
  EXPECT_EQ(value, "99");
  EXPECT_FALSE(valid);
  events.OnAfterSetCellValue(view, Cell("A1"), "99");
  // The set event left this false; without the reset the next line would be logged with valid=F.
  valid = true;
  events.OnCellValueValid(view, Cell("B1"), valid, "7");
  std::string text = "3";
  events.OnGetCellValue(view, Cell("B1"), text);
  EXPECT_EQ(text, "3!");
  bool handled = false;
  std::string edited = "x";
  events.OnEditCell(view, Cell("D1"), edited, handled);
  EXPECT_TRUE(handled);
  events.OnClickCell(view, "JB", "C1");
  EXPECT_EQ(scripts.runs,
            (std::vector<std::string>{"onEditReport.onSetCellValue value=5 valid=T cl=A1",
                                      "onEditReport.onAfterSetCellValue value=99 cl=A1",
                                      "onEditReport.onCellValueValid value=7 valid=T cl=B1",
                                      "onEditReport.onGetCellValue value=3 cl=B1",
                                      "onEditReport.onEditCell value=x handled=F cl=D1",
                                      "onEditReport.onClickCell rpt=JB cl=C1"}));
  EXPECT_NE(std::find(ws->GetChangedReports().begin(), ws->GetChangedReports().end(), "JB"),
            ws->GetChangedReports().end());
}

// The unit table's empty-cell check is off while the script reacts to a set value; the option
// is back afterwards as it was (set or absent), and the task's options are not marked changed.
TEST_F(EventsTest, TheUnitTableCheckIsOffWhileTheScriptReactsToASetValue) {
  constexpr const char* kKey = "TaskOption.CheckXxbEmpty";
  core::TStringMap& options = ws->Task()->Options();
  scripts.task = ws->Task();
  // Both starting states matter: an absent option must end absent, not stored with some value.
  for (const bool present : {true, false}) {
    if (present)
      options.setValue(kKey, "True");
    else
      options.remove(kKey);
    // Cleared after the preparation above, so the final check sees only what the handler did.
    options.setModified(false);
    scripts.checkDuring.clear();
    ws->GetTaskBook().Events().OnAfterSetCellValue(view, Cell("A1"), "1");
    // Exactly one element, false: the event ran once, with the check off.
    EXPECT_EQ(scripts.checkDuring, std::vector<bool>{false}) << present;
    EXPECT_EQ(options.exists(kKey), present);
    if (present) { EXPECT_EQ(options.getValueDef(kKey, ""), "True"); }
    EXPECT_FALSE(options.modified());
  }
}

TEST_F(EventsTest, APostIsAbandonedWhenTheUserAsksToSeeTheFailures) {
  TAuditingCommander commander(*ws);
  ws->SetCommander(&commander);
  view->SetCellValue(Cell("A1"), "10");
  view->SetCellValue(Cell("B1"), "30");
  view->SetModified(true);
  answer = win::IDYES;
  try {
    ws->PostChanges(true, true);
    ADD_FAILURE() << "no exception";
  } catch (const core::Exception& e) {
    // The abandoned post is signalled by an exception with an empty message.
    EXPECT_STREQ(e.what(), "");
  }
  EXPECT_EQ(commander.commands.front(), "AuditCurrentReport err");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), "审核没有通过是否显示审核信息?");
  EXPECT_TRUE(ws->AutoShowAudit());
  EXPECT_GT(ws->GetAuditForm().GetItemCount(), 0);
  // Answered No, the post goes on.
  answer = win::IDNO;
  // Set again so that the second post does not depend on what the abandoned one left in the flag.
  view->SetModified(true);
  EXPECT_NO_THROW(ws->PostChanges(true, true));
  // Detached before the local commander goes out of scope, as the workspace lives on until
  // TearDown.
  ws->SetCommander(nullptr);
}

}  // namespace
}  // namespace tw::view::testing
