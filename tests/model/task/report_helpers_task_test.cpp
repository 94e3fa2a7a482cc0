// Report helpers over the fixture task: the unit head of a report switched by the task's
// measurement unit and by the balance's parameters, and one record of the variable-length
// report copied into its fixed detail form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/fixed_cells.h"
#include "model/report/report.h"
#include "model/report/unit_adjust.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::model::testing {
namespace {

constexpr const char* kUnitPeriod = "202401--";

// The fixture task with a measurement-unit dictionary (yuan, ten thousand yuan, thousand yuan)
// and the variable-length report BB as the master of the detail form JB: BB's cells A2 (text)
// and B2 (number) carry the DB field names of JB's B1 and A1.
class ReportHelpersTaskTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    WriteTaskFolder();
    EditTaskFile("DefaultDec=2\r\n", "DefaultDec=2\r\nunitcodename=UNIT\r\nunitcodevalue=1\r\n");
    core::ForceDir(std::string(kTaskDir) + "\\_Resource");
    core::str2file("1\r\n1\t元\t2\t\r\n2\t万元\t4\tWY\r\n3\t千元\t3\tQY\r\n",
                   std::string(kTaskDir) + "\\_Resource\\UNIT.COD");
    {
      TTask edit;
      edit.LoadFromFolder(kTaskDir, nullptr, true, false);
      TReport& bb = *edit.FindReport("BB");
      for (auto [cell, field] : {std::pair{"A2", "B1"}, std::pair{"B2", "A1"}}) {
        TDataCell& data = *bb.FindDataCell(cell);
        data.SetPropText(data.GetPropText() + "\r\nDBFieldName=" + field);
      }
      edit.FindReportProxy("BB")->SaveReport(nullptr, nullptr);
    }
    task_.LoadFromFolder(kTaskDir, nullptr, true, true);
    task_.AddBbhFields(kUnitPeriod, "U1", "0", "一号单位", "");
  }

  TReport& Report(const char* name) { return *task_.FindReport(name); }

  TTask task_;
};

TEST_F(ReportHelpersTaskTest, UnitHeadFollowsTheUnitSwitchAndTheBalance) {
  TReport& jb = Report("JB");
  auto head = std::make_unique<TFixCell>();
  head->SetText("单 位:元");
  jb.AddHeader("UNIT", std::move(head), {0, 0, 100, 20});
  jb.Properties().setValue("NeedAdjust", "TRUE");
  ASSERT_TRUE(jb.NeedAdjust());
  auto& shown = static_cast<TFixCell&>(*jb.GetHeader(jb.IndexOfHeader("UNIT")));
  EXPECT_FALSE(HasUnitHeadCell(Report("BB"))) << "BB has no unit head";

  // The task's unit switch passes the unit's name only; the balance passes text and decimals.
  task_.UnitCodeInUse = "2";
  task_.ApplyUnitToReports();
  EXPECT_EQ(shown.GetDisplayText(), "单  位:万元");
  EXPECT_EQ(jb.UnitDecimals, -1);
  EXPECT_EQ(GetUnitScale(jb), 1) << "the scale comes from the caption";

  jb.BalanceFlag = true;
  jb.FindDataCell("A1")->SetValue("1234.5");
  struct Step {
    const char* params;
    const char* headShown;
    int decimals;
    const char* a1Shown;
  } steps[] = {
      {"adjustheadstr=单  位:千元;dec=3", "单  位:千元", 3, "1,234.500"},
      {"adjustheadstr=单  位:万元;dec=", "单  位:万元", 3, "1,234.500"},  // empty dec keeps
      // Without a decimals override the unit in use (万元) gives its own.
      {"adjustheadstr=单  位:万元;dec=x", "单  位:万元", -1, "1,234.5000"},
      {"dec=0", "单 位:元", 0, "1,235"},
      {"", "单 位:元", -1, "1,234.5000"},
  };
  for (const Step& s : steps) {
    SetUnitAdjust(jb, s.params);
    EXPECT_EQ(shown.GetDisplayText(), s.headShown) << s.params;
    EXPECT_EQ(jb.UnitDecimals, s.decimals) << s.params;
    EXPECT_EQ(jb.FindDataCell("A1")->GetDisplayText(), s.a1Shown) << s.params;
  }

  // A head named by the report's setting wins over the headers.
  jb.Properties().setValue("AdjustDatahead", "C1");
  EXPECT_EQ(FindUnitHeadCell(jb), jb.FindCell("C1"));
  SetUnitAdjust(jb, "adjustheadstr=单  位:千元");
  EXPECT_EQ(static_cast<TFixCell*>(jb.FindCell("C1"))->GetDisplayText(), "单  位:千元");
  EXPECT_EQ(shown.GetDisplayText(), "单 位:元");
}

TEST_F(ReportHelpersTaskTest, ARecordOfTheMasterIsCopiedIntoTheDetailForm) {
  TReport& bb = Report("BB");
  TReport& jb = Report("JB");
  bb.Properties().setValue("masterdetail", "src=JB");
  IDataset& rows = *task_.ReportDataset("BB");
  int recNo[2] = {0, 0};
  const char* codes[2] = {"甲方", "乙方"};
  const char* amounts[2] = {"35", "700"};
  for (int i = 0; i < 2; ++i) {
    task_.AppendBbhRow(rows, kUnitPeriod, "U1", "0", false, false);
    rows.SetStringByName("B1", codes[i]);
    rows.SetStringByName("A1", amounts[i]);
    rows.Post(true);
    recNo[i] = rows.GetRecNo();
  }
  ASSERT_NE(recNo[0], recNo[1]);

  struct Case {
    std::string params;
    const char* a1;
    const char* b1;
  } cases[] = {
      {"planarrpf=BB;recno=" + std::to_string(recNo[1]), "700", "乙方"},
      {"planarrpf=bb;recno=" + std::to_string(recNo[0]), "35", "甲方"},  // any case
      {"planarrpf=BB", "", ""},                                            // no record number
      {"recno=" + std::to_string(recNo[0]), "", ""},                       // no report
      {"planarrpf=BB;recno=x", "", ""},                                    // -1: no record
      {"planarrpf=BB;recno=999", "", ""},                                  // no such record
      {"planarrpf=NONE;recno=" + std::to_string(recNo[0]), "", ""},        // unknown report
      {"planarrpf=JB;recno=1", "", ""},  // JB names no detail form
  };
  for (const Case& c : cases) {
    jb.FindDataCell("A1")->SetValue("");
    jb.FindDataCell("B1")->SetValue("");
    Report("XXB").CopyDataToDetailReport(c.params);  // the report asked only lends its task
    EXPECT_EQ(jb.FindDataCell("A1")->GetValue(), c.a1) << c.params;
    EXPECT_EQ(jb.FindDataCell("B1")->GetValue(), c.b1) << c.params;
  }

  // A detail cell whose field the master does not have keeps its value.
  jb.FindDataCell("B1")->SetPropText(jb.FindDataCell("B1")->GetPropText() +
                                     "\r\nDBFieldName=OTHER");
  jb.RebuildIndexes();
  jb.FindDataCell("B1")->SetValue("留");
  bb.CopyRecordToDetail("BB", recNo[0]);
  EXPECT_EQ(jb.FindDataCell("A1")->GetValue(), "35");
  EXPECT_EQ(jb.FindDataCell("B1")->GetValue(), "留");
}

}  // namespace
}  // namespace tw::model::testing
