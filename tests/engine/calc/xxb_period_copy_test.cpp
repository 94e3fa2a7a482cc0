/*
 * Checks copying a unit's information row from an earlier period into the current one. Each test
 * writes source rows into the dataset, keeps 202401-- selected as the target, runs the copy and
 * reads the target row back. Hooks on the formula provider can redirect the source period and see
 * which row is asked for. The last fixture turns a cell into a picture, so that the copy has to
 * deal with a local file as well as with field values.
 */
#include "engine/calc/xxb_period_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_funcs.h"
#include "engine/calc/loaded_calc_task.h"
#include "engine/calc/task_exp_provider.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"

namespace tw::engine {
namespace {

// The information table's unit row of U1: unit name (cell A1) and number B1, in 202312--,
// 202311-- and the current 202401--.
class XxbPeriodCopyTest : public testing::LoadedCalcTaskTest {
 protected:
  // The current period is selected last, after the source rows are written, because the copy fills
  // the row of the selected period.
  void SetUp() override {
    LoadedCalcTaskTest::SetUp();
    for (const char* bbq : {"202312--", "202311--"}) task_->AddBbhFields(bbq, "U1", "0", "", "");
    SetRow("202312--", "旧名称", "5");
    SetRow("202311--", "更早", "4");
    task_->SelectBbh("202401--", "U1", "0");
  }
  // A failed ASSERT leaves only this helper, not the calling test, and it compiles here only
  // because the function returns void.
  void SetRow(const char* bbq, const std::string& name, const std::string& b1) {
    model::IDataset& dataset = *task_->XxbProxy()->Dataset();
    ASSERT_TRUE(task_->LocateBbh(bbq, "U1", "0"));
    dataset.SetStringByName("USERNAME", name);
    dataset.SetStringByName("B1", b1);
    dataset.Post(true);
  }
  // Locates the target row again before reading, so the result doesn't depend on where the copy
  // left the dataset. A missing row gives "none", which differs from the "|" of a row with two
  // empty fields.
  std::string Row() {
    model::IDataset& dataset = *task_->XxbProxy()->Dataset();
    if (!task_->LocateBbh("202401--", "U1", "0")) return "none";
    return dataset.GetStringByName("USERNAME") + "|" + dataset.GetStringByName("B1");
  }
  // A cast to a reference throws if the task runs on another engine, so a wrong setup shows up
  // here and not as a null pointer later.
  TTaskExpProvider& Provider() {
    return dynamic_cast<TTaskCalcEngine&>(task_->Engine()).Provider();
  }
};

TEST_F(XxbPeriodCopyTest, TakingPartCellsGetThePreviousPeriodsValues) {
  struct Case {
    const char* autoGetPre;  // property text of B1
    const char* currentB1;
    bool onlyEmpty;
    const char* expected;
  } cases[] = {
      {"", "", false, "旧名称|5"},
      {"autoGetPre=true", "9", false, "旧名称|5"},
      {"autoGetPre=false", "9", false, "旧名称|9"},
      {"autoGetPre=TRUE", "9", false, "旧名称|9"},  // only "true" takes part
      {"", "9", true, "旧名称|9"},                    // a value is kept with onlyEmpty
      {"", "", true, "旧名称|5"},
  };
  model::TDataCell& b1 = *task_->FindReport("XXB")->FindDataCell("B1");
  for (const Case& c : cases) {
    // The name is emptied before each case, so its return shows that the copy ran even when B1
    // keeps its 9. The source holds 5 in B1, which tells a copied number from a kept one.
    SetRow("202401--", "", c.currentB1);
    b1.SetPropText(c.autoGetPre);
    task_->CopyXxbFromPrevPeriod(c.onlyEmpty);
    EXPECT_EQ(Row(), c.expected) << c.autoGetPre << "," << c.currentB1 << "," << c.onlyEmpty;
  }
}

TEST_F(XxbPeriodCopyTest, TheHostMayNameTheSourcePeriodAndLoadsItsRow) {
  std::string asked, loaded;
  // The hook receives the period worked out by the copy, 202312-- for a current 202401--, and may
  // replace it through the text argument.
  Provider().OnFindValue = [&](const std::string& taskId, const std::string& period,
                               std::string& text, int, const std::string& kind,
                               const std::string& type, const std::string& id) {
    asked = taskId + "|" + period + "|" + kind + "|" + type + "|" + id;
    text = "202311--";
  };
  Provider().OnNeedReportData = [&](model::TReportProxy& entry, const std::string& period, void*,
                                    const std::string& type, const std::string& id) {
    loaded = entry.RptName + "|" + period + "|" + type + "|" + id;
  };
  task_->CopyXxbFromPrevPeriod(false);
  EXPECT_EQ(asked, task_->GetTaskId() + "|202312--|findprebbq|0|U1");
  // The load is requested for the period the hook chose, not for the one first worked out.
  EXPECT_EQ(loaded, "XXB|202311--|0|U1");
  EXPECT_EQ(Row(), "更早|4");
}

TEST_F(XxbPeriodCopyTest, WithoutTheSourceRowNothingChanges) {
  SetRow("202401--", "一号单位", "8");
  Provider().OnFindValue = [](const std::string&, const std::string&, std::string& text, int,
                              const std::string&, const std::string&, const std::string&) {
    // No row was added for this period, so the copy finds no source and must leave both fields of
    // the target as they were.
    text = "201001--";
  };
  task_->CopyXxbFromPrevPeriod(false);
  EXPECT_EQ(Row(), "一号单位|8");
}

// B1 of the information table made a picture cell whose local copy the field B1FILE names; the
// row of 202312-- holds p.png.
class XxbPeriodFileCopyTest : public XxbPeriodCopyTest {
 protected:
  // The cell type is changed in the saved report file, so the file has to be edited first and the
  // task loaded from it afterwards.
  void SetUp() override {
    XxbPeriodCopyTest::SetUp();
    const std::string file = std::string(model::testing::kTaskDir) + "\\_Reports\\XXB.rpf";
    std::string text = core::file2str(file);
    const size_t cell = text.find("<cl r=0 c=1 t=N");
    ASSERT_NE(cell, std::string::npos);
    // Offset 14 is the N that ends the searched text "<cl r=0 c=1 t=N"; a change to that text
    // needs a new offset.
    text[cell + 14] = 'G';
    const size_t id = text.find("id=2\r\n", cell);
    ASSERT_NE(id, std::string::npos);
    // The six characters of "id=2" with its CR LF are skipped, so the new property starts on a
    // line of its own.
    text.insert(id + 6, "detailfield=B1FILE\r\n");
    ASSERT_NE(text.find("detailfield=B1FILE"), std::string::npos);
    core::str2file(text, file);
    // The task made by the base fixture was loaded from the unedited file. Its replacement needs
    // its unit rows added again, which the loop below does.
    task_ = std::make_unique<model::TTask>();
    task_->LoadFromFolder(model::testing::kTaskDir, nullptr, true, true);
    for (const char* bbq : {"202312--", "202401--"}) task_->AddBbhFields(bbq, "U1", "0", "一号单位", "");
    model::IDataset& dataset = *task_->XxbProxy()->Dataset();
    ASSERT_TRUE(task_->LocateBbh("202312--", "U1", "0"));
    dataset.SetStringByName("B1", kValue);
    dataset.SetStringByName("B1FILE", "data\\temp\\p.png");
    dataset.Post(true);
    task_->SelectBbh("202401--", "U1", "0");
  }
  // EXPECT is used because ASSERT can't appear in a function that returns a value; after a failed
  // search the read still goes ahead.
  std::string Field(const char* bbq, const char* field) {
    EXPECT_TRUE(task_->LocateBbh(bbq, "U1", "0"));
    return task_->XxbProxy()->Dataset()->GetStringByName(field);
  }
  std::string Temp(const std::string& name) { return root() + "/c/tasks/t1/data/temp/" + name; }
  // The text is compared whole: the copied B1 goes on saying p.png, while B1FILE names the new
  // file.
  static constexpr const char* kValue = "filename=p.png;filesize=5;zip=false";
};

// The copied row names a copy of its own beside the file; deleting that row recycles only its
// copy. Without the file the row names none (never the other row's file).
TEST_F(XxbPeriodFileCopyTest, TheCopiedRowGetsItsOwnFile) {
  WriteLocal("c/tasks/t1/data/temp/p.png", "bytes");
  task_->CopyXxbFromPrevPeriod(false);
  EXPECT_EQ(Field("202401--", "B1"), kValue);
  // The name p.png is taken in that folder, so the copy becomes p_0.png.
  EXPECT_EQ(Field("202401--", "B1FILE"), "data\\temp\\p_0.png");
  EXPECT_EQ(core::file2str(std::string(model::testing::kTaskDir) + "\\data\\temp\\p_0.png"), "bytes");
  EXPECT_EQ(Field("202312--", "B1FILE"), "data\\temp\\p.png");

  ASSERT_TRUE(task_->LocateBbh("202401--", "U1", "0"));
  task_->XxbProxy()->Dataset()->Delete();
  EXPECT_FALSE(std::filesystem::exists(Temp("p_0.png")));
  EXPECT_TRUE(std::filesystem::exists(Temp("p.png")));

  std::filesystem::remove(Temp("p.png"));
  // The target row was deleted above and must exist and be selected again before the second copy.
  // With p.png gone, the value is still copied but the file field stays empty.
  task_->AddBbhFields("202401--", "U1", "0", "一号单位", "");
  task_->SelectBbh("202401--", "U1", "0");
  task_->CopyXxbFromPrevPeriod(false);
  EXPECT_EQ(Field("202401--", "B1"), kValue);
  EXPECT_EQ(Field("202401--", "B1FILE"), "");
}

}  // namespace
}  // namespace tw::engine
