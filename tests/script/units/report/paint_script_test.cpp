// The task's "onPaintReport" script (report_script fixture) paints cells of JB itself: column
// B's background green, and in place of C1's value a red frame. JB's drawing painted headless
// into a PNG shows both; the other cells keep their default painting.
#include <gtest/gtest.h>

#include "core/file_funcs.h"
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

// JB with its values, painted headless into a bitmap (written as a PNG beside).
class PaintScriptTest : public TaskScriptsTest {
 protected:
  void TearDown() override {
    if (dc_) {
      win::SelectObject(dc_, old_);
      win::DeleteObject(bitmap_);
      win::DeleteDC(dc_);
    }
    TaskScriptsTest::TearDown();
  }
  model::TReportDraw& PaintJb(const std::string& png) {
    core::Ref<model::IReportDraw> sizes = intf->getReportByName("JB")->getDraw();
    for (int col = 0; col < 4; ++col) sizes->SetColWidth(col, 90);
    sizes->SetRowHeight(0, 32);
    model::TReport& jb = *task->FindReportProxy("JB")->GetReport();
    jb.FindDataCell("A1")->SetValue("10");
    jb.FindDataCell("B1")->SetValue("30");
    jb.FindDataCell("C1")->SetValue("40");
    model::TReportDraw& draw = jb.GetDraw();
    const int width = draw.GetWidth() + 10, height = draw.GetHeight() + 10;
    dc_ = win::CreateCompatibleDC(nullptr);
    bitmap_ = win::CreateImageBitmap(width, height, false);
    old_ = win::SelectObject(dc_, bitmap_);
    ui::TCanvas canvas;
    canvas.SetHandle(dc_);
    canvas.Brush.Color = kWhite;
    canvas.FillRect({0, 0, width, height});
    auto cells = draw.GetAllCellsIterator();
    draw.PaintCells(canvas, *cells, 0);
    canvas.SetHandle(nullptr);
    EXPECT_TRUE(win::SaveBitmapPng(bitmap_, root() + "/" + png));
    return draw;
  }
  static view::TRect Inside(view::TRect r, int by) {
    return view::TRect{r.Left + by, r.Top + by, r.Right - by, r.Bottom - by};
  }

  win::HDC dc_ = nullptr;
  win::HBITMAP bitmap_ = nullptr;
  win::HGDIOBJ old_ = nullptr;
};

TEST_F(PaintScriptTest, ScriptPaintsABackgroundColumnAndAFrameInPlaceOfAValue) {
  model::TReportDraw& draw = PaintJb("jb_script.png");
  win::HDC dc = dc_;
  const view::TRect a1 = draw.getContextCellByName("A1")->GetRect();
  const view::TRect b1 = draw.getContextCellByName("B1")->GetRect();
  const view::TRect c1 = draw.getContextCellByName("C1")->GetRect();
  // B1: the script's green under the default content (its value still drawn).
  EXPECT_EQ(win::GetPixel(dc, b1.Left + 2, b1.Top + 2), kGreen);
  EXPECT_GT(InkIn(dc, Inside(b1, 2), kGreen), 20);
  EXPECT_LT(InkIn(dc, Inside(b1, 2), kGreen), (b1.Width() - 4) * (b1.Height() - 4) / 2);
  // A1 keeps the default painting: no green, its value drawn.
  EXPECT_NE(win::GetPixel(dc, a1.Left + 2, a1.Top + 2), kGreen);
  EXPECT_GT(InkIn(dc, Inside(a1, 2), win::GetPixel(dc, a1.Left + 2, a1.Top + 2)), 20);
  // C1: the red frame and nothing of its value inside it.
  EXPECT_EQ(win::GetPixel(dc, c1.Left + 3, c1.Top + 10), kRed);
  EXPECT_EQ(win::GetPixel(dc, c1.Right - 4, c1.Top + 10), kRed);
  EXPECT_EQ(InkIn(dc, Inside(c1, 4), win::GetPixel(dc, c1.Left + 5, c1.Top + 5)), 0);
}

// Handlers that set defaultDraw to False and then cancel: what they set comes back, so B1 keeps
// the script's green (no default background over it) and C1 shows no value.
TEST_F(PaintScriptTest, HandlersThatCancelAfterSettingDefaultDrawKeepWhatTheySet) {
  core::str2file(
      "procedure onPaintCellBkGrd(cl: TContextCell; canvas: TCanvas; var defaultDraw: boolean; isprint: boolean);\r\n"
      "begin\r\n"
      "  if (cl.getReport.getName <> 'JB') or (cl.getname <> 'B1') then exit;\r\n"
      "  canvas.Brush.Style := bsSolid;\r\n"
      "  canvas.Brush.Color := $00FF00;\r\n"
      "  canvas.FillRect(cl.GetRect);\r\n"
      "  defaultDraw := false;\r\n"
      "  raise Exception.Create('cancel');\r\n"
      "end;\r\n"
      "procedure onPaintCellContent(cl: TContextCell; canvas: TCanvas; var defaultDraw: boolean; isprint: boolean);\r\n"
      "begin\r\n"
      "  if cl.getname <> 'C1' then exit;\r\n"
      "  defaultDraw := false;\r\n"
      "  raise Exception.Create('cancel');\r\n"
      "end;\r\n"
      "begin\r\nend.\r\n",
      TaskScriptFolder(kRoadDir) + "\\event\\onPaintReport.spt");
  ReadTaskScripts();
  model::TReportDraw& draw = PaintJb("jb_cancel.png");
  const view::TRect a1 = draw.getContextCellByName("A1")->GetRect();
  const view::TRect b1 = draw.getContextCellByName("B1")->GetRect();
  const view::TRect c1 = draw.getContextCellByName("C1")->GetRect();
  EXPECT_EQ(win::GetPixel(dc_, b1.Left + 2, b1.Top + 2), kGreen);
  EXPECT_EQ(win::GetPixel(dc_, b1.Right - 3, b1.Bottom - 3), kGreen);
  EXPECT_EQ(InkIn(dc_, Inside(c1, 2), win::GetPixel(dc_, c1.Left + 2, c1.Top + 2)), 0);
  // A cell the handlers leave alone is painted as ever.
  EXPECT_GT(InkIn(dc_, Inside(a1, 2), win::GetPixel(dc_, a1.Left + 2, a1.Top + 2)), 20);
}

}  // namespace
}  // namespace tw::script::testing
