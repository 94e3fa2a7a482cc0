// An import stopped through its progress display changes nothing: over the road fixture's
// reports (JB fixed, BB rows), a workbook of many rows is imported and cancelled at each of its
// looks at the display (before the workbook is read, while rows are written, at its last look):
// every report is as it was, with its rows in their places. The display shows the import's
// words, its cancel and a bar that moves. The clock is the test clock, moved on by each cell
// written, so that the looks come at the same rows on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/progress.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "output/excel/excel_import.h"
#include "output/excel/road_task_test.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/timers.h"
#include "platform/xls/workbook.h"
#include "platform/xls/xlsx_writer.h"

namespace tw::output {
namespace {

constexpr int kRows = 3000;

// A progress display that notes what it was shown and cancels at a look (ProcessMessages): the
// one of that number, or with 0 the one after the workbook's rows were all written.
class TNotingProgress : public core::TProxyProgress {
 public:
  explicit TNotingProgress(int cancelAt = -1) : cancelAt_(cancelAt) {}
  void ShowState(const std::string& state) override { seen.push_back("state:" + state); }
  void AddLog(const std::string& line) override {
    seen.push_back("log:" + line);
    if (cancelAt_ == 0 && line.find("完成") != std::string::npos) cancelAt_ = looks + 1;
  }
  void SetCancelHandler(bool show, CancelHandler) override { seen.push_back(show ? "cancel shown" : "cancel hidden"); }
  void SetProgress(int, int max, int, int) override { max_ = max; }
  void SetPosition(int position, int) override { positions.push_back(position); }
  int GetMax(int) override { return max_; }
  void ProcessMessages() override { cancelled_ = cancelled_ || ++looks == cancelAt_; }
  bool IsCancelled() override { return cancelled_; }
  void CheckCancel() override {
    if (cancelled_) throw core::ECancelException();
  }

  std::vector<std::string> seen;
  std::vector<int> positions;
  int looks = 0;

 private:
  int cancelAt_, max_ = 0;
  bool cancelled_ = false;
};

class ImportStopTest : public testing::ScriptTaskTest {
 protected:
  void SetUp() override {
    ScriptTaskTest::SetUp();
    old_ = win::SetAnswerProvider([](win::Question&) { return win::IDNO; });
    win::UseTestClock(1000);
    // Before the import: JB's A1 and B1, and two rows of BB.
    model::TReportProxy& jb = *task_.FindReportProxy("JB");
    jb.GetReport()->FindDataCell("A1")->SetValue("10");
    jb.GetReport()->FindDataCell("B1")->SetValue("30");
    jb.SaveCurrentData();
    for (const char* code : {"01", "02"}) {
      model::IRpData2& rows = *task_.FindReportProxy("BB")->GetPlanarData();
      rows.AppendRow();
      rows.SetStringByName("A2", code);
      rows.SetStringByName("B2", "5");
      rows.Post();
    }
    // The workbook: JB's A1 and B1, and many rows for BB.
    xls::Workbook book;
    xls::Sheet& jbSheet = book.AddSheet("JB");
    jbSheet.SetNumber(0, 0, 1);
    jbSheet.SetNumber(0, 1, 2);
    xls::Sheet& bbSheet = book.AddSheet("bb");
    for (int r = 1; r <= kRows; ++r) {
      bbSheet.SetText(r, 0, "11");
      bbSheet.SetNumber(r, 1, r);
    }
    xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  }
  void TearDown() override {
    win::UseRealClock();
    win::SetAnswerProvider(old_);
    ScriptTaskTest::TearDown();
  }
  // The script's options are "overwrite=true" (the unit's rows replaced) or "overwrite=false"
  // (appended).
  void WriteScript(const std::string& options) {
    WriteLocal("c/tasks/road/_resource/exceldata/road.spt",
               "[task]\nbbq=LEFT($fn,6)\nuserid=\"U1\"\nbtype=\"0\"\n" + options + "\n[id]\n[JB=JB]\nA1:B1=A1:B1\n[BB=bb]\nA2:B2=A2:B2\n");
  }
  // The import with a display that cancels at that look; each cell written moves the clock 1 ms.
  int Import(TNotingProgress& progress, std::vector<std::string>* changed) {
    const TExcelCellFilter filter = [](TExcelScriptItem&, const std::string&, const std::string&, bool, bool&) {
      win::AdvanceTestClock(1);
    };
    return ImportExcelFiles(task_.GetITask(false), "road", {"c:\\out\\202405.xlsx"}, &progress, changed, filter);
  }
  // JB's A1 and B1 and the unit's rows of BB (code|amount, in the record set's order), as the
  // record sets hold them.
  std::vector<std::string> Figures() {
    std::vector<std::string> figures;
    const core::Ref<model::IReportData> jb = task_.GetITask(false)->getReportByName("JB")->getData();
    jb->seekBbh(testing::kRoadBbq, "U1", "0");
    figures.push_back(jb->getStringByName("A1") + "|" + jb->getStringByName("B1"));
    const core::Ref<model::IReportData2> bb = task_.GetITask(false)->getReportByName("BB")->getData2();
    bb->seekBbh(testing::kRoadBbq, "U1", "0", false);
    for (bool more = bb->First(); more; more = bb->next())
      figures.push_back(bb->getStringByName("A2") + "|" + bb->getStringByName("B2"));
    return figures;
  }

  win::AnswerProvider old_;
};

// A whole run shows the import's words, its cancel, and a bar that moves to its end.
TEST_F(ImportStopTest, TheDisplayShowsTheWordsTheCancelAndAMovingBar) {
  WriteScript("overwrite=false");
  auto whole = core::Ref<TNotingProgress>(new TNotingProgress);
  std::vector<std::string> changed;
  ASSERT_EQ(Import(*whole, &changed), 1);
  EXPECT_EQ(Figures().size(), 3u + kRows);
  ASSERT_GE(whole->seen.size(), 3u);
  EXPECT_EQ(whole->seen[0], "cancel shown");
  EXPECT_EQ(whole->seen[1], "state:正在导入数据...");
  EXPECT_EQ(whole->seen[2], "log:正在导入文件:c:\\out\\202405.xlsx 的数据...");
  EXPECT_GT(whole->looks, 20) << "the rows are written between looks";
  EXPECT_GT(whole->positions.size(), 20u) << "the bar moves while the rows come in";
  EXPECT_TRUE(std::is_sorted(whole->positions.begin(), whole->positions.end()));
  EXPECT_EQ(whole->positions.back(), 1000);
}

struct StopCase {
  const char* options;  // the unit's rows replaced or appended
  int look;             // the look that cancels; 0 the one after every row was written
};

class ImportStoppedTest : public ImportStopTest, public ::testing::WithParamInterface<StopCase> {};

INSTANTIATE_TEST_SUITE_P(
    Looks, ImportStoppedTest,
    ::testing::Values(StopCase{"overwrite=true", 1}, StopCase{"overwrite=true", 2}, StopCase{"overwrite=true", 3},
                      StopCase{"overwrite=true", 20}, StopCase{"overwrite=true", 0}, StopCase{"overwrite=false", 3},
                      StopCase{"overwrite=false", 20}, StopCase{"overwrite=false", 0}));

// Stopped before the workbook is read (the first two looks), while its rows are written or at
// its last look: the figures are those before, and the reports it had begun to change are named
// (the views show them again).
TEST_P(ImportStoppedTest, AStoppedImportChangesNothing) {
  const StopCase c = GetParam();
  WriteScript(c.options);
  const std::vector<std::string> before = Figures();
  ASSERT_EQ(before.size(), 3u);
  auto stopping = core::Ref<TNotingProgress>(new TNotingProgress(c.look));
  std::vector<std::string> changed{"stale"};
  EXPECT_EQ(Import(*stopping, &changed), 5);
  EXPECT_EQ(Figures(), before);
  EXPECT_EQ(changed, c.look == 1 || c.look == 2 ? std::vector<std::string>{} : (std::vector<std::string>{"JB", "BB"}));
  // Another import after it runs as ever.
  auto whole = core::Ref<TNotingProgress>(new TNotingProgress);
  EXPECT_EQ(Import(*whole, &changed), 1);
  EXPECT_EQ(Figures().size(), (std::string(c.options) == "overwrite=true" ? 1u : 3u) + kRows);
}

// The unit's rows apart in the record set, another unit's between them: a replacing import
// stopped once all its rows were written gives every row of the unit back and leaves the other
// unit's as they were.
TEST_F(ImportStopTest, RowsWithAnotherUnitsBetweenThemComeBackWhole) {
  WriteScript("overwrite=true");
  auto appendRows = [&](const std::string& unit, std::vector<std::string> codes) {
    task_.SelectBbh(testing::kRoadBbq, unit, "0");
    model::IRpData2& rows = *task_.FindReportProxy("BB")->GetPlanarData();
    for (const std::string& code : codes) {
      rows.AppendRow();
      rows.SetStringByName("A2", code);
      rows.SetStringByName("B2", "7");
      rows.Post();
    }
  };
  task_.AddBbhFields(testing::kRoadBbq, "U2", "0", "二号单位", "");
  appendRows("U2", {"21", "22"});
  appendRows("U1", {"03"});
  auto sorted = [](std::vector<std::string> figures) {
    std::sort(figures.begin(), figures.end());
    return figures;
  };
  auto otherUnit = [&] {
    const core::Ref<model::IReportData2> bb = task_.GetITask(false)->getReportByName("BB")->getData2();
    bb->seekBbh(testing::kRoadBbq, "U2", "0", false);
    std::vector<std::string> figures;
    for (bool more = bb->First(); more; more = bb->next()) figures.push_back(bb->getStringByName("A2") + "|" + bb->getStringByName("B2"));
    return figures;
  };
  const std::vector<std::string> before = sorted(Figures()), other = otherUnit();
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(other, (std::vector<std::string>{"21|7", "22|7"}));
  auto stopping = core::Ref<TNotingProgress>(new TNotingProgress(0));
  std::vector<std::string> changed;
  EXPECT_EQ(Import(*stopping, &changed), 5);
  EXPECT_EQ(sorted(Figures()), before);
  EXPECT_EQ(otherUnit(), other);
}

// Imports of several workbooks: the one of May twice (its copy "202405b") and one of April.
class ImportStopSeveralTest : public ImportStopTest {
 protected:
  void SetUp() override {
    ImportStopTest::SetUp();
    for (const char* copy : {"202405b", "202404"})
      std::filesystem::copy_file(root() + "/c/out/202405.xlsx", root() + "/c/out/" + copy + ".xlsx");
  }
  int ImportFiles(TNotingProgress& progress, const std::vector<std::string>& names, std::vector<std::string>* changed) {
    std::vector<std::string> files;
    for (const std::string& name : names) files.push_back("c:\\out\\" + name + ".xlsx");
    const TExcelCellFilter filter = [](TExcelScriptItem&, const std::string&, const std::string&, bool, bool&) {
      win::AdvanceTestClock(1);
    };
    return ImportExcelFiles(task_.GetITask(false), "road", files, &progress, changed, filter);
  }
};

// A workbook refused for its period, after another one was written: the import asks for the
// workbooks again, so it leaves every report as it was, as a stopped one does (a second round
// would bring the first workbook's rows twice, and its stop would say nothing changed while
// they stay).
TEST_F(ImportStopSeveralTest, AWorkbookRefusedLeavesTheReportsAsTheyWere) {
  for (const char* options : {"overwrite=true", "overwrite=false"}) {
    WriteScript(options);
    const std::vector<std::string> before = Figures();
    auto refused = core::Ref<TNotingProgress>(new TNotingProgress);
    std::vector<std::string> changed;
    EXPECT_EQ(ImportFiles(*refused, {"202405", "202404"}, &changed), 2);
    EXPECT_EQ(Figures(), before) << options;
    EXPECT_EQ(changed, (std::vector<std::string>{"JB", "BB"})) << "the views show the reports put back";
  }
}

}  // namespace
}  // namespace tw::output
