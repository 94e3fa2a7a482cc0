// The sample task printed as its users print it: the control opens the committed task for unit
// U1, rows go into the sales list, and the print commands write PDF files that are read back
// with poppler: every product row, each page's footer, texts whole and at their own size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "host/commands/startup_fixture.h"
#include "host/control/pdf_file_printer.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "output/print/dialogs/print_templates.h"
#include "output/print/preview/preview_form.h"
#include "output/print/printer_access.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "support/page_count_script.h"
#include "support/pdf_tools.h"
#include "platform/win/win.h"
#include "ui/window.h"
#include "view/book/tab_set.h"
#include "view/workspace/workspace.h"

namespace tw::host::testing {
namespace {

constexpr const char* kSamplePrinters = "C:\\printers";
constexpr const char* kSampleDir = "C:\\tasks\\sample.NRP";
constexpr const char* kSamplePeriod = "202411--";

struct TSaleRow {
  const char* code;
  const char* name;  // shown in place of the code
  const char* quantity;
  const char* price;
  const char* remark;
};

// Products of code group CP with quantities, prices and remarks a person would type.
const TSaleRow kSales[] = {{"0101", "数控车床", "2", "150000", "华东客户"}, {"0102", "立式铣床", "3", "80000", "含安装"},
                           {"0103", "平面磨床", "1", "60000", "样机"},   {"0201", "齿轮箱", "5", "12000", "配套出口"},
                           {"0202", "主轴", "2", "9000", "返修件"}};

class SampleTaskPrintTest : public StartUpTest {
 protected:
  void SetUp() override {
    printing::SetBackEnd(printing::MakeFolderBackEnd(kSamplePrinters, {{"Office", 300, 300, true}}));
    output::ResetPrinterAccess();
    StartUpTest::SetUp();
    const std::string folder = text::LocalPath(kSampleDir);
    std::filesystem::create_directories(folder);
    std::filesystem::copy(std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task", folder,
                          std::filesystem::copy_options::recursive);
    Open();
    boxes.clear();
  }
  void Open() {
    control->doCommand2(std::string("InitPluginTaskDir taskdir=") + kSampleDir + "\\;bbq=" + kSamplePeriod +
                        ";userid=U1;btype=0;username=东方机械有限公司;upid=G01");
    ASSERT_NE(c->Task(), nullptr);
  }
  void TearDown() override {
    if (c && c->Workspace()) c->Workspace()->CloseTask();
    StartUpTest::TearDown();
    printing::SetBackEnd(nullptr);
    output::ResetPrinterAccess();
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  std::vector<std::string> Jobs() { return printing::FolderJobs(kSamplePrinters, "Office"); }
  // The newest job's file after the command; empty when it printed nothing.
  std::string PrintedBy(const std::string& command) {
    const size_t before = Jobs().size();
    Run(command);
    const std::vector<std::string> jobs = Jobs();
    return jobs.size() > before ? jobs.back() : std::string();
  }
  // The sales rows entered for the unit, then the task calculated as the user's command does;
  // the last row's remark may be another one.
  void EnterSales(const char* lastRemark = nullptr) {
    core::Ref<model::IReport> sales = c->Task()->GetITask(true)->getReportByName("SRMX");
    ASSERT_TRUE(sales);
    core::Ref<model::IReportData2> rows = sales->getData2();
    ASSERT_TRUE(rows);
    for (const TSaleRow& row : kSales) {
      ASSERT_TRUE(rows->AppendRow(kSamplePeriod, "U1", "0"));
      rows->setStringByName("A3", row.code);
      rows->setStringByName("B3", row.quantity);
      rows->setStringByName("C3", row.price);
      rows->setStringByName("E3", lastRemark && &row == &std::end(kSales)[-1] ? lastRemark : row.remark);
      rows->post(true);
    }
    Run("CalculateAll");
  }
  // Prints the current report through the print dialog onto the office printer.
  std::string PrintedByDialog() {
    win::SetAnswerProvider([&](win::Question& q) {
      if (q.kind == "Dialog" && q.text == output::kPrintSelectPageTemplate) return win::IDOK;
      boxes.push_back(q.text);
      return 0;
    });
    return PrintedBy("Print");
  }
  // Opens the current report's preview and prints from there (its 打印) onto the office printer.
  std::string PrintedByPreview() {
    bool printed = false;
    win::SetAnswerProvider([&](win::Question& q) {
      if (q.kind == "Dialog" && q.text == "TPreviewForm") {
        auto* form = dynamic_cast<output::TPreviewForm*>(ui::TWindow::FromHandle(q.dialog));
        if (!form || printed) return 0;  // closes the preview
        printed = true;
        std::string result;
        form->Execute(nullptr, "print", result);
        return 1;
      }
      if (q.kind == "Dialog" && q.text == output::kPrintSelectPageTemplate) return win::IDOK;
      boxes.push_back(q.text);
      return 0;
    });
    return PrintedBy("Printpreview");
  }
  static std::string U(const std::string& gbk) { return text::GbkToUtf8(gbk); }
  static bool Has(const std::string& text, const std::string& gbk) { return text.find(U(gbk)) != std::string::npos; }
};

// The list prints under its title, then every product row with its code, quantity and remark,
// then the total row.
TEST_F(SampleTaskPrintTest, TheSalesListPrintsEveryRow) {
  EnterSales();
  const std::string pdf = PrintedBy("SilentPrint SRMX");
  ASSERT_FALSE(pdf.empty());
  ASSERT_EQ(tw::testing::PdfPageCount(pdf), 1);
  const std::string text = tw::testing::PdfText(pdf);
  const std::vector<tw::testing::PdfWord> words = tw::testing::PdfWords(pdf, 1);
  const tw::testing::PdfWord* title = tw::testing::FindPdfWord(words, U("销售明细表"));
  const tw::testing::PdfWord* heading = tw::testing::FindPdfWord(words, U("产品代码"));
  ASSERT_TRUE(title && heading) << text;
  EXPECT_LT(title->yMax, heading->yMin) << "the title stands above the headings";
  EXPECT_GT(title->yMax - title->yMin, heading->yMax - heading->yMin) << "in the title's larger font";
  for (const TSaleRow& row : kSales) {
    EXPECT_TRUE(Has(text, row.name)) << row.code << "\n" << text;
    EXPECT_TRUE(Has(text, row.remark)) << row.remark << "\n" << text;
  }
  EXPECT_TRUE(Has(text, "合计")) << text;
  EXPECT_TRUE(Has(text, "13.00")) << text;  // the quantities added up
  EXPECT_TRUE(Has(text, "第1页 共1页")) << text;
}

// The sales list on paper, printed by the page's command and through the print dialog: every
// total in its column's format as the rows and the screen show them, and a remark as long as its
// field holds drawn whole, in a smaller font, inside the list's right border.
TEST_F(SampleTaskPrintTest, TheSalesListPrintsFormattedTotalsAndWholeRemarks) {
  const char* kLongRemark = "华东区域重点客户年度框架协议首批交付设备";  // 40 bytes, the field's length
  ASSERT_EQ(std::string(kLongRemark).size(), 40u);
  EnterSales(kLongRemark);
  c->Workspace()->GetTabset().SelectReport("SRMX");
  for (const bool dialog : {false, true}) {
    SCOPED_TRACE(dialog ? "Print" : "SilentPrint");
    const std::string pdf = dialog ? PrintedByDialog() : PrintedBy("SilentPrint SRMX");
    ASSERT_FALSE(pdf.empty()) << ::testing::PrintToString(boxes);
    const std::string text = tw::testing::PdfText(pdf, 1);
    // Quantities 13, amounts 300,000 + 240,000 + 60,000 + 60,000 + 18,000; prices are not added.
    EXPECT_TRUE(Has(text, "678,000.00")) << text;
    EXPECT_TRUE(Has(text, "13.00")) << text;
    EXPECT_FALSE(Has(text, "678000.00")) << text;
    const std::vector<tw::testing::PdfWord> words = tw::testing::PdfWords(pdf, 1);
    const tw::testing::PdfWord* code = tw::testing::FindPdfWord(words, U("产品代码"));
    const tw::testing::PdfWord* quantity = tw::testing::FindPdfWord(words, U("数量"));
    const tw::testing::PdfWord* remark = tw::testing::FindPdfWord(words, U(kLongRemark));
    ASSERT_TRUE(code && quantity && remark) << text;
    // The headings' centres give the scale; the columns are 150, 90, 90, 120 and 180 wide.
    const double centre = (code->xMin + code->xMax) / 2;
    const double scale = ((quantity->xMin + quantity->xMax) / 2 - centre) / (75 + 45);
    const double rightBorder = centre - 75 * scale + (150 + 90 + 90 + 120 + 180) * scale;
    EXPECT_LE(remark->xMax, rightBorder);
    EXPECT_GE(remark->xMin, rightBorder - 180 * scale);
  }
}

// A page count handler among the task's event scripts that raises "cancel", or raises without a
// word, after setting the count leaves the pages the layout counted, however the script raises it
// (from a procedure it calls, re-raised, from a handler, after a finally block, of its own
// exception class); another message stops the print, shown wrapped as a failure to reach the
// printer, with nothing printed. Printed by the page's command, through the print dialog, from the
// preview, every report at once, and by a task's command script through the workspace.
TEST_F(SampleTaskPrintTest, APageCountHandlerThatCancelsLeavesTheLayoutsPages) {
  // Every report of the task without a handler: a page each, as the layout counts them.
  EnterSales();
  const int everyReport = tw::testing::PdfPageCount(PrintedBy("SilentPrint *"));
  ASSERT_GE(everyReport, 4);
  const std::string events = std::string(kSampleDir) + "\\_script\\event";
  core::ForceDir(events);
  // A task's command script that prints the list through the workspace.
  core::ForceDir(std::string(kSampleDir) + "\\_script\\proc");
  core::str2file("var ws: TWorkSpace;\r\nbegin\r\n  ws := getWorkSpace;\r\n  ws.doCommand('SilentPrint', 'SRMX');\r\nend.\r\n",
                 std::string(kSampleDir) + "\\_script\\proc\\print.spt");
  const char* kStop = "procedure Stop(const why: string);\r\nbegin\r\n  raise Exception.Create(why);\r\nend;\r\n";
  const char* kOwnClass = "type ECancel = class(Exception) end;\r\n";
  const struct {
    const char* ending;
    int pages;  // 0: nothing printed
    const char* declarations = "";
  } cases[] = {{"", 3},
               {"raise Exception.Create('cancel');", 1},
               {"raise Exception.Create('');", 1},
               {"Stop('cancel');", 1, kStop},
               {"try StrToInt('x'); except raise Exception.Create('cancel'); end;", 1},
               {"try raise Exception.Create('cancel'); except raise; end;", 1},
               {"try raise Exception.Create('cancel'); finally pagecount := 4; end;", 1},
               {"raise ECancel.Create('cancel');", 1, kOwnClass},
               {"raise Exception.Create('纸张不足');", 0},
               {"Stop('纸张不足');", 0, kStop},
               {"raise ECancel.Create('纸张不足');", 0, kOwnClass}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.ending);
    core::str2file(tw::testing::PageCountScript(k.ending, k.declarations), events + "\\onPaintReport.spt");
    // The scripts are read by a task as it opens.
    c->Workspace()->CloseTask();
    Open();
    EnterSales();
    c->Workspace()->GetTabset().SelectReport("SRMX");
    for (const std::string road : {"SilentPrint SRMX", "Print", "Printpreview", "SilentPrint *", "RunScript print"}) {
      SCOPED_TRACE(road);
      boxes.clear();
      const bool all = road == "SilentPrint *";
      const size_t before = Jobs().size();
      const std::string pdf =
          road == "Print" ? PrintedByDialog() : road == "Printpreview" ? PrintedByPreview() : PrintedBy(road);
      // The reports whose print options differ (the dialog keeps its printer in the list's) go
      // in jobs of their own: the pages of every new job.
      int pages = 0;
      const std::vector<std::string> jobs = Jobs();
      for (size_t i = before; i < jobs.size(); ++i) pages += tw::testing::PdfPageCount(jobs[i]);
      if (k.pages == 0) {
        EXPECT_TRUE(pdf.empty());
        ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
        const std::string wrapped = "访问打印机失败！\r\n运行脚本事件(onCalcPrintPageCount)出现异常：\r\n纸张不足";
        EXPECT_TRUE(boxes[0].ends_with(wrapped)) << U(boxes[0]);
        continue;
      }
      EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
      ASSERT_FALSE(pdf.empty());
      // Every report counts its pages through the handler.
      EXPECT_EQ(pages, all ? (k.pages == 3 ? 3 * everyReport : everyReport) : k.pages);
    }
  }
}

// Every report into one document, each laid out as its own print lays it out: every page ends
// with the report's footer, counted within the report, and no text is cut.
TEST_F(SampleTaskPrintTest, AllReportsPrintWithTheirFootersAndWholeTexts) {
  EnterSales();
  const std::string pdf = PrintedBy("SilentPrint *");
  ASSERT_FALSE(pdf.empty());
  ASSERT_EQ(Jobs().size(), 1u) << "one document";
  const int pages = tw::testing::PdfPageCount(pdf);
  ASSERT_GE(pages, 4);
  // The four reports of the return carry the task's footer format; the audit detail the plain one.
  std::string all;
  int withFormat = 0;
  for (int page = 1; page <= pages; ++page) {
    const std::string text = tw::testing::PdfText(pdf, page);
    EXPECT_TRUE(Has(text, "第1页")) << "page " << page << "\n" << text;
    withFormat += Has(text, "第1页 共1页");
    all += text;
  }
  EXPECT_EQ(withFormat, 4);
  // The information table's captions end before the values beside them begin.
  const std::vector<tw::testing::PdfWord> words = tw::testing::PdfWords(pdf, 1);
  const tw::testing::PdfWord* caption = tw::testing::FindPdfWord(words, U("统一社会信用代码"));
  const tw::testing::PdfWord* value = tw::testing::FindPdfWord(words, U("东方机械有限公司"));
  ASSERT_TRUE(caption && value);
  EXPECT_LT(caption->xMax, value->xMin);
  // Whole texts; the unit line is written for the unit in use ("单  位:元").
  for (const char* whole : {"统一社会信用代码 *", "职工人数（人）", "编制单位：东方机械有限公司", "位:元",
                            "负债和所有者权益总计", "利润总额", "华东客户"})
    EXPECT_TRUE(Has(all, whole)) << whole << "\n" << all;
}

// The balance sheet printed from the menu into a PDF file the person names: the unit line
// keeps its last character inside its cell of the columns "项目" (200) and "行次" (48).
TEST_F(SampleTaskPrintTest, TheUnitLineOfTheBalanceSheetPrintsWhole) {
  printing::SetBackEnd(WithPdfFilePrinter(printing::MakeFolderBackEnd(kSamplePrinters, {{"Office", 300, 300, true}})));
  output::ResetPrinterAccess();
  const std::string target = "C:\\out\\资产负债表.pdf";
  std::filesystem::create_directories(text::LocalPath("C:\\out"));
  std::vector<std::string> asked;
  win::SetAnswerProvider([&](win::Question& q) {
    asked.push_back(q.kind);
    if (q.kind == "Dialog" && q.text == output::kPrintSelectPageTemplate) {
      win::HWND printers = win::GetDlgItem(q.dialog, output::kSelPrinter);
      win::SendMessage(printers, win::CB_SELECTSTRING, static_cast<win::WPARAM>(-1),
                       reinterpret_cast<win::LPARAM>(kPdfFilePrinter));
      return win::IDOK;
    }
    if (q.kind == "SaveFile") {
      q.input = target;
      return win::IDOK;
    }
    return 0;
  });
  c->Workspace()->GetTabset().SelectReport("ZCFZ");
  Run("Print");
  EXPECT_TRUE(Jobs().empty()) << "the job goes to the file, not to the printer";
  const std::string pdf = text::LocalPath(target);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << ::testing::PrintToString(asked);
  const std::vector<tw::testing::PdfWord> words = tw::testing::PdfWords(pdf, 1);
  const tw::testing::PdfWord* item = tw::testing::FindPdfWord(words, U("项目"));
  const tw::testing::PdfWord* line = tw::testing::FindPdfWord(words, U("行次"));
  const tw::testing::PdfWord* unit = tw::testing::FindPdfWord(words, U("编制单位：东方机械有限公司"));
  ASSERT_TRUE(item && line && unit) << tw::testing::PdfText(pdf);
  // The centres of the two headings give the page's scale and the grid's left edge.
  const double centreItem = (item->xMin + item->xMax) / 2, centreLine = (line->xMin + line->xMax) / 2;
  const double scale = (centreLine - centreItem) / (100 + 24);
  const double cellRight = centreItem - 100 * scale + 248 * scale;
  EXPECT_LE(unit->xMax, cellRight);
  EXPECT_TRUE(Has(tw::testing::PdfText(pdf), "第1页 共1页"));
}

}  // namespace
}  // namespace tw::host::testing
