// Several reports of the road fixture printed in one go: jobs split by orientation, page
// numbers running on across reports and documents, page ranges per report, silent printing.
#include "output/print/print_reports.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "output/print/road_print_fixture.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"
#include "support/pdf_tools.h"

namespace tw::output {
namespace {

using tw::testing::PdfPageCount;
using tw::testing::PdfText;

// JB portrait and XXB landscape, one page each, with page numbers in their options.
class PrintReportsTest : public testing::RoadPrintTest {
 protected:
  void SetUp() override {
    RoadPrintTest::SetUp();
    EnterValues("10", "说明");
    itask = task.GetITask(false);
    for (const char* name : {"JB", "XXB", "SHMX"}) {
      core::Ref<model::IReport> r = itask->getReportByName(name);
      model::TrpfPrintOption o = r->getPrintOption();
      o.printMode = model::kPrintModeProportional;
      o.printRate = 1;
      o.pageType = 9;
      o.orient = std::string(name) == "XXB" ? 1 : 0;
      o.printerName = "";
      o.needPageNum = true;
      o.pageTail = "";
      o.multiPage = 0;
      r->setPrintOption(o);
    }
  }
  core::Ref<model::IReport> Report(const char* name) { return itask->getReportByName(name); }
  std::vector<std::string> Jobs() { return printing::FolderJobs(testing::kPrinters, "Office"); }
  static std::string Utf8(const char* gbk) { return text::GbkToUtf8(gbk); }
  static bool HasPageNumber(const std::string& text, int n) {
    return text.find(Utf8("第") + std::to_string(n) + Utf8("页")) != std::string::npos;
  }

  core::Ref<model::ITask> itask;
};

TEST_F(PrintReportsTest, ReportsOfTwoOrientationsPrintAsTwoDocumentsWithRunningNumbers) {
  TPrintManage manager({Report("JB"), Report("JB"), Report("XXB")}, 5);
  manager.BuildJobs();
  ASSERT_EQ(manager.Jobs().size(), 2u);
  EXPECT_EQ(manager.Jobs()[0]->Reports().size(), 2u);
  manager.Run({});
  const std::vector<std::string> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  ASSERT_EQ(PdfPageCount(jobs[0]), 2);
  EXPECT_TRUE(HasPageNumber(PdfText(jobs[0], 1), 5));
  EXPECT_TRUE(HasPageNumber(PdfText(jobs[0], 2), 6));
  ASSERT_EQ(PdfPageCount(jobs[1]), 1);
  EXPECT_TRUE(HasPageNumber(PdfText(jobs[1], 1), 7));
  const tw::testing::PdfPageSize landscape = tw::testing::PdfPageSizeOf(jobs[1], 1);
  EXPECT_GT(landscape.width, landscape.height);
  EXPECT_EQ(manager.LastPageCount, 1);
}

TEST_F(PrintReportsTest, RangesApplyToEachReportAndNeverEndWithAnEmptySheet) {
  struct Case {
    std::vector<std::string> ranges;
    int pages;
  } cases[] = {
      {{"2-3"}, 0},          // one page each: nothing prints, no document is made
      {{"1", "9-10"}, 2},    // page 1 of each; the range past the pages is skipped
      {{"9-10", "1"}, 2},    // a range past the pages does not stop the later ones
  };
  // Without running numbers each report keeps its own footer setting, as printed alone: JB
  // (portrait) asks for it, XXB (landscape) not.
  model::TrpfPrintOption o = Report("XXB")->getPrintOption();
  o.needPageNum = false;
  Report("XXB")->setPrintOption(o);
  for (const Case& c : cases) {
    const size_t before = Jobs().size();
    PrintReportList({Report("JB"), Report("XXB")}, c.ranges, 0);
    const std::vector<std::string> jobs = Jobs();
    int pages = 0;
    for (size_t i = before; i < jobs.size(); ++i) {
      pages += PdfPageCount(jobs[i]);
      EXPECT_FALSE(PdfText(jobs[i]).empty()) << "no empty sheet";
      const tw::testing::PdfPageSize size = tw::testing::PdfPageSizeOf(jobs[i], 1);
      EXPECT_EQ(HasPageNumber(PdfText(jobs[i]), 1), size.width < size.height) << "each report's own footer";
    }
    EXPECT_EQ(pages, c.pages) << c.ranges.front();
  }
  EXPECT_THROW(PrintReportList({Report("JB")}, {"x"}, 0), core::Exception);
  EXPECT_THROW(PrintReportList({}, {}, 1), core::Exception);
}

TEST_F(PrintReportsTest, SilentPrintingTakesTheVisibleReportsInTheOrderGiven) {
  EXPECT_TRUE(SilentPrintReports(itask, {"XXB", "nope", "JB"}));
  const std::vector<std::string> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  // XXB first (landscape), then JB.
  const tw::testing::PdfPageSize first = tw::testing::PdfPageSizeOf(jobs[0], 1);
  EXPECT_GT(first.width, first.height);
  EXPECT_NE(PdfText(jobs[1]).find(Utf8("说明")), std::string::npos);
}

}  // namespace
}  // namespace tw::output
