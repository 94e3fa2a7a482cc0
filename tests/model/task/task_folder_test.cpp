// A whole task folder made by our own writers (tests/fixtures/task29): it opens, a unit's
// values are edited, saved and read back, macros expand, and the task and report files save
// back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/cell.h"
#include "model/file/report_file_format.h"
#include "model/fixed_cells.h"
#include "model/defs/dataset.h"
#include "model/defs/report_records.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/raised_message.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// Opens a copy of the stored fixture folder and follows it through editing, saving, damage and
// conversion. TaskFolderTest makes the copy before each test, so tests may rewrite or spoil files
// while the originals stay fit for comparison. Tests that need another cell definition change the
// copied report file first and load the task afterwards, because the definitions are read at
// loading. PlanarEntryTest adds a loaded task with unit U1 selected and uses it for the sorting,
// filtering and conversion of the variable-length report BB.
const std::string kFixture = std::string(TW_FIXTURES_DIR) + "/task29";
constexpr const char* kCopy = "C:\\tasks\\fx";

// Run by hand to write the fixture folder again after a change of the writers.
TEST(TaskFixture, DISABLED_WriteFixtureFolder) { WriteTaskFolderTo(kFixture); }

class TaskFolderTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test of this fixture runs on
    // an incomplete copy.
    ASSERT_TRUE(core::ShellCopyOrMove(kFixture, kCopy, false));
  }
  std::string Copied(const std::string& name) const {
    return core::file2str(std::string(kCopy) + "\\" + name);
  }
  // Adds "DBFieldName" to the property text of the report's cell whose text starts with props.
  bool GiveField(const std::string& report, const std::string& props,
                 const std::string& field) const {
    const std::string file = std::string(kCopy) + "\\_Reports\\" + report + ".rpf";
    std::string text = core::file2str(file);
    // The search includes the end of the tag line, so props must be the very start of a cell's
    // property text. Callers end it with a line break, as in "id=1\r\n"; without that, "id=1"
    // would also match a cell with id 10.
    const size_t at = text.find(">\r\n" + props);
    if (at == std::string::npos) return false;
    // The 3 steps over ">\r\n". With "id=1\r\n", which is 6 characters long, the new line goes in
    // 9 characters after the match, directly below the id.
    text.insert(at + 3 + props.size(), "DBFieldName=" + field + "\r\n");
    core::str2file(text, file);
    return true;
  }
  // The fixture lies under a path with forward slashes and the copy under a Windows path, so names
  // in subfolders are written differently for Original and Copied.
  std::string Original(const std::string& name) const {
    return core::file2str(kFixture + "/" + name);
  }
};

// Two units share one report object, so changing the unit has to replace the cell values. U1's
// values are saved before U2 is selected; the empty A1 under U2 shows that 42 was not simply left
// standing, and the return to U1 shows that it was stored.
TEST_F(TaskFolderTest, AUnitsValuesSaveAndReadBack) {
  TTask task;
  task.LoadFromFolder(kCopy, nullptr, true, true);
  EXPECT_EQ(task.RegInfo().userName, "总单位");
  task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
  task.AddBbhFields("202405--", "U2", "0", "二号单位", "");
  task.SelectBbh("202405--", "U1", "0");
  TReportProxy& jb = *task.FindReportProxy("JB");
  jb.GetReport()->FindDataCell("A1")->SetValue("42");
  jb.GetReport()->FindDataCell("B1")->SetValue("北京");
  jb.SaveCurrentData();

  task.SelectBbh("202405--", "U2", "0");
  EXPECT_EQ(jb.GetReport()->FindDataCell("A1")->GetValue(), "");
  task.SelectBbh("202405--", "U1", "0");
  EXPECT_EQ(jb.GetReport()->FindDataCell("A1")->GetValue(), "42");
  EXPECT_EQ(jb.GetReport()->FindDataCell("B1")->GetValue(), "北京");

  auto* caption = dynamic_cast<TFixCell*>(jb.GetReport()->GetOriginCell(0, 2));
  ASSERT_NE(caption, nullptr);
  // %USERNAME% becomes the name of the selected unit and %YEAR% the year of the period "202405--"
  // in Chinese digits, 二〇二四.
  EXPECT_EQ(task.ExpandMacros(caption->GetText(), false, "JB"), "一号单位的二〇二四年");
}

// The unit-name cell of the information table keeps its values under "USERNAME" even when its
// definition names another field.
TEST_F(TaskFolderTest, AUnitNameCellWithItsOwnFieldNameStillGivesTheName) {
  // Id 1 is cell A1 of the information table, the cell that the task option UserNameCell names.
  ASSERT_TRUE(GiveField("XXB", "id=1\r\n", "DWMC"));
  TTask task;
  task.LoadFromFolder(kCopy, nullptr, true, true);
  task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
  task.SelectBbh("202405--", "U1", "0");
  EXPECT_EQ(task.CurrentBbh.name, "一号单位");
  EXPECT_EQ(task.FindReport("XXB")->FindDataCell("A1")->GetValue(), "一号单位");
  // The definition still names its own field when saved.
  EXPECT_NE(task.FindReport("XXB")->FindDataCell("A1")->GetPropText().find("DBFieldName=DWMC"),
            std::string::npos);
}

// A fixed report whose cells name their own fields is checked by those fields.
TEST_F(TaskFolderTest, TheFirstIncompleteReportReadsTheCellsFields) {
  // Ids 3 and 4 are A1 and B1 of JB, which from here on keep their values under JE and MC.
  ASSERT_TRUE(GiveField("JB", "id=3\r\n", "JE"));
  ASSERT_TRUE(GiveField("JB", "id=4\r\n", "MC"));
  TTask task;
  task.LoadFromFolder(kCopy, nullptr, true, true);
  task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
  task.SelectBbh("202405--", "U1", "0");
  IDataset& xxb = *task.XxbProxy()->Dataset();
  // The information table comes first in the order, at index 0, so its number is filled in to let
  // the search move on to JB at index 1.
  xxb.SetStringByName("B1", "3");
  xxb.Post(false);
  IDataset& jb = *task.FindReportProxy("JB")->Dataset();
  // The unit needs a row in JB's dataset before its fields can be set.
  task.AppendBbhRow(jb, "202405--", "U1", "0", false, false);
  jb.SetStringByName("JE", "12");
  jb.Post(false);
  EXPECT_EQ(task.FirstIncompleteDataReport(), 1);  // MC is still empty
  jb.SetStringByName("MC", "有");
  jb.Post(false);
  // With JE and MC both filled, JB counts as complete and the search stops at BB, index 2, for
  // which no rows were entered.
  EXPECT_EQ(task.FirstIncompleteDataReport(), 2);  // the planar report
}

// A damaged report file stops the opening with the message its reading gives, at the opening.
TEST_F(TaskFolderTest, ADamagedReportStopsTheOpeningWithItsMessage) {
  const std::string file = std::string(kCopy) + "\\_Reports\\JB.rpf";
  const std::string good = core::file2str(file);
  const size_t body = good.find("</body>");
  ASSERT_NE(body, std::string::npos);
  // Each entry spoils the good text in one way: cut off before the first cell is closed, a stray
  // line ahead of the body's end, or an extra cell in column 9 of a report with three columns. The
  // expected message carries the offending text or position.
  struct Damage {
    std::string bytes;
    std::string message;
  } damages[] = {
      {good.substr(0, good.find("</cl>")), "Eof"},  // cut inside the body
      {good.substr(0, body) + "stray text\r\n" + good.substr(body),
       std::string("stray text") + kBadReportFormat},
      {good.substr(0, good.find("<cl ")) + "<cl r=0 c=9>\r\n</cl>\r\n" +
           good.substr(good.find("<cl ")),
       std::string(kCellOutsideGrid) + "r=0 c=9"},
  };
  for (const Damage& damage : damages) {
    core::str2file(damage.bytes, file);
    // A new task for each damage keeps a broken-off loading from affecting the next.
    TTask task;
    EXPECT_EQ(tw::testing::RaisedMessage(
                  [&] { task.LoadFromFolder(kCopy, nullptr, true, true); }),
              damage.message);
  }
  // With the good bytes back the folder opens and RaisedMessage returns an empty text, so the
  // damage alone caused the messages.
  core::str2file(good, file);
  TTask task;
  EXPECT_EQ(tw::testing::RaisedMessage([&] { task.LoadFromFolder(kCopy, nullptr, true, true); }),
            "");
}

// Equality to the byte is possible because the fixture was itself written, read back and written
// again: its reports already hold the styles that loading gives them. A change in what the writers
// put out calls for writing the fixture anew.
TEST_F(TaskFolderTest, TaskAndReportFilesSaveBackByteForByte) {
  TTask task;
  task.LoadFromFolder(kCopy, nullptr, true, true);
  task.SaveTaskFile();
  EXPECT_EQ(Copied("Task.TSK"), Original("Task.TSK"));
  // Saving keeps the previous file under the added ending "~.bak".
  EXPECT_EQ(Copied("Task.TSK~.bak"), Original("Task.TSK"));
  for (const char* name : {"XXB", "JB", "BB"}) {
    task.FindReportProxy(name)->SaveReport(nullptr, nullptr);
    const std::string file = std::string("_Reports\\") + name + ".rpf";
    EXPECT_EQ(Copied(file), Original(std::string("_Reports/") + name + ".rpf")) << name;
  }
  task.SaveRegFiles();
  EXPECT_EQ(Copied("task.reginfo"), Original("task.reginfo"));
  EXPECT_EQ(Copied("task.userinfo"), Original("task.userinfo"));
}

}  // namespace
}  // namespace tw::model

namespace tw::model {
namespace {

using tw::testing::RaisedMessage;

class PlanarEntryTest : public TaskFolderTest {
 protected:
  void SetUp() override {
    TaskFolderTest::SetUp();
    task_.LoadFromFolder(kCopy, nullptr, true, true);
    task_.AddBbhFields("202405--", "U1", "0", "一号单位", "");
    task_.SelectBbh("202405--", "U1", "0");
  }
  // Needs a selected unit. Each pair becomes one row of BB, with the code in A2 and the amount in
  // B2, and is posted before the next row is appended.
  void AddRows(const std::vector<std::pair<std::string, std::string>>& rows) {
    IRpData2& data = *task_.FindReportProxy("BB")->GetPlanarData();
    for (const auto& [code, amount] : rows) {
      data.AppendRow();
      data.SetStringByName("A2", code);
      data.SetStringByName("B2", amount);
      data.Post();
    }
  }
  TTask task_;
};

TEST_F(PlanarEntryTest, SortAndFilterBelongToVariableLengthReports) {
  TReportProxy& jb = *task_.FindReportProxy("JB");
  EXPECT_EQ(RaisedMessage([&] { jb.SetSortFields("+A1"); }), "对变长表才能设置数据过滤条件");
  EXPECT_EQ(RaisedMessage([&] { jb.SetDataFilter("A1>1"); }), "对变长表才能设置数据过滤条件");
  // Unlike SetSortFields, this call raises nothing for a fixed report.
  jb.AddSortFields("A1=true");  // ignored
  TReportProxy& bb = *task_.FindReportProxy("BB");
  // "true" means ascending, "false" descending and "!" the reverse of the present order. B2 goes
  // from ascending to descending and back, and A2 starts as descending. Field names match without
  // regard to case, and a field named again is changed in place, which leaves two entries in the
  // order they were first added.
  bb.AddSortFields("b2=true");
  bb.AddSortFields("B2=!;A2=false");
  bb.AddSortFields("B2=!");
  const TReport2SortInfo& info = bb.GetPlanarReport()->SortInfo();
  ASSERT_EQ(info.fields.size(), 2u);
  EXPECT_EQ(info.fields[0].fieldName, "B2");
  EXPECT_FALSE(info.fields[0].descending);
  EXPECT_TRUE(info.fields[1].descending);
  EXPECT_EQ(RaisedMessage([&] { bb.SetDataFilter("NOSUCH>"); }), "表达式错误:NOSUCH>");
  // The quiet form meets the same faulty expression without raising, and no filter text is left
  // behind by either call.
  bb.SetDataFilterQuiet("NOSUCH>");
  EXPECT_EQ(bb.GetPlanarReport()->SortInfo().text2, "");
}

TEST_F(PlanarEntryTest, ConversionRepeatsTheDataRowForEveryRow) {
  AddRows({{"01", "10"}, {"02", "20"}, {"03", "30"}});
  TReportProxy& copy = task_.FindReportProxy("BB")->ConvertPlanarToFixed();
  EXPECT_EQ(copy.RptName, "COPYBB");
  EXPECT_EQ(copy.RptType, "basic");
  EXPECT_EQ(copy.ConvertedFrom, "BB");
  EXPECT_EQ(task_.FindReportProxy("copybb"), &copy);
  TReport& report = *copy.Report();
  // One caption row plus the data row repeated for three rows makes 4. The cells are named by
  // their new rows, so the codes stand in A2 to A4 and the second amount, 20, in B3.
  ASSERT_EQ(report.RowCount(), 4);
  EXPECT_EQ(report.FindDataCell("A2")->GetValue(), "01");
  EXPECT_EQ(report.FindDataCell("A4")->GetValue(), "03");
  EXPECT_EQ(report.FindDataCell("B3")->GetValue(), "20");
  // Converting again replaces the earlier copy.
  task_.FindReportProxy("BB")->ConvertPlanarToFixed();
  // The count stays at 1 after two conversions, as the name COPYBB is used once only.
  EXPECT_EQ(task_.GetAddedReportCount(), 1);
}

}  // namespace
}  // namespace tw::model
