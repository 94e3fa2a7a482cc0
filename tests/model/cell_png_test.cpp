// Cells of every kind drawn on a real canvas and written as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/cell.h"
#include "model/fixed_cells.h"
#include "platform/text/encoding.h"
#include "model/pixel_ink.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/draw/border_draw.h"
#include "ui/canvas.h"
#include "ui/draw/ui_canvas.h"

namespace tw::model {
namespace {

// The canvas holds a grid of 5 by 3 cells with a margin of 10 pixels on each side, so the bitmap
// made in the test is 20 + 5 * 120 = 620 wide and 20 + 3 * 56 = 188 high.
constexpr int kColumns = 5, kRows = 3, kWidth = 120, kHeight = 56;

// Neighbouring cells share their edge coordinates: row 1, column 1 gives {130, 66, 250, 122}, and
// 130 is also the right edge of column 0. A border drawn on that edge therefore belongs to both
// cells.
view::TRect CellRect(int row, int column) {
  return {10 + column * kWidth, 10 + row * kHeight, 10 + (column + 1) * kWidth,
          10 + (row + 1) * kHeight};
}

std::unique_ptr<TCell> Fixed(const std::string& caption, uint32_t color, int packedFormat) {
  auto cell = std::make_unique<TFixCell>();
  cell->SetPropText("Text=" + caption);
  cell->EnsureStyle();
  cell->SetColor(color);
  TTextLayout layout;
  UnpackTextLayout(static_cast<uint8_t>(packedFormat), layout);
  cell->SetTextFormat(layout);
  return cell;
}

std::unique_ptr<TCell> Data(char type, int len, int dec, const std::string& props,
                            const std::string& value, int packedFormat = 0x2F) {
  // The type comes first because it makes the holder behind the cell; the property text and the
  // value that follow need that holder in place.
  auto cell = std::make_unique<TDataCell>();
  cell->SetDataType(type);
  cell->SetDataLen(len);
  cell->SetDecLen(dec);
  cell->SetPropText(props);
  cell->SetValue(value);
  cell->EnsureStyle();
  cell->SetColor(0xFFFFFF);
  TTextLayout layout;
  UnpackTextLayout(static_cast<uint8_t>(packedFormat), layout);
  cell->SetTextFormat(layout);
  return cell;
}

using testing::InkIn;

class CellPngTest : public tw::testing::TempRootTest {};

TEST_F(CellPngTest, EveryKindDrawsOnTheCanvas) {
  const int width = 20 + kColumns * kWidth, height = 20 + kRows * kHeight;
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bitmap = win::CreateImageBitmap(width, height, false);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  {
    // The canvas wrappers and the cells live in this inner block, so they are gone before the
    // pixels are read and well before the device context is deleted.
    ui::TCanvas ucanvas;
    ucanvas.SetHandle(dc);
    view::TUiCanvas canvas(ucanvas);
    auto fill = [&](const view::TRect& r, uint32_t color) {
      ucanvas.Brush.Color = color;
      ucanvas.Brush.Style = ui::TBrushStyle::bsSolid;
      ucanvas.FillRect({r.Left, r.Top, r.Right, r.Bottom});
    };
    fill({0, 0, width, height}, 0xFFFFFF);

    std::unique_ptr<TCell> cells[kRows][kColumns];
    cells[0][0] = Fixed("项目", 0xFF00000F, 0x2F);
    cells[0][1] = Fixed("金额（元）", 0xE4FFBF, 0x2F);
    cells[0][2] = Fixed("日期", 0xFFFF80, 0x2F);
    cells[0][3] = Fixed("是否完成", 0xFFFF80, 0x2F);
    cells[0][4] = Fixed("说明", 0xFF00000F, 0x2F);
    cells[1][0] = Data('C', 40, 0, "", "中文文本会自动换行显示", 0x45);
    cells[1][1] = Data('N', 12, 2, "", "1234567.891", 0x2E);
    cells[1][2] = Data('D', 8, 0, "DateFormat=0", "20240315");
    cells[1][3] = Data('L', 1, 0, "LogicFormat=3", "T");
    cells[1][4] = Data('I', 8, 0, "", "42", 0x2E);
    auto bias = std::make_unique<TBiasCell>();
    // Bcount and Lcount say how many of the numbered B and L items are read, so an item added here
    // needs its count raised too.
    bias->SetPropText(
        "Bcount=2\r\nB0=Scrip=4144;cl=0;stl=0;w=1;spstl=0\r\n"
        "B1=Scrip=4130;cl=255;stl=0;w=1;spstl=1;xdistance=4\r\n"
        "Lcount=2\r\nL0=\"Text=项目;HorzRate=0.62;VertRate=0.08\"\r\n"
        "L1=\"Text=年份;HorzRate=0.08;VertRate=0.6\"");
    cells[2][0] = std::move(bias);
    auto line = std::make_unique<TLineCell>();
    line->SetPropText("line.color=16711680\r\nline.width=1\r\nline.spstyle=1");
    cells[2][1] = std::move(line);
    cells[2][2] = Fixed("竖排文字", 0xFFFFFF, 0x5F);  // vertical, wrapped
    cells[2][3] = Fixed("~m^2 与 H_2O", 0xFFFFFF, 0x2F);
    cells[2][4] = Fixed("一段很长的说明文字会缩小字体", 0xFFFFFF, 0x2F);

    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const view::TRect rect = CellRect(r, c);
        TCell& cell = *cells[r][c];
        // The background is painted here first, since the pixel check further down measures each
        // cell against its own fill colour.
        fill(rect, cell.GetColor());
        view::ApplyFontRecord(canvas, cell.GetFontRec());
        canvas.SetBrushColor(cell.GetColor());
        view::TRect drawn = rect;
        // The line cell gets a rectangle of no height through the middle of its place: {130, 122,
        // 250, 178} becomes the stretch from 134 to 246 at y = 122 + 28 = 150.
        if (c == 1 && r == 2) drawn = {rect.Left + 4, rect.Top + rect.Height() / 2,
                                       rect.Right - 4, rect.Top + rect.Height() / 2};
        cell.Draw(canvas, drawn, 1.0f, 0);
        view::TBorderLine thin;
        thin.Width = 1;
        thin.Color = 0x808080;
        view::TBorderBlock borders{thin, thin, thin, thin};
        if (r == 0) borders.Bottom.Double = 1;
        view::DrawCellBorders(canvas, rect, borders,
                              view::kBorderLeft | view::kBorderTop | view::kBorderRight |
                                  view::kBorderBottom);
      }
    }
  }
  // Every cell shows ink inside its border.
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const view::TRect rect = CellRect(r, c);
      // Three pixels are cut off on each side so that border lines, the double one under row 0
      // included, do not count as ink. The corner pixel of what is left serves as the background
      // colour.
      const view::TRect inside{rect.Left + 3, rect.Top + 3, rect.Right - 3, rect.Bottom - 3};
      const win::COLORREF background = win::GetPixel(dc, inside.Left, inside.Top);
      EXPECT_GT(InkIn(dc, inside, background), 10) << r << "," << c;
    }
  }
  // The border lines are drawn where the block says.
  EXPECT_EQ(win::GetPixel(dc, CellRect(1, 1).Left, CellRect(1, 1).Top + 20), 0x808080u);
  // In row 0 the bottom edge lies at y = 66, and the pixel checked is at y = 64: it has the border
  // colour only because the bottom line there is double.
  EXPECT_EQ(win::GetPixel(dc, CellRect(0, 0).Left + 30, CellRect(0, 0).Bottom - 2), 0x808080u);
  const std::string png = root() + "/cells.png";
  ASSERT_TRUE(win::SaveBitmapPng(bitmap, png));
  // The variable's value is the path of a second copy; whether that copy could be written does not
  // affect the test.
  if (const char* keep = std::getenv("TW_KEEP_PNG")) win::SaveBitmapPng(bitmap, keep);
  // The former bitmap goes back into the device context first, because GDI does not delete a
  // bitmap that is still selected.
  win::SelectObject(dc, old);
  win::DeleteObject(bitmap);
  win::DeleteDC(dc);
}

}  // namespace
}  // namespace tw::model
