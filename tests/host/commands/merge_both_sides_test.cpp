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
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "core/work_folders.h"
#include "host/commands/merge_server_data.h"
#include "host/standing/seen_packages.h"
#include "host/standing/seen_server_data.h"
#include "host/commands/server_fixture.h"
#include "host/standing/unit_standing.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "core/file_funcs.h"
#include "output/tools/combine_data_form.h"
#include "platform/text/encoding.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/picture.h"
#include "support/disk_stand_in.h"
#include "support/road_published_again.h"
#include "ui/trees/check_tree_view.h"
#include "ui/trees/tree_functions.h"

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
      for (const std::string& edit : seed) ASSERT_NO_FATAL_FAILURE(Apply(*control, edit));
      if (calculated) control->doCommand2("CalculateAll");
      seeded = true;
    }
    answers = {2};
    ASSERT_EQ(control->doCommand2("SubmitData silent=true;submitReports=*"), "OK");
    ASSERT_EQ(Figures(*control), base);
    a = NewControl();
    b = NewControl();
    ASSERT_EQ(LogInAndOpen(*a, ";loaddata=true"), "");
    ASSERT_EQ(LogInAndOpen(*b, ";loaddata=true", "InitUser", BAccount()), "");
    ASSERT_EQ(Figures(*b), base);
    boxes.clear();
  }

  // One edit: "JB.A1=91" a cell (of JB or another fixed report), "BB+0101=7" a row added,
  // "BB.0301=9" a row's amount, "BB^0301=0202" a row's code, "BB-0301" a row removed; "0301#2" is
  // the second row of the code.
  void Apply(TVostrelPlugin& on, const std::string& edit) {
    const std::string report = edit.substr(0, 2), rest = edit.substr(3);
    const size_t eq = rest.find('=');
    std::string name = rest.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : rest.substr(eq + 1);
    if (report != "BB") {
      on.doCommand2("SetCellValue rpt=" + report + ";cell=" + name + ";value=" + value);
      return;
    }
    int nth = 1;
    if (const size_t hash = name.find('#'); hash != std::string::npos) {
      nth = std::stoi(name.substr(hash + 1));
      name.resize(hash);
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
        if ((found = rows->GetStringByName("A2") == name && --nth == 0)) break;
      ASSERT_TRUE(found) << edit;
      if (edit[2] == '-') {
        rows->Delete();
      } else {
        rows->SetStringByName(edit[2] == '^' ? "A2" : "B2", value);
        rows->Post();
      }
    }
    c->NoteReportChanged("BB");
  }

  // JB's A1, B1, D1 and BB's rows (code=amount) as a control shows them.
  virtual std::string Figures(TVostrelPlugin& on) {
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
  // The same with B's base unknown: the question, the notice that says why (its copy lost or
  // torn, or none ever seen), and the form.
  void BMergesWithTheBaseUnknown(const char* notice = kUnknownMergeBase) {
    boxes.clear();
    answers = {1, win::IDOK, win::IDOK};
    EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1], notice) << text::GbkToUtf8(boxes[1]);
    EXPECT_EQ(boxes[2], output::kCombineTemplate);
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
  // A makes its edits, calculates where the task computes, and submits: the server holds A's figures.
  void ASubmits(const std::vector<std::string>& edits) {
    for (const std::string& edit : edits) ASSERT_NO_FATAL_FAILURE(Apply(*a, edit));
    if (calculated) a->doCommand2("CalculateAll");
    ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
    ASSERT_EQ(ServerFigures(), Figures(*a));
  }
  // B makes its edits and calculates where the task computes.
  void BEdits(const std::vector<std::string>& edits) {
    for (const std::string& edit : edits) ASSERT_NO_FATAL_FAILURE(Apply(*b, edit));
    if (calculated) b->doCommand2("CalculateAll");
  }
  // B's merged figures go without a word: the server, and A after a download, hold them.
  void BSubmitsAndAllHold(const std::string& held) {
    boxes.clear();
    EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
    EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());

    EXPECT_EQ(ServerFigures(), held);
    EXPECT_EQ(a->doCommand2("loadData bbq=202405--;userid=U1;btype=0"), "");
    EXPECT_EQ(Figures(*a), held);
  }

  std::unique_ptr<TVostrelPlugin> a, b, reader;
  bool seeded = false;
  // The base: the edits that make it, whether it is calculated, and its figures.
  std::vector<std::string> seed = {"JB.A1=85", "JB.B1=2", "JB.D1=d3", "BB+0301=5"};
  bool calculated = false;
  std::string base = kBase;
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
    ASSERT_NO_FATAL_FAILURE(ASubmits(k.byA));
    ASSERT_NO_FATAL_FAILURE(BEdits(k.byB));
    ASSERT_NO_FATAL_FAILURE(BMerges());
    EXPECT_EQ(Figures(*b), k.held);
    EXPECT_EQ(Goes(*b), k.goes);
    BSubmitsAndAllHold(k.held);
    BothClose();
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

// A's page sends JB alone again (its 上报 of one report) from another computer; B opens the unit
// since, the server answering the unit's latest figures gathered from A's package and the one
// before. A changes D1 and submits. B's merge stands on what B downloaded: A's D1 is only the
// server's change and taken, and B is not told that the base is lost.
TEST_P(MergeBothSidesTest, ABaseTheServerGatheredFromSeveralPackagesStaysKnown) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
  ASSERT_EQ(a->doCommand2("SubmitData silent=true;submitReports=JB"), "OK");
  // A's computer is not B's: A's copy of its own package is not in B's folder.
  const std::string sent = SeenDigest(Of(*a)->ServerDataSeen, "202405--", "U1", "0");
  ASSERT_NE(sent, "");
  fs::remove(text::LocalPath(SeenFolder() + sent + ".NDT"));
  Of(*b)->Workspace()->CloseTask();
  b = NewControl();
  ASSERT_EQ(LogInAndOpen(*b, ";loaddata=true", "InitUser", BAccount()), "");
  ASSERT_EQ(Figures(*b), kBase);
  // What B stands on is A's package, as the server names it (its answer was gathered).
  ASSERT_EQ(SeenDigest(Of(*b)->ServerDataSeen, "202405--", "U1", "0"), sent);
  ASSERT_NO_FATAL_FAILURE(Apply(*a, "JB.D1=d9"));
  ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
  ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
  ASSERT_NO_FATAL_FAILURE(BMerges());
  EXPECT_EQ(Figures(*b), "A1=85 B1=7 D1=d9 | 0301=5");
  // B's 7 is not yet submitted; once it went, nothing is.
  EXPECT_TRUE(b->needSubmit());
  boxes.clear();
  EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_FALSE(b->needSubmit());
  EXPECT_EQ(ServerFigures(), "A1=85 B1=7 D1=d9 | 0301=5");
}

// B saw U1's package and then both add U2, empty, which A fills and submits meanwhile. B's merge
// in U2 has no base there (what B saw was U1's): it goes without another unit's package, says
// that none of U2 was ever seen (nothing was lost), and keeps both sides.
TEST_P(MergeBothSidesTest, AMergeInAnotherUnitGoesWithoutTheBaseSeenOfTheFirst) {
  ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
  for (auto* on : {&a, &b})
    ASSERT_EQ((*on)->doCommand2("AddBbh bbq=202405--;userid=U2;btype=0;username=二号单位;upid="), "");
  for (const char* edit : {"JB.A1=91", "JB.B1=5"}) ASSERT_NO_FATAL_FAILURE(Apply(*a, edit));
  ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
  ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
  ASSERT_NO_FATAL_FAILURE(BMergesWithTheBaseUnknown(kNoMergeBase));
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
    BothClose();
  }
}

// The road task with what calculation gives: JB's C1 = A1+B1, a fixed report ZC whose C1 =
// JB->C1 + its A1, and BB's column C2 = B2*2 under a total row. Both calculate before they submit;
// a third program reads back every figure, computed ones too.
class MergeCalculatedTest : public MergeBothSidesTest {
 protected:
  void SetUp() override {
    seed = {"JB.A1=85", "JB.B1=2", "JB.D1=d3", "ZC.A1=10", "ZC.D1=z", "BB+0301=5", "BB+0102=5", "BB+0102=7"};
    calculated = true;
    base = "A1=85 B1=2 C1=87 ZC.C1=97 | 0102=5/10 0102=7/14 0301=5/10 | 17/34";
    MergeBothSidesTest::SetUp();
    if (HasFatalFailure()) return;
    // The fixture's answers, and the merge form's nodes kept as it shows.
    win::SetAnswerProvider([this](win::Question& q) {
      boxes.push_back(q.text);
      boxFlags.push_back(q.flags);
      if (q.kind != "MessageBox" && q.text == output::kCombineTemplate) {
        form = Nodes(q.dialog);
        if (const char* dir = std::getenv("TW_PICTURE_DIR"); dir && !picture.empty())
          win::WriteWindowPng(q.dialog, (std::filesystem::path(dir) / (picture + ".png")).string());
      }
      int answer = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    });
  }
  std::string PublishedTask() override {
    const std::string folder = root() + "/published";
    std::filesystem::copy(std::string(TW_FIXTURES_DIR) + "/road", folder, std::filesystem::copy_options::recursive);
    auto edit = [&](const std::string& file, const std::vector<std::pair<std::string, std::string>>& replaced) {
      std::string text = core::file2str(folder + "/" + file);
      for (const auto& [from, to] : replaced) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        text.replace(at, from.size(), to);
      }
      core::str2file(text, folder + "/" + file);
    };
    std::filesystem::copy_file(folder + "/_Reports/JB.rpf", folder + "/_Reports/ZC.rpf");
    edit("_Reports/ZC.rpf", {{"name=JB", "name=ZC"},
                             {"caption=基本表", "caption=资产表"},
                             {"alias=jb", "alias=zc"},
                             {"grp=年报", "grp="},
                             {"cl=C1;tp=;zz=A1+B1;hz=N\\u01A1\\u01B1\\u01+",
                              "cl=C1;tp=;zz=JB->C1+A1;hz=N\\u01JB->C1\\u01A1\\u01+"}});
    std::string zc = core::file2str(folder + "/_Reports/ZC.rpf");
    const size_t audits = zc.find("<audit>\r\n") + 9;
    zc.erase(audits, zc.find("</audit>") - audits);
    core::str2file(zc, folder + "/_Reports/ZC.rpf");
    edit("_Reports/BB.rpf", {{"<body rowCount=2", "<body rowCount=3"},
                             {"rowheights=0;0;", "rowheights=0;0;0;"},
                             {"</body>", "<cl r=2 c=0>\r\nText=合计\r\n</cl>\r\n</body>"}});
    edit("Task.TSK", {{"<report>\r\nname=CAL", "<report>\r\nname=ZC\r\ntype=basic\r\ncaption=资产表\r\nalias=zc\r\n"
                                              "grp=\r\nfn=_Reports\\ZC.rpf\r\n</report>\r\n<report>\r\nname=CAL"}});
    return folder;
  }
  // JB's A1, B1, C1, ZC's C1, BB's rows (code=amount/double) and its total row (amount/double).
  std::string Figures(TVostrelPlugin& on) override {
    TStepCommander* c = Of(on);
    std::string text;
    for (const char* cell : {"A1", "B1", "C1"}) text += std::string(text.empty() ? "" : " ") + cell + "=" + Value(cell, c);
    text += " ZC.C1=" + c->Task()->FindReportProxy("ZC")->GetReport()->FindDataCell("C1")->GetValue() + " |";
    model::IRpData2* rows = c->Task()->FindReportProxy("BB")->GetPlanarData();
    std::vector<std::string> listed;
    for (rows->First(); !rows->Eof(); rows->Next())
      if (!rows->GetStringByName("A2").empty())
        listed.push_back(rows->GetStringByName("A2") + "=" + rows->GetStringByName("B2") + "/" +
                         rows->GetStringByName("C2"));
    std::sort(listed.begin(), listed.end());
    for (const std::string& row : listed) text += " " + row;
    text += " |";
    if (rows->SeekHjRow(false)) text += " " + rows->GetStringByName("B2") + "/" + rows->GetStringByName("C2");
    return text;
  }
  // The merge form's nodes as "caption [x]" lines, the reports' unindented.
  static std::vector<std::string> Nodes(win::HWND dialog) {
    std::vector<std::string> lines;
    auto* tree = dynamic_cast<ui::TCheckTreeView*>(ui::TWindow::FromHandle(win::GetDlgItem(dialog, output::kCombineTree)));
    if (!tree) return lines;
    win::HWND h = tree->Handle();
    for (ui::HTreeItem root = ui::GetNextTreeItem(h, nullptr, win::TVGN_ROOT); root;
         root = ui::GetNextTreeItem(h, root, win::TVGN_NEXT)) {
      lines.push_back(ui::GetTreeItemText(h, root));
      for (ui::HTreeItem c = ui::GetNextTreeItem(h, root, win::TVGN_CHILD); c; c = ui::GetNextTreeItem(h, c, win::TVGN_NEXT))
        lines.push_back("  " + ui::GetTreeItemText(h, c) + (tree->IsChecked(c) ? " [x]" : " [ ]"));
    }
    return lines;
  }

  // The form's lines that say who changed what, each after its report's caption; and those of
  // cells a formula gives (JB's and ZC's C1).
  std::vector<std::string> Changes() const {
    std::vector<std::string> lines;
    std::string report;
    for (const std::string& line : form) {
      if (line.rfind("  ", 0) != 0) report = line;
      else if (line.find("修改]") != std::string::npos) lines.push_back(report + line);
    }
    return lines;
  }
  std::vector<std::string> Computed() const {
    std::vector<std::string> lines;
    for (const std::string& line : form)
      if (line.rfind("  C1(", 0) == 0) lines.push_back(line);
    return lines;
  }

  std::vector<std::string> form;
  std::string picture;  // the name the merge form's picture takes (TW_PICTURE_DIR set)
};

INSTANTIATE_TEST_SUITE_P(Accounts, MergeCalculatedTest, ::testing::Values("u2"),
                         [](const ::testing::TestParamInfo<const char*>&) { return std::string("TwoAccounts"); });

// A and B each change their part and calculate; B merges and submits. What B, the server and A
// after a download hold is a month calculated from the merged figures; the merge form lists what
// people typed, never what formulas give, and a row whose counterpart cannot be told is listed
// unticked for B.
TEST_P(MergeCalculatedTest, AMergedMonthIsCalculatedAndRowsPairByWhatTheyHold) {
  struct Case {
    const char* name;
    std::vector<std::string> byA, byB;
    const char* held;
    std::vector<std::string> changes;  // the merge form's lines of changes
  } cases[] = {
      {"a fixed report and a formula across reports follow both sides' cells",
       {"JB.B1=1"},
       {"JB.A1=90"},
       "A1=90 B1=1 C1=91 ZC.C1=101 | 0102=5/10 0102=7/14 0301=5/10 | 17/34",
       {"JB(jb)  A1(): 本地90  <-  服务器85  [本地修改] [ ]", "JB(jb)  B1(): 本地2  <-  服务器1  [服务器修改] [x]"}},
      {"a row taken from the other side keeps its computed column, the total follows",
       {"BB.0301=7"},
       {"BB+0201=8"},
       "A1=85 B1=2 C1=87 ZC.C1=97 | 0102=5/10 0102=7/14 0201=8/16 0301=7/14 | 27/54",
       {"BB(变长表)  0201: 本地0201 8  <-  服务器空  [本地修改] [ ]",
        "BB(变长表)  0301: 本地0301 5  <-  服务器0301 7  [服务器修改] [x]"}},
      {"a row one side removed is that removal, not a change of its neighbour",
       {"BB-0102"},
       {"BB.0102#2=8"},
       "A1=85 B1=2 C1=87 ZC.C1=97 | 0102=8/16 0301=5/10 | 13/26",
       {"BB(变长表)  0102: 本地0102 5  <-  服务器空  [服务器修改] [x]",
        "BB(变长表)  0102#2: 本地0102 8  <-  服务器0102 7  [本地修改] [ ]"}},
      {"rows whose counterpart cannot be told are listed for B",
       {"BB-0102", "BB-0102", "BB+0102=6"},
       {"BB.0102#2=8"},
       "A1=85 B1=2 C1=87 ZC.C1=97 | 0102=5/10 0102=8/16 0301=5/10 | 18/36",
       {"BB(变长表)  0102: 本地0102 5  <-  服务器空  [服务器修改]  [无法确定对应行] [ ]",
        "BB(变长表)  0102#2: 本地0102 8  <-  服务器空  [双方修改]  [无法确定对应行] [ ]",
        "BB(变长表)  0102#3: 本地空  <-  服务器0102 6  [服务器修改]  [无法确定对应行] [ ]"}},
      {"a row both gave another code is one row B decides",
       {"BB^0301=0202"},
       {"BB^0301=0302"},
       "A1=85 B1=2 C1=87 ZC.C1=97 | 0102=5/10 0102=7/14 0302=5/10 | 17/34",
       {"BB(变长表)  0301: 本地0302 5  <-  服务器0202 5  [双方修改] [ ]"}},
      {"rows only the server changed in count are the server's, whatever their count",
       {"BB-0102", "BB-0102", "BB+0102=6"},
       {"BB.0301=9"},
       "A1=85 B1=2 C1=87 ZC.C1=97 | 0102=6/12 0301=9/18 | 15/30",
       {"BB(变长表)  0102: 本地0102 5  <-  服务器空  [服务器修改] [x]",
        "BB(变长表)  0102#2: 本地0102 7  <-  服务器空  [服务器修改] [x]",
        "BB(变长表)  0102#3: 本地空  <-  服务器0102 6  [服务器修改] [x]",
        "BB(变长表)  0301: 本地0301 9  <-  服务器0301 5  [本地修改] [ ]"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    static const char* const pictures[] = {"merge_form_fixed_report", "merge_form_list", "", "merge_form_list_unsure",
                                           "merge_form_code_both_changed", "merge_form_server_rows_recounted"};
    picture = pictures[&k - cases];
    ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
    ASSERT_NO_FATAL_FAILURE(ASubmits(k.byA));
    ASSERT_NO_FATAL_FAILURE(BEdits(k.byB));
    form.clear();
    ASSERT_NO_FATAL_FAILURE(BMerges());
    EXPECT_EQ(Changes(), k.changes);
    EXPECT_EQ(Computed(), std::vector<std::string>{});
    EXPECT_EQ(Figures(*b), k.held);
    // The audit finds the merged month as after B's own calculation: its totals hold.
    EXPECT_EQ(b->doCommand2("AuditAllReport"), "true");
    BSubmitsAndAllHold(k.held);
    BothClose();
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
    ASSERT_NO_FATAL_FAILURE(BMergesWithTheBaseUnknown());
    // A1 is listed as changed by both, B's 85 kept unless B ticks A's 91.
    EXPECT_EQ(Figures(*b), "A1=85 B1=7 D1=d3 | 0301=5");
    BothClose();
  }
}

// A submits 91 while B's figures stand on the base; B then takes a road that changes nothing:
// a failed download (of the open unit and period, refused by the server, before anything was
// typed), or the page opening the unit or another period afresh (InitOpenTime) with 否 to the
// download. B's submission still asks, and 合并 keeps A's 91 beside B's 7 as the base says.
TEST_P(MergeBothSidesTest, ARoadThatChangesNothingKeepsWhatWasSeen) {
  struct Case {
    const char* name;
    bool typedFirst;
    std::vector<std::string> road;
    std::vector<int> answers;
  } cases[] = {
      {"a failed download before anything was typed", false, {"refuse", "loadData bbq=202405--;userid=U1;btype=0"}, {win::IDOK}},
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
    if (k.typedFirst) {
      ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
    }
    answers = k.answers;
    for (const std::string& command : k.road)
      if (command == "refuse") server->SetSwitch("client/downloaddata.jsp", "status=500");
      else b->doCommand2(command);
    server->SetSwitch("client/downloaddata.jsp", "clear=1");
    ASSERT_EQ(Figures(*b), k.typedFirst ? "A1=85 B1=7 D1=d3 | 0301=5" : kBase);
    if (!k.typedFirst) {
      ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
    }
    ASSERT_NO_FATAL_FAILURE(BMerges());
    EXPECT_EQ(Figures(*b), "A1=91 B1=7 D1=d3 | 0301=5");
    boxes.clear();
    EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
    EXPECT_EQ(ServerFigures(), "A1=91 B1=7 D1=d3 | 0301=5");
    BothClose();
  }
}

// While B's figures stand on the base (shown, not yet written to the record), another program of
// B's account works on the same plug-in folder: it adds U2 and submits it (a window of the
// account submitting another unit), or opens U1 and submits it five times. B's merge still knows
// its base: nothing is said about a lost base, what only the server changed is taken beside B's
// 7, and a third program reads the same figures back from the server.
TEST_P(MergeBothSidesTest, AnotherProgramOnTheFolderNeverLetsGoOfTheBaseBStandsOn) {
  struct Case {
    const char* name;
    bool opensTheUnit;                  // the other program downloads U1 as it starts
    std::vector<std::string> road;      // its commands
    bool aSubmits;                      // A submits 91 after it
    const char* held;
  } cases[] = {
      {"a window of the account submits another unit", false,
       {"AddBbh bbq=202405--;userid=U2;btype=0;username=二号单位;upid=", "SetCellValue rpt=JB;cell=A1;value=3",
        "SubmitData silent=true"},
       true, "A1=91 B1=7 D1=d3 | 0301=5"},
      {"a program of the account submits the unit five times", true,
       {"SetCellValue rpt=JB;cell=D1;value=y1", "SubmitData silent=true", "SetCellValue rpt=JB;cell=D1;value=y2",
        "SubmitData silent=true", "SetCellValue rpt=JB;cell=D1;value=y3", "SubmitData silent=true",
        "SetCellValue rpt=JB;cell=D1;value=y4", "SubmitData silent=true", "SetCellValue rpt=JB;cell=D1;value=y5",
        "SubmitData silent=true"},
       false, "A1=85 B1=7 D1=y5 | 0301=5"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
    auto other = NewControl();
    ASSERT_EQ(LogInAndOpen(*other, k.opensTheUnit ? ";loaddata=true" : "", k.opensTheUnit ? "InitUser" : "InitPlugIn",
                           BAccount()),
              "");
    answers = {2};
    for (const std::string& command : k.road) other->doCommand2(command);
    if (k.aSubmits) {
      ASSERT_NO_FATAL_FAILURE(ASubmits({"JB.A1=91"}));
    }
    ASSERT_NO_FATAL_FAILURE(BEdits({"JB.B1=7"}));
    ASSERT_NO_FATAL_FAILURE(BMerges());
    EXPECT_EQ(Figures(*b), k.held);
    boxes.clear();
    EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
    EXPECT_EQ(ServerFigures(), k.held);
    Of(*other)->Workspace()->CloseTask();
    BothClose();
  }
}

// The record of where the units stand cannot be written (the disk full, or a file system without
// locks): A's submission still goes, and A reads it with the outcome.
TEST_P(MergeBothSidesTest, ARecordThatCannotBeWrittenIsToldWithTheOutcome) {
  struct Case {
    const char* name;
    int error;
    bool noLocks;
  } cases[] = {{"ENOSPC", ENOSPC, false}, {"no locks", 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
    ASSERT_NO_FATAL_FAILURE(Apply(*a, "JB.A1=91"));
    boxes.clear();
    answers = {win::IDOK};
    {
      tw::testing::DiskStandIn disk("/seen");
      disk.writeError = k.error;
      disk.noLocks = k.noLocks;
      EXPECT_EQ(a->doCommand2("SubmitData"), "OK");
    }
    ASSERT_FALSE(boxes.empty());
    // With all of seen/ failing, the claim on the base is the first thing left unsaved.
    const std::string ok = std::string("成功上报数据!\r\n");
    EXPECT_TRUE(boxes.back().starts_with(ok + kStandingNotSaved + ":") || boxes.back().starts_with(ok + kClaimNotSaved + ":"))
        << text::GbkToUtf8(boxes.back());
    EXPECT_EQ(ServerFigures(), "A1=91 B1=2 D1=d3 | 0301=5");
    BothClose();
  }
}

// B types into U2 while the server has nothing of it, and the submission fails (server down): the
// back-up copy is built on nothing. A fills U2 and submits. B's program starts again, downloads
// A's U2 and loads the copy: the submission asks, and the merge (no base ever seen, said so)
// keeps A's figures where B has none.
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
  ASSERT_NO_FATAL_FAILURE(BMergesWithTheBaseUnknown(kNoMergeBase));
  EXPECT_EQ(Figures(*b), "A1=91 B1=7 D1=d9 |");
  boxes.clear();
  EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_EQ(a->doCommand2("loadData bbq=202405--;userid=U2;btype=0"), "");
  EXPECT_EQ(Figures(*a), "A1=91 B1=7 D1=d9 |");
}


// The information table's figure (XXB's B1) as a program reads it.
std::string InformationFigure(TVostrelPlugin& on) {
  auto* c = static_cast<TStepCommander*>(on.Commander());
  return c->Task()->FindReportProxy("XXB")->GetReport()->FindDataCell("B1")->GetValue();
}

// B opens April (the month before) and May again afresh, without a download: May's information
// table is April's, carried over (77), and none of it is B's change. A types 90 there and
// submits; B types into JB, calculates and merges: the merge says that no base was ever seen, the
// table's 90 is only the server's change and ticked, as are the reports B did not touch; what B
// typed is listed as changed by both. The server keeps 90 after B's submission (a third program
// reads it back).
TEST_P(MergeCalculatedTest, ATableCarriedFromAnotherPeriodIsNeverTakenAsHerChange) {
  picture = "merge_form_carried_table";
  ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
  ASSERT_EQ(b->doCommand2("AddBbh bbq=202404--;userid=U1;btype=0;username=一号单位;upid="), "");
  b->doCommand2("SetCellValue rpt=XXB;cell=B1;value=77");
  ASSERT_EQ(b->doCommand2("AddBbh bbq=202405--;userid=U1;btype=0;username=一号单位;upid="), "");
  ASSERT_EQ(InformationFigure(*b), "77");
  a->doCommand2("SetCellValue rpt=XXB;cell=B1;value=90");
  ASSERT_NO_FATAL_FAILURE(ASubmits({}));
  ASSERT_NO_FATAL_FAILURE(BEdits({"JB.B1=7"}));
  form.clear();
  ASSERT_NO_FATAL_FAILURE(BMergesWithTheBaseUnknown(kNoMergeBase));
  const std::vector<std::string> changes = {
      "XXB(基本情况)  B1(): 本地77  <-  服务器90  [服务器修改] [x]",
      "JB(jb)  A1(): 本地空  <-  服务器85  [双方修改] [x]",
      "JB(jb)  B1(): 本地7  <-  服务器2  [双方修改] [ ]",
      "JB(jb)  D1(): 本地空  <-  服务器d3  [双方修改] [x]",
      "BB(变长表)  0102: 本地空  <-  服务器0102 5  [服务器修改] [x]",
      "BB(变长表)  0102#2: 本地空  <-  服务器0102 7  [服务器修改] [x]",
      "BB(变长表)  0301: 本地空  <-  服务器0301 5  [服务器修改] [x]",
      "ZC(zc)  A1(): 本地空  <-  服务器10  [服务器修改] [x]",
      "ZC(zc)  D1(): 本地空  <-  服务器z  [服务器修改] [x]"};
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(InformationFigure(*b), "90");
  const char* held = "A1=85 B1=7 C1=92 ZC.C1=102 | 0102=5/10 0102=7/14 0301=5/10 | 17/34";
  EXPECT_EQ(Figures(*b), held);
  BSubmitsAndAllHold(held);
  EXPECT_EQ(InformationFigure(*reader), "90");
}

// The task is published again while B works: JB gains E1, which A, on the new publication, fills
// with 93 beside A1's 91. B, still on the earlier publication, submits twice: each time B reads
// that the task changed and nothing went nor merged (a copy kept), B's figures stay in B's unit,
// and the server keeps A's table whole, E1 too, as a program on the new publication reads it.
TEST_P(MergeBothSidesTest, ATaskPublishedAgainUnderHerIsSaidAndNothingOfTheEarlierShapeGoes) {
  ASSERT_NO_FATAL_FAILURE(BothOpenTheBase());
  const std::string published = tw::testing::PublishRoadWithE1(serverRoot, root() + "/published-again", kRoadId);
  ASSERT_NE(published, "");
  ASSERT_NE(published, "2026-12-13");
  // A program on the new publication.
  auto onTheNewTask = [&](const std::string& account) {
    std::unique_ptr<TVostrelPlugin> on = NewControl();
    on->doCommand2("SetServerUrl serverurl=" + server->url());
    on->doCommand2("LoginTask taskid=" + kRoadId + ";userid=" + account + ";password=s3cret;btype=0");
    EXPECT_EQ(InitUser(published, on.get(), ";loaddata=true", "InitUser", account), "");
    Of(*on)->Workspace()->GetTabset().SelectReport("JB");
    EXPECT_NE(Of(*on)->Task()->FindReportProxy("JB")->GetReport()->FindDataCell("E1"), nullptr);
    return on;
  };
  auto e1 = [&](TVostrelPlugin& on) { return Of(on)->Task()->FindReportProxy("JB")->GetReport()->FindDataCell("E1")->GetValue(); };
  Of(*a)->Workspace()->CloseTask();
  a = onTheNewTask("u1");
  for (const char* edit : {"JB.A1=91", "JB.E1=93"}) ASSERT_NO_FATAL_FAILURE(Apply(*a, edit));
  boxes.clear();
  ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK") << (boxes.empty() ? "" : text::GbkToUtf8(boxes.front()));
  ASSERT_EQ(e1(*a), "93");
  ASSERT_NO_FATAL_FAILURE(Apply(*b, "JB.B1=7"));
  for (int round = 0; round < 2; ++round) {
    boxes.clear();
    answers = {1, win::IDOK, win::IDOK, win::IDOK};
    EXPECT_EQ(b->doCommand2("SubmitData silent=true"), "");
    ASSERT_EQ(boxes.size(), 1u) << text::GbkToUtf8(boxes.back());
    EXPECT_TRUE(boxes[0].starts_with("服务器上的任务已经重新发布(发布日期:" + published +
                                     ")，本机打开的是以前发布的任务(发布日期:2026-12-13)，报表的格式可能已经改变。\r\n"
                                     "数据没有上报，也没有与服务器上的数据合并。请重新打开任务，装入本地保存的数据，核对后再上报。\r\n"
                                     "为防止数据丢失，数据已经保存到本地，路径:"))
        << text::GbkToUtf8(boxes[0]);
    EXPECT_EQ(Figures(*b), "A1=85 B1=7 D1=d3 | 0301=5");
  }
  std::unique_ptr<TVostrelPlugin> third = onTheNewTask(BAccount());
  EXPECT_EQ(Figures(*third), Figures(*a));
  EXPECT_EQ(e1(*third), "93");
  Of(*third)->Workspace()->CloseTask();
  // Nor would a merge take a package of the new shape cell by cell: it refuses before the form,
  // without a question, B's figures as they were.
  const std::string onTheNewShape = core::getTempFileName(".NDT");
  a->doCommand2("MakeDataPackage fn=" + onTheNewShape + ";submitAllReport=true");
  boxes.clear();
  EXPECT_THROW(MergeServerData(*Of(*b)->Workspace(), onTheNewShape), TServerPackageOfAnotherShape);
  EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
  EXPECT_EQ(Figures(*b), "A1=85 B1=7 D1=d3 | 0301=5");
}

}  // namespace
}  // namespace tw::host::testing
