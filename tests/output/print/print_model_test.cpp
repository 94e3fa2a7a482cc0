// The print model over the road fixture's reports: sizes, header cells measured against the
// grid and laid out against other widths, planar prints, and the drawing put back after a page
// whatever the page changed, also when painting raises.
#include "output/print/print_model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "output/print/drawing_snapshot.h"
#include "output/print/report_print.h"
#include "platform/text/win_path.h"
#include "support/temp_root.h"

namespace tw::output {
namespace {

constexpr const char* kDir = "C:\\tasks\\road";

class PrintModelTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    ASSERT_TRUE(core::ShellCopyOrMove(std::string(std::getenv("TW_FIXTURES")) + "/road", kDir, false));
    task.LoadFromFolder(kDir, nullptr, true, true);
    // The grid: four columns of 80 and one row of 30 at (20, 50); three headers.
    model::TReport& jb = *task.FindReportProxy("JB")->GetReport();
    model::TReportDraw& draw = jb.GetDraw();
    for (int col = 0; col < 4; ++col) draw.SetStoredColWidth(col, 80);
    draw.SetStoredRowHeight(0, 30);
    draw.SetOrigin(20, 50);
    jb.AddHeaderCell({120, 10, 220, 40});   // title, centred
    jb.AddHeaderCell({20, 82, 120, 100});   // below, left
    jb.AddHeaderCell({300, 120, 340, 140}); // below, right
    draw.SetHeaderAlign(0, 3);
    draw.SetHeaderAlign(1, 1);
    draw.SetHeaderAlign(2, 2);
    task.FindReportProxy("JB")->SaveReport(nullptr, nullptr);
    report = task.GetITask(false)->getReportByName("JB");
    ASSERT_TRUE(report);
  }
  std::string SavedText() {
    task.FindReportProxy("JB")->SaveReport(nullptr, nullptr);
    std::ifstream in(text::LocalPath(std::string(kDir) + "\\_Reports\\JB.rpf"), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  model::TTask task;
  core::Ref<model::IReport> report;
};

TEST_F(PrintModelTest, MeasuresTheGrid) {
  TReport model;
  model.SetReport(report);
  EXPECT_EQ(model.GetColCount(), 4);
  EXPECT_EQ(model.GetRowCount(), 1);
  EXPECT_EQ(model.GetTitle(), report->getCaption().empty() ? "JB" : report->getCaption());
  EXPECT_EQ(model.GetTotalSizeAt1(), (view::TSize{320, 30}));
  model.SetZoom(1.5f, 0.5f);
  EXPECT_EQ(model.GetTotalSize(), (view::TSize{480, 15}));
  EXPECT_EQ(model.GetTotalSizeAt1(), (view::TSize{320, 30}));
  EXPECT_EQ(model.GetColWidthAt1(2), 80);
  EXPECT_EQ(model.GetColLeft(2), model.GetOrigin().X + 240);
  EXPECT_EQ(model.GetAreaSize(TPageArea{1, 0, 1, 2}), (view::TSize{240, 15}));
  EXPECT_EQ(model.GetZoom(), (std::pair<float, float>{1.5f, 0.5f}));
  model.SetZoom(1, 1);
  EXPECT_EQ(model.GetOriginAt1(), (view::TPoint{20, 50}));
  EXPECT_EQ(model.CountPrintedRows(), 1);
  EXPECT_FALSE(model.IsPlanarPrint());
  EXPECT_EQ(model.GetDataRow(), -1);
  EXPECT_EQ(model.GetDataRowHeight(), 20);
  EXPECT_FALSE(model.HasTotalRow());
}

TEST_F(PrintModelTest, HeaderCellsAreMeasuredAgainstTheGrid) {
  TReport model;
  model.SetReport(report);
  THeadCells& heads = model.GetHeadCells();
  ASSERT_EQ(heads.Count(), 3);
  struct Expect {
    view::TRect rect;
    bool below;
    int gap;
    double relX;
  } expect[] = {
      {{120, 10, 220, 40}, false, 10, 150 / 320.0},
      {{20, 82, 120, 100}, true, 5, 50 / 320.0},   // closer than 5 counts as 5
      {{300, 120, 340, 140}, true, 40, 300 / 320.0},
  };
  for (int i = 0; i < 3; ++i) {
    THeadCellInfo& item = heads.GetItem(i);
    EXPECT_EQ(item.Index, i);
    EXPECT_EQ(item.Rect, expect[i].rect) << i;
    EXPECT_EQ(item.Below, expect[i].below) << i;
    EXPECT_EQ(item.Gap, expect[i].gap) << i;
    EXPECT_DOUBLE_EQ(item.RelX, expect[i].relX) << i;
  }
  // Against a grid twice as wide: centred, proportional and right-aligned places.
  model.LayoutHeaders(640);
  EXPECT_EQ(model.LayoutWidth, 640);
  EXPECT_EQ(heads.GetItem(0).Rect, (view::TRect{290, 10, 390, 40}));
  EXPECT_EQ(heads.GetItem(1).Rect, (view::TRect{70, 82, 170, 100}));
  EXPECT_EQ(heads.GetItem(2).Rect, (view::TRect{620, 120, 660, 140}));
  EXPECT_EQ(heads.GetItem(0).GetCell()->GetRect(), (view::TRect{290, 10, 390, 40}));
  EXPECT_EQ(heads.GetItem(1).PlaceInWidth(heads.GetItem(1).Rect, 0, 640), (view::TRect{50, 82, 150, 100}));
  model.MoveHeader(heads.GetItem(0), 5, -3);
  EXPECT_EQ(heads.GetItem(0).Rect, (view::TRect{295, 7, 395, 37}));
  model.LayoutHeadersToGrid();
  EXPECT_EQ(heads.GetItem(2).Rect, (view::TRect{300, 120, 340, 140}));
}

TEST_F(PrintModelTest, APageChangesNothingOfTheReport) {
  const std::string before = SavedText();
  TReport model;
  model.SetReport(report);
  auto page = [&] {
    TDrawingGuard guard(report.get());
    model.SetZoom(2.5f, 0.75f);
    model.SetOrigin({0, 0});
    model.SetFixPoint({1, 0});
    model.SetColWidthAt1(1, 33);
    model.SetRowHeightAt1(0, 77);
    model.LayoutHeaders(900);
    model.MoveHeader(model.GetHeadCells().GetItem(1), 10, 10);
    throw std::runtime_error("painting failed");
  };
  EXPECT_THROW(page(), std::runtime_error);
  EXPECT_EQ(model.GetZoom(), (std::pair<float, float>{1, 1}));
  EXPECT_EQ(model.GetOrigin(), (view::TPoint{20, 50}));
  EXPECT_EQ(model.GetFixPoint(), (view::TPoint{-1, -1}));
  EXPECT_EQ(model.GetColWidthAt1(1), 80);
  EXPECT_EQ(report->getDraw()->getHeadRect(1), (view::TRect{20, 82, 120, 100}));
  EXPECT_EQ(SavedText(), before);
}

TEST_F(PrintModelTest, PlanarPrintsReadTheirDataRowHeight) {
  TReport model;
  model.SetReport(task.GetITask(false)->getReportByName("BB"));
  ASSERT_TRUE(model.IsPlanarPrint());
  EXPECT_EQ(model.GetDataRow(), 1);
  EXPECT_EQ(model.GetDataRowHeight(), 0);  // no "Planar_DataRowHeight"
  task.FindReportProxy("BB")->GetReport()->Properties().setValue("Planar_DataRowHeight", "24");
  EXPECT_EQ(model.GetDataRowHeight(), 24);
}

// Records the events the print run fires.
class RecordingScripts : public model::ITaskScripts {
 public:
  bool HasEvent(const std::string& object, const std::string& event) override {
    return object == "onPaintReport" && event == "onAfterPrint";
  }
  void Run(const std::string& object, const std::string& event, model::TScriptEventArgs& args) override {
    runs.push_back(object + "." + event + (args.Flag("ispreview") ? " ispreview" : ""));
  }
  std::vector<std::string> runs;
};

TEST_F(PrintModelTest, AReportPrintBindsTheReportAndEndsItsJob) {
  RecordingScripts scripts;
  task.SetScripts(&scripts);
  TReportPrint print;
  EXPECT_TRUE(print.Info.PrintPageNumber);
  EXPECT_EQ(print.Info.FirstPageNumber, 1);
  print.SetReport(report);
  EXPECT_EQ(print.GetReport().get(), report.get());
  EXPECT_FALSE(print.Model.UsesBasicReport);
  EXPECT_EQ(print.ScriptMgr, &scripts);
  EXPECT_EQ(print.Model.GetHeadCells().Count(), 3);
  print.SetFirstPageNumber(4);
  print.SetPrintPageNumber(false);
  EXPECT_EQ(print.Info.FirstPageNumber, 4);
  EXPECT_FALSE(print.Info.PrintPageNumber);
  print.EndPrintJob();
  EXPECT_EQ(scripts.runs, std::vector<std::string>{"onPaintReport.onAfterPrint ispreview"});
  EXPECT_FALSE(print.GetReport());
  EXPECT_EQ(print.Model.GetHeadCells().Count(), 0);
  task.SetScripts(nullptr);
}

}  // namespace
}  // namespace tw::output
