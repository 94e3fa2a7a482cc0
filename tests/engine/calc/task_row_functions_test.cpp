// The task formula context's functions over the rows of a planar report, over a task folder
// written by our own writers: conditional sums and counts, total-row values, cells of the
// previous period, the duplicate searches of W, and the unit's check tag and custom
// properties.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/string_map.h"
#include "engine/calc/calc_task_folder.h"
#include "engine/calc/task_calc_engine.h"
#include "engine/calc/task_exp_provider.h"
#include "formula/data_rec.h"
#include "formula/zz2hz.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/fixed_cells.h"
#include "model/prop_text.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/report/analysis_areas.h"
#include "model/task/task_folder.h"
#include "support/compiled_formula.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::engine {
namespace {

using namespace model::testing;

constexpr const char* kPrev = "202401--";
constexpr const char* kBbq = "202402--";

// "BB": code A2 (the key cell), summed amount B2 and number C2 under a caption row, and a
// total row that shows B2's total (an empty cell) but not C2's (a dash).
std::unique_ptr<model::TReport> MakeTotalPlanar() {
  auto report = std::make_unique<model::TReport2>();
  report->Name = "BB";
  report->SetRowCount(3);
  report->SetColCount(3);
  const char* captions[] = {"Text=代码", "Text=金额", "Text=数量"};
  for (int col = 0; col < 3; ++col)
    static_cast<model::TFixCell&>(report->PlaceNewCell("", 0, col)).SetPropText(captions[col]);
  PlaceData(*report, 1, 0, 'C', "A2", 5).SetDataLen(6);
  PlaceData(*report, 1, 1, 'N', "B2", 6);
  PlaceData(*report, 1, 2, 'N', "C2", 7);
  static_cast<model::TFixCell&>(report->PlaceNewCell("", 2, 0)).SetPropText("Text=合计");
  static_cast<model::TFixCell&>(report->PlaceNewCell("", 2, 1)).SetPropText("Text=");
  static_cast<model::TFixCell&>(report->PlaceNewCell("", 2, 2)).SetPropText("Text=-");
  report->Properties().setValue("D2KeyCells", "A2");
  report->RebuildIndexes();
  return report;
}

struct Row {
  const char* code;
  const char* amount;
  const char* count;
};

class TaskRowFunctionsTest : public testing::CalcTaskFolderTest {
 protected:
  void SetUp() override {
    CalcTaskFolderTest::SetUp();
    WriteFolder(MakeBasic(), MakeTotalPlanar());
    task_ = std::make_unique<model::TTask>();
    task_->LoadFromFolder(kTaskDir, nullptr, true, true);
    for (const char* bbq : {kPrev, kBbq}) task_->AddBbhFields(bbq, "U1", "0", "一号单位", "");
    Enter(kPrev, "5", {{"01", "5", "1"}, {"02", "7", "2"}});
    Enter(kBbq, "8", {{"01", "10", "1"}, {"02", "20", "2"}, {"03", "30", "3"}});
    provider_ = &dynamic_cast<TTaskCalcEngine&>(task_->Engine()).Provider();
  }
  void TearDown() override {
    task_.reset();
    CalcTaskFolderTest::TearDown();
  }

  // The unit's values in a period: JB's A1 and BB's rows, with the total row calculated.
  void Enter(const char* bbq, const char* a1, const std::vector<Row>& rows) {
    task_->SelectBbh(bbq, "U1", "0");
    model::TReportProxy& jb = *task_->FindReportProxy("JB");
    jb.GetReport()->FindDataCell("A1")->SetValue(a1);
    jb.SaveCurrentData();
    for (const Row& row : rows) AddRow(row);
    task_->FindReportProxy("BB")->CalcReport(nullptr);
  }
  void AddRow(const Row& row) {
    model::IRpData2& bb = Rows();
    bb.AppendRow();
    bb.SetStringByName("A2", row.code);
    bb.SetStringByName("B2", row.amount);
    bb.SetStringByName("C2", row.count);
    bb.Post();
  }
  model::IRpData2& Rows() { return *task_->FindReportProxy("BB")->GetPlanarData(); }
  // BB's current row becomes the row of the code.
  void GoToCode(const std::string& code) {
    model::IRpData2& bb = Rows();
    for (bb.First(); !bb.Eof(); bb.Next())
      if (model::TrimText(bb.GetStringByName("A2")) == code) return;
    FAIL() << "no row " << code;
  }
  // A formula evaluated in a report for its current row, as its cell would show it.
  std::string Eval(const char* report, const std::string& formula) {
    return task_->FindReportProxy(report)->EvaluateExp(formula);
  }
  std::string Call(int index, const std::vector<std::string>& texts,
                   const std::vector<int>& numbers = {}) {
    std::vector<TDataRec> values(texts.size() + numbers.size());
    TExpParams params;
    for (size_t i = 0; i < texts.size(); ++i) SetDataRecString(&values[i], texts[i]);
    for (size_t i = 0; i < numbers.size(); ++i)
      SetDataRecInt(&values[texts.size() + i], numbers[i]);
    for (TDataRec& value : values) params.push_back(&value);
    TDataRec result;
    provider_->CallFunction(index, params, &result);
    return DataRecToDisplayText(&result);
  }

  // Made once the engine is registered: a task takes its engine when it is made.
  std::unique_ptr<model::TTask> task_;
  TTaskExpProvider* provider_ = nullptr;
};

TEST_F(TaskRowFunctionsTest, ConditionalSumsAndCountsNeverCountTheTotalRow) {
  struct Case {
    const char* formula;
    const char* shown;
  } cases[] = {
      {"SUMIF(\"BB\", BB->B2, BB->B2 > 15)", "50"},  // the total row (60) also passes
      {"SUMIF(\"bb\", BB->B2 * 2, BB->A2 = \"01\")", "20"},
      {"SUMIF(\"BB\", BB->B2, BB->B2 > 100)", "0"},
      {"COUNTIF(\"BB\", BB->B2 > 15)", "2"},
      {"COUNTIF(\"BB\", TRUE)", "3"},
      {"SUMIF(\"JB\", A1, TRUE)", ""},  // not a planar report: the empty value
      {"COUNTIF(\"JB\", TRUE)", "0"},
      {"SUMIF(\"NONE\", A1, TRUE)", ""},
  };
  GoToCode("02");
  const int recNo = Rows().GetRecNo();
  for (const Case& c : cases) {
    EXPECT_EQ(Eval("JB", c.formula), c.shown) << c.formula;
    EXPECT_EQ(Rows().GetRecNo(), recNo) << c.formula;  // the row position is put back
  }
  // Evaluated inside BB itself, the walk leaves the row being calculated where it was.
  EXPECT_EQ(Eval("BB", "COUNTIF(\"BB\", B2 >= B2) + SUMIF(\"BB\", 1, TRUE)"), "6");
  EXPECT_EQ(model::TrimText(Rows().GetStringByName("A2")), "02");
  EXPECT_EQ(provider_->DefaultReportName(), "BB");
}

TEST_F(TaskRowFunctionsTest, AnErrorValueEndsTheSum) {
  TDataRec result;
  std::vector<TDataRec> args(3);
  SetDataRecString(&args[0], "BB");
  SetDataRecString(&args[1], std::string(1, 'N') + kSep + kErrorText);
  SetDataRecString(&args[2], std::string(1, 'L') + kSep + "T");
  provider_->CallFunction(48, {&args[0], &args[1], &args[2]}, &result);
  EXPECT_EQ(result.Kind, dkError);
}

TEST_F(TaskRowFunctionsTest, TotalRowValuesOfUnitsAndPeriods) {
  std::vector<std::string> asked;
  provider_->OnNeedReportData = [&asked](model::TReportProxy& entry, const std::string& period,
                                         void*, const std::string& type,
                                         const std::string& unit) {
    asked.push_back(entry.RptName + "|" + period + "|" + type + "|" + unit);
  };
  struct Case {
    const char* reference;
    const char* shown;
  } cases[] = {
      {"BB->B2", "60"},
      {"bb->B2", "60"},
      {"@-1BB->B2", "12"},
      {"202401--:U1:BB->B2", "12"},
      {":U1:BB->B2", "60"},
      {"BB->C2", ""},      // not shown on the total row
      {":U9:BB->B2", "0"},  // a unit without a total row
      {":*U1:BB->B2", "0"},  // the summary unit U1 has none either
      {"JB->A1", "0"},       // not a planar report
      {"NONE->A1", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(90, {c.reference}), c.shown) << c.reference;
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[0], std::string("BB|") + kBbq + "|0|U1");
  EXPECT_EQ(asked[2], std::string("BB|") + kPrev + "|0|U1");
  EXPECT_EQ(tw::testing::RaisedMessage([&] { Call(90, {"B2"}); }),
            "合计行函数里表元必须带上表名!");
  // In a formula the failure is the error value.
  EXPECT_EQ(Eval("JB", "GETHJH(\"B2\")"), "");
  EXPECT_EQ(Eval("JB", "GETHJH(\"BB->B2\") + 1"), "61");
}

TEST_F(TaskRowFunctionsTest, CellsOfThePreviousPeriodMatchTheCurrentRow) {
  provider_->SetDefaultReportName("BB");
  GoToCode("02");
  EXPECT_EQ(Call(117, {"BB->B2"}, {-1}), "7");
  EXPECT_EQ(Call(117, {"B2"}, {-1}), "7");
  EXPECT_EQ(Call(101, {"BB->B2"}, {0, -1}), "7");
  EXPECT_EQ(Call(117, {"BB->B2"}, {0}), "20");
  GoToCode("03");
  EXPECT_EQ(Call(117, {"BB->B2"}, {-1}), "");  // the previous period has no row 03
  ASSERT_TRUE(Rows().SeekHjRow(false));
  EXPECT_EQ(Call(117, {"BB->B2"}, {-1}), "12");  // the total row matches the total row
  GoToCode("02");
  EXPECT_EQ(Call(117, {"JB->A1"}, {-1}), "5");  // a fixed report reads the previous period
  EXPECT_EQ(Call(117, {"CAL->A1"}, {-1}), "");  // no data report
  EXPECT_EQ(model::TrimText(Rows().GetStringByName("A2")), "02");
  // Without key cells an ordinary row cannot be matched.
  task_->FindReportProxy("BB")->GetPlanarReport()->KeyCells.clear();
  EXPECT_EQ(Call(117, {"BB->B2"}, {-1}), "");
}

TEST_F(TaskRowFunctionsTest, WExistFindsAnotherRowWithTheSameValue) {
  AddRow({"04", "20", "9"});
  provider_->SetDefaultReportName("BB");
  GoToCode("02");
  struct Case {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{"WEXIST", "B2"}, "T"},
      {{"wexist", "B2", "", "'同额:'^A2"}, "同额:04"},
      {{"WEXIST", "B2", "bbq=*;bbh=U1;btype=*", "A2"}, "04"},
      {{"WEXIST", "A2", "", "A2"}, ""},     // codes differ from row to row
      {{"WEXIST", "B2", "", "A2", "B2 - 10 + 10"}, "04"},
      {{"WEXIST", "NOSUCH("}, ""},
      {{"WEXIST", "B2", "bbh=U2"}, ""},  // another unit: not searched here
      {{"OTHER", "B2"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Call(152, c.args), c.shown) << c.args[0] << " " << c.args[1];
  EXPECT_EQ(model::TrimText(Rows().GetStringByName("A2")), "02");
  // As a formula of the report.
  EXPECT_EQ(Eval("BB", "W(\"WEXIST\", \"B2\", \"\", \"'第'^A2^'行'\")"), "第04行");
  GoToCode("01");
  EXPECT_EQ(Call(152, {"WEXIST", "B2"}), "");  // only its own row has 10

  // A summary row is no duplicate.
  GoToCode("04");
  Rows().SetStringByName("OPTION", "1");
  Rows().Post();
  GoToCode("02");
  EXPECT_EQ(Call(152, {"WEXIST", "B2", "", "A2"}), "");
}

TEST_F(TaskRowFunctionsTest, WExistAsksTheServerForOtherUnitsWithQuotedValues) {
  AddRow({"a;x=1", "40", "4"});
  provider_->SetDefaultReportName("BB");
  GoToCode("a;x=1");
  std::string request;
  provider_->OnServerRequest = [&request](const std::string& text, std::string& result) {
    request = text;
    result = "远端重复";
  };
  EXPECT_EQ(Call(152, {"WEXIST", "A2", "bbh=U2;bbq=*"}), "远端重复");
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(request);
  EXPECT_EQ(pairs.count(), 6) << request;
  EXPECT_EQ(pairs.getValueDef("act", ""), "WEXIST");
  EXPECT_EQ(pairs.getValueDef("defrpt", ""), "BB");
  EXPECT_EQ(pairs.getValueDef("bbhexp", ""), "A2");
  EXPECT_EQ(pairs.getValueDef("bbhexpvalue", ""), "a;x=1");
  EXPECT_EQ(pairs.getValueDef("bbhoption", ""), "bbh=U2;bbq=*");
  EXPECT_EQ(pairs.getValueDef("bbhcaption", ""), "TRUE");
  EXPECT_FALSE(pairs.exists("x"));
  // Naming the current unit keeps the search here: the server is not asked.
  request.clear();
  EXPECT_EQ(Call(152, {"WEXIST", "A2", "bbh=U1;btype=0"}), "");
  EXPECT_EQ(request, "");
}

TEST_F(TaskRowFunctionsTest, WSameFindsRowsWithTheSameKeyAndOtherValues) {
  AddRow({"04", "25", "2"});
  AddRow({"05", "20", "2"});
  provider_->SetDefaultReportName("BB");
  GoToCode("02");
  EXPECT_EQ(Call(152, {"WSAME", "*C2,B2", "", "A2"}), "04");
  EXPECT_EQ(Call(152, {"WSAME", "*C2,*B2,A2", "", "'行'^A2"}), "行05");
  EXPECT_EQ(Call(152, {"WSAME", "*C2", "", "A2"}), "");  // nothing else may differ
  EXPECT_EQ(Call(152, {"WSAME", "*C2,NOSUCH(", "", "A2"}), "ERR");
  std::string request;
  provider_->OnServerRequest = [&request](const std::string& text, std::string& result) {
    request = text;
    result = "U2\t03";
  };
  EXPECT_EQ(Call(152, {"WSAME", "*A2,B2", "bbh=*"}), "U2\r\n03");
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(request);
  EXPECT_EQ(pairs.getValueDef("act", ""), "WSAME");
  EXPECT_EQ(pairs.getValueDef("bbhcells", ""), "*A2,B2");
  core::TStringMap values(";", "=");
  values.mergeStr(pairs.getValueDef("bbhcellsvalue", ""));
  EXPECT_EQ(model::TrimText(values.getValueDef("*A2", "")), "02");
  EXPECT_EQ(values.getValueDef("B2", ""), "20");
  EXPECT_EQ(pairs.getValueDef("bbhcaption", ""), "T(0)^\",\"^ID()^\",\"^NAME()");
}

TEST_F(TaskRowFunctionsTest, WSameStopsAfterTenRows) {
  for (int i = 0; i < 12; ++i) {
    const std::string code = "1" + std::to_string(10 + i);
    const std::string amount = std::to_string(100 + i);
    AddRow({code.c_str(), amount.c_str(), "2"});
  }
  provider_->SetDefaultReportName("BB");
  GoToCode("02");
  const std::string found = Call(152, {"WSAME", "*C2,B2", "", "A2"});
  EXPECT_EQ(found, "110\r\n111\r\n112\r\n113\r\n114\r\n115\r\n116\r\n117\r\n118\r\n119");
}

TEST_F(TaskRowFunctionsTest, CheckTagAndCustomProperties) {
  task_->SelectBbh(kBbq, "U1", "0");
  // The tag is read as the unit's row was when the unit was selected.
  task_->SetBbhOptionFlag(kBbq, "U1", true, "0");
  task_->SelectBbh(kBbq, "U1", "0");
  EXPECT_EQ(Call(103, {}), "T");
  task_->SetBbhOptionFlag(kBbq, "U1", false, "0");
  task_->SelectBbh(kBbq, "U1", "0");
  EXPECT_EQ(Call(103, {}), "F");

  task_->Options().setValue("region", "东区");
  provider_->SetDefaultReportName("BB");
  struct Case {
    const char* scope;
    const char* object;
    const char* key;
    const char* shown;
  } cases[] = {
      {"task", "", "region", "东区"},      {"TASK", "", "none", ""},
      {"report", "BB", "D2KeyCells", "A2"}, {"Report", "NONE", "D2KeyCells", ""},
      {"cell", "BB->B2", "id", "6"},        {"cell", "B2", "id", "6"},
      {"cell", "BB->Z9", "id", ""},         {"other", "BB", "id", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Call(148, {c.scope, c.object, c.key}), c.shown) << c.scope << c.object;
  // Reading a property leaves the task's choice of planar report views as it was.
  task_->GetITask(true);
  EXPECT_EQ(Call(148, {"report", "BB", "D2KeyCells"}), "A2");
  EXPECT_TRUE(task_->Report2UseView());
}

}  // namespace
}  // namespace tw::engine

namespace tw::engine {
namespace {

TEST_F(TaskRowFunctionsTest, AnalysisAreasSumTheUnitsOrdinaryRowsIntoTheReport) {
  task_->SelectBbh(kBbq, "U1", "0");
  model::TReport& bb = *task_->FindReportProxy("BB")->GetReport();
  const auto exp = [&bb](const char* zz) {
    return model::TFxqExp{zz, zz[0] ? tw::testing::CompileFor(bb, zz) : std::string()};
  };
  struct Case {
    const char* condition;
    const char* indicator;
    const char* indicatorCondition;
    const char* shown;
  } cases[] = {
      {"B2 > 15", "B2", "", "50"},  // 20 + 30: the total row (60) is never added
      {"", "C2", "", "6"},          // an empty condition holds on every row
      {"", "B2", "A2 = \"01\"", "10"},
      {"B2 > 100", "B2", "", "0"},
  };
  model::TReportProxy& jb = *task_->FindReportProxy("JB");
  for (const Case& c : cases) {
    jb.Fxqs().Clear();
    model::TFxq& area = jb.Fxqs().Add(1, 1, 1, 1, true);  // over JB's A1
    area.ExpRpf = "BB";
    area.Conditions[0] = exp(c.condition);
    area.Indicators[0].exp = exp(c.indicator);
    area.Indicators[0].condition = exp(c.indicatorCondition);
    jb.CalcReport(nullptr);
    EXPECT_EQ(jb.GetReport()->FindDataCell("A1")->GetValue(), c.shown) << c.condition;
  }
}

}  // namespace
}  // namespace tw::engine
