// The report sheets' scrolling and reloading members, a list sheet's values in the current row, the sheet's refresh (stored data comes
// back, posted values stay), the double click of a list row reaching the task's script, and the
// link cells of a shown report getting their linked report's editor laid over them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "model/api/cell_interfaces.h"
#include "model/cells/context_cell.h"
#include "model/cells/special_cells.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task_scripts_seam.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/script_workspace.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::view::testing {
namespace {

class SheetTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    OpenWithUnits();
    ws->ChangeBbh("U1", "0");
  }
  IWorkSpace& Api() { return ws->GetWorkSpaceIntf(); }
  void Paint() {
    win::PumpMessages();
    win::PaintNow(form->Handle());
    win::PumpMessages();
  }
  model::TReport& Report(const std::string& name) { return *ws->Task()->FindReportProxy(name)->GetReport(); }
};

TEST_F(SheetTest, CellsAndRectanglesAreScrolledIntoView) {
  model::TReportDraw& draw = Report("JB").GetDraw();
  for (int c = 0; c < Report("JB").ColCount(); ++c) draw.SetStoredColWidth(c, 700);
  Api().setCurrentSheet("JB");
  core::Ref<IReportSheet> jb = Api().getCurrentSheet();
  TAbstractReportEditor& view = *ws->GetCurrentView();
  view.RefreshLayout();
  Paint();
  ASSERT_EQ(view.HorzPos(), 0);
  const int last = Report("JB").ColCount() - 1;
  ASSERT_GE(last, 1);
  model::TContextCell* far = draw.getContextCell(0, last);
  ASSERT_NE(far, nullptr);
  jb->EnsureVisibleCell(ws->Task()->GetContextCellIntf(*far));
  const TRect cell = far->GetRect();
  EXPECT_GT(view.HorzPos(), 0);
  EXPECT_LE(cell.Right - view.HorzPos(), view.ClientWidth() + 1);
  jb->EnsureVisibleRect(win::RECT{0, 0, 10, 10});
  EXPECT_EQ(view.HorzPos(), 0);
  jb->EnsureVisibleCell(nullptr);  // nothing
  EXPECT_EQ(view.HorzPos(), 0);
}

TEST_F(SheetTest, BookmarkReloadsShowTheRecordWithTheRowsBeforeOrAfterIt) {
  model::IRpData2& rows = FillBbRows();
  for (int i = 3; i <= 40; ++i) {
    rows.AppendRow();
    rows.SetStringByName("A2", (i < 10 ? "0" : "") + std::to_string(i));
    rows.SetStringByName("B2", std::to_string(i));
    rows.Post();
  }
  Api().setCurrentSheet("BB");
  core::Ref<IReportSheet> bb = Api().getCurrentSheet();
  Paint();
  TRpDBGrid& grid = dynamic_cast<TReportEditor2&>(*ws->GetCurrentView()).Grid();
  const int shown = grid.Dataview().Filled();
  ASSERT_GT(shown, 2);
  ASSERT_LT(shown, 40);
  auto recordOf = [&](const std::string& code) {
    for (rows.First(); !rows.Eof(); rows.Next())
      if (rows.GetStringByName("A2").rfind(code, 0) == 0) return rows.GetRecNo();
    return -1;
  };
  // Enough records after 05 and before 30 to fill the window from either.
  const int early = recordOf("05"), late = recordOf("30");
  ASSERT_GT(early, 0);
  ASSERT_GT(late, 0);
  bb->refreshGridDataBookMarkNext(early);
  EXPECT_EQ(grid.GetRowRecNo(0), early);
  EXPECT_EQ(grid.GetCellText(1, 0).substr(0, 2), "06");
  EXPECT_EQ(grid.Dataview().Filled(), shown);
  bb->refreshGridDataBookMarkPre(late);
  EXPECT_EQ(grid.GetRowRecNo(shown - 1), late);
  EXPECT_EQ(grid.GetCellText(shown - 2, 0).substr(0, 2), "29");
  EXPECT_EQ(grid.Dataview().Filled(), shown);
  const int bk = late;
  // A record the rows cannot reach reloads nothing.
  bb->refreshGridDataBookMarkNext(99999);
  EXPECT_EQ(grid.GetRowRecNo(shown - 1), bk);
  // The page reload keeps the first shown record on top, and data changed meanwhile comes in.
  bb->refreshGridDataBookMarkNext(early);
  ASSERT_TRUE(rows.SetRecNo(early));
  rows.SetStringByName("B2", "555");
  rows.Post();
  bb->refreshGridCurPageData();
  EXPECT_EQ(grid.GetRowRecNo(0), early);
  EXPECT_EQ(core::ParseFloatDef(grid.GetCellText(0, 1), 0), 555);
  // Its record gone, the reload starts from the top.
  ASSERT_TRUE(rows.SetRecNo(early));
  rows.Delete();
  bb->refreshGridCurPageData();
  Paint();
  EXPECT_EQ(grid.GetCellText(0, 0).substr(0, 2), "01");
}

// A list report's sheet writes and reads the grid's current row: the row's formulas follow
// and the record keeps the value; without a current row it does nothing.
TEST_F(SheetTest, AListSheetWritesAndReadsTheCurrentRow) {
  model::IRpData2& rows = FillBbRows();
  Api().setCurrentSheet("BB");
  core::Ref<IReportSheet> bb = Api().getCurrentSheet();
  Paint();
  TRpDBGrid& grid = dynamic_cast<TReportEditor2&>(*ws->GetCurrentView()).Grid();
  ASSERT_EQ(grid.Dataview().Filled(), 2);
  grid.SetCurrentCell(1, 0);
  bb->setCellValue("B2", "9", false);
  EXPECT_EQ(bb->getCellValue("C2"), "18");
  EXPECT_EQ(core::ParseFloatDef(grid.GetCellText(1, 1), 0), 9);
  ASSERT_TRUE(rows.SetRecNo(grid.GetRowRecNo(1)));
  EXPECT_EQ(core::ParseFloatDef(rows.GetStringByName("B2"), 0), 9);
  grid.SetCurrentCell(0, 1);
  EXPECT_EQ(bb->getCellValue("A2").substr(0, 2), "01");
  EXPECT_EQ(bb->getCellValue("Z9"), "");
  grid.SetCurrentCell(-1, -1);
  bb->setCellValue("B2", "4", false);
  EXPECT_EQ(bb->getCellValue("B2"), "");
  EXPECT_EQ(core::ParseFloatDef(grid.GetCellText(0, 1), 0), 5);
}

// The sheet's refresh reloads the report from the period's data; what the view changed is
// posted first, so neither a posted nor a merely set value is lost.
TEST_F(SheetTest, RefreshKeepsWhatTheViewChanged) {
  Api().setCurrentSheet("JB");
  core::Ref<IReportSheet> jb = Api().getCurrentSheet();
  jb->setCellValue("A1", "12", false);
  jb->post();
  jb->refresh();
  EXPECT_EQ(jb->getCellValue("A1"), "12");
  jb->setCellValue("A1", "13", false);
  jb->refresh();
  EXPECT_EQ(jb->getCellValue("A1"), "13");
  // Stored values that changed under the view come in.
  model::TReportProxy& proxy = *ws->Task()->FindReportProxy("JB");
  proxy.GetReport()->FindDataCell("A1")->SetValue("14");
  proxy.SaveCurrentData();
  ws->GetCurrentView()->SetModified(false);
  proxy.GetReport()->FindDataCell("A1")->SetValue("");
  jb->refresh();
  EXPECT_EQ(jb->getCellValue("A1"), "14");
}

class TDoubleClickScripts : public model::ITaskScripts {
 public:
  bool HasEvent(const std::string&, const std::string&) override { return true; }
  void Run(const std::string& object, const std::string& event, model::TScriptEventArgs& args) override {
    if (event != "onDbClickPlanarRow" && event != "onClickPlanarRow") return;
    std::string line = object + "." + event;
    for (const auto& [name, value] : args.Numbers) line += " " + name + "=" + std::to_string(value);
    runs.push_back(line);
    args.Flag("handled") = true;
  }
  std::vector<std::string> runs;
};

TEST_F(SheetTest, ADoubleClickOnAListRowRunsTheScriptAndItsAnswerKeepsTheEditorClosed) {
  FillBbRows();
  TDoubleClickScripts scripts;
  ws->Task()->SetScripts(&scripts);
  Api().setCurrentSheet("BB");
  Paint();
  TRpDBGrid& grid = dynamic_cast<TReportEditor2&>(*ws->GetCurrentView()).Grid();
  const win::RECT cell = grid.CellRect(1, 1);
  win::SendMessage(grid.Handle(), win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM(cell.left + 5, cell.top + 5));
  Paint();
  ASSERT_EQ(scripts.runs.size(), 1u);
  EXPECT_EQ(scripts.runs[0],
            "onEditReport.onDbClickPlanarRow ARow=1 ACol=1 bookmark=" + std::to_string(grid.GetRowRecNo(1)));
  EXPECT_FALSE(grid.IsEditing());
  ws->Task()->SetScripts(nullptr);
}

class LinkCellTest : public SheetTest {
 protected:
  // JB's cell D1 shows BB; the row is tall enough for the list.
  void LinkBbIntoJb(bool copyWidths) {
    model::TReport& jb = Report("JB");
    auto made = std::make_unique<model::TLinkRptCell>(nullptr);
    made->SetPropText(std::string("linkedrpt.name=BB") + (copyWidths ? "\r\nCopyParColWidth=true" : ""));
    jb.PlaceCell(std::move(made), 0, 3);
    jb.RebuildIndexes();
    model::TReportDraw& draw = jb.GetDraw();
    draw.SetStoredRowHeight(0, 120);
    for (int c = 0; c < jb.ColCount(); ++c) draw.SetStoredColWidth(c, 90);
    link = draw.getContextCell(0, 3);
  }
  TAbstractReportEditor* Linked() {
    return GetTaskBookOf().FindInplaceEditor(ws->GetCurrentView()->Handle(), "BB");
  }
  TRpTaskBook& GetTaskBookOf() { return ws->GetTaskBook(); }
  TRpReportWorkSpace& ReportWorkSpaceOf() { return ws->ReportWorkSpace(); }
  model::TContextCell* link = nullptr;
};

TEST_F(LinkCellTest, APaintedLinkCellGetsItsReportsEditorLaidOverIt) {
  FillBbRows();
  LinkBbIntoJb(false);
  ASSERT_NE(link, nullptr);
  Api().setCurrentSheet("JB");
  TAbstractReportEditor& host = *ws->GetCurrentView();
  host.RefreshLayout();
  Paint();
  TAbstractReportEditor* linked = Linked();
  ASSERT_NE(linked, nullptr);
  EXPECT_TRUE(linked->GetVisible());
  EXPECT_EQ(win::GetParent(linked->Handle()), host.Handle());
  const TRect r = link->GetRect();
  const win::RECT want =
      host.RectLogicalToDevice(win::RECT{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - link->GetBottomBorderWidth()});
  const win::RECT placed = linked->GetBoundsRect();
  EXPECT_EQ(placed.left, want.left);
  EXPECT_EQ(placed.top, want.top);
  EXPECT_EQ(placed.right, want.right);
  EXPECT_EQ(placed.bottom, want.bottom);
  // Painted again, the placed editor stays as it is and asks the host for no further paint.
  host.Invalidate();
  Paint();
  EXPECT_FALSE(win::GetUpdateRect(host.Handle(), nullptr, false));
  EXPECT_TRUE(linked->GetVisible());
}

TEST_F(LinkCellTest, ACellTooSmallHidesTheEditorAndThreePixelsShowIt) {
  FillBbRows();
  LinkBbIntoJb(false);
  Api().setCurrentSheet("JB");
  TAbstractReportEditor& host = *ws->GetCurrentView();
  ReportWorkSpaceOf().PlaceLinkedReport(host, *link, "BB");
  ASSERT_NE(Linked(), nullptr);
  // After the shrinking (1 at the top, the bottom border at the bottom) 2 pixels hide the
  // editor and 3 show it.
  const int border = link->GetBottomBorderWidth();
  Report("JB").GetDraw().SetStoredRowHeight(0, 3 + border);
  host.RefreshLayout();
  EXPECT_FALSE(ReportWorkSpaceOf().PlaceLinkedReport(host, *link, "BB"));
  EXPECT_FALSE(Linked()->GetVisible());
  Report("JB").GetDraw().SetStoredRowHeight(0, 4 + border);
  host.RefreshLayout();
  EXPECT_TRUE(ReportWorkSpaceOf().PlaceLinkedReport(host, *link, "BB"));
  EXPECT_TRUE(Linked()->GetVisible());
}

TEST_F(LinkCellTest, CopyingTheHostsWidthsFillsTheRemainingColumnsWithNothing) {
  FillBbRows();
  LinkBbIntoJb(true);
  model::TReportDraw& jbDraw = Report("JB").GetDraw();
  const int shared = Report("JB").ColCount() - 3;  // host columns from the link cell's on
  ASSERT_GE(shared, 1);
  ASSERT_LE(shared, Report("BB").ColCount());
  for (int i = 0; i < shared; ++i) jbDraw.SetStoredColWidth(3 + i, 70 + 10 * i);
  Api().setCurrentSheet("JB");
  TAbstractReportEditor& host = *ws->GetCurrentView();
  ASSERT_TRUE(ReportWorkSpaceOf().PlaceLinkedReport(host, *link, "BB"));
  auto* linked = dynamic_cast<TReportEditor2*>(Linked());
  ASSERT_NE(linked, nullptr);
  EXPECT_TRUE(linked->CopyParColWidth);
  model::TReportDraw& own = *linked->Draw();
  for (int i = 0; i < Report("BB").ColCount(); ++i) EXPECT_EQ(own.StoredColWidth(i), i < shared ? 70 + 10 * i : 0) << i;
  // The report's shared drawing keeps its widths: the editor draws with its own.
  EXPECT_EQ(Report("BB").GetDraw().StoredColWidth(2), 80);
}

}  // namespace
}  // namespace tw::view::testing
