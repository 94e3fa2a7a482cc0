/*
 * Checks how an import script and a workbook together give the values of one import, and how
 * script names turn into files. The fixture puts an id file beside the task and builds small
 * workbooks. TExcelScriptItem then reads the script with OpenFirst for one workbook and OpenNext
 * for the following one, and the test compares the expanded head values, the unit mappings and the
 * sections. The other test needs no workbook and covers folder, name, listing and validity of
 * scripts.
 */
#include "output/excel/excel_script_item.h"

#include <gtest/gtest.h>


#include "model/api/task_interfaces.h"
#include "output/excel/excel_script_check.h"
#include "output/excel/excel_script_files.h"
#include "output/excel/road_task_test.h"
#include "platform/xls/xlsx_writer.h"

namespace tw::output {
namespace {

using testing::Lines;

// At makes a name from a position, so the loop counts in 64 bits as Count does. One string is
// built for each cell, which suits small ranges.
std::vector<std::string> SideNames(const TCellRanges& cells) {
  std::vector<std::string> names;
  for (int64_t k = 0; k < cells.Count(); ++k) names.push_back(cells.At(k));
  return names;
}

// Holds keys in mixed case, a padded [ID], blank lines inside sections and two assignments on one
// line, and still has to pass both the validator and the reader. JB sets its own options and BB
// sets none, which separates own from inherited values.
const char* const kScript =
    "{ 导入\n"
    "  两行注释 }\n"
    "[task]\n"
    "bbq=LEFT($fn,6);userid=$excel[sheet1][B2]\n"
    "btype=\"0\"\n"
    "username=$excel[Sheet1][C2]\n"
    "OVERWRITE=ask\n"
    "AcceptInvis=true\n"
    " [ID] \n"
    "U9=X9\n"
    "\n"
    "$idfile=ids.txt\n"
    "[JB=Sheet1]\n"
    "A1:B1=B4:C4\n"
    "LINE=-2\n"
    "\n"
    "Horz=false\n"
    "overwrite=false\n"
    "keyrowcol=A&C\n"
    "[BB=1]\n"
    "A2:C2=C6:A6\n";

class ExcelScriptItemTest : public testing::ScriptTaskTest {
 protected:
  void SetUp() override {
    ScriptTaskTest::SetUp();
    // Own unit code and btype stand before the equal sign, the workbook's code after it. The last
    // line has no equal sign and must not stop the load.
    WriteLocal("c/tasks/road/_resource/ids.txt", "001,0=A01\r\nU7,9=X\"1\r\nnoequals\r\n");
  }
  static void WriteBook(const std::string& file, const std::string& b2, const std::string& c2) {
    xls::Workbook book;
    xls::Sheet& sheet = book.AddSheet("Sheet1");
    // Rows and columns count from 0, so (1, 1) is B2 and (1, 2) is C2. With an empty b2 nothing is
    // written at B2.
    if (!b2.empty()) sheet.SetText(1, 1, b2);
    sheet.SetText(1, 2, c2);
    xls::WriteXlsx(book, file);
  }
};

TEST_F(ExcelScriptItemTest, TheScriptIsReadForItsWorkbooks) {
  std::string message;
  int line = 0;
  ASSERT_TRUE(ValidateExcelScript(*task_.GetITask(false), Lines(kScript), &message, &line)) << message << line;
  WriteBook("c:\\out\\202405报表.xlsx", "X\"1", "单位名");
  TExcelScriptItem item(task_.GetITask(false));
  item.OpenFirst("c:\\out\\202405报表.xlsx", Lines(kScript));
  // $fn is the workbook's file name, and LEFT keeps the first six characters of 202405报表.
  EXPECT_EQ(item.bbq, "202405");
  EXPECT_EQ(item.userid, "X\"1");  // the cell's quote arrives as it is
  EXPECT_EQ(item.username, "单位名");
  EXPECT_EQ(item.overwrite, "ask");
  EXPECT_EQ(item.acceptinvis, "true");
  EXPECT_EQ(item.mappedId, "U7");
  // The script says "0", but the id file line U7,9=X"1 matches the userid read from B2 and brings
  // its own btype.
  EXPECT_EQ(item.btype, "9");
  EXPECT_EQ(item.MapId("x9"), "U9");
  EXPECT_EQ(item.MapId("A01"), "001");
  EXPECT_EQ(item.MapBtype("A01", "9"), "0");
  EXPECT_EQ(item.MapId("other"), "other");

  ASSERT_EQ(item.Sections().size(), 2u);  // a blank line ends no section
  const TReport2Sheet& jb = *item.Sections()[0];
  EXPECT_EQ(jb.reportName, "JB");
  EXPECT_EQ(jb.sheet, "Sheet1");
  EXPECT_EQ(SideNames(jb.reportCells), (std::vector<std::string>{"A1", "B1"}));
  EXPECT_EQ(SideNames(jb.excelCells), (std::vector<std::string>{"B4", "C4"}));
  EXPECT_EQ(jb.line, -2);
  EXPECT_FALSE(jb.horizontal);
  EXPECT_FALSE(jb.overwrite);
  EXPECT_FALSE(jb.overwriteInherited);
  EXPECT_EQ(jb.keyTerms, "A&C");
  // Row and column of the Excel side, counted from 0: B4:C4 gives row 3 and last column 2.
  EXPECT_EQ(jb.MinRow(), 3);
  EXPECT_EQ(jb.MaxCol(), 2);
  const TReport2Sheet& bb = *item.Sections()[1];
  EXPECT_EQ(bb.sheet, "1");
  // BB has no overwrite line, so it takes the head's value ask, which counts as true here; the
  // false set in JB does not carry over.
  EXPECT_TRUE(bb.overwrite);
  EXPECT_TRUE(bb.overwriteInherited);
  EXPECT_EQ(SideNames(bb.excelCells), (std::vector<std::string>{"A6", "B6", "C6"}));  // reversed range
  EXPECT_EQ(bb.IndexOfReportCell("c2"), 2);

  WriteBook("c:\\out\\202406其他.xlsx", "", "");
  item.OpenNext("c:\\out\\202406其他.xlsx", Lines(kScript));
  EXPECT_EQ(item.bbq, "202406");
  const core::Ref<model::ITask> task = task_.GetITask(false);
  // B2 is empty in this workbook, so the userid comes from the task and nothing is left over from
  // the first workbook.
  EXPECT_EQ(item.userid, task->getRegId());
  EXPECT_EQ(item.btype, "0");  // the script defines it
  // Still two: OpenNext replaces the sections of the workbook before and does not add to them.
  EXPECT_EQ(item.Sections().size(), 2u);
}

TEST_F(ExcelScriptItemTest, ScriptNamesStayInTheScriptFolder) {
  model::ITask& task = *task_.GetITask(false);
  EXPECT_EQ(GetExcelScriptDir(task), std::string(testing::kRoadDir) + "\\_resource\\exceldata\\");
  EXPECT_EQ(GetExcelScriptFile(task, "imp"), GetExcelScriptDir(task) + "imp.spt");
  EXPECT_EQ(GetExcelScriptFile(task, "imp.SPT"), GetExcelScriptDir(task) + "imp.SPT");
  // An empty name, or one with a separator, a drive or a parent step, gives an empty path, so a
  // caller has to test for that before opening anything.
  for (const char* bad : {"", "..\\..\\x", "sub\\imp", "/etc/passwd", "c:imp", "..", "a/b"})
    EXPECT_EQ(GetExcelScriptFile(task, bad), "") << bad;
  EXPECT_TRUE(ListExcelScripts(task, true).empty());
  WriteLocal("c/tasks/road/_resource/exceldata/b.spt", kScript);
  WriteLocal("c/tasks/road/_resource/exceldata/a.spt", "[task]\n");
  WriteLocal("c/tasks/road/_resource/exceldata/notes.txt", "x");
  // A valid script one folder above the script folder, so its refusal at the end is due to its
  // name and not to its content.
  WriteLocal("c/tasks/road/_resource/secret.spt", kScript);
  // Written as b, then a, but listed as a, b, without the extension and without notes.txt. Listing
  // does not validate: a holds just [task] and is refused below.
  EXPECT_EQ(ListExcelScripts(task, true), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ListExcelScripts(task, false).size(), 2u);
  EXPECT_TRUE(IsValidExcelScript(task, "b"));
  EXPECT_FALSE(IsValidExcelScript(task, "a"));
  EXPECT_FALSE(IsValidExcelScript(task, "missing"));
  EXPECT_FALSE(IsValidExcelScript(task, "..\\secret"));
}

}  // namespace
}  // namespace tw::output
