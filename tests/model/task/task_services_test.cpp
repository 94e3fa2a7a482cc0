/*
 * Checks the small services of a loaded task and the list of recently used codes kept for each
 * input cell. The first fixture writes a task folder under a temporary root and loads it, then
 * reads use information, relation tasks and report parameters through the task. The second needs
 * no task: it takes drawn cells from a sample report and hands them to TCellCodeMRUMgr, which
 * files the codes under report name and cell id. Both set up the temporary root first, because the
 * files they read and write lie below it.
 */
#include <gtest/gtest.h>

#include "core/string_map.h"
#include "model/cells/context_cell.h"
#include "model/defs/rpt_params.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/sample_report.h"
#include "model/task/data/balance_package.h"
#include "model/task/cell_code_mru.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using namespace testing;

class TaskServicesTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    WriteTaskFolder();
    task.LoadFromFolder(kTaskDir, nullptr, false, false);
  }
  TTask task;
};

TEST_F(TaskServicesTest, UseInformationRelationsAndParameterFields) {
  WriteLocal("c/tasks/t1/taskuseinf.ini", "lastUser=张三\r\nsize=3\r\n");
  // The file was written after the task had been loaded, so this passes only if the use
  // information is read on demand and not during loading.
  EXPECT_EQ(task.getPropertys().getValueDef("lastUser", ""), "张三");
  EXPECT_EQ(&task.getPropertys(), &task.getPropertys());
  EXPECT_EQ(task.GetUserBalanceData().Count(), 0);

  ASSERT_NE(task.FindRelationTask("last"), nullptr);
  EXPECT_EQ(task.FindRelationTask("last")->caption, "上年");
  EXPECT_EQ(task.FindRelationTask("other"), nullptr);
  task.FreeRelationTasks();
  EXPECT_EQ(task.GetRelationTaskCount(), 0);
  EXPECT_EQ(task.FindRelationTask("last"), nullptr);

  task.GetRptParams().LoadFromText(
      "<rptparam>\r\nname=year\r\nparamtype=I\r\ndefvalue=2010\r\n</rptparam>\r\n");
  const struct {
    const char* name;
    const char* expected;
  } reads[] = {{"year", "2010"}, {"YEAR", "2010"}, {"none", ""}, {"f.none", ""}};
  for (const auto& read : reads) EXPECT_EQ(task.GetRptParamField(read.name), read.expected);
  EXPECT_EQ(task.GetRptParamValue("none"), "");
  task.SetRptParamField("year", "2024");
  // The part before the dot names a field that keeps its own value. Storing 2023 for bj leaves the
  // plain parameter at 2024, and sh, which has none, falls back to that 2024.
  task.SetRptParamField("bj.year", "2023");
  task.SetRptParamField("f.none", "1");  // no such parameter: nothing happens
  EXPECT_EQ(task.GetRptParamValue("year"), "2024");
  EXPECT_EQ(task.GetRptParamField("year"), "2024");
  EXPECT_EQ(task.GetRptParamField("bj.year"), "2023");
  EXPECT_EQ(task.GetRptParamField("sh.year"), "2024");  // no value kept for the field
}

// A code cell (group KM), an enumeration cell and a number cell of a sample report.
class CodeMruTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    report = MakeBalanceSheet();
    // The id, not the cell name, forms the section key, so E3's codes go under the report name
    // followed by ".7".
    report->FindDataCell("E3")->SetPropText("id=7\r\ninput.type=code\r\ninput.CodeName=KM");
    report->FindDataCell("E4")->SetPropText("id=8\r\ninput.type=enum\r\ninput.enums=a,b");
  }
  TContextCell& Cell(const std::string& name) {
    return *report->GetDraw().getContextCellByName(name);
  }
  std::unique_ptr<TDataReport> report;
};

TEST_F(CodeMruTest, CodesAreKeptNewestFirstPerCellAndWrittenAtOnce) {
  TCellCodeMRUMgr mru;
  ASSERT_TRUE(mru.OpenInFolder("c:\\tasks\\t1"));
  const std::string section = report->Name + ".7";
  mru.AddCode(Cell("E3"), "01");
  mru.AddCode(Cell("E3"), "02,03");
  mru.AddCode(Cell("E3"), "01");
  // Adding "02,03" puts both in front in their given order, making 02,03,01. Adding 01 again moves
  // it to the front instead of listing it twice.
  EXPECT_EQ(mru.GetCodes(Cell("E3")), "01,02,03");
  for (const char* code : {"04", "05", "06"}) mru.AddCode(Cell("E3"), code);
  // Each new code goes to the front and the oldest falls off the end: from 01,02,03 the codes 04,
  // 05 and 06 push out 03.
  EXPECT_EQ(mru.GetCodes(Cell("E3")), "06,05,04,01,02");  // five at most
  // The file is read while the manager is still alive, so the codes must be written with each
  // AddCode and not in the destructor.
  EXPECT_EQ(ReadLocal("c/tasks/t1/_mru/codemru.ini"),
            "[" + section + "]\r\ncodeGrpName=KM\r\ncodes=06,05,04,01,02\r\ncellName=E3\r\n");

  mru.AddCode(Cell("E4"), "a");
  EXPECT_EQ(mru.GetCodes(Cell("E4")), "a");
  mru.AddCode(Cell("C3"), "1");  // a number cell keeps no codes
  EXPECT_EQ(mru.GetCodes(Cell("C3")), "");

  // Read back from the file; a changed code group hides the old codes and drops them on the
  // next record.
  TCellCodeMRUMgr reread;
  ASSERT_TRUE(reread.OpenInFolder("c:\\tasks\\t1\\"));
  EXPECT_EQ(reread.GetCodes(Cell("E3")), "06,05,04,01,02");
  EXPECT_EQ(reread.GetCodes(Cell("E4")), "a");
  report->FindDataCell("E3")->SetPropText("id=7\r\ninput.type=code\r\ninput.CodeName=HY");
  EXPECT_EQ(reread.GetCodes(Cell("E3")), "");
  reread.AddCode(Cell("E3"), "9");
  EXPECT_EQ(reread.GetCodes(Cell("E3")), "9");
  reread.AddCode(Cell("E3"), "");  // the same group: the list empties
  EXPECT_EQ(reread.GetCodes(Cell("E3")), "");

  TCellCodeMRUMgr none;
  // An empty folder name is refused, yet the manager stays usable without a file.
  EXPECT_FALSE(none.OpenInFolder(""));
  none.AddCode(Cell("E4"), "b");  // memory only
  EXPECT_EQ(none.GetCodes(Cell("E4")), "b");
}

}  // namespace
}  // namespace tw::model
