// A real task script of the road task's "_script" folder takes a printed page over through
// "onPaintReport.onPaintReport": it reads the report through TReport and writes on the page's
// canvas; the page keeps its footer and nothing of the report's own cells.
#include <gtest/gtest.h>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "output/print/report_print.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"
#include "script/task_script_mgr.h"
#include "support/page_count_script.h"
#include "support/pdf_tools.h"
#include "output/print/road_print_fixture.h"

namespace tw::output {
namespace {

using TaskScriptPaintTest = testing::RoadPrintTest;

TEST_F(TaskScriptPaintTest, AnOnPaintReportScriptReadsTheReportAndPaintsThePage) {
  EnterValues("10", "说明");
  const std::string events = script::TaskScriptFolder(testing::kRoadDir) + "\\event";
  core::ForceDir(events);
  core::str2file(
      "function B(v: boolean): string; begin if v then Result := 'T' else Result := 'F'; end;\r\n"
      "procedure onPaintReport(canvas: TCanvas; rpt: TReport; var defaultdraw: boolean; isprint: boolean;"
      " option: string);\r\n"
      "begin\r\n"
      "  canvas.TextOut(10, 10, rpt.getName + ':' + rpt.getCaption + ':' + IntToStr(rpt.getDraw.getColCount) + ':' +"
      " rpt.getICellByName('A1').getname + ':' + B(isprint));\r\n"
      "  defaultdraw := false;\r\n"
      "end;\r\n"
      "begin end.\r\n",
      events + "\\onPaintReport.spt");
  script::TScriptTaskMgr scripts(script::TaskScriptFolder(testing::kRoadDir), &task);
  task.SetScripts(&scripts);
  TReportPrint print;
  print.SetReport(report);
  print.Print(TPrintSelectInfo{}, true);
  task.SetScripts(nullptr);
  const std::vector<std::string> jobs = printing::FolderJobs(testing::kPrinters, "Office");
  ASSERT_FALSE(jobs.empty());
  const std::string texts = tw::testing::PdfText(jobs.back());
  EXPECT_NE(texts.find(text::GbkToUtf8("JB:基本表:4:A1:T")), std::string::npos) << texts;
  EXPECT_EQ(texts.find(text::GbkToUtf8("说明")), std::string::npos) << texts;
}

// A page count handler that cancels, or fails without a word, after setting the count leaves
// the count the layout computed: the printed job has that many pages.
TEST_F(TaskScriptPaintTest, APageCountScriptThatCancelsLeavesTheComputedPages) {
  EnterValues("10", "说明");
  const std::string events = script::TaskScriptFolder(testing::kRoadDir) + "\\event";
  core::ForceDir(events);
  const struct {
    const char* ending;
    int pages;
  } cases[] = {{"", 3}, {"raise Exception.Create('cancel');", 1}, {"raise Exception.Create('');", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    core::str2file(tw::testing::PageCountScript(c.ending), events + "\\onPaintReport.spt");
    script::TScriptTaskMgr scripts(script::TaskScriptFolder(testing::kRoadDir), &task);
    task.SetScripts(&scripts);
    TReportPrint print;
    print.SetReport(report);
    print.Print(TPrintSelectInfo{}, true);
    task.SetScripts(nullptr);
    const std::vector<std::string> jobs = printing::FolderJobs(testing::kPrinters, "Office");
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(tw::testing::PdfPageCount(jobs.back()), c.pages);
  }
}

}  // namespace
}  // namespace tw::output
