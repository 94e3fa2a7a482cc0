// The report's macros: "@rpt" and the "<#=" expression "#>" blocks calculated for the report.
#include "model/report/report_macros.h"

#include <gtest/gtest.h>

#include <string>

#include "model/report/data_report.h"
#include "model/report/sample_report.h"

namespace tw::model {
namespace {

class ReportMacrosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_.Name = "JB";
    report_.SetHost(&host_);
    // The fake host compiles a formula to itself and answers the results set here.
    host_.Results = {{"1+1", "2"}, {"A1", "甲"}, {"TEXT", "<@1@>"}};
  }
  testing::FakeHost host_;
  TDataReport report_;
};

TEST_F(ReportMacrosTest, ExpressionBlocksBecomeTheirValues) {
  struct Case {
    const char* text;
    bool quote;
    const char* expanded;
  } cases[] = {
      {"a<#=1+1#>b", false, "a2b"},
      {"a<#=1+1#>b", true, "a\"2\"b"},
      {"<#= A1 #>,<#=1+1#>", false, "甲,2"},
      {"x<#=  #>y", false, "xy"},
      {"x<#=  #>y", true, "x\"\"y"},
      {"<#=NOVALUE#>", false, ""},
      {"<#=TEXT#><#=1+1#>", false, "<@1@>2"},  // a value is not expanded again
      {"<#=1+1", false, "<#=1+1"},              // an open block stays as written
      {"no blocks", true, "no blocks"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandExpressionBlocks(report_, c.text, c.quote), c.expanded) << c.text;
}

TEST_F(ReportMacrosTest, ReportNameThenBlocks) {
  EXPECT_EQ(ExpandReportMacros(report_, "@RPT->A1=<#=A1#>", false), "JB->A1=甲");
  EXPECT_EQ(ExpandReportMacros(report_, "@rpt,<#=A1#>", true), "\"JB\",\"甲\"");
  EXPECT_EQ(ExpandReportMacros(report_, "@rpts @rpt_x", false), "@rpts @rpt_x");
  // Without a task the blocks have no value.
  TDataReport alone;
  alone.Name = "R";
  EXPECT_EQ(ExpandReportMacros(alone, "@rpt:<#=1+1#>", false), "R:");
}

}  // namespace
}  // namespace tw::model
