// The programs a walk over a planar report's rows runs: on the road's task, every formula and
// rule of a table gives on every row exactly what evaluating its text gives.
#include "engine/calc/planar_row_programs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "engine/calc/report_exp_mgr.h"
#include "engine/planar_road_test.h"
#include "formula/calc_exp.h"
#include "formula/data_rec.h"

namespace tw::engine {
namespace {

constexpr const char* kRowProgramsDir = "C:\\tasks\\rowprograms";

// What a value shows and carries.
std::string Described(const TDataRec& value) {
  return std::to_string(value.Kind) + "|" + DataRecToDisplayText(&value) + "|" +
         std::string(value.Decimals.View());
}

class PlanarRowProgramsTest : public testing::PlanarRoadTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // Rows of numbers, empty cells, a zero divisor and a number field holding a non-number.
    OpenWithRows(kRowProgramsDir, {{"02", "", ""},
                                   {"03", "0", "0"},
                                   {"04", "2.5", "-4"},
                                   {"05", "-3", "7"},
                                   {"06", "1234567.891", "3"},
                                   {"", "x", "1"},
                                   {"07", "0.005", ""}});
  }
  TReportExpMgr& Mgr() { return dynamic_cast<TReportExpMgr&>(*Report().GetExpMgr()); }
};

// Numbers, texts, empty cells, division by zero, rounding, IF and comparisons.
const char* const kRowFormulas[] = {
    "B2*2",           "B2/C2",           "B2+C2",           "B2-C2*3",
    "-B2",            "ROUND(B2/3,2)",   "ROUND(B2,0)",     "ABS(B2)",
    "IF(B2>0,B2,C2)", "IF(B2>=C2,1,0)",  "B2>=0",           "C2>=0",
    "B2<>C2",         "B2=0",            "A2=\"03\"",       "A2<\"05\"",
    "(B2>0)&(C2>0)",  "(B2>0)|(C2>0)",   "!(B2>0)",         "A2^\"-\"^A2",
    "B2/0",           "IF(C2=0,B2*0,B2/C2)", "B2*1.5+0.25",     "(B2+C2)/2>=1",
};

TEST_F(PlanarRowProgramsTest, FormulasAndRulesGiveWhatTheirTextsGive) {
  TReportExpMgr& mgr = Mgr();
  std::vector<std::string> compiled;
  for (const char* formula : kRowFormulas) compiled.push_back(tw::testing::CompileFor(Report(), formula));
  model::IRpData2& rows = Rows();
  int rowCount = 0;
  for (rows.First(); !rows.Eof(); rows.Next(), ++rowCount) {
    TRowPrograms programs(mgr.Provider());
    for (size_t i = 0; i < compiled.size(); ++i) {
      SCOPED_TRACE(std::string(kRowFormulas[i]) + " on row " + std::to_string(rowCount));
      TDataRec byText, byProgram;
      mgr.CalcExpValue(compiled[i], &byText);  // no walk: the text is read
      const std::string shown = mgr.CalcPostfix(compiled[i]);
      ASSERT_TRUE(programs.Run(mgr.Evaluator(), compiled[i], &byProgram));
      EXPECT_EQ(Described(byProgram), Described(byText));
      // A rule holds as the text's "T" holds, with or without a walk's programs.
      EXPECT_EQ(mgr.CalcCondition(compiled[i]), shown == "T");
      TReportExpMgr::TRowsPass pass(mgr);
      TDataRec inWalk;
      mgr.CalcExpValue(compiled[i], &inWalk);
      EXPECT_EQ(Described(inWalk), Described(byText));
      EXPECT_EQ(mgr.CalcCondition(compiled[i]), shown == "T");
    }
  }
  EXPECT_EQ(rowCount, 8);
}

// Numbers compared with 0 on rows of every sign and size near the bounds decimals set, at
// decimals 0 to 9 of the cell read: a walk's programs answer as evaluating the text does.
class RowComparisonsTest : public testing::PlanarRoadTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    OpenWithRows(kRowProgramsDir, {{"01", "", "0"},          {"02", "", "-0"},
                                   {"03", "", "0.4"},        {"04", "", "-0.4"},
                                   {"05", "", "-0.5"},       {"06", "", "0.05"},
                                   {"07", "", "-0.05"},      {"08", "", "-0.0049"},
                                   {"09", "", "0.00004"},    {"10", "", "-0.00011"},
                                   {"11", "", "-0.0000004"}, {"12", "", "0.000000004"},
                                   {"13", "", "-7"},         {"14", "", "12.5"},
                                   {"15", "", ""},           {"16", "", "-0.000000001"}});
  }
};

// Each number by its own decimals, then both by the balance's decimals (0 and 3) in balance mode.
TEST_F(RowComparisonsTest, NumbersComparedWithZeroAnswerAsTheirTexts) {
  auto& mgr = dynamic_cast<TReportExpMgr&>(*Report().GetExpMgr());
  const char* const formulas[] = {"C2>=0", "C2>0", "C2<0",   "C2<=0",  "C2=0",
                                  "C2<>0", "0>C2", "0<=C2", "-C2>=0", "C2>=0.001"};
  std::vector<std::string> compiled;
  for (const char* formula : formulas) compiled.push_back(tw::testing::CompileFor(Report(), formula));
  model::TDataCell& c2 = *Report().FindDataCell("C2");
  std::string dataset = "main";
  task_->SetHostValueGetter([&dataset](const std::string& name) {
    return name == "dataset" ? dataset : std::string();
  });
  model::IRpData2& rows = Rows();
  for (const char* balance : {"", "0", "3"}) {
    dataset = *balance ? "SWPH" : "main";
    if (*balance) task_->ApplyOptionText(std::string("ReserveredDec=") + balance);
    for (int decimals = 0; decimals <= 9; ++decimals) {
      c2.SetDecLen(decimals);
      for (rows.First(); !rows.Eof(); rows.Next()) {
        TRowPrograms programs(mgr.Provider());
        for (size_t i = 0; i < compiled.size(); ++i) {
          SCOPED_TRACE(std::string(formulas[i]) + " at decimals " + std::to_string(decimals) +
                       " (balance \"" + balance + "\") on C2 " + rows.GetStringByName("C2"));
          TDataRec byText, byProgram, inWalk;
          mgr.CalcExpValue(compiled[i], &byText);
          ASSERT_TRUE(programs.Run(mgr.Evaluator(), compiled[i], &byProgram));
          EXPECT_EQ(Described(byProgram), Described(byText));
          // A walk reads the row's stored number straight.
          TReportExpMgr::TRowsPass pass(mgr);
          mgr.CalcExpValue(compiled[i], &inWalk);
          EXPECT_EQ(Described(inWalk), Described(byText));
        }
      }
    }
  }
}

// A program that raises while it runs (the host failing a read the comparison needs) is done
// running all the same: once the bindings move, it is read again and runs on the next rows
// instead of leaving them to the evaluator.
TEST_F(RowComparisonsTest, AProgramThatRaisesIsNoLongerTakenForRunning) {
  auto& mgr = dynamic_cast<TReportExpMgr&>(*Report().GetExpMgr());
  const std::string compiled = tw::testing::CompileFor(Report(), "C2>0");
  bool fail = false;
  task_->SetHostValueGetter([&fail](const std::string& name) -> std::string {
    if (fail && name == "dataset") throw core::Exception("cancel");
    return std::string();
  });
  model::IRpData2& rows = Rows();
  rows.First();
  TReportExpMgr::TRowsPass pass(mgr);
  TRowPrograms programs(mgr.Provider());
  TDataRec value;
  fail = true;
  EXPECT_THROW(programs.Run(mgr.Evaluator(), compiled, &value), core::Exception);
  fail = false;
  int rowCount = 0;
  for (; !rows.Eof(); rows.Next(), ++rowCount) {
    InvalidateCellBindings();
    SCOPED_TRACE(rows.GetStringByName("C2"));
    ASSERT_TRUE(programs.Run(mgr.Evaluator(), compiled, &value));
    TDataRec byText;
    mgr.CalcExpValue(compiled, &byText);
    EXPECT_EQ(Described(value), Described(byText));
  }
  EXPECT_EQ(rowCount, 17);
}

// Texts made for one row each are not kept without bound: past 1024 texts a new one is left to
// the evaluator, while those met before still run.
TEST_F(PlanarRowProgramsTest, NewTextsPastTheBoundAreEvaluatedByText) {
  TReportExpMgr& mgr = Mgr();
  Rows().First();
  TRowPrograms programs(mgr.Provider());
  TDataRec value;
  for (int i = 0; i < 1024; ++i)
    ASSERT_TRUE(programs.Run(mgr.Evaluator(), tw::testing::CompileFor(Report(), "B2+" + std::to_string(i)),
                             &value));
  const std::string first = tw::testing::CompileFor(Report(), "B2+0");
  EXPECT_FALSE(programs.Run(mgr.Evaluator(), tw::testing::CompileFor(Report(), "B2+1024"), &value));
  EXPECT_TRUE(programs.Run(mgr.Evaluator(), first, &value));
  EXPECT_EQ(DataRecToDisplayText(&value), mgr.CalcExp(first));
}

}  // namespace
}  // namespace tw::engine
