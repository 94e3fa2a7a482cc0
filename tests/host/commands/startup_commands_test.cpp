/*
 * Sends the control the text commands a page would send and checks what the start-up does: the
 * steps it records, the boxes it raises, the events the page hears and the state of the opened
 * task. Each command passes through doCommand2 to a recording commander, which notes the step, may
 * throw for it, and then runs the real method when there is one. Boxes take their replies from the
 * answers queue in order, so a test must fill that queue before the command that asks. A task has
 * to be opened before the task, pool or close checks mean anything, and pointers into it are stale
 * once it is closed or the control is reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "host/commands/startup_fixture.h"
#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/constants.h"
#include "platform/win/timers.h"
#include "server/packages/local_task_cache.h"
#include "server/values/cell_values_pool.h"
#include "view/workspace/workspace.h"

namespace tw::host::testing {
namespace {

// The unit part of a start-up command, appended after "taskdir=...;". It ends in an empty upid
// without a semicolon, so a test that adds a parameter must begin it with one, as ";loaddata=true"
// does.
const std::string kUnit = "bbq=202405--;userid=U1;btype=0;username=一号单位;upid=";

// The script writes the current unit and period to a file, so that file proves both that the
// script ran and that the unit was already selected when it did.
TEST_F(StartUpTest, InitPluginTaskDirOpensTheLocalTaskAndRunsItsOpenScript) {
  // The script has to be in the task's folder before the command below opens the task.
  core::ForceDir(std::string(kRoadNrp) + "\\_script\\event");
  core::str2file(
      "procedure onAfterOpen;\r\nvar l: TStringList;\r\nbegin\r\n  l := TStringList.Create;\r\n"
      "  l.Add('opened ' + getCurrentTask.getBbh.id + ' ' + getCurrentTask.getCurrentBbq);\r\n"
      "  l.SaveToFile('" + std::string(kRoadNrp) + "\\opened.txt');\r\n  l.Free;\r\nend;\r\n\r\nbegin\r\nend.\r\n",
      std::string(kRoadNrp) + "\\_script\\event\\onOpenTask.spt");
  // The folder is given with a trailing backslash here and without one in other tests; both forms
  // must open the task.
  std::string result = control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + "\\;" + kUnit);
  EXPECT_EQ(result, "");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
  model::TTask* task = c->Task();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->CurrentBbh.id, "U1");
  EXPECT_EQ(task->CurrentBbq, "202405--");
  EXPECT_EQ(core::file2str(std::string(kRoadNrp) + "\\opened.txt"), "opened U1 202405--\r\n");
  EXPECT_TRUE(c->InitDone());
  // The order is part of the check. A "+" marks a step recorded when InitDone() was already true,
  // so InitTCCache alone runs after the start-up counts as done. setViewReports comes twice,
  // before and after AddBbh.
  EXPECT_EQ(c->steps, (std::vector<std::string>{
                          "SetServerUrl", "SetSilent", "InitDatasetName", "SetCurrentBBh", "setXXbDataCopy",
                          "setSubmitTag", "SetServerProperty", "clearExpCache", "GetLoginInfo", "SetSubFileMaxSize",
                          "setHttpServerToactionRequest", "OpenTask", "SetPrebbq", "setRegInfo", "SetTaskInitParam",
                          "SetInitState", "setIgnorNeesSum", "SetReadOnly", "setViewReports", "AddBbh",
                          "setViewReports", "SetTableRWPermission", "InitTCCache+"}));
  // Adding the unit during a start-up must not count as a change by the user.
  EXPECT_FALSE(c->Changed);
}

// Records whether the workspace audits after posting when the open script runs a command.
class TAuditProbeCommander : public TStepCommander {
 public:
  TAuditProbeCommander(view::TRpWorkSpace* ws, TVostrelPlugin* owner) : TStepCommander(ws, owner) {}
  const TCommandTable& Commands() const override {
    // Built once, on top of the recording table, so the start-up steps are still recorded and only
    // the probe is added.
    static const TCommandTable table = [] {
      TCommandTable t(&TStepCommander::Table());
      t.AddCommand("probeaudit", [](TRpBaseCommander& c, const std::string&) {
        // The cast holds because this table is handed out only by this class's Commands().
        static_cast<TAuditProbeCommander&>(c).steps.push_back(c.Workspace()->AuditOnPost() ? "audit on" : "audit off");
      });
      return t;
    }();
    return table;
  }
};

TEST_F(StartUpTest, TheOpenScriptRunsWithoutTheAutomaticAudit) {
  // Replaces the fixture's control. The fixture's c was taken from the old one, so this test goes
  // through probe instead.
  control = std::make_unique<TVostrelPlugin>();
  control->MakeCommander = [](view::TRpWorkSpace* ws, TVostrelPlugin* owner) {
    return std::make_unique<TAuditProbeCommander>(ws, owner);
  };
  // The same two commands NewControl() sends; the commander is fetched only after them.
  control->doCommand2("setprogress null");
  control->doCommand2("refreshCmdCtrls");
  auto* probe = static_cast<TAuditProbeCommander*>(control->Commander());
  ASSERT_NE(probe, nullptr);
  core::ForceDir(std::string(kRoadNrp) + "\\_script\\event");
  core::str2file("procedure onAfterOpen;\r\nbegin\r\n  getWorkSpace.doCommand('probeaudit');\r\nend;\r\n\r\nbegin\r\nend.\r\n",
                 std::string(kRoadNrp) + "\\_script\\event\\onOpenTask.spt");
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + "\\;" + kUnit);
  ASSERT_NE(probe->Task(), nullptr);
  // Exactly one entry is wanted: none would mean that the script never ran the probe or ran it
  // with the audit on.
  EXPECT_EQ(std::count(probe->steps.begin(), probe->steps.end(), "audit off"), 1);
  // The audit is off for the script only and must be back on once the start-up has ended.
  EXPECT_TRUE(probe->Workspace()->AuditOnPost());
  EXPECT_TRUE(probe->InitDone());
}

TEST_F(StartUpTest, InitPlugInWithoutATaskShowsTheErrorLogsAndAsksTheHostToClose) {
  // No taskdir is given, so there is no task to open.
  control->doCommand2("InitPlugIn bbq=202405--;userid=U1;btype=0");
  EXPECT_EQ(c->Task(), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(closeRequests, 1);
  // The logger lets go of its file before the test reads it.
  core::ReleaseLogger();
  std::string log = core::file2str(core::GetPluginFolder() + "log.txt");
  EXPECT_NE(log.find("初始打开插件......"), std::string::npos);
  // The box and the log carry the same exception text, so the expected line is built from the box.
  EXPECT_NE(log.find("插件初始化时出现异常，异常信息：" + boxes[0]), std::string::npos);
  EXPECT_NE(log.find("初始打开插件完成！"), std::string::npos);
  // Group B ended the start-up: no unit was loaded or added.
  for (const std::string& step : c->steps) {
    EXPECT_NE(step, "AddBbh");
    EXPECT_NE(step, "loadData");
  }
}

// A failing step is recorded before it throws, so both failing names still appear in the list.
// After InitDatasetName the rest of its group, from SetCurrentBBh to clearExpCache, is missing,
// while SetSubFileMaxSize still follows the failed GetLoginInfo. No box is shown and the unit is
// opened all the same.
TEST_F(StartUpTest, AFailingStepEndsOnlyItsGroup) {
  c->failing = {"InitDatasetName", "GetLoginInfo"};
  control->doCommand2("InitPlugIn taskdir=" + std::string(kRoadNrp) + ";" + kUnit);
  EXPECT_TRUE(boxes.empty());
  ASSERT_NE(c->Task(), nullptr);
  std::vector<std::string> expected = {"SetServerUrl", "SetSilent", "InitDatasetName",  // group A ends
                                       "GetLoginInfo", "SetSubFileMaxSize", "setHttpServerToactionRequest",
                                       "OpenTask", "SetPrebbq", "setRegInfo", "SetTaskInitParam", "SetInitState",
                                       "setIgnorNeesSum", "SetReadOnly", "setViewReports",
                                       "loadCacheBBhDataParam", "AddBbh", "setViewReports", "SetTableRWPermission",
                                       "QueryLockInfo+"};
  EXPECT_EQ(c->steps, expected);
  EXPECT_EQ(c->Task()->CurrentBbh.id, "U1");
}

TEST_F(StartUpTest, LoadDataTrueLoadsInsteadOfAddingTheUnit) {
  control->doCommand2("InitUser taskdir=" + std::string(kRoadNrp) + ";" + kUnit + ";loaddata=true");
  // Only the end of the list matters here: loadData stands where AddBbh would. The iterator
  // arithmetic needs at least five recorded steps.
  std::vector<std::string> tail(c->steps.end() - 5, c->steps.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"loadCacheBBhDataParam", "loadData", "setViewReports",
                                            "SetTableRWPermission", "QueryLockInfo+"}));
  EXPECT_TRUE(c->DataLoaded);
}

TEST_F(StartUpTest, CloseQuestionAfterAPostedChange) {
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + ";" + kUnit);
  ASSERT_NE(c->Task(), nullptr);
  EXPECT_TRUE(control->canClose());  // nothing changed: no question
  EXPECT_TRUE(boxes.empty());
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=3");
  c->Workspace()->PostChanges(false, false);
  EXPECT_TRUE(control->needSubmit() || c->Changed);
  EXPECT_TRUE(c->NeedSubmit.count("JB"));
  // Used up one per question: Cancel keeps the page open, then No lets it close without
  // submitting. The earlier canClose() asked nothing and so took no answer.
  answers = {win::IDCANCEL, win::IDNO};
  EXPECT_FALSE(control->canClose());
  EXPECT_TRUE(control->canClose());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "数据已改变是否需要上报?");
}

// A report whose formula is calculated as it shows is posted, but no value of the unit changed:
// closing asks nothing (a Yes would submit what the user never changed).
TEST_F(StartUpTest, ShowingACalculatedReportLeavesTheUnitUnchanged) {
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + ";" + kUnit);
  ASSERT_NE(c->Task(), nullptr);
  control->doCommand2("GotoReport XXB");
  control->doCommand2("GotoReport JB");
  EXPECT_TRUE(control->canClose());
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_FALSE(c->Changed);
  // A value a script writes into the report itself (no view, no command) still counts.
  model::TReportProxy* jb = c->Task()->FindReportProxy("JB");
  // Writes straight into the cell, past the view and the command, so the report is marked modified
  // by hand on the next line.
  jb->GetReport()->FindDataCell("D1")->SetValue("road");
  dynamic_cast<model::TDataReport&>(*jb->GetReport()).SetModified(true);
  answers = {win::IDNO};
  EXPECT_TRUE(control->canClose());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "数据已改变是否需要上报?");
}

// The cache file holds units of the data set it was downloaded for: it goes when another data
// set comes and when the control goes.
TEST_F(StartUpTest, TheCacheFileGoesWithItsDataSetAndWithTheControl) {
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + ";" + kUnit);
  ASSERT_NE(c->Task(), nullptr);
  const std::string file = c->Task()->TaskDir + "\\cachedatafile.NDT";
  ASSERT_EQ(c->GetCacheDataFile(), file);
  // The test plants the file itself; only its existence matters, not its content.
  core::str2file("cached", file);
  control->doCommand2("InitDatasetName dataSetName=");  // the same data set keeps it
  EXPECT_TRUE(vcl::FileExists(file));
  control->doCommand2("InitDatasetName dataSetName=other");
  EXPECT_FALSE(vcl::FileExists(file));
  // Planted again because the change of data set removed it; otherwise the last check would pass
  // whatever the control did.
  core::str2file("cached", file);
  control.reset();
  EXPECT_FALSE(vcl::FileExists(file));
}

TEST_F(StartUpTest, AModifiedTaskReservedElsewhereClosesUnsavedAfterAboutThreeSeconds) {
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + ";" + kUnit);
  model::TTask* task = c->Task();
  ASSERT_NE(task, nullptr);
  std::string before = core::file2str(std::string(kRoadNrp) + "\\Task.TSK");
  // Makes the task count as modified, which the next assertion confirms before the wait is timed.
  task->OptionsChanged = true;
  ASSERT_TRUE(c->Workspace()->IsTaskModified());
  // Copied now, because the task is not to be touched after CloseTask().
  std::string id = task->GetTaskId();
  ASSERT_TRUE(TRpPlugInCommander::TaskCache().LockTask(id));  // another control holds it
  uint64_t start = win::GetTickCount64();
  // The close succeeds although the reservation was never free: it gives up saving, not closing.
  EXPECT_TRUE(c->Workspace()->CloseTask());
  uint64_t waited = win::GetTickCount64() - start;
  TRpPlugInCommander::TaskCache().UnlockTask(id);
  // The lower bound leaves some slack under three seconds and the upper one allows for a slow
  // machine.
  EXPECT_GE(waited, 2500u);
  EXPECT_LT(waited, 10000u);
  EXPECT_EQ(core::file2str(std::string(kRoadNrp) + "\\Task.TSK"), before);
  // Free again: the id can be reserved, so the close released what it took.
  EXPECT_TRUE(TRpPlugInCommander::TaskCache().LockTask(id));
  TRpPlugInCommander::TaskCache().UnlockTask(id);
}

TEST_F(StartUpTest, TheExeNoticeShowsNoPassword) {
  std::vector<std::string> page;
  control->Callbacks.scriptCall = [&](const std::string&, const std::string& cmd, const std::string& param) {
    page.push_back(cmd + "|" + param);
    return std::string();
  };
  c->SetScriptObjectName("page");
  control->doCommand2("GetLoginInfo loginInfo=\"id=u1;pw=s3cret\";password=abc;taskid=T1");
  control->doCommand2("setcmd hide x");  // quiet: no notice
  ASSERT_EQ(page.size(), 1u);
  // The pw nested inside the quoted loginInfo is masked as well as the plain password, while id
  // and taskid stay readable.
  EXPECT_EQ(page[0], "exe|GetLoginInfo loginInfo=\"id=u1;pw=***\";password=***;taskid=T1");
  EXPECT_EQ(c->LoginId, "u1");
  EXPECT_EQ(c->LoginPassword, "s3cret");  // the command itself got the real text
}

TEST_F(StartUpTest, TheOpenedTaskGetsACellValuePoolAndCellFilesQueueOncePerKey) {
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + ";" + kUnit);
  ASSERT_NE(c->Pool(), nullptr);
  EXPECT_TRUE(c->Pool()->Preprocessed());  // InitTCCache ends the start-up
  EXPECT_EQ(control->doCommand2("clearExpCache bbq=202406--"), "");
  // clearExpCache undoes the preparation but keeps the pool itself.
  EXPECT_FALSE(c->Pool()->Preprocessed());
  c->QueueCellFileDownload("202405--", "U1", "0", "B2", "JB");
  c->QueueCellFileDownload("202405--", "U1", "0", "B2", "JB");
  c->QueueCellFileDownload("202405--", "U1", "0", "B3", "JB");
  // Three calls, two of them with the same key: B2 is queued once and B3 once.
  EXPECT_EQ(c->QueuedCellFiles().size(), 2u);
  EXPECT_TRUE(c->Workspace()->CloseTask());
  EXPECT_EQ(c->Pool(), nullptr);  // gone before its task
}

TEST_F(StartUpTest, SetUseridRenamesTheCurrentUnit) {
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + ";" + kUnit);
  ASSERT_NE(c->Task(), nullptr);
  // A rename, not an added unit: afterwards U9 is found and U1 no longer is.
  EXPECT_EQ(control->doCommand2("SetUserid U9"), "true");
  EXPECT_EQ(c->Task()->CurrentBbh.id, "U9");
  EXPECT_TRUE(c->Task()->FindBbh("202405--", "U9", "0"));
  EXPECT_FALSE(c->Task()->FindBbh("202405--", "U1", "0"));
  c->Workspace()->CloseTask();
  EXPECT_EQ(control->doCommand2("SetUserid U8"), "false");  // no task
}

TEST_F(StartUpTest, ExecuteJSAnswersWhatThePageStoredFromInsideItsHandler) {
  std::vector<std::string> calls;
  control->Callbacks.scriptCall = [&](const std::string& object, const std::string& cmd, const std::string& param) {
    calls.push_back(object + "|" + cmd);
    // Answers from inside the call, while executeJS is still waiting. For param 1 it stores "v1";
    // the handler's own return value, "ignored", must never be what executeJS gives back.
    if (cmd == "ask") control->doCommand2("setjsresult jsObj=" + object + ";cmd=ask;param=" + param + ";value=v" + param);
    return std::string("ignored");
  };
  EXPECT_EQ(control->doCommand2("executeJS cmd=ask;param=1"), "");  // no script object yet
  EXPECT_TRUE(calls.empty());
  control->doCommand2("initJsParam page");
  EXPECT_EQ(control->doCommand2("executeJS cmd=ask;param=1"), "v1");
  EXPECT_EQ(control->doCommand2("executeJS cmd=quiet;param=1"), "");  // the page stored nothing
  // Reading the answer did not remove it: storing "w" under the same command and parameter returns
  // the "v1" kept since the first call.
  EXPECT_EQ(control->doCommand2("setjsresult cmd=ask;param=1;value=w"), "v1");  // the earlier value
  // jsObj replaces the default script object for this call, so the handler hears "other" and
  // stores "v2" under it.
  EXPECT_EQ(control->doCommand2("executeJS jsObj=other;cmd=ask;param=2"), "v2");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "other|ask"), calls.end());
}

TEST_F(StartUpTest, APageProgressSendsItsStepsAroundALongCommand) {
  // Takes the place of the fixture's "setprogress null".
  control->doCommand2("setprogress page");
  // Cleared so that the first event checked below belongs to the start-up.
  events.clear();
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + ";" + kUnit);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "run|");
  EXPECT_EQ(events[1], "pro.show|");
  // Only the first two events and the last have fixed places; the caption and the state may come
  // anywhere between.
  EXPECT_NE(std::find(events.begin(), events.end(), "pro.setcaption|请稍等..."), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "pro.showstate|打开任务"), events.end());
  EXPECT_EQ(events.back(), "pro.hide|");
}

// Only whole names match, in upper or lower case, so pwd and passwords keep their values. A quoted
// password is replaced with its quotes, the semicolon inside "a;b" not ending it, whereas a pw
// inside a quoted loginInfo leaves the outer quotes in place. Text with no pair in it comes back
// unchanged.
TEST(HidePasswordsTest, PasswordValuesBecomeStars) {
  struct Case {
    const char* params;
    const char* shown;
  } cases[] = {
      {"a=1;pw=x;b=2", "a=1;pw=***;b=2"},
      {"PASSWORD=\"a;b\";c=3", "PASSWORD=***;c=3"},
      {"loginInfo=\"id=u;pw=p\"", "loginInfo=\"id=u;pw=***\""},
      {"loginInfo=id", "loginInfo=id"},
      {"pwd=keep;passwords=keep", "pwd=keep;passwords=keep"},
      {"", ""},
      {"noequal", "noequal"},
  };
  for (const Case& k : cases) EXPECT_EQ(TRpPlugInCommander::HidePasswords(k.params), k.shown) << k.params;
}

}  // namespace
}  // namespace tw::host::testing
