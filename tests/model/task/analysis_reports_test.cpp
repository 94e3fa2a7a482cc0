// A task whose report list holds the analysis kinds: a view and a formatted calculation open
// with the task, show their cells and save back as they were read.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/iterator.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/fixed_cells.h"
#include "model/report/analysis_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// A caption over one number cell.
std::unique_ptr<TReport> MakeAnalysis(const std::string& type, const std::string& name) {
  std::unique_ptr<TDataReport> report = MakeAnalysisReport(type);
  report->Name = name;
  report->SetRowCount(2);
  report->SetColCount(1);
  static_cast<TFixCell&>(report->PlaceNewCell("", 0, 0)).SetPropText("Text=合计");
  PlaceData(*report, 1, 0, 'N', "A2", 1).SetDecLen(2);
  report->RebuildIndexes();
  return report;
}

// Any entry of the task's report list by name (analysis entries are not found as data reports).
TReportProxy& Entry(TTask& task, const std::string& name) {
  core::Ref<core::IIterator> all = task.GetAllReportsIterator(true);
  while (all->HasNext()) {
    auto* entry = static_cast<TReportProxy*>(all->Next());
    if (entry->RptName == name) return *entry;
  }
  throw std::runtime_error("no entry " + name);
}

class AnalysisReportsTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    core::ForceDir(kTaskDir);
    TTask writer;
    BuildTask(writer, kTaskDir);
    writer.AddReportEntry("VW", "RpType_View", "视图", "", "", "_Reports\\VW.rpf");
    writer.AddReportEntry("FC", "RPType_FormatCal", "格式计算", "", "", "_Reports\\FC.rpf");
    writer.FindReportProxy("XXB")->AdoptReport(MakeXxb());
    writer.FindReportProxy("JB")->AdoptReport(MakeBasic());
    writer.FindReportProxy("BB")->AdoptReport(MakePlanar());
    Entry(writer, "VW").AdoptReport(MakeAnalysis("RpType_View", "VW"));
    Entry(writer, "FC").AdoptReport(MakeAnalysis("RPType_FormatCal", "FC"));
    for (const char* name : {"XXB", "JB", "BB", "VW", "FC"})
      Entry(writer, name).SaveReport(nullptr, nullptr);
    writer.SaveTaskFile();
    writer.SaveRegFiles();
  }
  static std::string File(const char* name) {
    return core::file2str(std::string(kTaskDir) + "\\_Reports\\" + name + ".rpf");
  }
};

TEST_F(AnalysisReportsTest, TheTaskOpensShowsAndSavesThem) {
  const std::string view = File("VW"), formatCal = File("FC");
  TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  auto* vw = dynamic_cast<TAnalysisReport_view*>(Entry(task, "VW").GetReport());
  auto* fc = dynamic_cast<TAnalysisReport_FormatCal*>(Entry(task, "FC").GetReport());
  ASSERT_NE(vw, nullptr);
  ASSERT_NE(fc, nullptr);
  EXPECT_TRUE(vw->IsViewReport());
  EXPECT_FALSE(fc->IsViewReport());
  for (TReport* report : {static_cast<TReport*>(vw), static_cast<TReport*>(fc)}) {
    EXPECT_EQ(dynamic_cast<TFixCell*>(report->SlotCell(0, 0))->GetText(), "合计");
    report->FindDataCell("A2")->SetValue("12.5");
  }
  // The view is shown through the model interfaces as the views draw it.
  core::Ref<IReport> shown = task.GetITask(false)->getReportByName("VW");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->getICellByName("A1")->getDisplayText(), "合计");
  EXPECT_NE(shown->getICellByName("A2")->getDisplayText().find("12.50"), std::string::npos);
  EXPECT_NE(fc->FindDataCell("A2")->GetDisplayText().find("12.50"), std::string::npos);
  // Saved back as read.
  Entry(task, "VW").SaveReport(nullptr, nullptr);
  Entry(task, "FC").SaveReport(nullptr, nullptr);
  EXPECT_EQ(File("VW"), view);
  EXPECT_EQ(File("FC"), formatCal);
}

}  // namespace
}  // namespace tw::model
