/*
 * Calculates a planar report over an in-memory data set and checks its data rows, summary rows and
 * total row. The fixture sets up the plan and its formula first, then the data set whose fields
 * are defined from the plan, then the factory that hands out the rows. A test adds or deletes
 * rows, calls Calc and reads the outcome as short texts. Edits and reads share the one cursor of
 * rows_, so reading moves the current row.
 */
#include "engine/calc/report_exp_mgr2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/string_map.h"
#include "formula/zz2hz.h"
#include "model/defs/mem_table.h"
#include "model/report/exp_compile_helper.h"
#include "model/report/report_managers.h"
#include "model/task/data/report_data2.h"
#include "model/task/data/report_data_factory.h"
#include "model/task/report_data_fixture.h"
#include "support/raised_message.h"

namespace tw::engine {
namespace {

using model::testing::DataTask;

// The variable-length report "PLAN" (code A1 over a two-level group, summed number B1) with a
// formula cell C1 = B1*2 and a total row.
class PlanarCalcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterReportManagers();
    task_ = std::make_unique<DataTask>();
    task_->Host.Codes.Entries = {{"01", "一"}, {"0101", "一一"}, {"0102", "一二"}, {"02", "二"}};
    model::TReport2& plan = task_->Plan();
    plan.SetRowCount(2);  // the last row, below the data row, is the total row
    plan.SetColCount(3);
    auto& c1 = static_cast<model::TDataCell&>(plan.PlaceNewCell("N", 0, 2));
    c1.SetDataType('N');
    c1.SetName("C1");
    c1.SetFieldName("C1");
    c1.SetDataLen(12);
    c1.SetDecLen(2);
    // C1Field is added after an existing property line, so an override has to begin with its own
    // line break; B1Field is the whole text and needs none.
    c1.SetPropText("IsAutoSum=false" + C1Field());
    plan.RebuildIndexes();
    plan.FindDataCell("B1")->SetPropText(B1Field());  // summed
    model::TZZ2HzCheck check(plan);
    TZz2Hz converter;
    converter.Checker = &check;
    // The formula is kept as a pair, the text as written and its converted form.
    c1.EnsureCellExp().Exp = {"B1*2", converter.Convert("B1*2")};
    plan.HasExpressions = true;
    core::Ref<model::IDataset> dataset(new model::TMemTabDataSet());
    // The fields are defined from the plan, so C1 and the DBFieldName lines of both cells must be
    // set by now.
    model::TDefineRpDataset(6).DefineFields(&plan, dataset.get(), false, "");
    dataset->setTag("MAININDEX");
    task_->Datasets[1] = dataset;
    factory_ = std::make_unique<model::TReportDataFactory_db>(*task_);
    factory_->Install();
    // A plain pointer the fixture does not delete; the cast gives null if the factory hands out
    // another kind of data.
    rows_ = dynamic_cast<model::TReportData2Impl*>(factory_->FindData("PLAN"));
    ASSERT_NE(rows_, nullptr);
  }
  // The creators are global, so they are cleared for tests that run later in the same process.
  void TearDown() override { model::SetReportManagerCreators(nullptr, nullptr); }
  // Property lines that give B1 and C1 field names of their own (none here).
  virtual std::string B1Field() { return {}; }
  virtual std::string C1Field() { return {}; }

  void AddRow(const char* code, const char* value) {
    rows_->AppendRow();
    rows_->SetStringByName("A1", code);
    rows_->SetStringByName("B1", value);
    rows_->Post();
  }
  void Calc() { task_->Plan().GetExpMgr()->CalcAll(nullptr); }
  // "code:B1:C1" of every row in code order, summary rows marked "*". Entered values keep
  // their text; calculated ones are formatted.
  std::vector<std::string> Rows() {
    // Rows are appended in entry order, so they are sorted first: a 0101 entered after 02 is still
    // listed before it.
    rows_->Resort();
    std::vector<std::string> out;
    for (rows_->First(); !rows_->Eof(); rows_->Next())
      out.push_back(Field("A1") + ":" + Field("B1") + ":" + Field("C1") +
                    (rows_->IsOptionSet() ? "*" : ""));
    return out;
  }
  std::string Total() {
    // A successful seek leaves the total row current, and that is the row the Field calls then
    // read.
    if (!rows_->SeekHjRow(false)) return "none";
    return Field("B1") + ":" + Field("C1");
  }
  std::string Field(const char* name) {
    std::string text = rows_->GetStringByName(name);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Deletes just the first row with the code and returns at once, so the walk never goes on over a
  // changed row set. Two rows sharing a code need two calls.
  bool DeleteCode(const std::string& code) {
    for (rows_->First(); !rows_->Eof(); rows_->Next())
      if (Field("A1") == code) {
        rows_->Delete();
        return true;
      }
    return false;
  }

  std::unique_ptr<DataTask> task_;
  std::unique_ptr<model::TReportDataFactory_db> factory_;
  model::TReportData2Impl* rows_ = nullptr;
};

TEST_F(PlanarCalcTest, OnlyPlanarReportsGetTheRowManager) {
  EXPECT_NE(dynamic_cast<TReportExpMgr2*>(task_->Plan().GetExpMgr()), nullptr);
  EXPECT_EQ(dynamic_cast<TReportExpMgr2*>(task_->Reports[0]->GetExpMgr()), nullptr);
  try {
    TReportExpMgr2 refused(*task_->Reports[0]);
    FAIL() << "a fixed report was taken";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "");
  }
}

TEST_F(PlanarCalcTest, EveryRowIsCalculatedAndTheTotalRowFollowsInsertsAndDeletes) {
  AddRow("01", "5");
  AddRow("02", "7");
  Calc();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01:5:10.00", "02:7:14.00"}));
  EXPECT_EQ(Total(), "12.00:24.00");

  AddRow("0101", "1.5");
  Calc();
  EXPECT_EQ(Total(), "13.50:27.00");
  ASSERT_TRUE(DeleteCode("02"));
  Calc();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01:5:10.00", "0101:1.5:3.00"}));
  EXPECT_EQ(Total(), "6.50:13.00");
  ASSERT_TRUE(DeleteCode("01"));
  ASSERT_TRUE(DeleteCode("0101"));
  Calc();
  // With no data rows left the total row stays and shows zeros; if it were gone, Total would give
  // "none".
  EXPECT_EQ(Total(), "0.00:0.00");
}

// Cells whose record-set fields are named apart from the cells: formulas still read and write
// them by cell name.
class PlanarFieldNamesTest : public PlanarCalcTest {
 protected:
  std::string B1Field() override { return "DBFieldName=AMT"; }
  std::string C1Field() override { return "\r\nDBFieldName=DBL"; }
};

TEST_F(PlanarFieldNamesTest, FormulasReadAndWriteTheCellsFields) {
  AddRow("01", "5");
  AddRow("02", "7");
  Calc();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01:5:10.00", "02:7:14.00"}));
  EXPECT_EQ(Total(), "12.00:24.00");
  // Total left the cursor on the total row, so it has to go back to the data row before the fields
  // are read.
  rows_->First();
  EXPECT_EQ(rows_->View().GetStringByName("AMT"), "5");
  EXPECT_NE(rows_->View().GetStringByName("DBL").find("10.00"), std::string::npos);
}

TEST_F(PlanarFieldNamesTest, FormulasFollowFieldNamesChangedBetweenCalculations) {
  AddRow("01", "5");
  Calc();
  // The two cells trade fields: B1 now reads DBL (10.00), C1 writes AMT.
  task_->Plan().FindDataCell("B1")->SetPropText("DBFieldName=DBL");
  task_->Plan().FindDataCell("C1")->SetPropText("IsAutoSum=false\r\nDBFieldName=AMT");
  Calc();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01:10.00:20.00"}));
  rows_->First();
  // AMT held the entered 5 before the trade and now holds C1's result, 10.00 * 2.
  EXPECT_EQ(rows_->View().GetStringByName("AMT"), "20.00");
}

TEST_F(PlanarCalcTest, SummaryRowsSumTheirChildCodes) {
  task_->Plan().SubTotals = true;
  AddRow("0101", "5");
  AddRow("0102", "7");
  AddRow("02", "3");
  Calc();
  // The parent's summary row is made; the totals hold the entered rows only.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01:12.00:24.00*", "0101:5:10.00",
                                               "0102:7:14.00", "02:3:6.00"}));
  // 5 + 7 + 3 = 15; counting the summary row's 12 as well would give 27.
  EXPECT_EQ(Total(), "15.00:30.00");

  ASSERT_TRUE(DeleteCode("0102"));
  AddRow("0101", "1");
  Calc();
  // The summary row is refreshed to 5 + 1 = 6, while the two rows sharing code 0101 stay separate.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01:6.00:12.00*", "0101:5:10.00",
                                               "0101:1:2.00", "02:3:6.00"}));
  EXPECT_EQ(Total(), "9.00:18.00");

  // Without children left the summary row goes.
  ASSERT_TRUE(DeleteCode("0101"));
  ASSERT_TRUE(DeleteCode("0101"));
  Calc();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"02:3:6.00"}));
  EXPECT_EQ(Total(), "3.00:6.00");
}

TEST_F(PlanarCalcTest, AOneLevelGroupDropsTheSummaryRows) {
  task_->Plan().SubTotals = true;
  AddRow("0101", "5");
  Calc();
  ASSERT_EQ(Rows().size(), 2u);
  // With no longer codes the group has a single level, so no summary row is made although
  // SubTotals is still on.
  task_->Host.Codes.Entries = {{"01", "一"}, {"02", "二"}};
  ASSERT_TRUE(DeleteCode("0101"));
  AddRow("02", "4");
  Calc();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"02:4:8.00"}));
  EXPECT_EQ(Total(), "4.00:8.00");
}

// MakeRowSerial takes the record numbers of the neighbours, -1 where there is none, and divides
// the gap between their serials among the new rows. Between 100 and 300 a single row gets 200, and
// the second of three gets 100 + 2 * (200 / 4) = 200.
TEST_F(PlanarCalcTest, RowSerialsLieBetweenTheNeighboursSerials) {
  auto& mgr = dynamic_cast<TReportExpMgr2&>(*task_->Plan().GetExpMgr());
  AddRow("01", "100");
  const int first = rows_->GetRecNo();
  AddRow("02", "300");
  const int second = rows_->GetRecNo();
  EXPECT_EQ(mgr.MakeRowSerial(first, second, 1, 1), "");  // no "serialCell"
  task_->Plan().Properties().setValue("serialCell", "B1");
  struct Case {
    int before, after, count, position;
    const char* serial;
  } cases[] = {
      {first, second, 1, 1, "0000000000000200"},
      {-1, -1, 1, 1, "0000000000200000"},
      {first, -1, 1, 1, "0000050000000099"},
      {first, second, 3, 2, "0000000000000200"},
  };
  for (const Case& c : cases) {
    rows_->SetRecNo(second);
    EXPECT_EQ(mgr.MakeRowSerial(c.before, c.after, c.count, c.position), c.serial);
    EXPECT_EQ(rows_->GetRecNo(), second);  // the current row stays
  }
  // 200000 serials cannot fit into the gap of 200 between the neighbours, so the call throws; the
  // current row is put back on that path too.
  EXPECT_EQ(tw::testing::RaisedMessage([&] { mgr.MakeRowSerial(first, second, 200000, 1); }),
            "Too many data, please extend the capacity!");
  EXPECT_EQ(rows_->GetRecNo(), second);
}

}  // namespace
}  // namespace tw::engine
