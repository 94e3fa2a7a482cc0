// The task object over a task folder: reading the task file, report entries, the current
// unit, values saved and read back, macros, rights and the entry iterators.
#include "model/task/task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/int_list.h"
#include "core/string_map.h"
#include "model/api/task_interfaces.h"
#include "model/defs/mem_table.h"
#include "model/defs/rpt_params.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/calc/calc_items.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/report_info_iterator.h"
#include "model/task/report_proxy.h"
#include "model/task/task_folder.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using tw::testing::RaisedMessage;
using namespace tw::model::testing;

// Only the folder is prepared here. Each test makes its own task, which lets some of them edit the
// task file before it is read.
class TaskTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    WriteTaskFolder();
  }
  // With both flags true the information table is ready for use after the call. Tests that pass
  // false for both get the entries only, with that report not yet loaded.
  void Open(TTask& task) {
    task.LoadFromFolder(kTaskDir, nullptr, true, true);
  }
};

TEST_F(TaskTest, LoadingReadsIdentityOptionsAndEntries) {
  TTask task;
  task.LoadFromFolder(std::string(kTaskDir) + "\\", nullptr, false, false);
  // The folder was given with a trailing backslash, which must be dropped from the stored path.
  EXPECT_EQ(task.TaskDir, kTaskDir);
  EXPECT_EQ(task.Guid, "{5D1F0B7A-0000-4000-8000-000000000029}");
  EXPECT_EQ(task.Caption, "测试任务");
  EXPECT_EQ(task.MajorVersion, "2");
  EXPECT_EQ(task.MinorVersion, "7");
  EXPECT_EQ(task.BbqType, 1);
  EXPECT_EQ(task.GetUseridLen(), 10);
  EXPECT_EQ(task.DefaultDec, 2);
  EXPECT_EQ(task.UpdateTime, "2024-05-06");
  EXPECT_EQ(task.CalcItems().Count(), 1);
  ASSERT_EQ(task.GetRelationTaskCount(), 1);
  EXPECT_EQ(task.GetRelationTask(0)->caption, "上年");
  // A section the task does not know is kept word for word.
  EXPECT_EQ(task.ExtraSections, "<custom>\r\nkept=1\r\n</custom>\r\n");
  // CAL is an entry too, but of an analysis kind, so the count of entries is one higher than the
  // count of report proxies.
  EXPECT_EQ(task.GetEntryCount(), 4);
  EXPECT_EQ(task.GetReportProxyCount(), 3);
  EXPECT_EQ(task.GetDataReportCount(), 3);
  EXPECT_EQ(task.XxbProxy()->RptName, "XXB");
  EXPECT_FALSE(task.XxbProxy()->IsLoaded());
}

TEST_F(TaskTest, ReportLookupIgnoresCaseAndSkipsAnalysisKinds) {
  TTask task;
  Open(task);
  EXPECT_EQ(task.FindReportProxy("jb")->RptName, "JB");
  EXPECT_EQ(task.FindReportProxy("CAL"), nullptr);
  // The second argument turns a failed lookup from a null result into an exception.
  EXPECT_EQ(RaisedMessage([&] { task.FindReportProxy("nope", true); }), "报表不存在:nope");
  ASSERT_NE(task.Xxb(), nullptr);
  EXPECT_EQ(task.Xxb()->UserNameCell, "A1");
  EXPECT_EQ(&task.Xxb()->Host(), static_cast<IReportHost*>(&task));
  // A report made at run time is found after the task's own reports.
  auto made = std::make_unique<TDataReport>();
  // The name has to be set before the report is handed over, as the new entry is looked up by it.
  made->Name = "NEWONE";
  task.AddRuntimeReport(std::move(made));
  EXPECT_TRUE(task.HasReport("newone"));
  EXPECT_EQ(task.FindReportProxy("NewOne")->RptName, "NEWONE");
}

TEST_F(TaskTest, TheLaterInformationTableWins) {
  // The closing tag is replaced by one more report and the tag itself, which places XXB2 after
  // every entry already in the list.
  EditTaskFile("</reports>",
               "<report>\r\nname=XXB2\r\ntype=xxb\r\ncaption=\r\nalias=\r\ngrp=\r\n"
               "fn=_Reports\\XXB.rpf\r\n</report>\r\n</reports>");
  TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, false, false);
  EXPECT_EQ(task.XxbProxy()->RptName, "XXB2");
}

TEST_F(TaskTest, AnInvalidTaskFileIsRefused) {
  // The comparison is exact: "TRUE" does not count as "true", and loading stops with an error.
  EditTaskFile("valid=true", "valid=TRUE");
  TTask task;
  EXPECT_EQ(RaisedMessage([&] { task.LoadFromFolder(kTaskDir, nullptr, false, false); }),
            "任务不合法,请重新编辑任务!\r\n非法任务格式！");
}

TEST_F(TaskTest, AReportFileOutsideTheTaskFolderIsRefused) {
  EditTaskFile("_Reports\\JB.rpf", "..\\..\\JB.rpf");
  TTask task;
  // Loading succeeds, because the path is judged only when the report itself is first asked for.
  task.LoadFromFolder(kTaskDir, nullptr, false, false);
  EXPECT_EQ(RaisedMessage([&] { task.FindReportProxy("JB")->GetReport(); }),
            "报表文件名不合法:..\\..\\JB.rpf");
}

TEST_F(TaskTest, SelectingAUnitNeedsItsRow) {
  TTask task;
  Open(task);
  task.SelectBbh("", "U1", "0");  // no period: nothing happens
  EXPECT_TRUE(task.IsBbhEmpty());
  // A unit without a row raises an error before anything is selected, so the current period is
  // still empty afterwards.
  EXPECT_EQ(RaisedMessage([&] { task.SelectBbh("202401--", "U1", "0"); }), "报表户不存在!U1");
  EXPECT_TRUE(task.CurrentBbq.empty());
  task.AddBbhFields("202401--", "U1", "0", "一号单位", "P");
  // Period, unit and type make the key. Another name does not make the row a new one, so the
  // second add is refused.
  EXPECT_EQ(RaisedMessage([&] { task.AddBbhFields("202401--", "U1", "0", "x", ""); }),
            "报表户已存在!");
  task.SelectBbh("202401--", "U1", "0");
  EXPECT_EQ(task.CurrentBbq, "202401--");
  EXPECT_EQ(task.CurrentBbh.name, "一号单位");
  EXPECT_EQ(task.CurrentBbh.upid, "P");
  EXPECT_EQ(task.GetBbhCountEstimate("202401--"), 1);
}

TEST_F(TaskTest, EditedValuesSaveAndReadBack) {
  TTask task;
  Open(task);
  task.AddBbhFields("202401--", "U1", "0", "一号单位", "");
  task.AddBbhFields("202401--", "U2", "0", "二号单位", "");
  task.SelectBbh("202401--", "U1", "0");
  TReportProxy& jb = *task.FindReportProxy("JB");
  TReport& report = *jb.GetReport();
  report.FindDataCell("A1")->SetValue("125");
  report.FindDataCell("B1")->SetValue("甲");
  // Must come before the next SelectBbh, which reloads the cells from the rows of the newly
  // selected unit. Saving also clears the mark for changed data.
  jb.SaveCurrentData();
  EXPECT_FALSE(jb.HasChangedData());

  task.SelectBbh("202401--", "U2", "0");  // a unit without a row empties the values
  EXPECT_EQ(report.FindDataCell("A1")->GetValue(), "");
  task.SelectBbh("202401--", "U1", "0");
  EXPECT_EQ(report.FindDataCell("A1")->GetValue(), "125");
  EXPECT_EQ(report.FindDataCell("B1")->GetValue(), "甲");
  // The information table's unit-name cell reads the unit's name.
  EXPECT_EQ(task.Xxb()->FindDataCell("A1")->GetValue(), "一号单位");

  jb.SaveData("", "U1", "0");  // no period: nothing is written
  // The unit deleted is the current one, so the selection is emptied along with its rows.
  task.DeleteBbhData("202401--", "U1", "0");
  EXPECT_TRUE(task.IsBbhEmpty());
  EXPECT_FALSE(task.LocateBbh("202401--", "U1", "0"));
}

// Every data report kind finds a unit's row; only the information table has name and parent.
TEST_F(TaskTest, EveryReportKindLocatesAUnitRow) {
  TTask task;
  Open(task);
  task.AddBbhFields("202401--", "U1", "0", "一号单位", "P");
  task.SelectBbh("202401--", "U1", "0");
  TReportProxy& jb = *task.FindReportProxy("JB");
  jb.GetReport()->FindDataCell("A1")->SetValue("1");
  jb.SaveCurrentData();
  TReportProxy& bb = *task.FindReportProxy("BB");
  // BB gets its row straight through its dataset, while JB's row comes from saving an edited cell.
  AppendBbhRow(*bb.Dataset(), "202401--", "U1", "0", false, true);
  const struct {
    const char* report;
    const char* name;
    const char* upid;
  } cases[] = {{"XXB", "一号单位", "P"}, {"JB", "", ""}, {"BB", "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    TReportProxy& entry = *task.FindReportProxy(c.report);
    // Filled with marker values so that a field LocateBbh leaves untouched is noticed: for JB and
    // BB the name and parent must come back as empty text, not as "x".
    TBbh bbh{"x", "x", "x", "x", -1};
    ASSERT_TRUE(entry.LocateBbh("202401--", "U1", "0", &bbh));
    EXPECT_EQ(bbh.id, "U1");
    EXPECT_EQ(bbh.type_, "0");
    EXPECT_EQ(bbh.name, c.name);
    EXPECT_EQ(bbh.upid, c.upid);
    // The bookmark is the record number the dataset now stands on. The two row getters below read
    // that same row, so they depend on the successful search just before.
    EXPECT_EQ(bbh.bm, entry.Dataset()->GetRecNo());
    EXPECT_EQ(entry.GetRowUserName(), c.name);
    EXPECT_EQ(entry.GetRowUpid(), c.upid);
    EXPECT_TRUE(entry.LocateBbh("202401--", "U1", "0"));  // without a record to fill
    // A search fails when the unit is unknown, and below when the period differs, even though the
    // remaining parts match.
    EXPECT_FALSE(entry.LocateBbh("202401--", "U9", "0", &bbh));
    EXPECT_FALSE(entry.LocateBbh("202402--", "U1", "0"));
  }
}

struct MacroCase {
  int bbqType;
  const char* bbq;
  const char* text;
  const char* expanded;
};

TEST_F(TaskTest, MacrosExpandFromThePeriodAndTheUnit) {
  // The period kind decides how the period text is read, and the macro's case picks the form: for
  // 202411 %month% gives 11 and %MONTH% the Chinese numeral. With kind 9 the last two digits count
  // blocks of five days, so 03 covers days 11 to 15. A known macro that does not fit the kind
  // expands to nothing, while unknown names and single percent signs stay in the text.
  const MacroCase cases[] = {
      {0, "2024----", "%year%", "2024"},
      {0, "2024----", "%YEAR%", "二〇二四"},
      {1, "202411--", "%MONTH%", "十一"},
      {1, "202411--", "%month%月", "11月"},
      {12, "202400--", "%MONTH%", "零"},
      {12, "202413--", "%MONTH%", "十三"},
      {1, "202411--", "%JIDU%", ""},
      {1, "202411--", "%T2%", "十一"},
      {2, "202403--", "%JD%", "三"},
      {3, "202401--", "%HALFYEAR%", "上"},
      {5, "20240302", "%XUN%", "中"},
      {7, "20240321", "%DAY%", "二十一"},
      {9, "20240303", "%5day%", "11日-15日"},
      {9, "20240303", "%5DAY%", "11日-15日"},
      {8, "00000001", "%YEAR%", ""},
      {1, "202411--", "%ID%-%mc%", "U1-一号单位"},
      {1, "202411--", "%UPTIME%", "2024-05-06"},
      {1, "202411--", "%NOSUCH% 100%", "%NOSUCH% 100%"},
      {1, "202411--", "a%b", "a%b"},
  };
  TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, false, false);
  // Set directly instead of through SelectBbh, so no unit row is needed and the period can change
  // freely from case to case.
  task.CurrentBbh = {"U1", "一号单位", "0", "", 0};
  for (const MacroCase& c : cases) {
    task.BbqType = static_cast<uint8_t>(c.bbqType);
    task.CurrentBbq = c.bbq;
    EXPECT_EQ(task.ExpandMacros(c.text, false, ""), c.expanded) << c.text << " " << c.bbqType;
  }
  EXPECT_EQ(task.ExpandMacros("%USERID%x", true, ""), "x");
}

TEST_F(TaskTest, CellsOfTheInformationTableAreMacros) {
  TTask task;
  Open(task);
  task.AddBbhFields("202401--", "U1", "0", "一号单位", "");
  task.SelectBbh("202401--", "U1", "0");
  // JB is named as the report and has a cell A1 of its own, yet the value comes from A1 of the
  // information table, which holds the unit's name.
  EXPECT_EQ(task.ExpandMacros("[%A1%]", false, "JB"), "[一号单位]");
  // A calculation item resolves only once the host's start-up is done.
  EXPECT_EQ(task.ExpandMacros("[%ZJ%]", false, "JB"), "[]");
}

struct RightsCase {
  const char* rights;
  const char* report;
  bool read, write;
};

TEST_F(TaskTest, RightsMatchWholeReportNames) {
  // The lists after R= and W= are split at commas and compared as whole names, ignoring case and
  // surrounding blanks: "XJB" does not grant JB, but "xjb, jb" does. The right to write brings the
  // right to read with it, and a star stands for every report.
  const RightsCase cases[] = {
      {"*", "JB", true, true},
      {"R=JB;W=", "JB", true, false},
      {"R=JB;W=", "BB", false, false},
      {"R=XJB,BB;W=", "JB", false, false},
      {"R=xjb, jb;W=", "JB", true, false},
      {"R=;W=*", "JB", true, true},
      {"R=;W=BB", "BB", true, true},
  };
  TTask task;
  Open(task);
  // A unit permission set that hides everything, so only the rights text decides.
  task.UnitPermission().AddReport("XXB");
  task.Permission().AddReport("XXB");
  for (const RightsCase& c : cases) {
    // The text changes on a task that is already loaded, so both checks have to follow its current
    // value.
    task.ReportRights = c.rights;
    TReportProxy& proxy = *task.FindReportProxy(c.report);
    EXPECT_EQ(proxy.CanRead(), c.read) << c.rights << " " << c.report;
    EXPECT_EQ(proxy.CanWrite(), c.write) << c.rights << " " << c.report;
  }
  task.ReportRights = "R=;W=";
  // Entries count from 0, so 3 is CAL, readable although both lists are empty.
  EXPECT_TRUE(task.GetEntry(3)->CanRead());  // an analysis report is always readable
}

TEST_F(TaskTest, IteratorsFilterTypesAndBackwardWalksKeepTheirRange) {
  TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, false, false);
  // Runs an iterator to its end, so each one can be listed only once. The static_cast relies on
  // the iterator handing out TReportProxy pointers.
  auto names = [](core::IIterator& it) {
    std::vector<std::string> out;
    while (it.HasNext()) out.push_back(static_cast<TReportProxy*>(it.Next())->RptName);
    return out;
  };
  // Both walks are created before LATE is added. The backward one fixes its starting point at
  // creation, on CAL, and so never meets LATE; the forward one tests for the end as it goes and
  // reaches it.
  auto backward = task.GetAllReportsIterator(false);
  auto forward = task.GetAllReportsIterator(true);
  task.AddReportEntry("LATE", "basic", "", "", "", "_Reports\\LATE.rpf");
  EXPECT_EQ(names(*backward), (std::vector<std::string>{"CAL", "BB", "JB", "XXB"}));
  EXPECT_EQ(names(*forward), (std::vector<std::string>{"XXB", "JB", "BB", "CAL", "LATE"}));
  auto data = task.GetDataReportsIterator(true);
  // LATE is of type "basic", so it counts as a data report, while CAL is left to the analysis
  // iterator.
  EXPECT_EQ(names(*data), (std::vector<std::string>{"XXB", "JB", "BB", "LATE"}));
  auto analysis = task.GetAnalysisReportsIterator(true);
  EXPECT_EQ(names(*analysis), (std::vector<std::string>{"CAL"}));
}

TEST(ReportProxy, RowNamesGiveTheirNumber) {
  EXPECT_EQ(TReportProxy::GetRowIndex("row12"), 12);
  EXPECT_EQ(TReportProxy::GetRowIndex("ROW3"), 3);
  // Anything but "row" in either case followed by digits alone gives -1: another word, no number,
  // or a character after the number.
  EXPECT_EQ(TReportProxy::GetRowIndex("col3"), -1);
  EXPECT_EQ(TReportProxy::GetRowIndex("ROW"), -1);
  EXPECT_EQ(TReportProxy::GetRowIndex("ROW1x"), -1);
}

}  // namespace
}  // namespace tw::model

namespace tw::model {
namespace {

using namespace tw::model::testing;

// These tests never edit the task file, so one loaded task is prepared for each of them in SetUp.
class TaskUnitsTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    WriteTaskFolder();
    task_.LoadFromFolder(kTaskDir, nullptr, true, true);
  }
  TTask task_;
};

TEST_F(TaskUnitsTest, AddingWithSelectRestoresThePreviousUnitAndSource) {
  task_.AddBbhFields("202401--", "U1", "0", "一号单位", "");
  task_.SelectBbh("202401--", "U1", "0");
  // The bookmark starts at 0 and is filled in by AddBbh, which takes the record by reference; a
  // value above 0 proves that a row was made.
  TBbh added{"U2", "二号单位", "0", "U1", 0};
  task_.AddBbh(added, "202401--", true);
  EXPECT_GT(added.bm, 0);
  // The new unit may be selected while it is being added, but U1 and the default data factory must
  // be back in place when the call returns.
  EXPECT_EQ(task_.CurrentBbh.id, "U1");
  EXPECT_FALSE(task_.DbDataFactoryActive());
  EXPECT_TRUE(task_.LocateBbh("202401--", "U2", "0"));
  // The period list is kept by the information table; the text of the period by its kind.
  EXPECT_EQ(task_.GetCurrentBbqText(false).empty(), false);
}

TEST_F(TaskUnitsTest, TheOptionFlagMarksAnAudit) {
  task_.AddBbhFields("202401--", "U1", "0", "一号单位", "");
  EXPECT_TRUE(task_.SetBbhOptionFlag("202401--", "U1", true, "0"));
  // The result tells whether the flag changed: the first call sets it, and the second finds it
  // already set. A unit without a row also gives false.
  EXPECT_FALSE(task_.SetBbhOptionFlag("202401--", "U1", true, "0"));
  // The dataset answers for the row it stands on, so U1's row has to be found before OPTION is
  // read. The flag is the first character of that text.
  task_.LocateBbh("202401--", "U1", "0");
  EXPECT_EQ(task_.XxbProxy()->Dataset()->GetStringByName("OPTION").substr(0, 1), "1");
  EXPECT_FALSE(task_.SetBbhOptionFlag("202401--", "NONE", true, "0"));
}

TEST_F(TaskUnitsTest, CalculatingUnitsComesBackToTheCurrentUnit) {
  task_.AddBbhFields("202401--", "U1", "0", "一号单位", "");
  task_.AddBbhFields("202401--", "U2", "0", "二号单位", "");
  task_.SelectBbh("202401--", "U1", "0");
  core::TIntList rows;
  // Record numbers start at 1, so 1 and 2 stand for the two units just added.
  rows.Add(1);
  rows.Add(2);
  task_.CalcUnits(rows, nullptr, true);
  // The run covers U2 as well, so the selection made before it has to be restored at the end,
  // together with the default data factory.
  EXPECT_EQ(task_.CurrentBbh.id, "U1");
  EXPECT_FALSE(task_.DbDataFactoryActive());
}

}  // namespace
}  // namespace tw::model
