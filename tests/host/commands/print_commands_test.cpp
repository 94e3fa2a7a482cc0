// Printing and workbook commands driven through the control as the page sends them, over the
// road task with unit U1 open: pages printed to the test printers' PDF files, the print dialog's
// preselection, and workbooks read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/commands/open_task_fixture.h"
#include "model/api/task_interfaces.h"
#include "model/report/report_draw.h"
#include "output/excel/excel_script_files.h"
#include "output/print/dialogs/print_templates.h"
#include "output/print/printer_access.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/win.h"
#include "platform/xls/workbook_reader.h"
#include "support/pdf_tools.h"
#include "ui/bars/menu_item.h"
#include "ui/trees/list_view.h"

namespace tw::host::testing {
namespace {

using namespace win;

constexpr const char* kPrinters = "C:\\printers";

// JB holds A1=10 and B1=30, already posted, and the one printer is Office, whose jobs land in a
// folder as PDF files. Tests that answer dialogs go through AnswerDialogs, which sorts what
// appears into dialogs and boxes.
class PrintCommandsTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    // Each change of back end in these tests is followed by a reset of the printer access, so that
    // no printer of the earlier back end is still known. Both come before the task is opened.
    printing::SetBackEnd(printing::MakeFolderBackEnd(kPrinters, {{"Office", 300, 300, true}}));
    output::ResetPrinterAccess();
    OpenTaskTest::SetUp();
    Run("SetCellValue rpt=JB;cell=A1;value=10");
    Run("SetCellValue rpt=JB;cell=B1;value=30");
    ws->PostChanges(false, false);  // posted now: the commands' own posts have nothing to audit
    // JB laid out so that its cells take room on paper and in the sheet.
    model::TReportDraw& draw = c->Task()->FindReportProxy("JB")->GetReport()->GetDraw();
    for (int col = 0; col < 4; ++col) draw.SetStoredColWidth(col, 80);
    draw.SetStoredRowHeight(0, 30);
    draw.SetOrigin(20, 50);
    core::Ref<model::ITask> itask = c->Task()->GetITask(true);
    for (const char* name : {"JB", "XXB", "BB", "SHMX"}) {
      // The options are changed on a local copy and reach the report only through setPrintOption.
      // The empty printer name lets the print test see that printing fills it in.
      core::Ref<model::IReport> r = itask->getReportByName(name);
      model::TrpfPrintOption o = r->getPrintOption();
      o.printMode = model::kPrintModeProportional;
      o.printRate = 1;
      o.pageType = 9;
      o.orient = 0;
      o.printerName = "";
      o.pageTail = "";
      r->setPrintOption(o);
    }
  }
  void TearDown() override {
    OpenTaskTest::TearDown();
    printing::SetBackEnd(nullptr);
    output::ResetPrinterAccess();
  }
  // Dialogs are answered by the handler; message boxes are recorded as the fixture does.
  void AnswerDialogs(std::function<int(Question&)> handler) {
    // The handler is captured by value because the provider outlives this call. Anything the
    // handler itself holds by reference must live until the command that opens the dialog has
    // returned.
    SetAnswerProvider([this, handler](Question& q) {
      if (q.kind != "MessageBox") {
        dialogs.push_back(q.kind + " " + q.text);
        return handler(q);
      }
      boxes.push_back(q.text);
      // Answers are used up from the front, one for each box; with none left a box gets 0.
      int a = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return a;
    });
  }
  std::vector<std::string> Jobs() { return printing::FolderJobs(kPrinters, "Office"); }
  // Reads the controls of the live dialog, so it has to be called from within the handler, before
  // the answer closes it.
  static std::vector<std::string> PresetNames(HWND d) {
    std::vector<std::string> names;
    HWND list = GetDlgItem(d, output::kPdList);
    for (int i = 0; i < static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); ++i)
      names.push_back(ui::GetListItemText(list, i, 0));
    return names;
  }

  std::vector<std::string> dialogs;
};

TEST_F(PrintCommandsTest, PrintOfTheCurrentReportPostsEditsAndPrintsItsPages) {
  AnswerDialogs([](Question& q) { return q.text == output::kPrintSelectPageTemplate ? IDOK : 0; });
  EXPECT_EQ(Run("Print"), "");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(dialogs, std::vector<std::string>{std::string("Dialog ") + output::kPrintSelectPageTemplate});
  const std::vector<std::string> jobs = Jobs();
  EXPECT_EQ(Stored("JB", "A1"), "10");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(tw::testing::PdfPageCount(jobs[0]), 1);
  const std::string text = tw::testing::PdfText(jobs[0]);
  EXPECT_NE(text.find("10"), std::string::npos) << text;
  EXPECT_NE(text.find("30"), std::string::npos) << text;
  EXPECT_EQ(c->Task()->FindReportProxy("JB")->GetIReport()->getPrintOption().printerName, "Office");

  // A cancelled page form prints nothing.
  AnswerDialogs([](Question&) { return IDCANCEL; });
  Run("Print");
  // The one job is from the earlier print; a second would mean that the cancel was ignored.
  EXPECT_EQ(Jobs().size(), 1u);
}

TEST_F(PrintCommandsTest, PrintWithAListOpensTheDialogWithItsPreselection) {
  struct Case {
    std::string param;
    std::vector<std::string> preset;
  } cases[] = {{"?", {}},
               {"NOSUCH", {}},
               {"jb, NOSUCH,XXB", {"JB", "XXB"}},
               {"*", {"XXB", "JB", "BB", "SHMX"}}};
  // Unknown names drop out of the list: "jb, NOSUCH,XXB" leaves JB and XXB, with jb found as JB
  // and the space after the comma doing no harm.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.param);
    std::vector<std::string> listed;
    // Guards the cases with an empty preset: listed starts empty too, so they would pass even if
    // no dialog had opened.
    bool asked = false;
    AnswerDialogs([&](Question& q) {
      if (q.kind != "Dialog" || q.text != "324") return 0;
      asked = true;
      listed = PresetNames(q.dialog);
      return IDCANCEL;
    });
    Run("Print " + k.param);
    EXPECT_TRUE(asked);
    EXPECT_EQ(listed, k.preset);
  }
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(PrintCommandsTest, WithoutPrintersPrintSaysSoAndEndsQuietly) {
  printing::SetBackEnd(printing::MakeFolderBackEnd(kPrinters, {}));
  output::ResetPrinterAccess();
  AnswerDialogs([](Question&) { return IDOK; });
  Run("Print");
  EXPECT_EQ(boxes, std::vector<std::string>{"尚未安装打印机！"});
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(PrintCommandsTest, SilentPrintPrintsTheNamedOrEveryReportWithoutDialogs) {
  AnswerDialogs([](Question&) { return IDCANCEL; });
  Run("SilentPrint JB,NOSUCH");
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_NE(tw::testing::PdfText(Jobs()[0]).find("10"), std::string::npos);
  // The folder still holds the job of the first call, so more than one means that * printed
  // something. The handler would cancel a dialog, and the empty record shows that none came up.
  Run("SilentPrint *");
  EXPECT_GT(Jobs().size(), 1u);
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(PrintCommandsTest, PreviewAndSetupOpen) {
  AnswerDialogs([](Question&) { return 0; });
  Run("Printpreview");
  Run("PrintSetup");
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0], "Dialog TPreviewForm");
  EXPECT_EQ(dialogs[1], "PropertySheet 打印设置");
  EXPECT_TRUE(Jobs().empty());
}

// ---- workbooks

constexpr const char* kBook = "c:\\out\\road.xlsx";

class ExportCommandsTest : public PrintCommandsTest {
 protected:
  void SetUp() override {
    PrintCommandsTest::SetUp();
    std::filesystem::create_directories(text::LocalPath("c:\\out"));
  }
};

TEST_F(ExportCommandsTest, ExportWritesOneWorkbookThatReadsBack) {
  // Answers the question whether to view the workbook. The export uses it up, so each further
  // export queues its own No.
  answers = {IDNO};
  EXPECT_EQ(Run(std::string("Export way=EXCEL;fn=") + kBook), "");
  // Where the workbook is on this machine's disk.
  EXPECT_EQ(boxes, std::vector<std::string>{std::string("已经成功的导出 \"") + text::ShownPath(kBook) + "\"，是否要立即查看？"});
  xls::Workbook book = xls::ReadWorkbook(kBook);
  ASSERT_EQ(book.SheetCount(), 1);
  EXPECT_EQ(book.GetSheet(0).Name(), "JB");
  EXPECT_EQ(book.GetSheet(0).TextAt(0, 0), "10");
  EXPECT_EQ(book.GetSheet(0).TextAt(0, 1), "30");

  answers = {IDNO};
  // The same file name is used three times and the sheet counts go 1, 2, 4 with no name twice, so
  // an export replaces the workbook instead of adding to it.
  Run(std::string("Export way=excel;reports=jb,bb;fn=") + kBook);
  book = xls::ReadWorkbook(kBook);
  ASSERT_EQ(book.SheetCount(), 2);
  EXPECT_EQ(book.GetSheet(1).Name(), "BB");

  // "*": every visible data report; the analysis report is passed over.
  answers = {IDNO};
  Run(std::string("Export way=excel;reports=*;fn=") + kBook);
  book = xls::ReadWorkbook(kBook);
  std::vector<std::string> sheets;
  for (int i = 0; i < book.SheetCount(); ++i) sheets.push_back(book.GetSheet(i).Name());
  EXPECT_EQ(sheets, (std::vector<std::string>{"XXB", "JB", "BB", "SHMX"}));
}

TEST_F(ExportCommandsTest, ExportOfAnUnknownNameOrAnotherWayWritesNothing) {
  const std::string other = "c:\\out\\none.xlsx";
  // One unknown name stops the whole export, even for JB, unlike Print, which passes such names
  // over. *F is not taken for *.
  for (const std::string& p : {"way=excel;reports=JB,NOSUCH;fn=" + other, "way=csv;fn=" + other,
                               "way=excel;reports=*F;fn=" + other}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Run("Export " + p), "");
    EXPECT_FALSE(vcl::FileExists(other));
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PrintCommandsTest, ImportExcelWithAScriptTheTaskLacksNamesItTwice) {
  AnswerDialogs([](Question&) { return IDCANCEL; });
  for (const char* p : {"nosuch", "scriptnm=nosuch;auto=true", "scriptnm=..\\..\\nosuch"}) {
    SCOPED_TRACE(p);
    // The boxes pile up over a test, so each pass starts empty to compare exactly one message.
    boxes.clear();
    EXPECT_EQ(Run(std::string("ImportExcel ") + p), "");
    // Index 9 is the character after "scriptnm=": n in the second parameter, a dot in the third.
    // The first parameter is shorter than that, but its p[0] already matches, so p[9] is not read.
    const std::string name = p[0] == 'n' || p[9] == 'n' ? "nosuch" : "..\\..\\nosuch";
    EXPECT_EQ(boxes, std::vector<std::string>{"脚本名不正确或者为空:" + name + "，请确保任务中有名为：" + name +
                                              "的导入Excel脚本并保证其内容正确！"});
  }
  EXPECT_TRUE(dialogs.empty());  // no workbook was asked for
}

TEST_F(PrintCommandsTest, ListExcelScriptFillsTheSendingMenu) {
  ui::TMenuItem menu;
  menu.Add("old");
  const std::string dir = text::LocalPath(output::GetExcelScriptDir(*c->Task()->GetITask(true)));
  std::filesystem::create_directories(dir);
  // Each temporary stream closes at the end of its statement, so the file is complete before the
  // folder is listed. two is created before one, so the order expected below is by name and not by
  // creation.
  for (const char* name : {"two.spt", "one.spt", "notes.txt"}) std::ofstream(dir + "/" + name) << "[x]\n";
  std::string result;
  // Sent to the control directly, because the command fills the menu passed as its sender.
  c->Execute(&menu, "ListExcelScript", result);
  // The old item is gone, notes.txt is passed over, and the two scripts appear without their
  // extension.
  ASSERT_EQ(menu.Count(), 2);
  EXPECT_EQ(menu.GetItem(0)->GetCaption(), "one");
  EXPECT_EQ(menu.GetItem(0)->Command, "importexcel one");
  EXPECT_EQ(menu.GetItem(1)->Command, "importexcel two");
  ws->CloseTask();
  c->Execute(&menu, "ListExcelScript", result);
  // With the task closed the script items give way to a single disabled one.
  ASSERT_EQ(menu.Count(), 1);
  EXPECT_EQ(menu.GetItem(0)->GetCaption(), "空");
  EXPECT_FALSE(menu.GetItem(0)->Enabled());
}

}  // namespace
}  // namespace tw::host::testing
