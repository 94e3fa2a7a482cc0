#include "engine/balance/task_balance_link.h"

#include <gtest/gtest.h>

#include "core/string_map.h"
#include "engine/balance/task_balance.h"
#include "engine/balance/task_bound_balance.h"
#include "engine/calc/task_exp_provider.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/defs/mem_table.h"
#include "model/report/report.h"
#include "model/task/task.h"
#include "model/task/task_balance_seam.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::engine {
namespace {

using namespace model::testing;

// The model tests' task folder with balance settings keeping one decimal; JB's A1 keeps 3.
class TaskBalanceLinkTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::string text = kTaskFileText;
    const std::string options = "<option>\r\n";
    text.insert(text.find(options) + options.size(), "AdjustRate=1000\r\nReserveredDec=1\r\n");
    WriteTaskFolder(text);
    task = std::make_unique<model::TTask>();
    task->LoadFromFolder(kTaskDir, nullptr, true, true);
    task->FindReport("JB")->Properties().setValue("NeedAdjust", "true");
    task->FindReport("JB")->FindDataCell("A1")->SetDecLen(3);
    task->SetHostValueGetter([this](const std::string& name) {
      return name == "dataset" ? dataset : std::string();
    });
  }
  void TearDown() override {
    task.reset();
    model::SetTaskBalanceCreator(nullptr);
    SetBalanceDataFactory(nullptr);
    TempRootTest::TearDown();
  }
  int JbA1Decimals() {
    model::TReport& jb = *task->FindReport("JB");
    return task->GetCellDecimals(jb, *jb.FindDataCell("A1"));
  }

  std::string dataset = "main";
  std::unique_ptr<model::TTask> task;
};

TEST_F(TaskBalanceLinkTest, WithoutAnEngineTheTaskHasNoBalance) {
  EXPECT_FALSE(task->GetTaskBalance());
  EXPECT_FALSE(task->IsRoundBalanceMode());
  EXPECT_EQ(JbA1Decimals(), 3);
  TTaskExpProvider provider(*task);
  EXPECT_EQ(provider.GetBalanceDecimals(), -1);
  // The balanced data set without an engine: the kept decimals are the task's setting.
  for (const char* kept : {"1", "3"}) {
    task->Options().setValue("ReserveredDec", kept);
    dataset = "swph";
    EXPECT_TRUE(task->IsRoundBalanceMode());
    EXPECT_EQ(task->GetDefaultDecimals(), std::stoi(kept));
    EXPECT_EQ(JbA1Decimals(), std::stoi(kept));
    EXPECT_EQ(provider.GetBalanceDecimals(), std::stoi(kept));
  }
}

TEST_F(TaskBalanceLinkTest, TheRegisteredBalanceIsMadeOnceAndGivesItsDecimals) {
  RegisterTaskBalance();
  SetBalanceDataFactory(core::Ref<IRptBalanceDataFactory>(new TRptBalanceDataFactoryImpl));
  core::Ref<ITaskBalance> balance = TaskBalanceOf(*task);
  ASSERT_TRUE(balance);
  EXPECT_EQ(TaskBalanceOf(*task), balance);
  TRoundBalanceOption option;
  balance->GetOption(option);
  EXPECT_EQ(option.ReserveredDec, 1);

  // Outside the balance state only the balanced data set counts.
  EXPECT_FALSE(task->IsRoundBalanceMode());
  EXPECT_EQ(JbA1Decimals(), 3);
  dataset = "SWPH";
  EXPECT_TRUE(task->IsRoundBalanceMode());
  EXPECT_EQ(task->GetDefaultDecimals(), 1);
  EXPECT_EQ(JbA1Decimals(), 1);
  EXPECT_EQ(task->GetDecimalsOfCellRef("jb->A1", ""), 1);
  EXPECT_EQ(task->GetDecimalsOfCellRef("A1", "JB"), 1);
  EXPECT_EQ(task->GetDecimalsOfCellRef("JB->Z9", ""), 1);  // no such cell: the default

  dataset = "main";
  balance->BalanceByNames("*");
  EXPECT_TRUE(task->IsRoundBalanceMode());
  EXPECT_EQ(JbA1Decimals(), 1);
  balance->EndBalanceByNames("*");
  EXPECT_FALSE(task->IsRoundBalanceMode());
  EXPECT_EQ(JbA1Decimals(), 3);

  // The formulas of the task compare with the balance's decimals while it is in balance mode.
  TTaskExpProvider provider(*task);
  EXPECT_EQ(provider.GetBalanceDecimals(), -1);
  dataset = "SWPH";
  EXPECT_EQ(provider.GetBalanceDecimals(), 1);
  dataset = "main";

  // Let go: the next request makes a new one. A task that ends while balancing ends cleanly.
  balance = nullptr;
  task->ClearTaskBalance();
  balance = TaskBalanceOf(*task);
  ASSERT_TRUE(balance);
  balance->BalanceByNames("*");
  balance = nullptr;
  task.reset();
}

// A record set's number fields keep the decimals each cell shows, outside the balance, with the
// balanced data set and while balancing; the host is asked for its data set at most once per
// definition, not once per cell.
TEST_F(TaskBalanceLinkTest, RecordSetFieldsKeepTheDecimalsTheirCellsShow) {
  RegisterTaskBalance();
  SetBalanceDataFactory(core::Ref<IRptBalanceDataFactory>(new TRptBalanceDataFactoryImpl));
  model::TReport& jb = *task->FindReport("JB");
  jb.SetRowCount(4);
  jb.SetColCount(4);
  const struct {
    const char* type;
    int decimals;
  } added[] = {{"N", 0}, {"N", 5}, {"I", 2}, {"C", 4}, {"N", 2}, {"D", 1}};
  for (int i = 0; i < 6; ++i) {
    auto& cell = static_cast<model::TDataCell&>(jb.PlaceNewCell("N", 2 + i / 4, i % 4));
    cell.SetDataType(added[i].type[0]);
    cell.SetFieldName("F" + std::to_string(i));
    cell.SetDecLen(added[i].decimals);
    cell.SetDataLen(12);
  }
  jb.RebuildIndexes();
  int asks = 0;
  task->SetHostValueGetter([&](const std::string& name) {
    ++asks;
    return name == "dataset" ? dataset : std::string();
  });
  core::Ref<ITaskBalance> balance = TaskBalanceOf(*task);
  ASSERT_TRUE(balance);
  for (int state = 0; state < 3; ++state) {
    dataset = state == 1 ? "SWPH" : "main";
    if (state == 2) balance->BalanceByNames("*");
    core::Ref<model::IDataset> records(new model::TMemTabDataSet());
    asks = 0;
    model::TDefineRpDataset().DefineFields(&jb, records.get(), false, "");
    EXPECT_LE(asks, 1) << state;
    core::Ref<model::IMetaData> meta = records->GetMetaData();
    for (int i = 0; i < jb.getDataCellCount(); ++i) {
      model::TDataCell& cell = *jb.getDataICell(i);
      const char type = cell.GetDataType();
      const int shown = type == 'I' || type == 'N' ? task->GetCellDecimals(jb, cell) : 0;
      model::TFieldInfo info;
      ASSERT_TRUE(meta->getFieldInfoByName(cell.GetDbFieldName(), &info)) << cell.GetDbFieldName();
      EXPECT_EQ(info.decimals, std::max(shown, 0)) << state << " " << cell.GetDbFieldName();
    }
    if (state == 2) balance->EndBalanceByNames("*");
  }
  // The balance changed what the number cells show, and the fields followed.
  dataset = "SWPH";
  EXPECT_EQ(JbA1Decimals(), 1);
  balance = nullptr;
}

}  // namespace
}  // namespace tw::engine
