// Inserted printing of the road fixture's JB over a scanned form of 192 dpi: the paper fitted
// to the picture, the values at the picture's box positions on paper (pixels through pdftoppm)
// and in a preview, the picture printed only when asked, copies, and the printer kept in the
// report's options.
#include "output/print/insert_print.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/api/task_interfaces.h"
#include "model/defs/report_records.h"
#include "output/print/page_select.h"
#include "output/print/print_entry.h"
#include "output/print/insert_print_fixture.h"
#include "platform/print/back_end.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "support/pdf_tools.h"
#include "ui/canvas.h"

namespace tw::output {
namespace {

using tw::testing::PdfPageCount;
using tw::testing::RenderPdfPage;

using InsertPrintTest = testing::InsertPrintTest;

TEST_F(InsertPrintTest, ValuesLandOnTheFormsBoxesAtThePicturesResolution) {
  for (bool withPicture : {false, true}) {
    Options(withPicture);
    const std::string pdf = Print();
    ASSERT_EQ(PdfPageCount(pdf), 1);
    // 400 pixels at 192 dpi: 52.9 mm, 150 points.
    const tw::testing::PdfPageSize size = tw::testing::PdfPageSizeOf(pdf, 1);
    EXPECT_NEAR(size.width, 150, 0.5);
    EXPECT_NEAR(size.height, 112.5, 0.5);
    // Rendered at 192 dpi, one raster pixel is one picture pixel.
    const tw::testing::PdfRaster page = RenderPdfPage(pdf, 1, 192);
    ASSERT_EQ(page.width, 400);
    EXPECT_GT(page.DarkPixels(22, 52, 98, 78, 160), 3) << "A1";
    EXPECT_GT(page.DarkPixels(262, 52, 338, 78, 160), 3) << "D1";
    EXPECT_EQ(page.DarkPixels(110, 90, 290, 190, 160), 0);
    EXPECT_EQ(page.DarkPixels(305, 205, 335, 235) > 800, withPicture) << withPicture;
  }
}

TEST_F(InsertPrintTest, CopiesPrintTheOnePageAndThePrinterIsKept) {
  Options(false);
  TPrintSelectInfo selection;
  selection.Copies = 3;
  selection.Collate = false;
  selection.PrinterName = "Fine";
  EXPECT_EQ(PdfPageCount(Print(selection)), 3);
  EXPECT_EQ(report->GetInsertPrintOption().printerName, "Fine");
  selection.Collate = true;
  EXPECT_EQ(PdfPageCount(Print(selection)), 3);
}

TEST_F(InsertPrintTest, APreviewShowsThePictureAtItsRate) {
  model::TrpfInsertPrintOption o = Options(false);
  o.previewRate = 1.5L;
  TReportInsertPrint print;
  print.SetReport(report);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP paper = win::CreateImageBitmap(700, 500, false);
  win::SelectObject(dc, paper);
  win::RECT all{0, 0, 700, 500};
  win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  ui::TCanvas canvas;
  canvas.SetHandle(dc);
  print.Paint(canvas, false, view::TPoint{0, 0}, o, background);
  canvas.SetHandle(nullptr);
  const std::string png = root() + "/insert-preview.png";
  ASSERT_TRUE(win::SaveBitmapPng(paper, png));
  win::BitmapPixels p = win::GetBitmapPixels(paper);
  auto dark = [&](int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint32_t v = p.data[y * p.stride + x];
        if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 384) ++n;
      }
    return n;
  };
  // The box of the picture stretched by 1.5, the values at 1.5 times their places.
  EXPECT_GT(dark(455, 305, 505, 355), 2000);
  EXPECT_EQ(dark(305, 205, 335, 235), 0);
  EXPECT_GT(dark(33, 78, 147, 117), 10) << "A1";
  EXPECT_GT(dark(393, 78, 507, 117), 10) << "D1";
  win::DeleteDC(dc);
  win::DeleteObject(paper);
}

}  // namespace
}  // namespace tw::output
