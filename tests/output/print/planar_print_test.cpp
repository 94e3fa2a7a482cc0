// Pages of the road fixture's variable-length BB printed to a test printer: rows per page, empty
// ruled rows on the last page, the total row by each SumOnPerPage rule with page subtotals, page
// order of copies and ranges, and the report's data and layout left as they were.
#include "output/print/planar_page.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "core/number_text.h"
#include "model/api/report_data_interfaces.h"
#include "model/cell.h"
#include "model/cells/special_cells.h"
#include "model/fixed_cells.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "output/print/print_entry.h"
#include "output/print/report_print.h"
#include "output/print/planar_print_fixture.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"
#include "support/pdf_tools.h"

namespace tw::output {
namespace {

using tw::testing::PdfPageCount;
using tw::testing::PdfText;

TEST(PlanarPageText, TotalLabelsIgnoreBlanks) {
  EXPECT_TRUE(IsTotalLabel("合计"));
  EXPECT_TRUE(IsTotalLabel("  合 计 "));
  EXPECT_TRUE(IsTotalLabel("总　计"));  // the full-width blank
  EXPECT_TRUE(IsTotalLabel("本年合计数"));
  EXPECT_FALSE(IsTotalLabel("小计"));
  EXPECT_FALSE(IsTotalLabel(""));
  // "合" and "计" written with bytes that only look alike across a character boundary.
  EXPECT_FALSE(IsTotalLabel("\xBA"));
}

using PlanarPrintTest = testing::PlanarPrintTest;

TEST_F(PlanarPrintTest, PagesFollowTheTotalRowRule) {
  // Page sums of the unmarked rows, formatted by the amount cell: 1..10 without 5, then 11..20.
  // The total row shows the unit's total in the amount cell's format, as the rows do.
  const char* pageSums[] = {"50,000", "155,000"};
  struct Case {
    int rule;
    bool subtotals;   // pages 1 and 2 show "本页小计" with their own sums
    bool totalEvery;  // the unit's total on every page
    bool totalLast;   // the unit's total on the last page
  } cases[] = {{0, false, false, true}, {1, true, false, true}, {2, false, true, true}, {3, false, false, false}};
  for (const Case& c : cases) {
    const std::string pdf = Print(Option(c.rule));
    ASSERT_EQ(PdfPageCount(pdf), 3) << c.rule;
    for (int page = 1; page <= 3; ++page) {
      const std::string text = PdfText(pdf, page);
      const bool last = page == 3;
      SCOPED_TRACE("rule " + std::to_string(c.rule) + " page " + std::to_string(page));
      EXPECT_EQ(Has(text, "本页小计"), c.subtotals && !last);
      if (c.subtotals && !last) {
        EXPECT_TRUE(Has(text, pageSums[page - 1]));
      }
      const bool total = c.totalEvery || (last && c.totalLast);
      EXPECT_EQ(Has(text, "276,000"), total);
      EXPECT_FALSE(Has(text, "276000"));
      EXPECT_EQ(Has(text, "合"), total);
      EXPECT_TRUE(Has(text, page == 1 ? "r01" : page == 2 ? "r11" : "r21"));
      EXPECT_FALSE(Has(text, page == 1 ? "r11" : page == 2 ? "r21" : "r10"));
      EXPECT_TRUE(Has(text, (std::string("第") + std::to_string(page) + "页").c_str()));
    }
  }
}

// Fixed pagination prints the report's basic conversion, made when printed: the unit's rows as
// they are then, ten rows a page below the heading, the total row last.
TEST_F(PlanarPrintTest, FixedPaginationPrintsTheRowsAsTheyAreThen) {
  model::TrpfPrintOption o = Option(0);
  o.multiPage = 1;
  o.fixRowCount = 1;
  o.fixColCount = 0;
  o.floatRowCount = 10;
  o.floatColCount = 3;
  const std::string pdf = Print(o);
  ASSERT_EQ(PdfPageCount(pdf), 3);
  EXPECT_TRUE(Has(PdfText(pdf, 1), "r01"));
  EXPECT_FALSE(Has(PdfText(pdf, 1), "r11"));
  EXPECT_TRUE(Has(PdfText(pdf, 2), "r11"));
  EXPECT_TRUE(Has(PdfText(pdf, 3), "r23"));
  EXPECT_TRUE(Has(PdfText(pdf, 3), "合"));  // the total row keeps its caption
  core::Ref<model::IReportData2> rows = planar->getData2();
  ASSERT_TRUE(rows->First());
  rows->setStringByName("A2", "q01");
  rows->post(true);
  const std::string again = Print(o);
  ASSERT_EQ(PdfPageCount(again), 3);
  EXPECT_TRUE(Has(PdfText(again, 1), "q01"));
  EXPECT_FALSE(Has(PdfText(again, 1), "r01"));
}

TEST_F(PlanarPrintTest, TheLastPageShowsEmptyRuledRows) {
  const std::string pdf = Print(Option(0));
  ASSERT_EQ(PdfPageCount(pdf), 3);
  const tw::testing::PdfRaster page = tw::testing::RenderPdfPage(pdf, 3, 96);
  // Data rows start 38 + 70 pixels down, 25 each; rows 4 to 10 of the page are empty. Thin
  // lines come out grey at this resolution.
  for (int k = 0; k <= 10; ++k) {
    const int y = 108 + 25 * k;
    EXPECT_GT(page.DarkPixels(70, y - 1, 400, y + 2, 230), 250) << "line " << k;
  }
  EXPECT_GT(page.DarkPixels(65, 137, 170, 153), 5);   // r22
  EXPECT_EQ(page.DarkPixels(65, 187, 170, 205), 0);   // an empty row
  EXPECT_EQ(page.DarkPixels(65, 337, 170, 355), 0);   // the page's last row, empty
  EXPECT_GT(page.DarkPixels(65, 362, 170, 383), 5);   // the total row follows
}

TEST_F(PlanarPrintTest, CopiesAndRangesGiveThePagesAsked) {
  struct Case {
    bool collate;
    int copies;
    std::string scope, pages;
    std::vector<std::string> first;  // the first code on each printed page
  } cases[] = {
      {true, 2, kPageAll, "", {"r01", "r11", "r21", "r01", "r11", "r21"}},
      {false, 2, kPageAll, "", {"r01", "r01", "r11", "r11", "r21", "r21"}},
      {true, 1, kPageRange, "3,1", {"r01", "r21"}},
      {true, 1, kPageRange, "2-3", {"r11", "r21"}},
      {true, 1, kPageRange, "7-9,2", {"r11"}},  // a range past the pages does not stop the others
  };
  for (const Case& c : cases) {
    TPrintSelectInfo selection;
    selection.Collate = c.collate;
    selection.Copies = c.copies;
    selection.Scope = c.scope;
    selection.Pages = c.pages;
    const std::string pdf = Print(Option(1), selection);
    ASSERT_EQ(PdfPageCount(pdf), static_cast<int>(c.first.size())) << c.pages;
    for (size_t i = 0; i < c.first.size(); ++i) {
      // Each page holds only its own rows: r01..r10, r11..r20, r21..r23.
      EXPECT_NE(PdfText(pdf, static_cast<int>(i) + 1).find(c.first[i]), std::string::npos) << c.pages << " page " << i + 1;
    }
  }
}

TEST_F(PlanarPrintTest, APrintFiresOnAfterPrintOnceAndLeavesTheReportAsItWas) {
  testing::ScriptDouble scripts;
  scripts.On("onAfterPrint", [](model::TScriptEventArgs&) {});
  task.SetScripts(&scripts);
  planar->setPrintOption(Option(1));
  const std::string before = SavedText("BB");
  core::Ref<model::ITask> itask = task.GetITask(false);
  ASSERT_FALSE(itask->getReport2UseView());
  PrintReportWithOptions(planar, true, TPrintSelectInfo{});
  EXPECT_EQ(scripts.runs, (std::vector<std::string>{"onPaintReport.onAfterPrint ispreview"}));
  EXPECT_FALSE(itask->getReport2UseView());
  EXPECT_EQ(SavedText("BB"), before);
}

// JB printed once per row of BB: a link cell of no width shows BB, whose master/detail setting
// names JB as its form; JB's D1 takes the code and A1 the amount of the row.
class MasterDetailPrintTest : public testing::PlanarPrintTest {
 protected:
  MasterDetailPrintTest() { rowCount = 4; }
  void SetUp() override {
    PlanarPrintTest::SetUp();
    model::TReport& jb = *task.FindReportProxy("JB")->GetReport();
    jb.FindDataCell("A1")->SetValue("10");
    jb.FindDataCell("D1")->SetValue("说明");
    task.FindReportProxy("JB")->SaveCurrentData();
    model::TReport& bb = *task.FindReportProxy("BB")->GetReport();
    bb.Properties().setValue("masterdetail", "src=JB;dest=BB");
    jb.SetColCount(5);
    jb.GetDraw().SetStoredColWidth(4, 0);
    static_cast<model::TLinkRptCell&>(jb.PlaceNewCell("linkrpt", 0, 4)).SetLinkedReportName("BB");
    for (const auto& [cell, field] : {std::pair{"A1", "B2"}, std::pair{"D1", "A2"}}) {
      model::TDataCell& data = *jb.FindDataCell(cell);
      data.SetPropText(data.GetPropText() + "\r\nDBFieldName=" + field);
    }
    jb.RebuildIndexes();
    core::Ref<model::IReportData> data = report->getData();
    ASSERT_TRUE(data->seekBbh("202405--", "U1", "0"));
    formPosition = data->GetBookMark();
    core::Ref<model::IReportData2> rows = planar->getData2();
    ASSERT_TRUE(rows->seekBbh("202405--", "U1", "0", false));
    ASSERT_TRUE(rows->First());
    ASSERT_TRUE(rows->next());
    masterPosition = rows->GetBookMark();
  }
  void ExpectDataAsBefore() {
    model::TReport& jb = *task.FindReportProxy("JB")->GetReport();
    EXPECT_EQ(jb.FindDataCell("A1")->GetValue(), "10");
    EXPECT_EQ(jb.FindDataCell("D1")->GetValue(), "说明");
    EXPECT_EQ(report->getData()->GetBookMark(), formPosition);
    EXPECT_EQ(planar->getData2()->GetBookMark(), masterPosition);
    EXPECT_FALSE(task.GetITask(false)->getReport2UseView());
  }
  model::TrpfPrintOption FormOption() {
    model::TrpfPrintOption o = report->getPrintOption();
    o.printMode = model::kPrintModeProportional;
    o.printRate = 1;
    o.pageType = 9;
    o.orient = 0;
    o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 10;
    return o;
  }
  int formPosition = -1, masterPosition = -1;
};

TEST_F(MasterDetailPrintTest, AFormPrintsOnePagePerMasterRowAndGetsItsDataBack) {
  report->setPrintOption(FormOption());
  PrintReportWithOptions(report, true, TPrintSelectInfo{});
  const std::vector<std::string> jobs = printing::FolderJobs(testing::kPrinters, "Office");
  ASSERT_FALSE(jobs.empty());
  ASSERT_EQ(PdfPageCount(jobs.back()), 4);
  for (int page = 1; page <= 4; ++page) {
    const std::string text = PdfText(jobs.back(), page);
    EXPECT_NE(text.find("r0" + std::to_string(page)), std::string::npos) << page;
    EXPECT_NE(text.find(std::to_string(page) + ",000"), std::string::npos) << page;
    EXPECT_EQ(text.find(Utf8("说明")), std::string::npos) << page;
  }
  ExpectDataAsBefore();
}

TEST_F(MasterDetailPrintTest, AFailedPrintGivesTheDataBackToo) {
  testing::ScriptDouble scripts;
  int pages = 0;
  scripts.On("onPaintReport", [&](model::TScriptEventArgs&) {
    if (++pages == 3) throw core::Exception("坏脚本");
  });
  task.SetScripts(&scripts);
  report->setPrintOption(FormOption());
  try {
    PrintReportWithOptions(report, true, TPrintSelectInfo{});
    ADD_FAILURE() << "no failure";
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "打印失败，请检查打印机是否连通！");
  }
  // The pages painted before the failure make the document.
  const std::vector<std::string> jobs = printing::FolderJobs(testing::kPrinters, "Office");
  ASSERT_FALSE(jobs.empty());
  EXPECT_EQ(PdfPageCount(jobs.back()), 3);
  ExpectDataAsBefore();
}

}  // namespace
}  // namespace tw::output
