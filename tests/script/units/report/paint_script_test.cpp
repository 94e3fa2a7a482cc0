// The task's "onPaintReport" script (report_script fixture) paints cells of JB itself: column
// B's background green, and in place of C1's value a red frame. JB's drawing painted headless
// into a PNG shows both; the other cells keep their default painting.
#include <gtest/gtest.h>

#include "core/iterator.h"
#include "model/api/cell_interfaces.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "platform/win/win.h"
#include "script/units/report/task_scripts_fixture.h"
#include "ui/canvas.h"

namespace tw::script::testing {
namespace {

constexpr win::COLORREF kWhite = 0xFFFFFF, kGreen = 0x00FF00, kRed = 0x0000FF;

// The pixels of a rectangle that are not the colour.
int InkIn(win::HDC dc, const view::TRect& r, win::COLORREF colour) {
  int ink = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (win::GetPixel(dc, x, y) != colour) ++ink;
  return ink;
}

using PaintScriptTest = TaskScriptsTest;

TEST_F(PaintScriptTest, ScriptPaintsABackgroundColumnAndAFrameInPlaceOfAValue) {
  core::Ref<model::IReportDraw> sizes = intf->getReportByName("JB")->getDraw();
  for (int col = 0; col < 4; ++col) sizes->SetColWidth(col, 90);
  sizes->SetRowHeight(0, 32);
  model::TReport& jb = *task->FindReportProxy("JB")->GetReport();
  jb.FindDataCell("A1")->SetValue("10");
  jb.FindDataCell("B1")->SetValue("30");
  jb.FindDataCell("C1")->SetValue("40");
  model::TReportDraw& draw = jb.GetDraw();
  const int width = draw.GetWidth() + 10, height = draw.GetHeight() + 10;

  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bitmap = win::CreateImageBitmap(width, height, false);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  {
    ui::TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush.Color = kWhite;
    canvas.FillRect({0, 0, width, height});
    auto cells = draw.GetAllCellsIterator();
    draw.PaintCells(canvas, *cells, 0);
    canvas.SetHandle(nullptr);
  }
  ASSERT_TRUE(win::SaveBitmapPng(bitmap, root() + "/jb_script.png"));

  auto inside = [](view::TRect r, int by) { return view::TRect{r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; };
  const view::TRect a1 = draw.getContextCellByName("A1")->GetRect();
  const view::TRect b1 = draw.getContextCellByName("B1")->GetRect();
  const view::TRect c1 = draw.getContextCellByName("C1")->GetRect();
  // B1: the script's green under the default content (its value still drawn).
  EXPECT_EQ(win::GetPixel(dc, b1.Left + 2, b1.Top + 2), kGreen);
  EXPECT_GT(InkIn(dc, inside(b1, 2), kGreen), 20);
  EXPECT_LT(InkIn(dc, inside(b1, 2), kGreen), (b1.Width() - 4) * (b1.Height() - 4) / 2);
  // A1 keeps the default painting: no green, its value drawn.
  EXPECT_NE(win::GetPixel(dc, a1.Left + 2, a1.Top + 2), kGreen);
  EXPECT_GT(InkIn(dc, inside(a1, 2), win::GetPixel(dc, a1.Left + 2, a1.Top + 2)), 20);
  // C1: the red frame and nothing of its value inside it.
  EXPECT_EQ(win::GetPixel(dc, c1.Left + 3, c1.Top + 10), kRed);
  EXPECT_EQ(win::GetPixel(dc, c1.Right - 4, c1.Top + 10), kRed);
  EXPECT_EQ(InkIn(dc, inside(c1, 4), win::GetPixel(dc, c1.Left + 5, c1.Top + 5)), 0);
  win::SelectObject(dc, old);
  win::DeleteObject(bitmap);
  win::DeleteDC(dc);
}

}  // namespace
}  // namespace tw::script::testing
