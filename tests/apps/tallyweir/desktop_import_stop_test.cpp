// An import of a large workbook as a person makes it: the real host program on a private X
// server against the loopback report server, by keys and mouse. The import's window shows its
// words while the workbook comes in; her 取消 (Escape, the button by the mouse) stops it, she reads
// that nothing changed, no calculation follows, and what she then submits is what she had
// before. An import she lets run brings its figures in, calculated. A program that downloads
// reads back what the server holds. Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "platform/text/encoding.h"
#include "platform/xls/workbook.h"
#include "platform/xls/xlsx_writer.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::imports {
namespace {

// The tool bar (client coordinates).
constexpr Spot kSubmit{719, 41}, kImportButton{384, 41};
// The sales list's rows of the large workbook: sure to take the import some seconds, and few
// enough that the calculation after it stays short.
constexpr int kManySales = 150000, kSomeSales = 60000;

class DesktopImportStopTest : public DesktopRoadTest {
 protected:
  // She opens the company and types the closing cash of the new month: 5000.
  void OpenAndTypeTheCash() {
    UseOwnHome();
    ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
    TypeClosingCash("5000");
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kClosingCash) > 20; })) << "the cash shows";
  }
  // A workbook of December in her folder, the only file there: the balance sheet with a closing
  // cash of 6000 and the sales list with that many rows, 2 of product Pn at 3 each.
  void WriteWorkbook(int sales) {
    xls::Workbook book;
    book.AddSheet("资产负债表").SetNumber(3, 3, 6000);
    xls::Sheet& list = book.AddSheet("销售明细表");
    for (int i = 0; i < sales; ++i) {
      list.SetText(2 + i, 0, "P" + std::to_string(i + 1));
      list.SetNumber(2 + i, 1, 2);
      list.SetNumber(2 + i, 2, 3);
    }
    xls::WriteXlsx(book, home_ + "/202412.xlsx");
  }
  // 导入 from the tool bar and the workbook double-clicked in the open dialog; answers the
  // import's window once it shows.
  std::string StartImport() {
    Click(kImportButton);
    const std::string open = Window("^打开$");
    EXPECT_FALSE(open.empty()) << "the import's open dialog";
    if (open.empty()) return {};
    const Spot mainOrigin = origin_;
    origin_ = ClientOrigin(open);
    Click({100, 80}, 2);
    origin_ = mainOrigin;
    return Window("^请稍等");
  }
  // Pixels of the bar's fill (the highlight colour) in a window.
  int BarFill(const std::string& window) {
    const Box b = WindowBox(window);
    const Spot saved = origin_;
    origin_ = {0, 0};
    const int filled = PixelsAround({b.x + b.w / 2, b.y + b.h / 2}, b.w / 2 - 1, b.h / 2 - 1,
                                    [](unsigned r, unsigned g, unsigned bl) { return r == 51 && g == 153 && bl == 255; });
    origin_ = saved;
    return filled;
  }
  // Whether the import's window shows its words and a bar that moves while the import works
  // (before it asks about its log or says how it ended).
  bool DrawnWhileWorking(const std::string& window, const std::string& shot) {
    int first = 0;
    const bool drawn = WaitFor([&] { return DarkInTopStrip(window) > 10 && (first = BarFill(window)) > 0; }, 20) &&
                       WaitFor([&] { return BarFill(window) > first; }, 20) &&
                       Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^(请确定|信息)$")}).empty();
    Shot(shot);
    return drawn;
  }
  // 上报 from the tool bar, its audit question answered: what she reads.
  std::string Submit(const std::string& shot) {
    Click(kSubmit);
    EXPECT_TRUE(Shows("^(请确定|信息)$", 120)) << "the submission's question or outcome";
    if (Shows("^请确定$", 1)) Keys({"Return"});
    return ReadBox("^信息$", shot);
  }
};

// How she stops the import: the key, or "click" for the 取消 button by the mouse.
class DesktopImportStoppedTest : public DesktopImportStopTest, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Ways, DesktopImportStoppedTest, ::testing::Values("Escape", "click"));

// She imports the large workbook and stops it while it works: the window showed its words, she
// reads that nothing changed, no calculation follows, and 上报 sends her own cash without a row
// of the workbook's sales.
TEST_P(DesktopImportStoppedTest, AStoppedImportChangesNothingAndSaysSo) {
  const std::string way = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenAndTypeTheCash());
  WriteWorkbook(kManySales);
  const std::string window = StartImport();
  ASSERT_FALSE(window.empty()) << "the import's window";
  EXPECT_TRUE(DrawnWhileWorking(window, "import_stop_working_" + way)) << "the import's words while it works";
  if (way == "click")
    ClickProgressCancel(window);
  else
    Keys({way});
  const std::string said = ReadBox("^信息$", "import_stop_told_" + way);
  EXPECT_NE(said.find(text::GbkToUtf8("导入已取消，报表中的数据没有改变。")), std::string::npos) << said;
  EXPECT_FALSE(WaitFor([&] { return !WorkWindow().empty(); }, 3)) << "a calculation followed the stopped import";
  Shot("import_stopped_" + way);

  const std::string outcome = Submit("import_stopped_submitted_" + way);
  EXPECT_NE(outcome.find(text::GbkToUtf8("成功上报数据")), std::string::npos) << outcome;
  const std::vector<std::string> held = ServerAnswers({"GetCellValue rpt=ZCFZ;cell=D4", "GetCellValue rpt=ZCFZ;cell=D8",
                                                       "GotoReport SRMX", "FindPlanarRowByCellValues rpt=SRMX;B3=2"});
  ASSERT_EQ(held.size(), 4u);
  EXPECT_EQ(held[0], "5000.00") << "the server holds her cash, not the workbook's";
  EXPECT_EQ(held[1], "5000.00");
  EXPECT_EQ(held[3], "") << "the server holds no row of the workbook's sales";
}

// She lets the import of the workbook run: its window shows its words while it works, and
// 上报 then sends the workbook's cash and every row of sales with its amount calculated, their
// total the sum of the rows.
TEST_F(DesktopImportStopTest, AnImportRunToItsEndBringsTheWorkbookInCalculated) {
  ASSERT_NO_FATAL_FAILURE(OpenAndTypeTheCash());
  WriteWorkbook(kSomeSales);
  const std::string window = StartImport();
  ASSERT_FALSE(window.empty()) << "the import's window";
  EXPECT_TRUE(DrawnWhileWorking(window, "import_run_working")) << "the import's words while it works";
  // The details and the profits have no sheet in the workbook: the import asks about its log.
  ASSERT_TRUE(Shows("^请确定$", 120)) << "the import's question about its log";
  Keys({"alt+n"});
  EXPECT_TRUE(NoWorkWindowWithin(120)) << "the calculation after the import ends";
  Shot("import_run_calculated");

  const std::string outcome = Submit("import_run_submitted");
  EXPECT_NE(outcome.find(text::GbkToUtf8("成功上报数据")), std::string::npos) << outcome;
  // The product codes are no codes of the task: the rows come in without them.
  const std::string book = root() + "/sales.xlsx";
  const std::vector<std::string> held = ServerAnswers({"GetCellValue rpt=ZCFZ;cell=D4", "GetCellValue rpt=ZCFZ;cell=D8",
                                                       "GotoReport SRMX", "FindPlanarRowByCellValues rpt=SRMX;B3=2;D3=6",
                                                       "Export way=excel;reports=SRMX;fn=" + book});
  ASSERT_EQ(held.size(), 5u);
  EXPECT_EQ(held[0], "6000.00");
  EXPECT_EQ(held[1], "6000.00") << "the closing total is calculated";
  EXPECT_NE(held[3], "") << "a row of sales with its amount calculated";
  // Every row's amount is calculated: the total of the amounts is three times the quantities'.
  EXPECT_EQ(SheetRow(book, "合计"), "合计|" + std::to_string(2 * kSomeSales) + "|" + std::to_string(6 * kSomeSales))
      << "the total of the sales is the sum of the rows";
}

// How the page's import of December's workbook and a second one ends: the second is a copy
// named for November, refused for its period (the workbooks are then asked for again, which
// nobody answers), or a file that is no workbook at all.
struct EndOfImport {
  const char* name;
  const char* second;  // its file name
  const char* said;    // what the program says of it
};

class DesktopImportEndedTest : public DesktopImportStopTest, public ::testing::WithParamInterface<EndOfImport> {};

INSTANTIATE_TEST_SUITE_P(Ends, DesktopImportEndedTest,
                         ::testing::Values(EndOfImport{"refused", "202411.xlsx", "不是当前报表期"},
                                           EndOfImport{"damaged", "202412b.xlsx", "导入数据错误！"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The import that did not end well leaves the reports as they were, so that 上报 sends the
// server's own figures, not the first workbook's cash beside a closing total no calculation
// followed.
TEST_P(DesktopImportEndedTest, AnImportThatDidNotEndWellSendsNothingOfIt) {
  const EndOfImport end = GetParam();
  UseOwnHome();
  WriteWorkbook(3);
  if (std::string(end.name) == "refused")
    std::filesystem::copy_file(home_ + "/202412.xlsx", home_ + "/" + end.second);
  else
    std::ofstream(home_ + "/" + end.second) << "no workbook";
  const std::vector<std::string> cells{"GetCellValue rpt=ZCFZ;cell=D4", "GetCellValue rpt=ZCFZ;cell=D8",
                                       "GotoReport SRMX", "FindPlanarRowByCellValues rpt=SRMX;B3=2"};
  const std::vector<std::string> before = ServerAnswers(cells);
  ASSERT_EQ(before.size(), 4u);
  ASSERT_NE(before[0], "6000.00");
  std::vector<std::string> lines = SampleLogin(server_->url());
  lines.push_back("InitPlugIn serverurl=" + server_->url() + ";taskid=" + kSampleTaskId + ";taskpublishdate=" +
                  SamplePublishDate(serverRoot_) + ";bbq=202412--;userid=U1;btype=0;upid=G01;loaddata=true;username=" +
                  text::GbkToUtf8("东方机械有限公司"));
  lines.push_back("@answer ok " + home_ + "/202412.xlsx|" + home_ + "/" + end.second);
  lines.push_back("ImportExcel scriptnm=monthly");
  lines.push_back("SubmitData silent=true;url=client/uploaddata.jsp");
  const std::vector<std::string> output = RunHostProgram(root() + "/importer", lines);
  const std::string printed = ::testing::PrintToString(output);
  EXPECT_NE(printed.find(text::GbkToUtf8(end.said)), std::string::npos) << printed;
  EXPECT_EQ(ServerAnswers(cells), before) << printed;
}

}  // namespace
}  // namespace tw::testing::imports
