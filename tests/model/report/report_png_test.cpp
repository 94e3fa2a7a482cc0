// A report built in code painted through its drawing onto a bitmap and written as a PNG:
// fixed cells, data cells, a lock mark, hatches and borders.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/iterator.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/sample_report.h"
#include "model/pixel_ink.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/canvas.h"

namespace tw::model {
namespace {

class ReportPngTest : public tw::testing::TempRootTest {};

using testing::InkIn;

TEST_F(ReportPngTest, PaintsFixedAndDataCellsLocksHatchesAndBorders) {
  model::testing::FakeHost host;
  host.LockProcessor = true;
  host.Mode = "2";
  host.LockedCells = {"7"};
  auto report = model::testing::MakeBalanceSheet();
  report->SetHost(&host);
  report->FindDataCell("C3")->SetValue("1234.5");
  report->FindDataCell("D3")->SetPropText("id=7");
  report->FindDataCell("D3")->SetValue("2000");
  report->FindDataCell("E3")->SetValue("现金及存款");
  report->FindDataCell("C4")->SetValue("88");
  report->FindDataCell("C5")->SetValue("-12.25");
  TReportDraw& draw = report->GetDraw();
  draw.SetZoom(1.25f, 1.25f);
  const int width = draw.GetWidth() + 20, height = draw.GetHeight() + 40;

  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bitmap = win::CreateImageBitmap(width, height, false);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  {
    ui::TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush.Color = 0xFFFFFF;
    canvas.FillRect({0, 0, width, height});
    auto cells = draw.GetAllCellsIterator();
    draw.PaintCells(canvas, *cells, 0);
    auto headers = draw.GetHeaderIteratorInRect({0, 0, width, height});
    draw.PaintHeaders(canvas, *headers, 0);
    // The views hand the editing state to chosen cells: an editable and a forbidden one.
    TContextCell* editable = draw.getContextCellByName("C4");
    editable->advDraw(canvas, kStateEditable, editable->GetRect(), editable->GetDisplayText(),
                      {}, -1);
    TContextCell* forbidden = draw.getContextCellByName("E4");
    forbidden->advDraw(canvas, kStateForbidden, forbidden->GetRect(), "", {}, -1);
    canvas.SetHandle(nullptr);
  }
  const view::TRect title = draw.getContextCellByName("A1")->GetRect();
  const view::TRect locked = draw.getContextCellByName("D3")->GetRect();
  const view::TRect plain = draw.getContextCellByName("C3")->GetRect();
  const view::TRect hatched = draw.getContextCellByName("E4")->GetRect();
  const view::TRect diagonal = draw.getContextCellByName("C4")->GetRect();
  auto inside = [](view::TRect r) { return view::TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2}; };
  // Captions and values leave ink; the lock mark sits in the top-left corner of D3 only.
  EXPECT_GT(InkIn(dc, inside(title), win::GetPixel(dc, title.Left + 2, title.Top + 2)), 20);
  EXPECT_GT(InkIn(dc, {plain.Left + 2, plain.Top + 2, plain.Right - 2, plain.Bottom - 2},
                  0xFFFFFF), 20);
  EXPECT_GT(InkIn(dc, {locked.Left + 1, locked.Top + 1, locked.Left + 16, locked.Top + 16},
                  0xFFFFFF), 10);
  EXPECT_EQ(InkIn(dc, {plain.Left + 1, plain.Top + 1, plain.Left + 8, plain.Top + 8}, 0xFFFFFF),
            0);
  // The hatches put the grey of their brush into the cell.
  EXPECT_GT(InkIn(dc, inside(hatched), 0xFFFFFF), 30);
  EXPECT_GT(InkIn(dc, inside(diagonal), 0xFFFFFF), 30);
  // Grid lines: the left border of C3 and the right border of the last column.
  EXPECT_EQ(win::GetPixel(dc, plain.Left, plain.Top + 10), 0x808080u);
  const view::TRect last = draw.getContextCellByName("E3")->GetRect();
  EXPECT_EQ(win::GetPixel(dc, last.Right, last.Top + 10), 0x808080u);
  ASSERT_TRUE(win::SaveBitmapPng(bitmap, root() + "/report.png"));
  if (const char* keep = std::getenv("TW_KEEP_PNG")) win::SaveBitmapPng(bitmap, keep);
  win::SelectObject(dc, old);
  win::DeleteObject(bitmap);
  win::DeleteDC(dc);
  report->SetHost(nullptr);
}

TEST_F(ReportPngTest, MonochromePrintingDrawsNoBackgroundAndBlackLines) {
  auto report = model::testing::MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  TContextCell* cell = draw.getContextCellByName("A2");  // a green caption
  const view::TRect r = cell->GetRect();
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bitmap = win::CreateImageBitmap(600, 400, false);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  {
    ui::TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush.Color = 0xFFFFFF;
    canvas.FillRect({0, 0, 600, 400});
    cell->advDraw(canvas, kStatePrinting, r, cell->GetDisplayText(), {}, -1);
    EXPECT_EQ(win::GetPixel(dc, r.Left + 3, r.Top + 3), 0xFFFFFFu);
    EXPECT_EQ(win::GetPixel(dc, r.Left, r.Top + 10), 0u);
    cell->advDraw(canvas, kStatePrinting | kStateColorPrint, r, "", {}, -1);
    EXPECT_EQ(win::GetPixel(dc, r.Left + 3, r.Top + 3), win::COLORREF{0xE4FFBF});
    canvas.SetHandle(nullptr);
  }
  win::SelectObject(dc, old);
  win::DeleteObject(bitmap);
  win::DeleteDC(dc);
}

}  // namespace
}  // namespace tw::model
