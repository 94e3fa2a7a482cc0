// A report's link cells show cells of other reports: calculating the report calculates those
// cells in their reports, in calculation order, and saves those reports' values.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/fixed_cells.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/calc/task_engine.h"
#include "support/temp_root.h"
#include "task_folder.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

constexpr const char* kBbq = "202401--";

std::vector<std::string>& CalcLog() {
  static std::vector<std::string> log;
  return log;
}

// Calculating a cell writes "42" into it and notes "report->cell".
class TLoggingExpMgr : public IReportExpMgr {
 public:
  explicit TLoggingExpMgr(TReport& report) : Report_(report) {}
  bool IsCellExpEnabled(const TDataCell&) override { return true; }
  void SetReportData(IRpData*) override {}
  void CalcCellByName(const std::string& name) override {
    CalcLog().push_back(Report_.Name + "->" + name);
    if (TDataCell* cell = Report_.FindDataCell(name)) cell->SetValue("42");
  }

 private:
  TReport& Report_;
};

// A calculation order that only answers positions.
class TOrderOnlyEngine : public ITaskEngine {
 public:
  void LoadCalcSequence(const std::string&) override {}
  std::string CalcSequenceText() override { return {}; }
  void PrepareCalcSequence() override {}
  int CalcEntryCount() override { return 0; }
  TCalcEntry GetCalcEntry(int) override { return {}; }
  int CalcEntryPosition(const std::string& reference) override {
    static const std::map<std::string, int> positions = {
        {"JB->A1", 7}, {"JB->B1", 3}, {"NOPE->A1", 1}, {"A1", 2}};
    auto it = positions.find(reference);
    return it == positions.end() ? -1 : it->second;
  }
  void WireReport(TReport&) override {}
  void CopyXxbFromPrevPeriod(bool) override {}
  void PrefetchQsData() override {}
};

class LinkedTargetsTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    CalcLog().clear();
    SetReportManagerCreators(
        [](TReport& report, bool) { return std::make_unique<TLoggingExpMgr>(report); }, nullptr);
    SetTaskEngineCreator([](TTask&) { return std::make_unique<TOrderOnlyEngine>(); });
    WriteTaskFolder();
  }
  void TearDown() override {
    SetReportManagerCreators(nullptr, nullptr);
    SetTaskEngineCreator(nullptr);
    TempRootTest::TearDown();
  }
  // A fixed cell in a new last row of the report that shows the cell named by link.
  static void PlaceLinkCell(TReport& report, int col, const std::string& link) {
    report.SetRowCount(report.RowCount() + 1);
    auto cell = std::make_unique<TFixCell>();
    cell->SetPropText("linkcell=" + link);
    report.PlaceCell(std::move(cell), report.RowCount() - 1, col);
  }
};

TEST_F(LinkedTargetsTest, TargetsAreCalculatedInOrderAndSaved) {
  TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  task.AddBbhFields(kBbq, "U1", "0", "一号单位", "");
  task.SelectBbh(kBbq, "U1", "0");
  TReportProxy& xxb = *task.FindReportProxy("XXB");
  TReportProxy& jb = *task.FindReportProxy("JB");
  TReport& source = *xxb.GetReport();
  // Not in the order, no such report, no report part: none of them is calculated.
  for (const char* link : {"JB->A1", "BB->A2", "NOPE->A1", "A1", "JB->B1"})
    PlaceLinkCell(source, 0, link);
  ASSERT_EQ(source.LinkCellTargets().size(), 5u);

  xxb.CalcReport(nullptr);
  EXPECT_EQ(CalcLog(), (std::vector<std::string>{"JB->B1", "JB->A1"}));
  const std::vector<int>* order = source.LinkCellOrder();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(*order, (std::vector<int>{2, 3, 4, 0}));  // positions 1, 2, 3, 7
  // The target report's values went into its row of the current unit.
  ASSERT_TRUE(jb.LocateBbh(kBbq, "U1", "0"));
  EXPECT_EQ(jb.Dataset()->GetStringByName("B1"), "42");
  EXPECT_EQ(jb.Dataset()->GetStringByName("A1"), jb.Report()->FindDataCell("A1")->GetValue());
  EXPECT_FALSE(jb.Report()->FindDataCell("A1")->GetValue().empty());

  // A new target forgets the order; the next walk builds it again.
  CalcLog().clear();
  PlaceLinkCell(source, 0, "JB->B1");
  EXPECT_EQ(source.LinkCellOrder(), nullptr);
  xxb.RecalcLinkedTargets();
  EXPECT_EQ(CalcLog(), (std::vector<std::string>{"JB->B1", "JB->B1", "JB->A1"}));
}

TEST_F(LinkedTargetsTest, AReportWithoutLinkCellsHasNoOrder) {
  TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  TReport& report = *task.FindReportProxy("JB")->GetReport();
  report.BuildLinkCellOrder();
  EXPECT_EQ(report.LinkCellOrder(), nullptr);
  task.FindReportProxy("JB")->RecalcLinkedTargets();
  EXPECT_TRUE(CalcLog().empty());
}

}  // namespace
}  // namespace tw::model
