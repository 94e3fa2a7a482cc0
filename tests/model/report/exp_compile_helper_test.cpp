/*
 * Tests how names in report formulas resolve to a cell's type letter, and how condition formulas
 * compile to text with placeholders. The fixture builds two small reports that know each other
 * through a fake host, so a name can be looked up in its own report, in one given before "->", in
 * one passed as an argument or in a default one. The condition tests hand the same checker to the
 * formula converter, then look at the compiled text and at the error raised for a result that is
 * not boolean.
 */
#include "model/report/exp_compile_helper.h"

#include <gtest/gtest.h>

#include "formula/zz2hz.h"
#include "model/defs/codes/code_text.h"
#include "model/fixed_cells.h"
#include "model/report/sample_report.h"
#include "model/task/calc/condition_compiler.h"
#include "support/raised_message.h"

namespace tw::model {
namespace {

using testing::Data;

class CompileHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TDataReport* report : {&R1, &R2}) {
      report->SetRowCount(4);
      report->SetColCount(4);
      report->SetHost(&Host);
    }
    R1.Name = "R1";
    R2.Name = "R2";
    Host.Reports = {{"R1", &R1}, {"R2", &R2}};
    // Picture and attachment cells come from the view's creators: not made here.
    const char types[] = {'N', 'C', 'M', 'T', 'D', 'I', 'L'};
    // Four cells to a row, named by column letter and 1-based row: i = 5 gives row 1, column 1,
    // type D's successor 'I', name "B2". Seven types leave D2 without a cell, which the lookup
    // cases rely on.
    for (int i = 0; i < 7; ++i)
      Data(R1, i / 4, i % 4, types[i], std::string(1, char('A' + i % 4)) + char('1' + i / 4));
    Data(R2, 0, 0, 'I', "A1");
    testing::Caption(R1, 3, 3, "caption");
  }
  // A raised message is returned in place of the letter, so one table can hold both good and
  // failing names.
  std::string Type(const std::string& name, const std::string& report = "") {
    TZZ2HzCheck check(R1);
    try {
      return std::string(1, check.CheckCellRef(name, report));
    } catch (const core::Exception& e) {
      return e.what();
    }
  }

  // Declared before the reports, so it is destroyed after them; they hold its address.
  testing::FakeHost Host;
  TDataReport R1, R2;
};

TEST_F(CompileHelperTest, NamesGiveTheirCellsTypeLetter) {
  // C, M and T cells all answer 'C'. A range answers with N, the type of its first cell, and NULL
  // answers 'Z' only when the report before it exists.
  const std::pair<const char*, const char*> cases[] = {
      {"A1", "N"},         {"B1", "C"},          {"C1", "C"},        {"D1", "C"},
      {"A2", "D"},         {"B2", "I"},          {"C2", "L"},        {"@-2A1", "N"},
      {"@-A1", "N"},       {"R1->A1:A5", "N"},   {"R2->A1", "I"},   
      {"NULL", "Z"},       {"R2->null", "Z"},
      {"X9->NULL", "报表不存在:X9"},
      {"@-1", "在报表R1中未找到表元@-1"},
      {"A4", "在报表R1中未找到表元A4"},
      {"D4", "报表R1中的表元D4不是变量表元"},
      {"D2", "在报表R1中未找到表元D2"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(Type(name), expected) << name;
}

TEST_F(CompileHelperTest, AGridAddressWinsOverAHeaderOfTheSameName) {
  // B1 is a text cell of the grid; a header named "B1" holds an integer.
  auto header = std::make_unique<TDataCell>();
  header->SetDataType('I');
  header->SetName("B1");
  R1.AddHeader("B1", std::move(header), {0, 0, 10, 10});
  EXPECT_EQ(Type("B1"), "C");
  // A header name that is no grid address is still found.
  auto other = std::make_unique<TDataCell>();
  other->SetDataType('I');
  other->SetName("maker");
  R1.AddHeader("maker", std::move(other), {0, 20, 10, 30});
  EXPECT_EQ(Type("maker"), "I");
}

TEST_F(CompileHelperTest, ReportArgumentThenDefaultReport) {
  EXPECT_EQ(Type("A1", "R2"), "I");
  TZZ2HzCheck check(R1);
  check.SetDefaultReport("R2");
  EXPECT_EQ(check.GetDefaultReport(), "R2");
  EXPECT_EQ(check.CheckCellRef("A1", ""), 'I');
  // A report passed in the call wins over the default: A1 is 'N' in R1 but 'I' in R2.
  EXPECT_EQ(check.CheckCellRef("A1", "R1"), 'N');
  EXPECT_EQ(TExpCompileHelper::StripPeriodPrefix("@-12B3"), "B3");
}

TEST_F(CompileHelperTest, ConditionsCompileWithPlaceholders) {
  engine::TZz2Hz converter;
  TZZ2HzCheck check(R1);
  converter.Checker = &check;
  const std::string row = CompileCondition(converter, " @row > 3 ", "报表行隐藏条件公式", "@row",
                                           "", "@rpt", nullptr);
  EXPECT_EQ(engine::FirstChar(row), 'L');
  EXPECT_NE(row.find("@row"), std::string::npos);
  EXPECT_EQ(row.find(kConditionNumber), std::string::npos);

  const std::string cell = CompileCondition(converter, "(@rpt = \"R1\") & (@cell = \"A1\")",
                                            "报表表元禁止编辑公式", "", "@cell", "@rpt", nullptr);
  EXPECT_NE(cell.find("\"@rpt\""), std::string::npos);
  EXPECT_NE(cell.find("\"@cell\""), std::string::npos);
  // The value for @cell is itself the text "@rpt"; only the absence of "@cell" is checked.
  EXPECT_EQ(FillPlaceholders(cell, {{"@rpt", "R1"}, {"@cell", "@rpt"}}, false).find("@cell"),
            std::string::npos);

  EXPECT_EQ(tw::testing::RaisedMessage([&] {
              CompileCondition(converter, "1 + 1", "报表行隐藏条件公式", "@row", "", "@rpt",
                               nullptr);
            }),
            "报表行隐藏条件公式必须为布尔型");
  EXPECT_EQ(CompileCondition(converter, "  ", "x", "@row", "", "@rpt", nullptr), "");
}

TEST(ConditionText, WholeTokensOnly) {
  EXPECT_EQ(ReplaceWholeToken("1234567+12345678+A1234567", "1234567", "@row"),
            "@row+12345678+A1234567");
}

}  // namespace
}  // namespace tw::model
