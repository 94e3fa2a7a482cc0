// The load-data and cache commands against the loopback report server: a unit's submitted
// data comes back with loadData, cached data newer than the asked date is used without a
// request, the units to cache arrive through the background job and load on the next loadData,
// and LoadBbhDataToFile writes a unit's data where the page asks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "host/control/control_windows.h"
#include "host/commands/server_fixture.h"
#include "model/defs/dataset.h"
#include "model/defs/mem_table.h"
#include "model/defs/task_reg_info.h"
#include "model/task/report_proxy.h"
#include "platform/text/encoding.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/messages.h"
#include "support/closed_address.h"
#include "support/pair_forms.h"
#include "ui/window_utils.h"
#include "view/browser/browser_mgr.h"
#include "view/browser/tree_browser.h"

namespace tw::host::testing {
namespace {

// What a download asks over changes not yet submitted.
const std::string kAskBeforeDownload = "数据已改变尚未上报，下载后这些改变将丢失，是否继续下载?";

class LoadDataCommandsTest : public TaskOnServerTest {
 protected:
  void SetUp() override {
    TaskOnServerTest::SetUp();
    // The long-text information window shows its text in its memo.
    inner_ = win::SetAnswerProvider(nullptr);
    win::SetAnswerProvider([this](win::Question& q) {
      if (q.dialog) {
        const std::string text = ui::GetDlgItemTextString(q.dialog, kInfoMemo, 65536);
        if (!text.empty()) {
          boxes.push_back(text);
          return 0;
        }
      }
      return inner_(q);
    });
  }
  void TearDown() override {
    win::SetAnswerProvider(inner_);
    TaskOnServerTest::TearDown();
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  // Submits the values of JB for the unit (added first when it is not U1).
  void SubmitUnit(const std::string& unit, const std::string& a1) {
    if (unit != "U1") Run("AddBbh bbq=202405--;userid=" + unit + ";btype=0;username=" + unit + ";upid=");
    ASSERT_EQ(c->Task()->CurrentBbh.id, unit);
    Run("SetCellValue rpt=JB;cell=A1;value=" + a1);
    ASSERT_EQ(Run("SubmitData silent=true"), "OK");
  }
  int Requests(const std::string& path) {
    const std::string log = server->Log();
    int n = 0;
    for (size_t p = log.find(path); p != std::string::npos; p = log.find(path, p + 1)) ++n;
    return n;
  }
  std::string LoadU1(const std::string& extra = "") { return Run("loadData bbq=202405--;userid=U1;btype=0" + extra); }
  // A row of U1 in the road's list report BB (code A2, amount B2), and the amounts of its rows.
  void AddListRow(const std::string& code, const std::string& amount) {
    model::IRpData2* rows = c->Task()->FindReportProxy("BB")->GetPlanarData();
    rows->AppendRow();
    rows->SetStringByName("A2", code);
    rows->SetStringByName("B2", amount);
    rows->Post();
    c->NoteReportChanged("BB");
  }
  std::vector<std::string> ListAmounts(TStepCommander* in) {
    model::IRpData2* rows = in->Task()->FindReportProxy("BB")->GetPlanarData();
    std::vector<std::string> out;
    for (rows->First(); !rows->Eof(); rows->Next()) out.push_back(rows->GetStringByName("B2"));
    return out;
  }
  std::string Shown() const { return boxes.empty() ? "" : text::GbkToUtf8(boxes.back()); }
  // The rows every table of the task holds, deleted ones too: the information table's first.
  static std::vector<int> TableRows(TStepCommander* in) {
    std::vector<int> rows;
    auto add = [&rows](model::TReportProxy* proxy) {
      auto* table = proxy ? dynamic_cast<model::TMemTabDataSet*>(proxy->Dataset().get()) : nullptr;
      rows.push_back(table ? table->PhysicalCount() : -1);
    };
    add(in->Task()->XxbProxy());
    for (int i = 0; i < in->Task()->GetDataReportCount(); ++i) add(in->Task()->GetDataReportProxy(i));
    return rows;
  }

 private:
  static constexpr int kInfoMemo = 100;
  win::AnswerProvider inner_;
};

TEST_F(LoadDataCommandsTest, TheUnitsSubmittedDataComesBack) {
  SubmitUnit("U1", "10");
  Run("SetCellValue rpt=JB;cell=A1;value=99");
  ASSERT_EQ(Value("A1"), "99");

  // The change not yet submitted is asked about first; "是" lets the server's figures in.
  answers = {win::IDYES};
  EXPECT_EQ(LoadU1(), "");
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeDownload});
  boxes.clear();
  EXPECT_EQ(Value("A1"), "10");
  EXPECT_EQ(c->Task()->CurrentBbh.id, "U1");
  EXPECT_TRUE(c->NeedSubmit.empty());
  EXPECT_FALSE(c->Changed);
  EXPECT_TRUE(c->Workspace()->GetChangedReports().empty());

  // A unit the server has no data of: the reason is shown and the unit's rows are gone.
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U7;btype=0"), "");
  EXPECT_EQ(boxes.back(), "没有数据!") << Shown();
}

// The unit browser shows the unit the page opens, not the one it showed before: the list's
// marked row, or the tree's selection wherever its keys had left it (Enter there then opens
// nothing else). The unit keeps the figures the server brought.
TEST_F(LoadDataCommandsTest, TheBrowserShowsTheUnitThePageOpens) {
  SubmitUnit("U1", "10");
  SubmitUnit("U2", "20");
  SubmitUnit("U3", "30");
  // Registered as the summary above the three units, for the tree to show them.
  c->Task()->RegInfo().registerType = model::TTaskRegType::stHz;
  c->Task()->RegInfo().userId = "";
  view::TRpBrowserMgr& browser = c->Workspace()->BrowserMgr();
  const auto shown = [&] {
    model::TBbh unit;
    return browser.GetCurrentBbh(unit) ? unit.id : std::string();
  };
  for (const char* mode : {"list", "tree"}) {
    SCOPED_TRACE(mode);
    PickInTree("U1");
    Run(std::string("ViewBbh ") + mode);
    browser.LocateBbh("U1", "0");  // as the browser picked it
    ASSERT_EQ(shown(), "U1");
    if (view::TRpTreeBrowser* tree = browser.TreeBrowser(); tree && browser.Mode() == view::TRpBrowserMgr::kTreeMode) {
      const auto key = [&](win::WPARAM k) { win::SendMessage(tree->Handle(), win::WM_KEYDOWN, k, 0); };
      key(win::VK_HOME);
      for (int i = 0; i < 5 && shown() != "U3"; ++i) key(win::VK_DOWN);
      ASSERT_EQ(shown(), "U3");
      ASSERT_EQ(c->Task()->CurrentBbh.id, "U1");
    }
    EXPECT_EQ(Run("loadData bbq=202405--;userid=U2;btype=0"), "");
    EXPECT_EQ(c->Task()->CurrentBbh.id, "U2");
    EXPECT_EQ(shown(), "U2");
    if (view::TRpTreeBrowser* tree = browser.TreeBrowser(); tree && browser.Mode() == view::TRpBrowserMgr::kTreeMode)
      win::SendMessage(tree->Handle(), win::WM_KEYDOWN, win::VK_RETURN, 0);
    EXPECT_EQ(c->Task()->CurrentBbh.id, "U2");
    EXPECT_EQ(Value("A1"), "20");
  }
}

// The month submitted whole, then one report changed and submitted alone (as the submission
// sends only what changed): on another machine the batch download and the unit's download bring
// every report with the server's figures, and the figures downloaded count as the ones seen
// there (its next submission goes without a question).
TEST_F(LoadDataCommandsTest, AfterOneReportWentAloneEveryReportComesBackWithTheServersFigures) {
  Run("SetCellValue rpt=JB;cell=A1;value=86");
  AddListRow("11", "5");
  ASSERT_EQ(Run("SubmitData silent=true"), "OK");
  // A row added to the list, nothing typed into a report shown: the list goes alone.
  AddListRow("12", "7");
  ASSERT_FALSE(c->Workspace()->DataChanged());
  ASSERT_EQ(Run("SubmitData silent=true"), "OK");

  std::unique_ptr<TVostrelPlugin> second = NewControl();
  auto* other = static_cast<TStepCommander*>(second->Commander());
  ASSERT_EQ(LogInAndOpen(*second), "");
  second->doCommand2("cacheBbhs set U1,0");
  EXPECT_EQ(second->doCommand2("loadCacheBBhData"), "");
  ASSERT_TRUE(other->Task()->FindBbh("202405--", "U1", "0"));
  other->Task()->SelectBbh("202405--", "U1", "0");
  EXPECT_EQ(Value("A1", other), "86");
  EXPECT_EQ(ListAmounts(other), (std::vector<std::string>{"5", "7"}));

  other->Task()->ClearAllData();
  EXPECT_EQ(second->doCommand2("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_TRUE(boxes.empty()) << Shown();
  EXPECT_EQ(Value("A1", other), "86");
  EXPECT_EQ(ListAmounts(other), (std::vector<std::string>{"5", "7"}));

  second->doCommand2("SetCellValue rpt=JB;cell=A1;value=88");
  EXPECT_EQ(second->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_TRUE(boxes.empty()) << Shown();
  other->Workspace()->CloseTask();
}

// Two units held on a second machine are downloaded again, in turn, each time the first machine
// submits a change, with a download of a unit the server has no data of between: every download
// brings the latest figure and the list's rows in their order, and the tables hold no more rows
// than after the first downloads of both.
TEST_F(LoadDataCommandsTest, HeldUnitsDownloadedAgainKeepTheirRowsInOrderAndTheTablesTheirSize) {
  const std::map<std::string, std::vector<std::string>> lists{{"U1", {"5", "7", "9"}}, {"U2", {"8", "3"}}};
  for (const auto& [unit, amounts] : lists) {
    if (unit != "U1") Run("AddBbh bbq=202405--;userid=" + unit + ";btype=0;username=" + unit + ";upid=");
    for (size_t i = 0; i < amounts.size(); ++i) AddListRow(std::to_string(11 + i), amounts[i]);
    Run("SetCellValue rpt=JB;cell=A1;value=1");
    ASSERT_EQ(Run("SubmitData silent=true"), "OK") << unit;
  }
  std::unique_ptr<TVostrelPlugin> second = NewControl();
  auto* other = static_cast<TStepCommander*>(second->Commander());
  ASSERT_EQ(LogInAndOpen(*second), "");
  std::vector<int> held;
  for (int round = 1; round <= 8; ++round) {
    const std::string unit = round % 2 ? "U1" : "U2", load = "loadData bbq=202405--;userid=" + unit + ";btype=0";
    ASSERT_EQ(Run(load), "");
    Run("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(100 + round));
    ASSERT_EQ(Run("SubmitData silent=true"), "OK") << round;
    EXPECT_EQ(second->doCommand2(load), "") << round;
    EXPECT_TRUE(boxes.empty()) << round << Shown();
    EXPECT_EQ(Value("A1", other), std::to_string(100 + round)) << round;
    EXPECT_EQ(ListAmounts(other), lists.at(unit)) << round;
    EXPECT_EQ(second->doCommand2("loadData bbq=202405--;userid=U7;btype=0"), "");
    EXPECT_EQ(boxes, std::vector<std::string>{"没有数据!"}) << round << Shown();
    boxes.clear();
    if (round == 2) held = TableRows(other);
    if (round > 2) {
      EXPECT_EQ(TableRows(other), held) << round;
    }
  }
  other->Workspace()->CloseTask();
}

// A change not yet submitted is asked about before any download replaces it or leaves it behind
// (the unit's own data, another month's, the batch): "否" keeps it, and so does the box's
// default when nobody answers; nothing is then downloaded.
TEST_F(LoadDataCommandsTest, AChangeNotYetSubmittedIsAskedAboutBeforeADownload) {
  SubmitUnit("U1", "87");
  struct Case {
    const char* name;
    std::string command;
    int answer;
    bool downloads;
  } cases[] = {
      {"nobody answers", "loadData bbq=202405--;userid=U1;btype=0", 0, false},
      {"否", "loadData bbq=202405--;userid=U1;btype=0", win::IDNO, false},
      {"否 to another month", "loadData bbq=202406--;userid=U1;btype=0", win::IDNO, false},
      {"否 to the batch", "loadCacheBBhData", win::IDNO, false},
      {"是", "loadData bbq=202405--;userid=U1;btype=0", win::IDYES, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Run("SetCellValue rpt=JB;cell=A1;value=99");
    if (k.command == "loadCacheBBhData") Run("cacheBbhs set U1,0");
    boxes.clear();
    answers = {k.answer};
    const int before = Requests("downloaddata");
    EXPECT_EQ(Run(k.command), "");
    EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeDownload});
    EXPECT_EQ(Requests("downloaddata") > before, k.downloads);
    EXPECT_EQ(c->Task()->CurrentBbq, "202405--");
    EXPECT_EQ(Value("A1"), k.downloads ? "87" : "99");
    EXPECT_EQ(c->Changed, !k.downloads);
    Run("cacheBbhs clear");
  }
  // Nothing changed: nothing asked.
  boxes.clear();
  EXPECT_EQ(LoadU1(), "");
  EXPECT_TRUE(boxes.empty()) << Shown();
}

// Both transfer protocols: the server's job paths (their pairs in either form) and the single
// download of old.
struct Protocol {
  bool jobPaths;
  const char* pairs;
};

class CachedUnitsTest : public LoadDataCommandsTest, public ::testing::WithParamInterface<Protocol> {
 protected:
  void SetUp() override {
    LoadDataCommandsTest::SetUp();
    if (!HasFatalFailure()) tw::testing::UsePairForm(*server, GetParam().pairs);
  }
};

TEST_P(CachedUnitsTest, ArriveInTheBackgroundAndCachedDataServesWithoutARequest) {
  c->NewTransferProtocol = GetParam().jobPaths;
  SubmitUnit("U1", "10");
  SubmitUnit("U2", "7");
  // Submitted last: a download that lost its list of units would bring this one.
  SubmitUnit("U3", "5");
  const int oldWay = Requests("downloaddata.jsp"), jobPaths = Requests("downloaddata.do");
  EXPECT_EQ(LoadU1(), "");
  ASSERT_EQ(Value("A1"), "10");

  // The batch download of the listed units makes the cache valid for this task.
  c->Task()->ClearAllData();
  Run("cacheBbhs set U2,0");
  EXPECT_EQ(Run("loadCacheBBhData"), "");
  EXPECT_TRUE(boxes.empty()) << Shown();
  EXPECT_EQ(c->Workspace()->CacheStamp, c->Task()->GetTaskId());
  EXPECT_TRUE(c->Task()->FindBbh("202405--", "U2", "0"));
  EXPECT_FALSE(c->Task()->FindBbh("202405--", "U3", "0"));
  EXPECT_FALSE(c->Workspace()->HasCachedBbhs());

  // Stored data as new as the asked date: used without a request.
  c->Task()->SetBbhSubmitDate("202405--", "U2", "0", "2026-12-01 10:00:00");
  const int downloads = Requests("downloaddata");
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U2;btype=0;submitdate=2026-11-30"), "");
  EXPECT_EQ(Requests("downloaddata"), downloads);
  EXPECT_EQ(c->Task()->CurrentBbh.id, "U2");
  EXPECT_EQ(Value("A1"), "7");
  EXPECT_TRUE(boxes.empty()) << Shown();

  // The units to cache go to the background job with the next loadData; the file it leaves is
  // loaded by the following one.
  c->Task()->ClearAllData();
  c->Workspace()->CacheStamp = c->Task()->GetTaskId();
  Run("cacheBbhs set U2,0");
  EXPECT_EQ(LoadU1(), "");
  EXPECT_FALSE(c->Workspace()->HasCachedBbhs());
  const std::string cacheFile = c->Task()->TaskDir + "\\cachedatafile.NDT";
  // A quick job can leave its file before that same loadData looks for one: then it is
  // loaded there already (a descheduled page thread on a loaded machine).
  const auto cached = [&] { return c->Task()->FindBbh("202405--", "U2", "0"); };
  for (int i = 0; i < 1500 && !vcl::FileExists(cacheFile) && !cached(); ++i) usleep(20000);
  if (!cached()) {
    // The server's log tells what the background download asked.
    ASSERT_TRUE(vcl::FileExists(cacheFile)) << server->Log();
    EXPECT_EQ(LoadU1(), "");
  }
  EXPECT_FALSE(vcl::FileExists(cacheFile));
  EXPECT_TRUE(c->Task()->FindBbh("202405--", "U2", "0"));
  EXPECT_FALSE(c->Task()->FindBbh("202405--", "U3", "0"));
  EXPECT_EQ(Value("A1"), "10");
  c->Task()->SelectBbh("202405--", "U2", "0");
  EXPECT_EQ(Value("A1"), "7");

  // Every download since the submissions went the protocol's way.
  EXPECT_EQ(Requests("downloaddata.do") > jobPaths, GetParam().jobPaths);
  EXPECT_EQ(Requests("downloaddata.jsp") > oldWay, !GetParam().jobPaths);
}

INSTANTIATE_TEST_SUITE_P(Protocols, CachedUnitsTest,
                         ::testing::Values(Protocol{false, "lines"}, Protocol{true, "lines"}, Protocol{true, "oneline"}),
                         [](const ::testing::TestParamInfo<Protocol>& info) {
                           return !info.param.jobPaths ? std::string("SingleDownload")
                                                       : std::string("JobPaths_") + info.param.pairs;
                         });

TEST_F(LoadDataCommandsTest, ACacheFileThatDoesNotLoadStaysInPlace) {
  const std::string cacheFile = c->Task()->TaskDir + "\\cachedatafile.NDT";
  core::str2file("no package", cacheFile);
  SubmitUnit("U1", "10");
  EXPECT_EQ(LoadU1(), "");
  EXPECT_TRUE(vcl::FileExists(cacheFile));
  EXPECT_EQ(Value("A1"), "10");
}

TEST_F(LoadDataCommandsTest, CacheListWords) {
  view::TRpWorkSpace& ws = *c->Workspace();
  Run("cacheBbhs set U2,0\r\nU3,0");
  EXPECT_EQ(ws.CachedBbhs(), (std::vector<std::string>{"U2,0", "U3,0"}));
  Run("cacheBbhs add U4,0");
  EXPECT_EQ(ws.CachedBbhs().size(), 3u);
  Run("cacheBbhs clear");
  EXPECT_FALSE(ws.HasCachedBbhs());
  Run("loadCacheBBhDataParam cachebbhs=U5,0");
  EXPECT_EQ(ws.CachedBbhs(), std::vector<std::string>{"U5,0"});
  Run("loadCacheBBhDataParam cachebbhs=");
  EXPECT_EQ(ws.CachedBbhs().size(), 1u);
  Run("cacheBbhs max 20");
  EXPECT_EQ(ws.CacheTimeout, 20);
  Run("cacheBbhs max many");
  EXPECT_EQ(ws.CacheTimeout, 1);
}

TEST_F(LoadDataCommandsTest, AUnitsDataGoesIntoTheFileThePageNames) {
  SubmitUnit("U1", "10");
  ASSERT_TRUE(core::ForceDir("C:\\out"));
  const std::string file = "C:\\out\\u1.NDT";
  const std::string params = "taskid=" + kRoadId + ";bbq=202405--;bbh=U1;btype=0;dataset=;fn=" + file;
  EXPECT_EQ(Run("LoadBbhDataToFile " + params), "");
  EXPECT_TRUE(vcl::FileExists(file));
  EXPECT_EQ(Run("HasBbhData taskid=" + kRoadId + ";bbq=202405--;bbh=U1;btype=0;dataset="), "TRUE");

  boxes.clear();
  const std::string none = "taskid=" + kRoadId + ";bbq=202405--;bbh=U9;btype=0;dataset=;fn=" + file;
  EXPECT_EQ(Run("LoadBbhDataToFile " + none + ";silent=true"), "");
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(vcl::FileExists(file));
  EXPECT_EQ(Run("HasBbhData taskid=" + kRoadId + ";bbq=202405--;bbh=U9;btype=0;dataset="), "FALSE");
  Run("LoadBbhDataToFile " + none);
  EXPECT_EQ(boxes.back(), "没有数据!") << Shown();
}

// What the page asks to open is what she types into. May of U1 is on the server (A1 10), and June
// (A1 60) or U2's May (A1 20) unless the server holds nothing yet; a road asks for the other one
// while the link is down, the server refuses, the download is cancelled or the server holds
// nothing. She reads what happened, the title names what is open, and she types 99 and submits:
// with none open that is refused in words that say how to open one, and the server keeps every
// other period's and unit's figures. Once the link is back the same road
// opens the one asked with the server's figures.
enum class Outcome { kNothingHeld, kNoLink, kRefused, kCancelled };
enum class Road { kPagePeriod, kPageUnit, kStartUp, kScript, kTree };

struct Opening {
  const char* name;
  Road road;
  Outcome outcome;
  const char* title;  // what the frame's title then says
  const char* told;   // what she reads first
};

const char* const kProduct = " - Tallyweir 报表采集客户端";

class AskedUnitTest : public LoadDataCommandsTest, public ::testing::WithParamInterface<Opening> {
 protected:
  std::string PublishedTask() override {
    const std::string folder = root() + "/published";
    std::filesystem::copy(std::string(TW_FIXTURES_DIR) + "/road", folder, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(folder + "/_script/proc");
    core::str2file("begin\r\n  getWorkSpace().doCommand('loadData', 'bbq=202406--;userid=U1;btype=0');\r\nend.\r\n",
                   text::SystemPath(folder + "/_script/proc/openjune.spt"));
    return folder;
  }
  bool UnitRoad() const { return GetParam().road == Road::kPageUnit || GetParam().road == Road::kTree; }
  std::string AskedPeriod() const { return UnitRoad() ? "202405--" : "202406--"; }
  std::string AskedUnit() const { return UnitRoad() ? "U2" : "U1"; }
  // The road asks for the other unit or period.
  void Ask() {
    switch (GetParam().road) {
      case Road::kPagePeriod: Run("loadData bbq=202406--;userid=U1;btype=0"); break;
      case Road::kPageUnit: Run("loadData bbq=202405--;userid=U2;btype=0"); break;
      case Road::kScript:
        answers = {win::IDYES};  // the leave the script's download asks for
        Run("RunScript openjune");
        break;
      case Road::kStartUp:
        Run("InitUser serverurl=" + Url() + ";taskid=" + kRoadId +
            ";taskpublishdate=2026-12-13;bbq=202406--;userid=U1;btype=0;username=一号单位;upid=;loaddata=true;"
            "loginInfo=\"id=u1;pw=s3cret\"");
        // The views are made again for the unit opened: report JB shown, as before.
        if (c->Workspace() && c->Task()) c->Workspace()->GetTabset().SelectReport("JB");
        break;
      case Road::kTree: {
        bool accepted = false;
        c->Workspace()->OnBrowserUnitChange("U1", "0", "U2", "0", accepted);
        break;
      }
    }
  }
  std::string Url() const { return down_.empty() ? server->url() : down_; }
  void BreakTheLink() {
    switch (GetParam().outcome) {
      case Outcome::kNoLink:
        down_ = tw::testing::AddressWithoutServer();
        Run("SetServerUrl serverurl=" + down_);
        break;
      case Outcome::kRefused: server->SetSwitch("client/downloaddata.jsp", "status=500"); break;
      case Outcome::kCancelled:
        c->NewTransferProtocol = true;
        server->SetSwitch("client/downloaddata.do", "submit=CANCEL");
        break;
      case Outcome::kNothingHeld: break;
    }
  }
  void MendTheLink() {
    down_.clear();
    Run("SetServerUrl serverurl=" + server->url());
    server->SetSwitch("client/downloaddata.jsp", "clear=1");
    server->SetSwitch("client/downloaddata.do", "clear=1");
    c->NewTransferProtocol = false;
  }
  // A1 of JB for U1 or U2 in the period as a second control reads it from the server ("" when it
  // holds nothing).
  std::string OnServer(const std::string& bbq, const std::string& unit) {
    std::unique_ptr<TVostrelPlugin> second = NewControl();
    auto* reader = static_cast<TStepCommander*>(second->Commander());
    EXPECT_EQ(LogInAndOpen(*second), "");
    const std::string where = "bbq=" + bbq + ";userid=" + unit + ";btype=0";
    std::string value;
    if (second->doCommand2("HasBbhData taskid=" + kRoadId + ";" + where + ";bbh=" + unit + ";dataset=") == "TRUE") {
      second->doCommand2("loadData " + where);
      value = Value("A1", reader);
    }
    reader->Workspace()->CloseTask();
    return value;
  }
  // What she reads first (the leave a script asks for aside).
  std::string Told() const {
    for (const std::string& box : boxes)
      if (box.find("是否允许此任务的脚本") == std::string::npos) return box;
    return "";
  }

 private:
  std::string down_;
};

TEST_P(AskedUnitTest, WhatOpensIsWhatWasAskedOrNothingSheCanTypeInto) {
  const Opening& k = GetParam();
  const bool held = k.outcome != Outcome::kNothingHeld;
  // The other unit or period on the server first, then May of U1 open with its figures.
  if (held && UnitRoad()) SubmitUnit("U2", "20");
  if (held && !UnitRoad()) {
    Run("AddBbh bbq=202406--;userid=U1;btype=0;username=一号单位;upid=");
    Run("SetCellValue rpt=JB;cell=A1;value=60");
    ASSERT_EQ(Run("SubmitData silent=true"), "OK");
  }
  Run("loadData bbq=202405--;userid=U1;btype=0");
  Run("SetCellValue rpt=JB;cell=A1;value=10");
  ASSERT_EQ(Run("SubmitData silent=true"), "OK");
  ASSERT_EQ(Value("A1"), "10");
  // Opened afresh, the task holds no figures of the other unit.
  if (c->Task()->FindBbh("202405--", "U2", "0")) c->Task()->DeleteBbhData("202405--", "U2", "0");
  boxes.clear();

  BreakTheLink();
  Ask();
  MendTheLink();
  EXPECT_EQ(FrameTitle(*control), k.title) << text::GbkToUtf8(FrameTitle(*control));
  EXPECT_TRUE(Told().starts_with(k.told)) << text::GbkToUtf8(Told());
  boxes.clear();
  Run("SetCellValue rpt=JB;cell=A1;value=99");
  EXPECT_EQ(Run("SubmitData silent=true"), held ? "EXCEPTION " + std::string(kNoUnitOpen) : "OK");
  EXPECT_EQ(OnServer("202405--", "U1"), "10");
  EXPECT_EQ(OnServer(AskedPeriod(), AskedUnit()), !held ? "99" : UnitRoad() ? "20" : "60");

  if (!held) return;
  // The link back, the same road opens the one asked with the server's figures.
  boxes.clear();
  Ask();
  EXPECT_EQ(c->Task()->CurrentBbq, AskedPeriod());
  EXPECT_EQ(c->Task()->CurrentBbh.id, AskedUnit());
  EXPECT_EQ(Value("A1"), UnitRoad() ? "20" : "60");
  for (const std::string& box : boxes) EXPECT_FALSE(box.starts_with("未能打开")) << text::GbkToUtf8(box);
}

const char* const kJuneOfU1 = "测试任务 - 一号单位（U1） - 2024年06月 - Tallyweir 报表采集客户端";
const char* const kNoneInJune = "测试任务 - 2024年06月 - Tallyweir 报表采集客户端";
const char* const kNoneInMay = "测试任务 - 2024年05月 - Tallyweir 报表采集客户端";

INSTANTIATE_TEST_SUITE_P(
    Roads, AskedUnitTest,
    ::testing::Values(
        Opening{"page_period_nothing_held", Road::kPagePeriod, Outcome::kNothingHeld, kJuneOfU1, "没有数据!"},
        Opening{"page_period_no_link", Road::kPagePeriod, Outcome::kNoLink, kNoneInJune,
                "未能打开一号单位（U1） 2024年06月，现在没有打开的单位。\r\n无法与服务器建立连接。"},
        Opening{"page_period_refused", Road::kPagePeriod, Outcome::kRefused, kNoneInJune,
                "未能打开一号单位（U1） 2024年06月，现在没有打开的单位。"},
        Opening{"page_period_cancelled", Road::kPagePeriod, Outcome::kCancelled, kNoneInJune,
                "未能打开一号单位（U1） 2024年06月，现在没有打开的单位。\r\n下载已取消!"},
        Opening{"page_unit_nothing_held", Road::kPageUnit, Outcome::kNothingHeld,
                "测试任务 - U2（U2） - 2024年05月 - Tallyweir 报表采集客户端", "没有数据!"},
        Opening{"page_unit_refused", Road::kPageUnit, Outcome::kRefused, kNoneInMay,
                "未能打开U2 2024年05月，现在没有打开的单位。"},
        Opening{"start_up_nothing_held", Road::kStartUp, Outcome::kNothingHeld, kJuneOfU1, "没有数据!"},
        Opening{"start_up_no_link", Road::kStartUp, Outcome::kNoLink, kNoneInJune,
                "未能打开一号单位（U1） 2024年06月，现在没有打开的单位。\r\n无法与服务器建立连接。"},
        Opening{"script_nothing_held", Road::kScript, Outcome::kNothingHeld, kJuneOfU1, "没有数据!"},
        Opening{"script_no_link", Road::kScript, Outcome::kNoLink, kNoneInJune,
                "未能打开一号单位（U1） 2024年06月，现在没有打开的单位。\r\n无法与服务器建立连接。"},
        Opening{"tree_refused", Road::kTree, Outcome::kRefused, kNoneInMay,
                "未能打开U2 2024年05月，现在没有打开的单位。"}),
    [](const ::testing::TestParamInfo<Opening>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::host::testing
