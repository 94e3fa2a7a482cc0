/*
 * Checks how expressions embedded in message texts are found and replaced. TCalcExpStrInfo
 * evaluates them at once through a handler, while TExpandBatchObject first spreads array
 * expressions over numbered rows and leaves ordinary ones marked in the text.
 */
#include "engine/audit/exp_text_expansion.h"

#include <gtest/gtest.h>

#include "core/string_map.h"

namespace tw::engine {
namespace {

std::string Bracketed(const std::string& expression) { return "{" + expression + "}"; }

// A bracket counts when it holds a cell name and stands outside quotes; "X[1]" is a plain index.
TEST(IsArrayExp, Cases) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"SUM([A1:A3])", true},  {"X[1]+Y[ 2]", false}, {"\"[A1]\"+1", false},
      {"\"[1\"+[B2:B3]", true}, {"A1", false},        {"A[", false},
      {"说[A1]", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsArrayExp(c.text), c.expected) << c.text;
}

TEST(TCalcExpStrInfo, ChoosesDelimitersPerText) {
  TCalcExpStrInfo info;
  EXPECT_EQ(info.ExpandText("A1=%A1%"), "A1=");  // no handler: empty values
  info.OnEvaluate = Bracketed;
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"left %A1% right %B2%", "left {A1} right {B2}"},
      {"rate 5% of <#=C3#>", "rate 5% of {C3}"},
      {"<#=A1#> and <#=A1#>", "{A1} and {A1}"},
  };
  for (const Case& c : cases) EXPECT_EQ(info.ExpandText(c.text), c.expected) << c.text;
  info.Prefix = "[";
  info.Suffix = "]";
  EXPECT_EQ(info.ExpandText("%A1%"), "[{A1}]");
}

TEST(TCalcExpStrInfo, ExpandMapKeepsEverySeparator) {
  TCalcExpStrInfo info;
  info.OnEvaluate = Bracketed;
  EXPECT_EQ(info.ExpandMap(nullptr, "\r\n"), "");
  core::TStringMap map(";", "=");
  EXPECT_EQ(info.ExpandMap(&map, "\r\n"), "");
  map.setValue("a%B1%", "C1");
  map.setValue("b", "D1");
  // The separator follows the last pair too. A key is expanded as text, whereas a value is
  // evaluated whole as an expression.
  EXPECT_EQ(info.ExpandMap(&map, "\r\n"), "a{B1}={C1}\r\nb={D1}\r\n");
}

TEST(TExpandBatchObject, SpreadsArrayRowsOverSubItems) {
  TExpandBatchObject batch;
  batch.OnArrayValues = [](const std::string& expression, std::vector<std::string>* rows) {
    if (expression == "[A1:A2]") *rows = {"A1", "A2"};
    if (expression == "[B1:B3]") *rows = {"B1", "B2", "B3"};
  };
  batch.SetBatchValue("infostr", "row %[A1:A2]% of %C9%");
  batch.SetBatchValue("infodetail0", "<#=[B1:B3]#> 50%");
  batch.SetValue("infodetailexp0", "[B1:B3]");
  batch.SetValue("plain", "text");
  // Fetches the array rows, so it comes after the values are set and before GetValue.
  batch.Prepare();
  EXPECT_EQ(batch.GetValue("infostr", 0), "row <#=A1#> of <#=C9#>");
  EXPECT_EQ(batch.GetValue("infostr", 1), "row <#=A2#> of <#=C9#>");
  // The first array has two rows and the other three, so row 2 gets an empty expression here,
  // while the single value C9 is repeated in each row.
  EXPECT_EQ(batch.GetValue("infostr", 2), "row <#=#> of <#=C9#>");
  EXPECT_EQ(batch.GetValue("infodetail0", 2), "<#=B3#> 50%");
  EXPECT_EQ(batch.GetValue("infodetailexp0", 1), "B2");
  EXPECT_EQ(batch.GetValue("infodetailexp0", 5), "");
  EXPECT_EQ(batch.GetValue("plain", 3), "text");
  EXPECT_EQ(batch.GetValue("missing", 0), "");
}

}  // namespace
}  // namespace tw::engine
