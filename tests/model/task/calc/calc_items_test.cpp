/*
 * Keeps named calculation items in name order and reads their mode from text. Add replaces an item
 * whose name is already there, Find looks one up by name, and GetItem and ForEach follow the
 * sorted order, not the order of adding.
 */
#include "model/task/calc/calc_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::model {
namespace {

// The whole text must be an integer that fits an int: "1.5" is not cut to 1, and 99999999999 gives
// 0 instead of wrapping.
TEST(CalcItemsTest, ModeTextIsAnIntegerOrZero) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"3", 3}, {"-2", -2}, {"", 0}, {"x", 0}, {"1.5", 0}, {"99999999999", 0}};
  for (const auto& [text, mode] : cases) EXPECT_EQ(CalcItemModeFromText(text), mode) << text;
}

TEST(CalcItemsTest, ItemsAreKeptInNameOrderAndTheLaterOfTwoNamesWins) {
  TCalcItemMgr items;
  // The literal is split after \x01 because a hex escape takes in all hex digits that follow, and
  // the A would become part of it.
  items.Add("利润", "A1-B1", "N\x01" "A1 B1 -", "1", "财务");
  items.Add("AMT", "C1", "N\x01" "C1", "", "");
  items.Add("利润", "A2-B2", "N\x01" "A2 B2 -", "bad", "新");
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items.GetItem(0)->nm, "AMT");
  const TCalcItem* profit = items.Find("利润");
  ASSERT_NE(profit, nullptr);
  EXPECT_EQ(profit->zz, "A2-B2");
  EXPECT_EQ(profit->hz, "N\x01" "A2 B2 -");
  EXPECT_EQ(profit->md, 0);
  EXPECT_EQ(profit->grp, "新");
  EXPECT_EQ(items.Find("无"), nullptr);
  EXPECT_EQ(items.GetItem(2), nullptr);
  EXPECT_EQ(items.GetItem(-1), nullptr);
}

TEST(CalcItemsTest, ForEachVisitsEveryItemInOrder) {
  TCalcItemMgr items;
  items.Add("B", "2", "", "2", "");
  items.Add("A", "1", "", "1", "");
  std::vector<std::string> seen;
  items.ForEach([&](TCalcItemMgr& mgr, const TCalcItem& item) {
    EXPECT_EQ(&mgr, &items);
    seen.push_back(item.nm + "=" + std::to_string(item.md));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"A=1", "B=2"}));
  items.ForEach(nullptr);
  items.Clear();
  EXPECT_EQ(items.Count(), 0);
}

}  // namespace
}  // namespace tw::model
