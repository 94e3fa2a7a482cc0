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
#include "output/print/road_print_fixture.h"
#include "platform/print/back_end.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "support/pdf_tools.h"
#include "ui/canvas.h"

namespace tw::output {
namespace {

using tw::testing::PdfPageCount;
using tw::testing::RenderPdfPage;

// A form of 400 × 300 pixels at 192 dpi (7559 pixels per metre), white with a black box at
// (300, 200)-(340, 240), saved as "_Resource\form.png".
class InsertPrintTest : public testing::RoadPrintTest {
 protected:
  void SetUp() override {
    RoadPrintTest::SetUp();
    EnterValues("10", "说明");
    win::HBITMAP bm = win::CreateImageBitmap(400, 300, false);
    win::BitmapPixels p = win::GetBitmapPixels(bm);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        p.data[y * p.stride + x] = x >= 300 && x < 340 && y >= 200 && y < 240 ? 0xFF000000 : 0xFFFFFFFF;
    win::MarkBitmapChanged(bm);
    core::ForceDir(std::string(testing::kRoadDir) + "\\_Resource");
    const std::string path = text::LocalPath(std::string(testing::kRoadDir) + "\\_Resource\\form.png");
    ASSERT_TRUE(win::SaveBitmapPng(bm, path));
    win::DeleteObject(bm);
    SetPngDensity(path, 7559);
    auto* picture = new win::Picture(win::LoadPictureFile(path));
    ASSERT_EQ(picture->kind, win::PictureKind::Png);
    background.fileName = "form.png";
    background.picture = std::shared_ptr<const win::Picture>(picture, [](const win::Picture* pic) {
      win::Picture owned = *pic;
      win::FreePicture(owned);
      delete pic;
    });
  }

  // Puts a pHYs chunk (pixels per metre, both axes) after the PNG's header chunk.
  static void SetPngDensity(const std::string& path, uint32_t ppm);

  model::TrpfInsertPrintOption Options(bool withPicture) {
    model::TrpfInsertPrintOption o = report->GetInsertPrintOption();
    o.printBkPicture = withPicture;
    o.marginLeft = o.marginTop = 0;
    o.fontSizeRate = 1;
    o.previewRate = 1;
    report->SetInsertPrintOption(o);
    return o;
  }

  std::string Print(const TPrintSelectInfo& selection = {}) {
    InsertPrintReport(report, selection, background, std::string(testing::kRoadDir) + "\\_Resource\\");
    const std::vector<std::string> jobs =
        printing::FolderJobs(testing::kPrinters, selection.PrinterName.empty() ? "Office" : selection.PrinterName);
    return jobs.empty() ? "" : jobs.back();
  }

  model::TRpBkPicInfo background;
};

uint32_t Crc(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
  }
  return ~c;
}

std::string BigEndian(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

void InsertPrintTest::SetPngDensity(const std::string& path, uint32_t ppm) {
  std::string png = core::file2str(path);
  const std::string body = "pHYs" + BigEndian(ppm) + BigEndian(ppm) + std::string(1, '\1');
  png.insert(33, BigEndian(9) + body + BigEndian(Crc(body)));
  core::str2file(png, path);
}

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
