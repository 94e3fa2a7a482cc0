// The sample task through Export and ImportExcel: every report with typed values and rows goes
// out into one workbook and comes back into a fresh copy of the task with the same values; the
// sales list's total row stays a total; imported rows take typing; numbers enter every road by
// one check and one rounding rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/folder_funcs.h"
#include "host/commands/startup_fixture.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/win/dialogs/folder_listing.h"
#include "platform/win/input.h"
#include "platform/win/win.h"
#include "platform/xls/workbook.h"
#include "platform/xls/xlsx_writer.h"
#include "view/book/tab_set.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/workspace/workspace.h"

namespace tw::host::testing {
namespace {

using namespace win;

constexpr const char* kSampleBook = "C:\\out\\202412.xlsx";

// The fixed cells a person fills in the sample task (the others are computed).
const std::map<std::string, std::vector<std::string>> kSampleTypedCells = {
    {"XXB", {"B2", "B3", "B4", "B5", "B6"}},
    {"ZCFZ", {"C4", "C5", "C6", "C7", "C9", "C10", "C11", "C12", "D4", "D5", "D6", "D7", "D9", "D10", "D11"}},
    {"LR", {"C4", "C5", "C6", "C7"}}};

class ExcelRoundTripTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    std::filesystem::create_directories(text::LocalPath("C:\\out"));
    Open("C:\\tasks\\sample.NRP");
    SetAnswerProvider([this](Question& q) {
      if (q.kind == "OpenFile" || q.kind == "SaveFile") {
        dialogs.push_back(q);
        // A save into a folder takes the name the dialog proposes; a file is opened once.
        q.input = q.kind == "OpenFile" ? std::exchange(openAnswer, std::string())
                  : saveAnswer.back() == '\\' ? saveAnswer + q.input : saveAnswer;
        return q.input.empty() ? IDCANCEL : IDOK;
      }
      boxes.push_back(q.text);
      return IDNO;
    });
  }
  void TearDown() override {
    if (ws) ws->CloseTask();
    StartUpTest::TearDown();
  }
  // A fresh copy of the sample task in the folder, open for U1 in December 2024.
  void Open(const std::string& folder) {
    if (ws) ws->CloseTask();
    ws = nullptr;
    ASSERT_TRUE(core::ShellCopyOrMove(std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task", folder, false));
    Reopen(folder);
  }
  // The task of the folder opened again, as it was saved.
  void Reopen(const std::string& folder) {
    if (ws) ws->CloseTask();
    Run("InitPluginTaskDir taskdir=" + folder + "\\;bbq=202412--;userid=U1;btype=0;username=东方机械有限公司;upid=");
    ASSERT_NE(c->Task(), nullptr);
    ws = c->Workspace();
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  model::TReportProxy& Proxy(const std::string& report) { return *c->Task()->FindReportProxy(report); }
  std::string Stored(const std::string& report, const std::string& cell) {
    return Proxy(report).GetReport()->FindDataCell(cell)->GetValue();
  }
  // The sales list shown as a grid of real size.
  view::TReportEditor2& Sales() {
    ws->GetTabset().SelectReport("SRMX");
    auto* editor = dynamic_cast<view::TReportEditor2*>(ws->GetCurrentView());
    EXPECT_NE(editor, nullptr);
    editor->SetBounds(0, 0, 800, 400);
    editor->UpdateLayout();
    editor->SetVisible(true);
    editor->RefreshViews();
    Paint(*editor);
    return *editor;
  }
  void Paint(view::TReportEditor2& editor) {
    PumpMessages();
    PaintNow(editor.Handle());
    PumpMessages();
  }
  // A row of the sales list entered through the commands, as a page fills it.
  void AddSale(const std::string& code, const std::string& quantity, const std::string& price, const std::string& note) {
    Sales();
    Run("appendrow");
    for (const auto& [cell, value] : std::vector<std::pair<std::string, std::string>>{
             {"A3", code}, {"B3", quantity}, {"C3", price}, {"E3", note}})
      EXPECT_EQ(Run("SetCellValue rpt=SRMX;cell=" + cell + ";value=" + value), "") << cell;
  }
  // The unit's sales rows: code|quantity|price|amount|note each.
  std::vector<std::string> SalesRows() {
    std::vector<std::string> out;
    model::IRpData2* rows = Proxy("SRMX").GetPlanarData();
    for (rows->First(); !rows->Eof(); rows->Next()) {
      std::string row;
      for (const char* cell : {"A3", "B3", "C3", "D3", "E3"}) row += rows->GetStringByName(cell) + "|";
      out.push_back(row);
    }
    return out;
  }
  std::map<std::string, std::string> FixedValues() {
    std::map<std::string, std::string> out;
    for (const char* report : {"XXB", "ZCFZ", "LR"}) {
      model::TReport& r = *Proxy(report).GetReport();
      for (int i = 0; i < r.getDataCellCount(); ++i)
        out[std::string(report) + "->" + r.getDataICell(i)->GetName()] = r.getDataICell(i)->GetValue();
    }
    return out;
  }
  // Types every fixed value and, unless told not to, two sales rows.
  void TypeSample(bool sales = true) {
    const std::vector<std::string> info = {"东方机械有限公司", "91310000MA1FL0XX1Q", "王明", "021-5555 0101", "128"};
    for (size_t i = 0; i < info.size(); ++i)
      EXPECT_EQ(Run("SetCellValue rpt=XXB;cell=" + kSampleTypedCells.at("XXB")[i] + ";value=" + info[i]), "");
    int n = 0;
    for (const char* report : {"ZCFZ", "LR"})
      for (const std::string& cell : kSampleTypedCells.at(report))
        EXPECT_EQ(Run("SetCellValue rpt=" + std::string(report) + ";cell=" + cell + ";value=" +
                      std::to_string(150000 + 1234 * ++n) + ".5"), "");
    if (sales) {
      AddSale("0101", "3", "50000", "首批");
      AddSale("0201", "10", "1250.25", "");
    }
    Run("CalculateAll");
  }
  void Import(const std::string& book) {
    openAnswer = book;
    boxes.clear();
    EXPECT_EQ(Run("ImportExcel scriptnm=monthly"), "");
  }

  view::TRpWorkSpace* ws = nullptr;
  std::vector<Question> dialogs;
  std::string openAnswer, saveAnswer = "C:\\out\\";
};

TEST_F(ExcelRoundTripTest, EveryReportComesBackAsItWentOut) {
  TypeSample();
  const std::map<std::string, std::string> fixed = FixedValues();
  const std::vector<std::string> sales = SalesRows();
  ASSERT_EQ(sales.size(), 2u);
  EXPECT_EQ(sales[0], "0101|3.00|50000.00|150000.00|首批|");
  EXPECT_EQ(Run(std::string("Export way=excel;reports=*;fn=") + kSampleBook), "");
  ASSERT_TRUE(std::filesystem::exists(text::LocalPath(kSampleBook)));

  Open("C:\\tasks\\again.NRP");
  Import(kSampleBook);
  EXPECT_EQ(boxes, std::vector<std::string>{"导入数据完成！"});  // no log of skipped cells
  EXPECT_EQ(FixedValues(), fixed);
  // The total row "合计" is no product: the rows and so the quantity total are the ones typed.
  EXPECT_EQ(SalesRows(), sales);
  Import(kSampleBook);  // again: the unit's rows are replaced
  EXPECT_EQ(SalesRows(), sales);
  view::TReportEditor2& editor = Sales();
  EXPECT_EQ(editor.Grid().Total(editor.Grid().ColumnOfName("B3")), 13);
}

// Out of the box, what the export writes under the name it proposes comes back with the same
// values and neither a log nor a question, with the sales list's rows and with none (its total
// row is no row). A name whose period the script cannot read is refused with the names it takes.
TEST_F(ExcelRoundTripTest, TheExportComesBackUnderTheNameItProposes) {
  const std::string proposed = "C:\\out\\QYYB_2024年12月_东方机械有限公司.xlsx";
  for (const bool sales : {false, true}) {
    Open(sales ? "C:\\tasks\\sales.NRP" : "C:\\tasks\\nosales.NRP");
    TypeSample(sales);
    Sales();  // shown, as a person sees it before exporting
    const std::map<std::string, std::string> fixed = FixedValues();
    const std::vector<std::string> rows = SalesRows();
    ASSERT_EQ(rows.size(), sales ? 2u : 0u);
    std::filesystem::remove(text::LocalPath(proposed));
    EXPECT_EQ(Run("Export way=excel;reports=*"), "");
    ASSERT_TRUE(std::filesystem::exists(text::LocalPath(proposed))) << dialogs.back().input;

    Open(sales ? "C:\\tasks\\sales2.NRP" : "C:\\tasks\\nosales2.NRP");
    Import(proposed);
    EXPECT_EQ(boxes, std::vector<std::string>{"导入数据完成！"}) << sales;
    EXPECT_EQ(FixedValues(), fixed);
    EXPECT_EQ(SalesRows(), rows);
  }
  std::filesystem::copy_file(text::LocalPath(proposed), text::LocalPath("C:\\out\\sales.xlsx"));
  Import("C:\\out\\sales.xlsx");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Excel文件名中报表期串不符合月报规则，请重新选择导入文件！\r\n导入脚本从文件名取报表期串：bbq="
            "IF(FIND(\"年\",$fn)>=0,STRCAT(MID($fn,FIND(\"年\",$fn)-4,4),MID($fn,FIND(\"年\",$fn)+2,2)),LEFT($fn,6))"
            "\r\n可导入的文件名如：202412.xlsx、QYYB_2024年12月_东方机械有限公司.xlsx");
}

// The open dialog of the import lists the exported workbook; a workbook saved without extension
// gets the one of its format; the dialogs start where the last file was chosen.
TEST_F(ExcelRoundTripTest, TheDialogsShowAndNameWorkbooksByTheirFormat) {
  TypeSample();
  saveAnswer = "C:\\out\\book";
  EXPECT_EQ(Run("Export way=excel;reports=LR"), "");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].filters[0], "Excel 文件(*.xlsx)") << "the save dialog offers what the export writes";
  EXPECT_EQ(dialogs[0].filters[1], "*.xlsx");
  EXPECT_TRUE(std::filesystem::exists(text::LocalPath("C:\\out\\book.xlsx")));
  std::ofstream(text::LocalPath("C:\\out\\OLD.XLS")) << "";
  std::ofstream(text::LocalPath("C:\\out\\notes.txt")) << "";
  Import("");  // the dialog is cancelled
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].kind, "OpenFile");
  EXPECT_EQ(dialogs[1].text, "C:\\out");
  std::vector<std::string> listed;
  for (const detail::FolderEntry& entry : detail::ListFolder(dialogs[1].text, dialogs[1].filters[1], false))
    listed.push_back(entry.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"OLD.XLS", "book.xlsx"}));
}

// A row that came in from a workbook is an ordinary row: typing changes it, and it is stored as
// one (no summary mark that would make it read-only when the task is opened again).
TEST_F(ExcelRoundTripTest, AnImportedRowTakesTyping) {
  TypeSample();
  EXPECT_EQ(Run(std::string("Export way=excel;reports=SRMX;fn=") + kSampleBook), "");
  Open("C:\\tasks\\again.NRP");
  Import(kSampleBook);
  view::TReportEditor2& editor = Sales();
  view::TRpDBGrid& grid = editor.Grid();
  ASSERT_EQ(grid.RowCount(), 2);
  grid.SetCurrentCell(0, grid.ColumnOfName("B3"));
  win::SetFocus(grid.Handle());
  InjectText("7");
  Paint(editor);
  InjectKey(VK_RETURN);
  InjectKey(VK_DOWN);
  Paint(editor);
  ASSERT_EQ(SalesRows().size(), 2u);
  EXPECT_EQ(SalesRows()[0].substr(0, 10), "0101|7.00|");
  model::IRpData2* rows = Proxy("SRMX").GetPlanarData();
  for (rows->First(); !rows->Eof(); rows->Next()) EXPECT_FALSE(rows->IsOptionSet()) << rows->GetStringByName("A3");
}

// Numbers in the sales list show as in the fixed reports: with their separators and decimals.
TEST_F(ExcelRoundTripTest, TheSalesListShowsNumbersWithTheirFormat) {
  TypeSample();
  view::TReportEditor2& editor = Sales();
  view::TRpDBGrid& grid = editor.Grid();
  EXPECT_EQ(grid.GetDisplayText(0, grid.ColumnOfName("D3")), "150,000.00");
  EXPECT_EQ(grid.GetDisplayText(1, grid.ColumnOfName("C3")), "1,250.25");
  ws->GetTabset().SelectReport("ZCFZ");
  model::TReport& balance = *Proxy("ZCFZ").GetReport();
  EXPECT_EQ(balance.GetDraw().getContextCellByName("C4")->GetDisplayText(), "151,234.50");
}

// One check and one rounding rule, whatever road a value takes into a number cell: the
// commands, a workbook (as text or as a number) and typing. "" means refused: the cell keeps
// what it held.
TEST_F(ExcelRoundTripTest, EveryRoadChecksAndRoundsANumberAlike) {
  struct Case {
    const char* value;
    double number;          // the same as a workbook number (0: no such form)
    const char* balance;    // ZCFZ->C4, 16 places with 2 decimals
    const char* sales;      // SRMX->B3, 12 places with 2 decimals
  };
  const Case cases[] = {
      {"1E+20", 1e20, "", ""},
      {"0.125", 0.125, "0.13", "0.13"},
      {"-0.125", -0.125, "-0.13", "-0.13"},
      {"12,345.675", 0, "12345.68", "12345.68"},
      {"1e3", 0, "1000.00", "1000.00"},
      {"9999999999999.99", 0, "9999999999999.99", ""},
      {"abc", 0, "", ""},
  };
  AddSale("0101", "1", "1", "");
  auto workbook = [](const std::string& sheetName, const std::string& cell, const std::string& text, double number) {
    xls::Workbook book;
    xls::Sheet& sheet = book.AddSheet(sheetName);
    const int row = cell[1] - '1', col = cell[0] - 'A';
    if (sheetName == "销售明细表") sheet.SetText(row, 0, "0101");
    if (number != 0) sheet.SetNumber(row, col, number);
    else sheet.SetText(row, col, text);
    xls::WriteXlsx(book, kSampleBook);
  };
  for (const Case& k : cases) {
    const std::string want = *k.balance ? k.balance : "1.00";
    auto reset = [&] { ASSERT_EQ(Run("SetCellValue rpt=ZCFZ;cell=C4;value=1"), ""); };
    reset();
    const std::string set = Run(std::string("SetCellValue rpt=ZCFZ;cell=C4;value=") + k.value);
    EXPECT_EQ(set.empty(), *k.balance != 0) << k.value << " " << set;
    EXPECT_EQ(Stored("ZCFZ", "C4"), want) << "SetCellValue " << k.value;
    reset();
    Run(std::string("SetReportCellValues rpt=ZCFZ;C4=") + k.value);
    EXPECT_EQ(Stored("ZCFZ", "C4"), want) << "SetReportCellValues " << k.value;
    for (int asNumber = 0; asNumber < (k.number != 0 ? 2 : 1); ++asNumber) {
      reset();
      workbook("资产负债表", "C4", k.value, asNumber ? k.number : 0);
      Import(kSampleBook);
      EXPECT_EQ(Stored("ZCFZ", "C4"), want) << "import " << k.value << " as number " << asNumber;
    }
    // Typing takes what it may keep as typed: the same size, no rounding.
    ws->GetTabset().SelectReport("ZCFZ");
    std::string message;
    model::TContextCell* cell = Proxy("ZCFZ").GetReport()->GetDraw().getContextCellByName("C4");
    const bool typed = ws->GetCurrentView()->ValidateCellValue(*cell, k.value, message);
    EXPECT_EQ(typed, *k.balance != 0 && std::string(k.value) != "0.125" && std::string(k.value) != "-0.125" &&
                         std::string(k.value) != "12,345.675") << k.value << " " << message;

    // A sales row: by the command and by a workbook row.
    Sales();
    EXPECT_EQ(Run("SetCellValue rpt=SRMX;cell=B3;value=1"), "");
    Run(std::string("SetCellValue rpt=SRMX;cell=B3;value=") + k.value);
    EXPECT_EQ(SalesRows()[0].substr(5, SalesRows()[0].find('|', 5) - 5), *k.sales ? k.sales : "1.00") << k.value;
    workbook("销售明细表", "B3", k.value, k.number);
    Import(kSampleBook);
    const std::vector<std::string> rows = SalesRows();
    ASSERT_EQ(rows.size(), 1u) << k.value << ::testing::PrintToString(rows) << ::testing::PrintToString(boxes);
    EXPECT_EQ(rows[0].substr(5, rows[0].find('|', 5) - 5), k.sales) << "sales import " << k.value;
  }
}

}  // namespace
}  // namespace tw::host::testing
