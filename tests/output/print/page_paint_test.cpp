// Page painting over the road fixture's JB: pages painted headless and checked by pixels,
// printed to a test printer and read back from the PDF (cell texts, headers, footer), a script
// painting a page itself, the footer line's tokens, the texts cells print, and the report's
// layout and data left as they were.
#include "output/print/page_paint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/datetime.h"
#include "core/exception.h"
#include "model/api/cell_interfaces.h"
#include "model/cell.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "output/print/page_footer.h"
#include "output/print/report_print.h"
#include "output/print/road_print_fixture.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"
#include "platform/win/win.h"
#include "support/pdf_tools.h"
#include "ui/canvas.h"

namespace tw::output {
namespace {

using tw::testing::PdfPageCount;
using tw::testing::PdfText;

TEST(PageFooterText, TokensAreReplacedInOnePass) {
  const double now = core::EncodeDate(2024, 5, 7) + core::EncodeTime(9, 5, 0, 0);  // a Tuesday
  struct Case {
    std::string format;
    int n, count;
    std::string text;
  } cases[] = {
      {"", 3, 9, "第3页"},
      {"第&p页 共&s页", 2, 3, "第2页 共3页"},
      {"&P/&S", 12, 20, "十二/二十"},
      {"&c&C&R&r&L&l页&p", 1, 1, "页1"},
      {"&y年&m月&d日 周&w &h:&n", 1, 1, "2024年5月7日 周2 9:5"},
      {"&Y-&M-&D &W &H:&N", 1, 1, "二零二四-五-七 二 九:五"},
      {"&&p&x", 4, 5, "&4&x"},
      {"a\\r\\nb", 1, 1, "a\r\nb"},
      {"\x95\x5cn", 1, 1, "\x95\x5cn"},  // the trail byte 0x5C is no "\"
      // Each token over what the tokens before it left: a removed "&C" joins "&" and "p".
      {"&&Cp", 12, 20, "12"},
      {"共&&rS页\\&ln", 1, 20, "共二十页\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPageFooterText(c.format, c.n, c.count, now), c.text) << c.format;
}

class PagePaintTest : public testing::RoadPrintTest {
 protected:
  model::TrpfPrintOption Option() {
    model::TrpfPrintOption o = report->getPrintOption();
    o.printMode = model::kPrintModeProportional;
    o.printRate = 1;
    o.previewRate = 1;
    o.pageType = 9;
    o.orient = 0;
    o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 10;
    o.printZero = true;
    o.pageTail = "";
    return o;
  }
  // Prints the report with the option to the test printer "Office"; the job's PDF.
  std::string PrintJob(const model::TrpfPrintOption& option, const TPrintSelectInfo& selection = {}) {
    TReportPrint print;
    print.SetReport(report);
    print.SetPrintOption(option, true);
    print.Print(selection, true);
    std::vector<std::string> jobs = printing::FolderJobs(testing::kPrinters, "Office");
    return jobs.empty() ? "" : jobs.back();
  }
  static std::string Utf8(const char* gbk) { return text::GbkToUtf8(gbk); }
};

TEST_F(PagePaintTest, APreviewPageShowsTheCellsTheHeadersAndTheFooter) {
  EnterValues("10", "说明");
  const std::string before = SavedText();
  TReportPrint print;
  print.SetReport(report);
  print.SetPrintOption(Option(), true);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP paper = win::CreateImageBitmap(794, 1123, false);
  win::SelectObject(dc, paper);
  win::RECT all{0, 0, 794, 1123};
  win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  ui::TCanvas canvas;
  canvas.SetHandle(dc);
  print.PaintPage(canvas, 0, false);
  canvas.SetHandle(nullptr);
  // The page goes to a PNG file; the pixels are checked on the picture read back.
  const std::string png = root() + "/JB-page1.png";
  ASSERT_TRUE(win::SaveBitmapPng(paper, png));
  win::Picture picture = win::LoadPictureFile(png);
  ASSERT_EQ(picture.kind, win::PictureKind::Png);
  ASSERT_EQ(picture.width, 794);
  auto dark = [&](int left, int top, int right, int bottom) {
    win::BitmapPixels p = win::GetBitmapPixels(picture.bitmap);
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        uint32_t v = p.data[y * p.stride + x];
        if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 384) ++n;
      }
    return n;
  };
  // The page starts 38 pixels in: cells at (58, 88) in steps of 80, the title above them,
  // the footnotes below, the footer at the bottom.
  EXPECT_GT(dark(60, 90, 136, 116), 10);    // A1 "10"
  EXPECT_GT(dark(300, 90, 376, 116), 20);   // D1 "说明"
  EXPECT_GT(dark(158, 48, 258, 78), 20);    // the title
  EXPECT_GT(dark(58, 120, 158, 138), 20);   // the left footnote
  EXPECT_GT(dark(300, 1095, 500, 1123), 10);  // "第1页", one and a half lines above the edge
  EXPECT_EQ(dark(0, 200, 794, 1090), 0);
  win::FreePicture(picture);
  win::DeleteDC(dc);
  win::DeleteObject(paper);
  EXPECT_EQ(SavedText(), before);
  EXPECT_EQ(report->getDraw()->getZoomh(), 1.0f);
}

TEST_F(PagePaintTest, APrintedPageHoldsItsTextsOnA4) {
  EnterValues("10", "说明");
  const std::string before = SavedText();
  const std::string pdf = PrintJob(Option());
  ASSERT_EQ(PdfPageCount(pdf), 1);
  tw::testing::PdfPageSize size = tw::testing::PdfPageSizeOf(pdf, 1);
  EXPECT_NEAR(size.width, 595.3, 0.5);
  const std::string texts = PdfText(pdf);
  for (const char* expected : {"10", "30", "说明", "月度报表", "制表人", "审核", "第1页"})
    EXPECT_NE(texts.find(Utf8(expected)), std::string::npos) << Utf8(expected) << "\n" << texts;
  EXPECT_EQ(SavedText(), before);
  EXPECT_EQ(task.FindReportProxy("JB")->GetReport()->FindDataCell("A1")->GetValue(), "10");
}

// Filling the page stretches JB's one row far more than its columns; its texts grow with the
// columns, so the last column's text ends inside the page's right margin.
TEST_F(PagePaintTest, FillingThePageKeepsTextsInsideTheirCells) {
  EnterValues("10", "说明五个字");
  model::TrpfPrintOption o = Option();
  o.printMode = model::kPrintModeFillScreen;
  const std::string pdf = PrintJob(o);
  const std::vector<tw::testing::PdfWord> words = tw::testing::PdfWords(pdf, 1);
  const tw::testing::PdfWord* note = tw::testing::FindPdfWord(words, Utf8("说明五个字"));
  ASSERT_NE(note, nullptr) << PdfText(pdf);
  const tw::testing::PdfPageSize page = tw::testing::PdfPageSizeOf(pdf, 1);
  const double rightMargin = 10 / 25.4 * 72;
  EXPECT_LE(note->xMax, page.width - rightMargin);
}

TEST_F(PagePaintTest, ZerosAndBlankFormsFilterTheTexts) {
  EnterValues("0.00", "0");
  model::TrpfPrintOption o = Option();
  o.printZero = false;
  const std::string texts = PdfText(PrintJob(o));
  EXPECT_EQ(texts.find("0.00"), std::string::npos);  // a number cell holding 0 prints blank
  EXPECT_NE(texts.find("30"), std::string::npos);
  EXPECT_NE(texts.find("0"), std::string::npos);     // the text cell keeps its 0

  TPrintInfo info;
  info.NoPrintData = true;
  core::Ref<model::IContextCell> a1 = report->getDraw()->getContextCell(0, 0);
  std::string text = "12";
  FilterDisplayText(info, *a1, text);
  EXPECT_EQ(text, "");
}

TEST_F(PagePaintTest, FixedPaginationPrintsItsAreasWithTheirHeaders) {
  EnterValues("10", "说明");
  model::TrpfPrintOption o = Option();
  o.multiPage = 1;
  o.fixColCount = 1;
  o.floatColCount = 2;
  o.floatRowCount = 1;
  o.alwaysHead = 0;
  o.pageTail = "第&p页 共&s页";
  const std::string pdf = PrintJob(o);
  ASSERT_EQ(PdfPageCount(pdf), 2);
  const std::string first = PdfText(pdf, 1), second = PdfText(pdf, 2);
  EXPECT_NE(first.find(Utf8("月度报表")), std::string::npos);   // the title on the first page
  EXPECT_EQ(second.find(Utf8("月度报表")), std::string::npos);
  EXPECT_EQ(first.find(Utf8("制表人")), std::string::npos);     // the footnotes on the last
  EXPECT_NE(second.find(Utf8("制表人")), std::string::npos);
  EXPECT_NE(first.find("30"), std::string::npos);                // B1 in the first area
  EXPECT_EQ(first.find(Utf8("说明")), std::string::npos);
  EXPECT_NE(second.find(Utf8("说明")), std::string::npos);       // D1 in the second
  EXPECT_NE(second.find("10"), std::string::npos);               // the fixed column on both
  EXPECT_NE(second.find(Utf8("第2页 共2页")), std::string::npos);

  TPrintSelectInfo only2;
  only2.Scope = kPageRange;
  only2.Pages = "2";
  const std::string part = PrintJob(o, only2);
  ASSERT_EQ(PdfPageCount(part), 1);
  EXPECT_NE(PdfText(part).find(Utf8("说明")), std::string::npos);
}

TEST_F(PagePaintTest, AScriptReceivesTheOptionAndPaintsThePageItself) {
  EnterValues("10", "说明");
  testing::ScriptDouble scripts;
  std::string option;
  bool isPrint = false;
  scripts.On("onPaintReport", [&](model::TScriptEventArgs& args) {
    option = args.Text("option");
    isPrint = args.Flag("isprint");
    ASSERT_TRUE(args.Canvas && args.Report);
    args.Canvas->TextOut(10, 10, "脚本绘制的页");
    args.Flag("defaultdraw") = false;
  });
  task.SetScripts(&scripts);
  const std::string texts = PdfText(PrintJob(Option()));
  EXPECT_EQ(option, "pageindex=0;viewrate=1.00;painttoprinter=true");
  EXPECT_TRUE(isPrint);
  EXPECT_NE(texts.find(Utf8("脚本绘制的页")), std::string::npos);
  EXPECT_NE(texts.find(Utf8("第1页")), std::string::npos);
  EXPECT_EQ(texts.find(Utf8("说明")), std::string::npos);
}

TEST_F(PagePaintTest, ALinkedReportPrintsInsideItsCell) {
  EnterValues("10", "说明");
  model::TReport& jb = *task.FindReportProxy("JB")->GetReport();
  jb.SetRowCount(2);
  jb.GetDraw().SetStoredRowHeight(1, 60);
  jb.GetDraw().SetStoredColWidth(0, 240);  // room for the linked report's three columns
  auto* link = dynamic_cast<model::TLinkRptCell*>(&jb.PlaceNewCell("linkrpt", 1, 0));
  ASSERT_NE(link, nullptr);
  link->SetLinkedReportName("BB");
  model::TReportDraw& bb = task.FindReportProxy("BB")->GetReport()->GetDraw();
  for (int col = 0; col < 3; ++col) bb.SetStoredColWidth(col, 60);
  for (int row = 0; row < 2; ++row) bb.SetStoredRowHeight(row, 25);
  const std::string before = SavedText(), linkedBefore = SavedText("BB");
  TReportPrint print;
  print.SetReport(report);
  print.SetPrintOption(Option(), true);
  EXPECT_EQ(print.GetPageCount(), 1);
  print.Print(TPrintSelectInfo{}, false);
  const std::string texts = PdfText(printing::FolderJobs(testing::kPrinters, "Office").back());
  EXPECT_NE(texts.find(Utf8("金额")), std::string::npos) << texts;  // the linked report's heading
  EXPECT_NE(texts.find(Utf8("说明")), std::string::npos);
  EXPECT_EQ(SavedText(), before);
  EXPECT_EQ(SavedText("BB"), linkedBefore);
}

TEST_F(PagePaintTest, AFixedReportOfSeveralPagesPrintsItsBottomHeadersOnlyWhenAlwaysAsked) {
  testing::ScriptDouble scripts;
  scripts.On("onCalcPrintPageCount", [](model::TScriptEventArgs& args) {
    for (auto& [name, value] : args.Numbers)
      if (name == "pagecount") value = 3;
  });
  task.SetScripts(&scripts);
  for (int alwaysHead : {0, 1, 2}) {
    model::TrpfPrintOption o = Option();
    o.alwaysHead = alwaysHead;
    const std::string pdf = PrintJob(o);
    ASSERT_EQ(PdfPageCount(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
      const std::string texts = PdfText(pdf, page);
      EXPECT_NE(texts.find(Utf8("月度报表")), std::string::npos) << alwaysHead << " " << page;
      EXPECT_EQ(texts.find(Utf8("制表人")) != std::string::npos, alwaysHead == 1) << alwaysHead << " " << page;
    }
  }
}

TEST_F(PagePaintTest, HostRowsOfPlanarReportsInCellsComeBackAfterThePrint) {
  model::TReport& jb = *task.FindReportProxy("JB")->GetReport();
  jb.SetRowCount(2);
  jb.GetDraw().SetStoredRowHeight(1, 60);
  auto* link = dynamic_cast<model::TLinkRptCell*>(&jb.PlaceNewCell("linkrpt", 1, 0));
  ASSERT_NE(link, nullptr);
  link->SetPropText("linkedrpt.name=BB\r\nkeepSelfRowHeight=true");
  model::TReportDraw& bb = task.FindReportProxy("BB")->GetReport()->GetDraw();
  for (int row = 0; row < 2; ++row) bb.SetStoredRowHeight(row, 25);
  const std::string before = SavedText();
  {
    model::TrpfPrintOption o = Option();
    o.inplacePlanarRowCount = 4;
    o.printMode = model::kPrintModeFillScreen;  // the content is measured to fit
    TReportPrint print;
    print.SetReport(report);
    print.SetPrintOption(o, true);
    // The heading row (25) and three more rows of the planar report's row height (25).
    EXPECT_EQ(print.Model.GetRowHeightAt1(1), 100);
    print.Print(TPrintSelectInfo{}, false);
    EXPECT_EQ(print.Model.GetRowHeightAt1(1), 100);
    print.EndPrintJob();
  }
  EXPECT_EQ(jb.GetDraw().StoredRowHeight(1), 60);
  EXPECT_EQ(SavedText(), before);
}

TEST_F(PagePaintTest, ARefusedJobIsAPrintFailure) {
  // A file where the printer's folder should be: the job cannot be kept.
  std::filesystem::create_directories(text::LocalPath(testing::kPrinters));
  std::ofstream(text::LocalPath(std::string(testing::kPrinters) + "\\Office")) << "x";
  TReportPrint print;
  print.SetReport(report);
  print.SetPrintOption(Option(), true);
  try {
    print.Print(TPrintSelectInfo{}, true);
    FAIL() << "reported as printed";
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "打印失败，请检查打印机是否连通！");
  }
}

}  // namespace
}  // namespace tw::output
