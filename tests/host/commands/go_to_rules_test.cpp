// The rule texts of the conditional go-to commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/go_to_rules.h"

namespace tw::host {
namespace {

// Joins the five fields of each rule in a fixed order, so one string comparison checks the number
// of rules, their order and every field; no rules give "".
std::string Show(const std::vector<gobbqreport>& rules) {
  std::string text;
  for (const gobbqreport& r : rules)
    text += "[" + r.cell + "|" + r.value + "|" + r.firstBbq + "|" + r.lastBbq + "|" + r.report + "]";
  return text;
}

// "now" in either case becomes the period passed in, so "200901-now" under "200903--" ends at
// 200903--. Items may be parted by ";" or a blank.
TEST(GoToRulesTest, PeriodRules) {
  struct Case {
    const char* params;
    const char* rules;
  } cases[] = {
      {"200801-200812=r1;200901-now=r2", "[||200801--|200812--|r1][||200901--|200903--|r2]"},
      {"NOW-200912=r", "[||200903--|200912--|r]"},
      {"200801-200812=r1 200901-NOW=r2", "[||200801--|200812--|r1][||200901--|200903--|r2]"},
      {"200801=r1;200801-200812;;x", ""},  // no "-", no "=", empty items
  };
  for (const Case& k : cases) EXPECT_EQ(Show(parasebbqparam(k.params, "200903--", kPeriodRules)), k.rules) << k.params;
}

// The "-" of "->" does not split: "XXB->B1-5" gives cell XXB->B1 and value 5. Later ones stay in
// the value, as in "A1-x-y".
TEST(GoToRulesTest, CellRulesMayNameACellOfAnotherReport) {
  struct Case {
    const char* params;
    const char* rules;
  } cases[] = {
      {"BTYPE-9=summary", "[BTYPE|9|||summary]"},
      {"XXB->B1-5=JB;A1-x-y=BB", "[XXB->B1|5|||JB][A1|x-y|||BB]"},
      {"\"A1-一号 单位=JB\"", "[A1|一号 单位|||JB]"},
      {"A1=x-y", ""},  // the "-" stands after the "="
  };
  for (const Case& k : cases) EXPECT_EQ(Show(parasebbqparam(k.params, "200903--", kCellRules)), k.rules) << k.params;
}

}  // namespace
}  // namespace tw::host
