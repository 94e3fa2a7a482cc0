// Two people fill unit U1 against the loopback report server, with two accounts or with two
// programs of one account. A submits; B, who had the unit open since before, types and submits,
// meets the merge question, answers 合并 and confirms the merge form as it comes (Enter): the
// server, B, and A after a download hold what each changed since the package B saw, cell by cell
// and row by row; a cell or row both changed is B's. A back-up copy of a failed submission keeps
// the package it was built on through a restart, and a close whose submission did not go keeps
// the window with B's figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "host/commands/merge_server_data.h"
#include "host/commands/seen_packages.h"
#include "host/commands/seen_server_data.h"
#include "host/commands/server_fixture.h"
#include "host/commands/unit_standing.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "output/tools/combine_data_form.h"
#include "platform/text/encoding.h"
#include "platform/win/constants.h"
#include "support/disk_stand_in.h"

namespace tw::host::testing {
namespace {

// The base both start from: JB's A1 85, B1 2, D1 d3 and the list BB with the row 0301 of 5.
constexpr const char* kBase = "A1=85 B1=2 D1=d3 | 0301=5";

class MergeBothSidesTest : public TaskOnServerTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    TaskOnServerTest::SetUp();
    if (HasFatalFailure()) return;
    tw::testing::ReportServerProcess::AddUser(serverRoot, "u2", "s3cret", "Bob");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot, kRoadId, "u2", {"U1", "U2"});
  }
  void TearDown() override {
    for (auto* on : {&a, &b, &reader})
      if (*on) Of(**on)->Workspace()->CloseTask();
    TaskOnServerTest::TearDown();
  }
  static TStepCommander* Of(TVostrelPlugin& on) { return static_cast<TStepCommander*>(on.Commander()); }
  // B's account: the test's parameter.
  std::string BAccount() const { return GetParam(); }

  // The fixture's control submits the base; A and B open the unit with it.
  // Again, the fixture's control replaces the unit with it (上报 should it be asked).
  void BothOpenTheBase() {
    if (!seeded) {
      for (const char* cell : {"A1=85", "B1=2", "D1=d3"}) ASSERT_NO_FATAL_FAILURE(Apply(*control, std::string("JB.") + cell));
      ASSERT_NO_FATAL_FAILURE(Apply(*control, "BB+0301=5"));
      seeded = true;
    }
    answers = {2};
    ASSERT_EQ(control->doCommand2("SubmitData silent=true;submitReports=*"), "OK");
    ASSERT_EQ(Figures(*control), kBase);
    a = NewControl();
    b = NewControl();
    ASSERT_EQ(LogInAndOpen(*a, ";loaddata=true"), "");
    ASSERT_EQ(LogInAndOpen(*b, ";loaddata=true", "InitUser", BAccount()), "");
    ASSERT_EQ(Figures(*b), kBase);
    boxes.clear();
  }

  // One edit: "JB.A1=91" a cell, "BB+0101=7" a row added, "BB.0301=9" a row's amount, "BB-0301" a
  // row removed.
  void Apply(TVostrelPlugin& on, const std::string& edit) {
    const std::string report = edit.substr(0, 2), rest = edit.substr(3);
    const size_t eq = rest.find('=');
    const std::string name = rest.substr(0, eq), value = eq == std::string::npos ? "" : rest.substr(eq + 1);
    if (report == "JB") {
      on.doCommand2("SetCellValue rpt=JB;cell=" + name + ";value=" + value);
      return;
    }
    TStepCommander* c = Of(on);
    model::IRpData2* rows = c->Task()->FindReportProxy("BB")->GetPlanarData();
    if (edit[2] == '+') {
      rows->AppendRow();
      rows->SetStringByName("A2", name);
      rows->SetStringByName("B2", value);
      rows->Post();
    } else {
      // The walk stops on the row: a step past the last row and back would land on the one before.
      bool found = false;
      for (rows->First(); !rows->Eof(); rows->Next())
        if ((found = rows->GetStringByName("A2") == name)) break;
      ASSERT_TRUE(found) << edit;
      if (edit[2] == '-') {
        rows->Delete();
      } else {
        rows->SetStringByName("B2", value);
        rows->Post();
      }
    }
    c->NoteReportChanged("BB");
  }

  // JB's A1, B1, C1 and BB's rows (code=amount) as a control shows them.
  std::string Figures(TVostrelPlugin& on) {
    TStepCommander* c = Of(on);
    std::string text;
    for (const char* cell : {"A1", "B1", "D1"}) text += std::string(text.empty() ? "" : " ") + cell + "=" + Value(cell, c);
    text += " |";
    model::IRpData2* rows = c->Task()->FindReportProxy("BB")->GetPlanarData();
    std::vector<std::string> listed;
    for (rows->First(); !rows->Eof(); rows->Next())
      if (!rows->GetStringByName("A2").empty())
        listed.push_back(rows->GetStringByName("A2") + "=" + rows->GetStringByName("B2"));
    std::sort(listed.begin(), listed.end());
    for (const std::string& row : listed) text += " " + row;
    return text;
  }
  // What the server holds, as a program that opens the unit now finds it.
  std::string ServerFigures() {
    if (reader) Of(*reader)->Workspace()->CloseTask();
    reader = NewControl();
    EXPECT_EQ(LogInAndOpen(*reader, ";loaddata=true"), "");
    return Figures(*reader);
  }
  // The reports a submission of the control would send as its change: those it noted changed
  // and those whose figures differ from the server's.
  std::string Goes(TVostrelPlugin& on) {
    TStepCommander* c = Of(on);
    std::set<std::string> names;
    for (const std::string& name : c->Workspace()->GetChangedReports()) names.insert(name);
    for (const std::string& name : c->UnsubmittedReports("202405--", "U1", "0")) names.insert(name);
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
  }
  // B's submission meets the merge question: 合并, and the form confirmed as it comes.
  void BMerges() {
    boxes.clear();
    answers = {1, win::IDOK};
    EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], output::kCombineTemplate);
  }

  // The copy of the package B's figures stand on (a local path).
  std::string BBaseCopy() {
    const std::string copy = SeenPackageFile(Of(*b)->ServerDataSeen, "202405--", "U1", "0");
    EXPECT_NE(copy, "");
    return text::LocalPath(copy);
  }
  // A and B close the task, as the case's end.
  void BothClose() {
    for (auto* on : {&a, &b}) Of(**on)->Workspace()->CloseTask();
    a.reset();
    b.reset();
  }

  std::unique_ptr<TVostrelPlugin> a, b, reader;
  bool seeded = false;
};

INSTANTIATE_TEST_SUITE_P(Accounts, MergeBothSidesTest, ::testing::Values("u2", "u1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "u1" ? "TwoProgramsOfOneAccount" : "TwoAccounts";
                         });

// A changes what the case says and submits; B changes its part, merges and submits. Whatever only
// one of them changed is theirs on the server, in B, and in A after a download.
TEST_P(MergeBothSidesTest, AMergeKeepsWhatEachSideChanged) {
  struct Case {
    const char* name;
    std::vector<std::string> byA, byB;
    const char *held, *goes;  // what all hold after; the reports B's next submission sends
  } cases[] = {
      {"A's cell and B's cell of one report", {"JB.A1=91"}, {"JB.B1=7"}, "A1=91 B1=7 D1=d3 | 0301=5", "JB"},
      {"a cell A emptied, B's cell", {"JB.D1="}, {"JB.B1=7"}, "A1=85 B1=7 D1= | 0301=5", "JB"},
      {"A's cell, a cell B emptied", {"JB.A1=91"}, {"JB.D1="}, "A1=91 B1=2 D1= | 0301=5", "JB"},
      {"a cell both changed is B's", {"JB.A1=91"}, {"JB.A1=50"}, "A1=50 B1=2 D1=d3 | 0301=5", "JB"},
      {"both add a row", {"BB+0101=7"}, {"BB+0201=8"}, "A1=85 B1=2 D1=d3 | 0101=7 0201=8 0301=5", "BB"},
      {"A's row, B only in the other report", {"BB+0101=7"}, {"JB.B1=7"}, "A1=85 B1=7 D1=d3 | 0101=7 0301=5", "JB"},
      {"A's cell, B only in the list", {"JB.A1=91"}, {"BB+0201=8"}, "A1=91 B1=2 D1=d3 | 0201=8 0301=5", "BB"},
      {"a row A removed, B's row", {"BB-0301"}, {"BB+0201=8"}, "A1=85 B1=2 D1=d3 | 0201=8", "BB"},
      {"a row A changed, B's row", {"BB.0301=9"}, {"BB+0201=8"}, "A1=85 B1=2 D1=d3 | 0201=8 0301=9", "BB"},
      {"a row both changed is B's", {"BB.0301=9"}, {"BB.0301=6"}, "A1=85 B1=2 D1=d3 | 0301=6", "BB"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
    for (const std::string& edit : k.byA) ASSERT_NO_FATAL_FAILURE(Apply(*a, edit));
    ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
    ASSERT_EQ(ServerFigures(), Figures(*a));
    for (const std::string& edit : k.byB) ASSERT_NO_FATAL_FAILURE(Apply(*b, edit));
    ASSERT_NO_FATAL_FAILURE(BMerges());
    EXPECT_EQ(Figures(*b), k.held);
    EXPECT_EQ(Goes(*b), k.goes);
    boxes.clear();
    EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
    EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());

    EXPECT_EQ(ServerFigures(), k.held);
    EXPECT_EQ(a->doCommand2("loadData bbq=202405--;userid=U1;btype=0"), "");
    EXPECT_EQ(Figures(*a), k.held);
    for (auto* on : {&a, &b}) Of(**on)->Workspace()->CloseTask();
    a.reset();
    b.reset();
  }
}

// B's submission fails with the server down and its copy is kept; B is away for more than a
// reporting period (every base copy untouched since); the server back, A submits 91. B's program
// starts again (the start-up downloads A's package) and loads the copy: its submission asks about
// A's package, and 合并 keeps both, against the base the copy names, kept for it whatever its age.
TEST_P(MergeBothSidesTest, ABackUpCopyLoadedAfterARestartAsksAboutWhatCameMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
  ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
  server->Stop();
  answers = {win::IDOK};
  EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "");
  ASSERT_EQ(boxes.size(), 1u);
  const std::string said = "数据已经保存到本地，路径:";
  const size_t at = boxes[0].find(said);
  ASSERT_NE(at, std::string::npos) << text::GbkToUtf8(boxes[0]);
  const std::string copy = boxes[0].substr(at + said.size());

  StartServer("2026-12-13");
  for (auto* on : {&a, &b}) Of(**on)->Workspace()->CloseTask();
  a = NewControl();
  ASSERT_EQ(LogInAndOpen(*a, ";loaddata=true"), "");
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(text::LocalPath(SeenFolder())))
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 45));
  ASSERT_NO_FATAL_FAILURE(Apply(*a, "JB.A1=91"));
  ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");

  b = NewControl();
  ASSERT_EQ(LogInAndOpen(*b, ";loaddata=true", "InitUser", BAccount()), "");
  ASSERT_EQ(Value("A1", Of(*b)), "91");
  boxes.clear();
  b->doCommand2("LoadDataPackage fn=" + copy);
  ASSERT_EQ(Figures(*b), "A1=85 B1=7 D1=d3 | 0301=5");
  ASSERT_NO_FATAL_FAILURE(BMerges());
  boxes.clear();
  EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_EQ(ServerFigures(), "A1=91 B1=7 D1=d3 | 0301=5");
}

// A submits, B merges and submits, A changes more and submits again: A's merge starts from the
// package A's own submission left, so B's cell and rows stay beside A's, on the server too.
TEST_P(MergeBothSidesTest, ASecondMergeStartsFromThePackageThisPersonSent) {
  ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
  for (const char* edit : {"JB.A1=91", "BB+0101=7", "BB+0501=3"}) ASSERT_NO_FATAL_FAILURE(Apply(*a, edit));
  ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
  for (const char* edit : {"JB.D1=d4", "BB.0301=9", "BB+0201=8"}) ASSERT_NO_FATAL_FAILURE(Apply(*b, edit));
  ASSERT_NO_FATAL_FAILURE(BMerges());
  ASSERT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
  for (const char* edit : {"JB.B1=7", "BB-0501", "BB+0401=6"}) ASSERT_NO_FATAL_FAILURE(Apply(*a, edit));
  boxes.clear();
  answers = {1, win::IDOK};
  EXPECT_EQ(a->doCommand2("SubmitData silent=true"), "");
  ASSERT_EQ(boxes.size(), 2u);
  const char* held = "A1=91 B1=7 D1=d4 | 0101=7 0201=8 0301=9 0401=6";
  EXPECT_EQ(Figures(*a), held);
  ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_EQ(ServerFigures(), held);
  EXPECT_EQ(b->doCommand2("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_EQ(Figures(*b), held);
}

// B saw U1's package and then adds U2, which A fills and submits meanwhile. B's merge in U2 has no
// base there (what B saw was U1's): it goes without another unit's package, says its base is
// unknown, and keeps both sides.
TEST_P(MergeBothSidesTest, AMergeInAnotherUnitGoesWithoutTheBaseSeenOfTheFirst) {
  ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
  for (auto* on : {&a, &b})
    ASSERT_EQ((*on)->doCommand2("AddBbh bbq=202405--;userid=U2;btype=0;username=二号单位;upid="), "");
  for (const char* edit : {"JB.A1=91", "JB.B1=5"}) ASSERT_NO_FATAL_FAILURE(Apply(*a, edit));
  ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
  ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
  boxes.clear();
  answers = {1, win::IDOK, win::IDOK};
  EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1], kUnknownMergeBase);
  EXPECT_EQ(Figures(*b), "A1=91 B1=7 D1= |");
  boxes.clear();
  EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
  EXPECT_EQ(a->doCommand2("loadData bbq=202405--;userid=U2;btype=0"), "");
  EXPECT_EQ(Figures(*a), "A1=91 B1=7 D1= |");
}

// B submits over the base; A opens the unit since and loads the server's package that a page wrote
// into a file: A has seen it all, and A's submission goes without the merge question.
TEST_P(MergeBothSidesTest, TheServersPackageLoadedFromAFileIsSeenAsItself) {
  ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
  ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
  ASSERT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
  Of(*a)->Workspace()->CloseTask();
  a = NewControl();
  ASSERT_EQ(LogInAndOpen(*a, ";loaddata=true"), "");
  ASSERT_TRUE(core::ForceDir("C:\\out"));
  const std::string file = "C:\\out\\u1.NDT";
  ASSERT_EQ(a->doCommand2("LoadBbhDataToFile taskid=" + kRoadId + ";bbq=202405--;bbh=U1;btype=0;dataset=;fn=" + file), "");
  ASSERT_EQ(a->doCommand2("LoadDataPackage fn=" + file), "");
  ASSERT_NO_FATAL_FAILURE(Apply(*a, "JB.A1=91"));
  boxes.clear();
  answers = {4};
  EXPECT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
  EXPECT_EQ(ServerFigures(), "A1=91 B1=7 D1=d3 | 0301=5");
}

// B types, A submits, B closes the window and answers 是 to submit: whatever B then answers the
// merge question and the form, B's figures stay, in the window left open (which says so), or on
// the server (上报 replaces the unit, as its text says).
TEST_P(MergeBothSidesTest, AClosingWindowKeepsTheFiguresWhoseSubmissionDidNotGo) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    bool closes;
    const char *bHolds, *serverHolds;
  } cases[] = {
      {"取消 to the merge question", {win::IDYES, 4}, false, "A1=85 B1=7 D1=d3 | 0301=5", "A1=91 B1=2 D1=d3 | 0301=5"},
      {"合并 and 确定", {win::IDYES, 1, win::IDOK}, false, "A1=91 B1=7 D1=d3 | 0301=5", "A1=91 B1=2 D1=d3 | 0301=5"},
      {"合并 and 取消 in the form", {win::IDYES, 1, win::IDCANCEL}, false, "A1=85 B1=7 D1=d3 | 0301=5",
       "A1=91 B1=2 D1=d3 | 0301=5"},
      {"上报", {win::IDYES, 2}, true, "A1=85 B1=7 D1=d3 | 0301=5", "A1=85 B1=7 D1=d3 | 0301=5"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
    ASSERT_NO_FATAL_FAILURE(Apply(*a, "JB.A1=91"));
    ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
    ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
    boxes.clear();
    answers = k.answers;
    EXPECT_EQ(b->canClose(), k.closes);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "数据已改变是否需要上报?");
    if (!k.closes) {
      EXPECT_EQ(boxes.back(), "数据没有上报，窗口没有关闭，数据仍保留在本单位中。");
    }
    EXPECT_EQ(Figures(*b), k.bHolds);
    EXPECT_EQ(ServerFigures(), k.serverHolds);
    for (auto* on : {&a, &b}) Of(**on)->Workspace()->CloseTask();
    a.reset();
    b.reset();
  }
}

// A submits 91; B's base is then gone or torn. B's merge says in words that its base is unknown
// and lists every difference as changed by both, B's side kept where B has a figure: nothing is
// taken as only the server's change on a guess.
TEST_P(MergeBothSidesTest, ABaseGoneOrTornIsToldAndEveryDifferenceIsListedAsChangedByBoth) {
  namespace fs = std::filesystem;
  // B downloads the base again on a disk whose writes under "seen" fail.
  auto downloadOnAFailingDisk = [&](int error) {
    fs::remove_all(text::LocalPath(SeenFolder()));
    tw::testing::DiskStandIn disk("/seen");
    disk.writeError = error;
    ASSERT_EQ(b->doCommand2("loadData bbq=202405--;userid=U1;btype=0"), "");
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"the seen folder emptied by a clean-up", [&] { fs::remove_all(text::LocalPath(SeenFolder())); }},
      {"the base copy cut to half its bytes", [&] { fs::resize_file(BBaseCopy(), fs::file_size(BBaseCopy()) / 2); }},
      {"a power cut after the download (the copy renamed, its bytes never synced)",
       [&] { fs::resize_file(BBaseCopy(), 0); }},
      {"EIO while writing the copy", [&] { downloadOnAFailingDisk(EIO); }},
      {"ENOSPC while writing the copy", [&] { downloadOnAFailingDisk(ENOSPC); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
    ASSERT_NO_FATAL_FAILURE(k.damage());
    ASSERT_NO_FATAL_FAILURE(Apply(*a, "JB.A1=91"));
    ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
    ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
    boxes.clear();
    answers = {1, win::IDOK, win::IDOK};
    EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1], kUnknownMergeBase) << text::GbkToUtf8(boxes[1]);
    EXPECT_EQ(boxes[2], output::kCombineTemplate);
    // A1 is listed as changed by both, B's 85 kept unless B ticks A's 91.
    EXPECT_EQ(Figures(*b), "A1=85 B1=7 D1=d3 | 0301=5");
    BothClose();
  }
}

// A submits 91 while B's figures stand on the base; B then takes a road that changes nothing:
// a failed download (another period the server has nothing of, before anything was typed), or
// the page opening the unit or another period afresh (InitOpenTime) with 否 to the download. B's
// submission still asks, and 合并 keeps A's 91 beside B's 7 as the base says.
TEST_P(MergeBothSidesTest, ARoadThatChangesNothingKeepsWhatWasSeen) {
  struct Case {
    const char* name;
    bool typedFirst;
    std::vector<std::string> road;
    std::vector<int> answers;
  } cases[] = {
      {"a failed download before anything was typed", false, {"loadData bbq=202406--;userid=U1;btype=0"}, {win::IDOK}},
      {"the same unit opened afresh, 否 to the download", true,
       {"InitOpenTime", "loadData bbq=202405--;userid=U1;btype=0"}, {win::IDNO}},
      {"another period opened afresh, 否 to the download", true,
       {"InitOpenTime", "loadData bbq=202406--;userid=U1;btype=0"}, {win::IDNO}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
    ASSERT_NO_FATAL_FAILURE(Apply(*a, "JB.A1=91"));
    ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
    if (k.typedFirst) ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
    answers = k.answers;
    for (const std::string& command : k.road) b->doCommand2(command);
    ASSERT_EQ(Figures(*b), k.typedFirst ? "A1=85 B1=7 D1=d3 | 0301=5" : kBase);
    if (!k.typedFirst) ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
    ASSERT_NO_FATAL_FAILURE(BMerges());
    EXPECT_EQ(Figures(*b), "A1=91 B1=7 D1=d3 | 0301=5");
    boxes.clear();
    EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
    EXPECT_EQ(ServerFigures(), "A1=91 B1=7 D1=d3 | 0301=5");
    BothClose();
  }
}

// B types into U2 while the server has nothing of it, and the submission fails (server down): the
// back-up copy is built on nothing. A fills U2 and submits. B's program starts again, downloads
// A's U2 and loads the copy: the submission asks, and the merge (its base unknown, said so) keeps
// A's figures where B has none.
TEST_P(MergeBothSidesTest, ABackUpCopyBuiltOnNothingLeavesItsBaseUnknown) {
  ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
  const std::string u2 = "AddBbh bbq=202405--;userid=U2;btype=0;username=二号单位;upid=";
  ASSERT_EQ(b->doCommand2(u2), "");
  ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
  server->Stop();
  boxes.clear();
  answers = {win::IDOK};
  EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "");
  ASSERT_FALSE(boxes.empty());
  const std::string said = "数据已经保存到本地，路径:";
  const size_t at = boxes.back().find(said);
  ASSERT_NE(at, std::string::npos) << text::GbkToUtf8(boxes.back());
  const std::string copy = boxes.back().substr(at + said.size());

  StartServer("2026-12-13");
  BothClose();
  a = NewControl();
  ASSERT_EQ(LogInAndOpen(*a, ";loaddata=true"), "");
  ASSERT_EQ(a->doCommand2(u2), "");
  for (const char* edit : {"JB.A1=91", "JB.D1=d9"}) ASSERT_NO_FATAL_FAILURE(Apply(*a, edit));
  answers = {2};
  ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");

  b = NewControl();
  ASSERT_EQ(LogInAndOpen(*b, ";loaddata=true", "InitUser", BAccount()), "");
  ASSERT_EQ(b->doCommand2("loadData bbq=202405--;userid=U2;btype=0"), "");
  ASSERT_EQ(Value("A1", Of(*b)), "91");
  boxes.clear();
  b->doCommand2("LoadDataPackage fn=" + copy);
  ASSERT_EQ(Value("B1", Of(*b)), "7");
  boxes.clear();
  answers = {1, win::IDOK, win::IDOK};
  EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1], kUnknownMergeBase) << text::GbkToUtf8(boxes[1]);
  EXPECT_EQ(Figures(*b), "A1=91 B1=7 D1=d9 |");
  boxes.clear();
  EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_EQ(a->doCommand2("loadData bbq=202405--;userid=U2;btype=0"), "");
  EXPECT_EQ(Figures(*a), "A1=91 B1=7 D1=d9 |");
}

}  // namespace
}  // namespace tw::host::testing
