// TReportBuilder by script: grid and sizes, merges, headers and their names, cell kinds,
// names made unique in the task, and the errors for a missing task and positions outside.
#include <gtest/gtest.h>

#include "model/api/cell_interfaces.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/report/report_file_loader.h"
#include "model/report/report_file_saver.h"
#include "model/task/report_proxy.h"
#include "platform/vcl/string_stream.h"
#include "script/units/report/report_script_test.h"

namespace tw::script::testing {
namespace {

// Tests pass only a script body and compare the list of Note texts that comes back. One note often
// joins several results, so the order inside a string matters too.
class ReportBuilderClassTest : public ReportScriptTest {
 protected:
  // The creation line runs before the body, so each call starts with a new rb and must add rows
  // and columns before it sets cells.
  std::vector<std::string> RunBuilder(const std::string& body) {
    return RunWith("rb := TReportBuilder.create(t);\r\n" + body, "var rb :TReportBuilder;\r\n");
  }
};

TEST_F(ReportBuilderClassTest, GridSizesAndMerges) {
  // merge takes first row, last row, first column, last column: (1, 2, 1, 1) overlaps the block of
  // rows 0-1 and columns 0-1 at (1, 1) and is refused until unMerge, called at that cell, removes
  // the block. addRow(5, 2) on three rows appends, giving five. deleteCol(1, 5) removes just the
  // one column left after column 0.
  const std::vector<std::string> notes = RunBuilder(
      "Note(B(rb.addRow(0, 3)) + B(rb.addCol(0, 2)) + B(rb.addRow(0, 0)) + B(rb.addCol(1, -1)));\r\n"
      "rb.setRowHeight(2, 30); Note(B(rb.addRow(5, 2)) + IntToStr(rb.getRowCount) + ' ' + IntToStr(rb.getRowHeight(2))"
      " + ' ' + IntToStr(rb.getRowHeight(3)) + ' ' + IntToStr(rb.getRowHeight(4)) + ' ' + IntToStr(rb.getColWidth(1)));\r\n"
      "Note(B(rb.merge(0, 1, 0, 1)) + B(rb.merge(1, 2, 1, 1)) + B(rb.merge(0, 0, 1, 0)) + B(rb.merge(3, 9, 0, 0)));\r\n"
      "Note(B(rb.unMerge(1, 1)) + B(rb.unMerge(1, 1)) + B(rb.merge(1, 2, 1, 1)));\r\n"
      "rb.deleteCol(1, 5); Note(IntToStr(rb.getColCount)); rb.setGridPos(20, 8);"
      " Note(IntToStr(rb.getGridX) + ',' + IntToStr(rb.getGridY));");
  EXPECT_EQ(notes, (std::vector<std::string>{"TTFF", "T5 30 24 24 72", "TFFF", "TFT", "1", "20,8"}));
}

TEST_F(ReportBuilderClassTest, CellKindsFormulasAndProperties) {
  // Ord makes a type of character 0 visible as a digit: a fixed cell reads 0, as does (9, 9)
  // outside the grid, while an untouched cell reads N. setToDefault takes the B cell back to that
  // N.
  const std::vector<std::string> notes = RunBuilder(
      "rb.addRow(0, 1); rb.addCol(0, 3);\r\n"
      "Note(rb.getCellType(0, 0) + IntToStr(Ord(rb.getCellType(9, 9)[1])));\r\n"
      "rb.setFixCell(0, 0, '名称', 'LEFT'); rb.setDataCell(0, 1, 'C', 10, 0); rb.setCellType(0, 2, '');\r\n"
      "Note(IntToStr(Ord(rb.getCellType(0, 0)[1])) + rb.getCellType(0, 1) + IntToStr(Ord(rb.getCellType(0, 2)[1])));\r\n"
      "rb.setToBiasCell(0, 2, 'a', 2, true); Note(rb.getCellType(0, 2)); rb.setToDefault(0, 2); Note(rb.getCellType(0, 2));\r\n"
      "rb.setFormula(0, 1, 'A1+1'); rb.setCellProperty(0, 1, 'k', 'v');"
      " Note(rb.getFormula(0, 1) + ' ' + rb.getCellProperty(0, 1, 'k') + '[' + rb.getCellProperty(0, 1, 'none') + ']');\r\n"
      "Note(rb.setType('planar') + '|' + rb.getType); rb.setCaption('新表'); Note(rb.getCaption);");
  EXPECT_EQ(notes, (std::vector<std::string>{"N0", "0C0", "B", "N", "A1+1 v[]", "|planar", "新表"}));
}

// Header names follow the model's builder: the first is HH1.
TEST_F(ReportBuilderClassTest, HeaderNamesAndNamesUniqueInTheTask) {
  // 'HH32HH2' reads as HH3, a count of 2, then HH2: deleting HH1 does not free its name, and HH2
  // moves to index 0. setName('jb') becomes jb1 because the task's JB counts as the same name in
  // another case.
  const std::vector<std::string> notes = RunBuilder(
      "rb.addCol(0, 2); Note(rb.addHead('标题', 'center', '宋体', 12, 'B') + rb.addHead('副', 'left', '宋体', 9, ''));\r\n"
      "rb.deleteDataHead('hh1'); Note(rb.addHead('x', '', '宋体', 9, '') + IntToStr(rb.getHeaderCount) + rb.getHeader(0));\r\n"
      "rb.setName('jb'); Note(rb.getName); rb.setName('新表'); Note(rb.getName);");
  EXPECT_EQ(notes, (std::vector<std::string>{"HH1HH2", "HH32HH2", "jb1", "新表"}));
}

TEST_F(ReportBuilderClassTest, ErrorsForAMissingTaskAndPositionsOutside) {
  EXPECT_EQ(Failure("TReportBuilder.create(nil)"), "报表构建器的任务不能为空");
  EXPECT_EQ(Failure("TReportBuilder.create(t).getHeader(0)"), "List index out of bounds (0)");
  const std::string outside = Failure("rb := TReportBuilder.create(t); rb.addRow(0, 2); rb.setRowHeight(2, 40)");
  // rfind from position 0 can match only at the beginning, so this is a prefix test; the text
  // after the colon is not compared.
  EXPECT_EQ(outside.rfind("表元坐标超过数组范围:", 0), 0u) << outside;
  EXPECT_EQ(Failure("rb := TReportBuilder.create(t); rb.addCol(0, 1); Note(IntToStr(rb.getColWidth(-1)))").rfind(
                "表元坐标超过数组范围:", 0),
            0u);
}

}  // namespace
}  // namespace tw::script::testing

namespace tw::script::testing {
namespace {

std::string SaveText(model::TReport& report) {
  vcl::TStringStream out;
  model::TReportSaver saver(report);
  saver.SaveToStream(out);
  return out.DataString();
}

// The report a script designs joins the task and saves, loads and saves back the same.
TEST_F(ReportBuilderClassTest, CreatedReportJoinsTheTaskAndSavesBackTheSame) {
  const std::vector<std::string> notes =
      RunWith("r := BuildRp(t); Note(r.getName + ' ' + r.getCaption + ' ' + r.getType + ' ' + t.getReportByName('rp').getAlias);\r\n"
              "Note(r.getICellByName('B2').getDataType + IntToStr(r.getICellByName('C3').getDataLen) + ' ' + r.getICellByRowCol(0, 1).getname);",
              std::string("var r :TReport;\r\n") + kBuildRp);
  // Stops before notes[0] and notes[1] are read from a shorter list, and shows the last note.
  ASSERT_EQ(notes.size(), 2u) << (notes.empty() ? "" : notes.back());
  EXPECT_EQ(notes[0], "RP 道路表 basic 道路表");
  // The script asked for (0, 1) and this asks for (0, 0): one cell must answer for both positions.
  EXPECT_EQ(notes[1], "N12 " + intf->getReportByName("RP")->getICellByRowCol(0, 0)->getname());
  model::TReport* report = task->FindReportProxy("RP")->GetReport();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->getDataCellCount(), 4);
  EXPECT_EQ(report->FindDataCell("C3")->GetDataType(), 'N');
  const std::string saved = SaveText(*report);
  vcl::TMemoryStream stream;
  stream.Write(saved.data(), static_cast<int>(saved.size()));
  // Writing leaves the position at the end, so it goes back to 0 for the loader to read the text.
  stream.SetPosition(0);
  model::TReportLoader loader(task->ReportHost());
  loader.LoadFromStream(stream);
  // Text is compared with text, so a value the loader loses shows up here, but one the saver never
  // writes would not.
  EXPECT_EQ(SaveText(*loader.TakeReport()), saved);
}

}  // namespace
}  // namespace tw::script::testing
