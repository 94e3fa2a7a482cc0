/*
 * Checks that calculation item names between percent signs are replaced by the items' formula
 * texts.
 */
#include "model/task/calc_item_expansion.h"

#include <gtest/gtest.h>

#include "model/task/calc_items.h"

namespace tw::model {
namespace {

TEST(CalcItemExpansion, NamedItemsBecomeTheirFormulas) {
  TCalcItemMgr items;
  items.Add("A", "R1->B1*2", "", "0", "");
  items.Add("TOTAL", "SUM(A1:A3)", "", "0", "");
  // The formula goes in as plain text without brackets; an unknown name keeps its percent signs,
  // and a single "%" starts no item.
  const std::pair<const char*, const char*> cases[] = {
      {"%A%+1", "R1->B1*2+1"},
      {"%TOTAL%-%A%", "SUM(A1:A3)-R1->B1*2"},
      {"%NOITEM%+%A%", "%NOITEM%+R1->B1*2"},
      {"A1+2", "A1+2"},
      {"\"50%\"", "\"50%\""},
  };
  for (const auto& [text, expanded] : cases) EXPECT_EQ(ExpandCalcItems(items, text), expanded);
}

}  // namespace
}  // namespace tw::model
