// Painting, zoom, frozen panes, scrolling and hit tests of the report view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/exception.h"
#include "core/number_text.h"
#include "model/cells/context_cell.h"
#include "model/chart/chart_series.h"
#include "model/chart/tarnwell.h"
#include "model/defs/lock_info.h"
#include "model/task/task.h"
#include "model/task/task_balance_seam.h"
#include "support/recording_commander.h"
#include "view/report/view_fixture.h"

namespace tw::view::testing {
namespace {

using ReportViewPaint = ViewTest;

TEST_F(ReportViewPaint, StepsStopAtTheirLimits) {
  auto* report = Keep(MakeGridReport());
  Show(*report);
  int changes = 0;
  view->OnZoomChange = [&](TReportView*) { ++changes; };
  view->SetZoom(4.96f, 4.96f);
  changes = 0;
  view->ZoomIn();
  EXPECT_NEAR(view->Draw()->ZoomH(), 5.01f, 1e-4);
  EXPECT_NEAR(view->Draw()->ZoomV(), 5.01f, 1e-4);
  EXPECT_EQ(view->ZoomText(), "501%");
  EXPECT_EQ(changes, 1);
  view->ZoomIn();
  EXPECT_EQ(changes, 1);  // nothing changed, nothing fired
  view->SetZoom(0.42f, 0.42f);
  for (int i = 0; i < 10; ++i) view->ZoomOut();
  EXPECT_LE(view->Draw()->ZoomH(), 0.3f);
  EXPECT_GT(view->Draw()->ZoomH(), 0.25f);
  EXPECT_EQ(view->ZoomText(), "27%");
}

TEST_F(ReportViewPaint, ZoomTextsAndTheirFailures) {
  auto* report = Keep(MakeGridReport());
  Show(*report);
  int changes = 0;
  view->OnZoomChange = [&](TReportView*) { ++changes; };
  for (const char* text : {"75%", "75%%", "75"}) {  // every "%" goes
    view->SetZoomText("100%");
    view->SetZoomText(text);
    EXPECT_FLOAT_EQ(view->Draw()->ZoomH(), 0.75f) << text;
    EXPECT_FLOAT_EQ(view->Draw()->ZoomV(), 0.75f) << text;
    EXPECT_EQ(view->ZoomText(), text);
    EXPECT_EQ(view->Draw()->ViewRate, text);
  }
  changes = 0;
  view->SetZoomText("75");  // unchanged text: nothing
  EXPECT_EQ(changes, 0);
  // A text that is no number, and numbers outside 1 to 1000 percent, keep the previous zoom
  // and text.
  for (const char* bad : {"abc%", "0%", "-20", "%", "4294967296%", "1001", "0.5%", "1e-30%", "nan%"}) {
    EXPECT_THROW(view->SetZoomText(bad), core::Exception) << bad;
    EXPECT_EQ(view->ZoomText(), "75") << bad;
    EXPECT_FLOAT_EQ(view->Draw()->ZoomH(), 0.75f) << bad;
  }
  EXPECT_EQ(changes, 0);
  for (const char* edge : {"1%", "1000%"}) {
    view->SetZoomText(edge);
    EXPECT_EQ(view->ZoomText(), edge);
  }
}

TEST_F(ReportViewPaint, FitModesFollowTheClientArea) {
  // Twice as wide as high: 20 columns of 60, 20 rows of 30 plus the origin.
  auto* report = Keep(MakeGridReport(20, 20));
  for (int r = 0; r < 20; ++r) report->GetDraw().SetStoredRowHeight(r, 30);
  Show(*report);
  view->SetZoomText(kZoomFitWhole);
  EXPECT_EQ(view->ZoomText(), kZoomFitWhole);
  EXPECT_FLOAT_EQ(view->Draw()->ZoomH(), view->Draw()->ZoomV());
  const int bar = win::GetSystemMetrics(win::SM_CXHSCROLL);
  EXPECT_LE(view->Draw()->GetWidth(), view->ClientWidth() - bar + 1);
  view->SetZoomText(kZoomFitPage);
  EXPECT_NE(view->Draw()->ZoomH(), view->Draw()->ZoomV());
  // A fit mode is applied again whenever the layout changes.
  const float before = view->Draw()->ZoomH();
  view->SetBounds(30, 20, 300, 300);
  win::PumpMessages();
  EXPECT_LT(view->Draw()->ZoomH(), before);
}

// At several zooms, with a frozen row and column: every cell scrolled into view lies in the
// client area, and the point at its centre hits it.
TEST_F(ReportViewPaint, HitTestsAndScrollingIntoViewWithFrozenPanes) {
  auto* report = Keep(MakeGridReport(40, 16));
  Show(*report);
  for (float zoom : {1.0f, 1.5f, 0.8f}) {
    view->SetZoom(zoom, zoom);
    view->FreezeAtCell("B2");  // row 0 and column 0 frozen
    ASSERT_EQ(view->GetFixRow(), 0);
    ASSERT_EQ(view->GetFixCol(), 0);
    const win::POINT frozenAt = Client(Centre("A5").x, Centre("D1").y);
    for (const char* name : {"P40", "H20", "C30", "B2", "P2", "B40", "F7"}) {
      view->ScrollToCell(name);
      win::PumpMessages();
      const win::POINT centre = Centre(name);
      const win::POINT client = Client(centre.x, centre.y);
      EXPECT_GE(client.x, 0) << name << " at " << zoom;
      EXPECT_LT(client.x, view->ClientWidth()) << name << " at " << zoom;
      EXPECT_GE(client.y, 0) << name << " at " << zoom;
      EXPECT_LT(client.y, view->ClientHeight()) << name << " at " << zoom;
      EXPECT_EQ(NameAt(centre.x, centre.y), name) << zoom;
      // The frozen column and row stay where they were.
      const win::POINT frozen = Client(Centre("A5").x, Centre("D1").y);
      EXPECT_EQ(frozen.x, frozenAt.x) << name << " at " << zoom;
      EXPECT_EQ(frozen.y, frozenAt.y) << name << " at " << zoom;
    }
    view->FreezeAtCell("");
    EXPECT_FALSE(view->IsRowColLocked());
  }
}

TEST_F(ReportViewPaint, FrozenColumnsScrollByWholeColumnsKeepingTwo) {
  auto* report = Keep(MakeGridReport(10, 12));
  Show(*report);
  view->SetFixPoint(-1, 2);  // columns A to C frozen
  const int frozenLeft = Client(Centre("B5").x, 0).x;
  for (int pos : {0, 50, 200, 100000}) {
    view->ScrollTo(pos, 0);
    win::PumpMessages();
    EXPECT_EQ(Client(Centre("B5").x, 0).x, frozenLeft) << pos;
    EXPECT_LE(view->Draw()->ScrolledCols, 12 - 2 - 2) << pos;
  }
  EXPECT_EQ(view->Draw()->ScrolledCols, 8);
  EXPECT_TRUE(view->Draw()->IsColScrolledOut(3));
  EXPECT_EQ(view->ColHeader()->GetItemSize(3), 0);  // the header follows
  view->ScrollCols(-8);
  EXPECT_EQ(view->Draw()->ScrolledCols, 0);
}

TEST_F(ReportViewPaint, HeadersFollowSizesZoomAndScrolling) {
  auto* report = Keep(MakeGridReport());
  Show(*report);
  EXPECT_EQ(colHeader->ItemCount(), 6);
  EXPECT_EQ(rowHeader->ItemCount(), 12);
  EXPECT_EQ(colHeader->GetStartOffset(), 10);
  EXPECT_EQ(colHeader->GetItemSize(2), 60);
  view->SetZoom(1.5f, 1.5f);
  EXPECT_EQ(colHeader->GetStartOffset(), 15);
  EXPECT_EQ(colHeader->GetItemSize(2), 90);
  EXPECT_EQ(rowHeader->GetItemSize(2), 30);
  view->ScrollTo(100, 1);
  win::PumpMessages();
  EXPECT_EQ(rowHeader->ScrollOffset(), -view->VertPos());
  EXPECT_EQ(rowHeader->ScrollOffset(), -100);
  EXPECT_EQ(colHeader->GetCaption(0), "A");
  EXPECT_EQ(colHeader->GetCaption(26), "AA");
  EXPECT_EQ(rowHeader->GetCaption(0), "1");
}

// Dragging the column header's edge after B by 25 pixels at 150 % widens B in the drawing by
// 25 / 1.5 stored pixels (17), and the view follows.
TEST_F(ReportViewPaint, HeaderResizeWritesTheWidthBack) {
  auto* report = Keep(MakeGridReport());
  Show(*report);
  view->SetZoom(1.5f, 1.5f);
  win::UpdateWindow(form->Handle());
  const int edge = colHeader->Items().Edge(2) + colHeader->ScrollOffset();
  const win::POINT a = ui::testing::ScreenPoint(colHeader->Handle(), edge, 10);
  win::InjectMouseMove(a.x, a.y);
  win::InjectMouseDown(win::MouseButton::Left, a.x, a.y);
  win::PumpMessages();
  win::InjectMouseMove(a.x + 10, a.y);
  win::PumpMessages();
  EXPECT_EQ(colHeader->GuidePosition(), edge + 10);  // the guide follows the drag
  win::InjectMouseMove(a.x + 25, a.y);
  win::InjectMouseUp(win::MouseButton::Left, a.x + 25, a.y);
  win::PumpMessages();
  EXPECT_EQ(report->GetDraw().StoredColWidth(1), 60 + core::RoundEven(25 / 1.5));
  // Shown again from the stored width: 77 * 1.5 = 115.5, to the even 116.
  EXPECT_EQ(report->GetDraw().GetColWidth(1), 116);
  EXPECT_EQ(colHeader->GetItemSize(1), 116);
  EXPECT_TRUE(report->GetDraw().Changed);
  // A double click on an edge fits the column before it to its widest text.
  const int edge3 = colHeader->Items().Edge(3) + colHeader->ScrollOffset();
  win::SendMessage(colHeader->Handle(), win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM(edge3, 10));
  EXPECT_EQ(report->GetDraw().GetColWidth(2), view->MeasureColWidth(2));
}

TEST_F(ReportViewPaint, HideZeroEmptiesNumbersOnly) {
  auto* report = Keep(MakeGridReport());
  report->FindDataCell("B2")->SetValue("0.00");
  report->PlaceNewCell("", 5, 5).SetPropText("Text=0");
  Show(*report);
  view->SetHideZero(true);
  model::TReportDraw& draw = *view->Draw();
  EXPECT_EQ(view->FormatCellText(*draw.getContextCellByName("B2")), "");
  EXPECT_EQ(view->FormatCellText(*draw.getContextCellByName("F6")), "0");
  EXPECT_EQ(view->FormatCellText(*draw.getContextCellByName("C2")), "12");
  view->SetHideZero(false);
  EXPECT_NE(view->FormatCellText(*draw.getContextCellByName("B2")), "");
}

TEST_F(ReportViewPaint, PaintingAsksForTheCommandStates) {
  auto* report = Keep(MakeGridReport());
  tw::testing::TRecordingCommander commander;
  struct Owner : IReportViewOwner {
    core::ICommander* c;
    core::ICommander* Commander() override { return c; }
  } withCommander;
  withCommander.c = &commander;
  Show(*report);
  view->SetOwner(&withCommander);
  view->Invalidate();
  win::UpdateWindow(view->Handle());
  ASSERT_FALSE(commander.executed.empty());
  EXPECT_EQ(commander.executed.back().first, nullptr);
  EXPECT_EQ(commander.executed.back().second, "refreshCmdCtrls");
  // Before paint may stop everything.
  commander.executed.clear();
  view->OnBeforePaint = [](TReportView*, bool& allow) { allow = false; };
  view->Invalidate();
  win::UpdateWindow(view->Handle());
  EXPECT_TRUE(commander.executed.empty());
}

// The unit's lock shows as the lock picture at (29, 29), except while locks are being edited.
TEST_F(ReportViewPaint, LockMarkOfTheUnit) {
  auto* report = Keep(MakeGridReport());
  model::TTask task;
  TTaskOwner withTask(task);
  Show(*report, false);
  view->SetOwner(&withTask);
  auto markPixels = [&] {
    view->Invalidate();
    win::UpdateWindow(view->Handle());
    win::HBITMAP shot = win::CaptureWindow(view->Handle());
    const win::BitmapPixels p = win::GetBitmapPixels(shot);
    int differing = 0;
    const win::POINT at = Client(29, 29);
    const uint32_t background = p.data[(at.y + 20) * p.stride + at.x + 20] & 0xFFFFFF;
    for (int y = at.y; y < at.y + 16; ++y)
      for (int x = at.x; x < at.x + 16; ++x)
        if ((p.data[y * p.stride + x] & 0xFFFFFF) != background) ++differing;
    win::DeleteObject(shot);
    return differing;
  };
  // Over a cell without text: nothing but its background there.
  report->FindDataCell("B2")->SetValue("");
  report->GetDraw().SetOrigin(30, 30);
  report->GetDraw().SetStoredColWidth(0, 0);
  report->GetDraw().SetStoredRowHeight(0, 0);
  const int plain = markPixels();
  task.LockInfo().SetText("lockbbh=0");
  const int locked = markPixels();
  EXPECT_GT(locked, plain + 20);
  task.SetEditingLockInfo(true);
  EXPECT_EQ(markPixels(), plain);
}

// While the task shows a rounding balance the background outside the cells is striped grey.
TEST_F(ReportViewPaint, BalanceStateStripesTheBackground) {
  struct Balancing : model::ITaskBalanceLink {
    core::Ref<core::IInterface> Balance() override { return {}; }
    bool IsBalancing() override { return true; }
    int Decimals() override { return 0; }
  };
  auto* report = Keep(MakeGridReport(3, 3));
  model::TTask task;
  TTaskOwner withTask(task);
  Show(*report, false);
  view->SetOwner(&withTask);
  auto column = [&] {
    view->Invalidate();
    win::UpdateWindow(view->Handle());
    std::set<win::COLORREF> colours;
    for (int y = 150; y < 170; ++y) colours.insert(ui::testing::WindowPixel(view->Handle(), 300, y));
    return colours;
  };
  EXPECT_EQ(column(), (std::set<win::COLORREF>{win::RGB(255, 255, 255)}));
  model::SetTaskBalanceCreator([](model::TTask&) { return std::make_unique<Balancing>(); });
  task.GetTaskBalance();
  model::SetTaskBalanceCreator(nullptr);
  EXPECT_EQ(column(), (std::set<win::COLORREF>{win::RGB(255, 255, 255), win::RGB(128, 128, 128)}));
}

// A changed cell repaints the chart cells whose series read it, and only those.
TEST_F(ReportViewPaint, DataChangesRepaintTheChartsReadingThem) {
  auto* report = Keep(MakeGridReport());
  auto chart = std::make_unique<model::TTarnwellInfo>();
  chart->linkToCell = "F6";
  chart->series.Add("s1").dataSource.AddPoint().value = "B2+C2";
  report->Charts().Add(std::move(chart));
  Show(*report, false);
  std::vector<std::string> painted;
  view->OnPaintCell = [&](TReportView*, model::TContextCell& cell, bool&, const std::string&, uint32_t&,
                          const win::RECT&) { painted.push_back(cell.GetName()); };
  auto repaintedAfter = [&](const std::string& changed) {
    win::UpdateWindow(view->Handle());
    painted.clear();
    report->NotifyCellDataChanged(changed);
    win::PumpMessages();
    win::UpdateWindow(view->Handle());
    return std::find(painted.begin(), painted.end(), "F6") != painted.end();
  };
  EXPECT_TRUE(repaintedAfter("C2"));
  EXPECT_TRUE(repaintedAfter("JB->B2"));
  EXPECT_FALSE(repaintedAfter("B20"));
  EXPECT_FALSE(repaintedAfter("D2"));
}

// A report freed while a view still shows it is let go: the view paints nothing and goes
// without touching it.
TEST_F(ReportViewPaint, AReportFreedUnderTheView) {
  auto report = MakeGridReport();
  Show(*report);
  report.reset();
  view->Invalidate();
  win::UpdateWindow(view->Handle());
  EXPECT_EQ(view->Report(), nullptr);
  view.reset();
}

}  // namespace
}  // namespace tw::view::testing
