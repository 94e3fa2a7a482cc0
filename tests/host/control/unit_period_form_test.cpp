// What the start form offers to pick: the account's units as a tree and the periods of the
// task's kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/control/unit_period_form.h"
#include "model/defs/report_period.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"

namespace tw::host {
namespace {

std::string Shown(const std::vector<StartUnit>& tree) {
  std::string text;
  for (const StartUnit& u : tree) text += std::string(static_cast<size_t>(u.depth) * 2, ' ') + u.id + ";";
  return text;
}

TEST(UnitTreeTest, EveryUnitStandsBelowItsParent) {
  struct Case {
    std::vector<StartUnit> listed;
    const char* tree;
  };
  const Case cases[] = {
      // Children follow their summary unit whatever the order listed; an unknown parent is none.
      {{{"U1", "", "0", "G01"}, {"G01", "", "9", ""}, {"U2", "", "0", "G01"}, {"X", "", "0", "ZZ"}},
       "G01;  U1;  U2;X;"},
      {{{"G01", "", "9", ""}, {"G02", "", "9", "G01"}, {"U3", "", "0", "G02"}, {"U1", "", "0", "G01"}},
       "G01;  G02;    U3;  U1;"},
      // A unit that names itself is a root; a loop of parents comes after the roots, once each.
      {{{"A", "", "9", "B"}, {"B", "", "9", "A"}, {"C", "", "0", "C"}}, "C;A;  B;"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(UnitTree(c.listed)), c.tree);
}

TEST(UnitTreeTest, AChainAsDeepAsTheListIsWalkedToItsEnd) {
  // Each unit below the one before: deeper than a call stack could follow one call a level.
  constexpr int kUnits = 300000;
  std::vector<StartUnit> units;
  units.reserve(kUnits);
  for (int i = 0; i < kUnits; ++i)
    units.push_back({"U" + std::to_string(i), "", "0", i == 0 ? "" : "U" + std::to_string(i - 1)});
  const std::vector<StartUnit> tree = UnitTree(units);
  ASSERT_EQ(tree.size(), units.size());
  EXPECT_EQ(tree.front().id, "U0");
  EXPECT_EQ(tree.back().id, "U" + std::to_string(kUnits - 1));
  EXPECT_EQ(tree.back().depth, kUnits - 1);
}

// The form over a chain of units, each below the one before, with the deepest picked first:
// how many items there are, how many the tree visited listing its rows, and the choice.
struct ChainShown {
  int items = 0;
  unsigned long long visits = 0;
  std::string chosen;
};
ChainShown ShowChain(int depth) {
  std::vector<StartUnit> units;
  units.reserve(static_cast<size_t>(depth));
  for (int i = 0; i < depth; ++i)
    units.push_back({"U" + std::to_string(i), "", "9", i == 0 ? "" : "U" + std::to_string(i - 1)});
  ChainShown shown;
  win::AnswerProvider previous = win::SetAnswerProvider([&](win::Question& q) {
    for (win::HWND c = win::GetWindow(q.dialog, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT))
      if (win::GetClassNameString(c) == win::WC_TREEVIEW) {
        shown.items = static_cast<int>(win::SendMessage(c, win::TVM_GETCOUNT, 0, 0));
        shown.visits = win::TreeViewRowVisits(c);
      }
    return win::IDOK;
  });
  StartUnit unit{"U" + std::to_string(depth - 1), "", "0", ""};
  std::string period = "202405--";
  if (ShowUnitPeriodForm("units", UnitTree(units), {"202405--"}, 1, unit, period)) shown.chosen = unit.id;
  win::SetAnswerProvider(previous);
  return shown;
}

TEST(UnitPeriodFormTest, AChainOfUnitsIsListedInAFewPassesWhateverItsDepth) {
  for (int depth : {2000, 300000}) {
    SCOPED_TRACE(depth);
    const ChainShown shown = ShowChain(depth);
    EXPECT_EQ(shown.items, depth);
    EXPECT_LE(shown.visits, 4ull * static_cast<unsigned long long>(depth));
    EXPECT_EQ(shown.chosen, "U" + std::to_string(depth - 1));
  }
}

TEST(OfferedPeriodsTest, TheLatestAndThoseBeforeIt) {
  EXPECT_EQ(OfferedPeriods(1, "202402--", 3), (std::vector<std::string>{"202402--", "202401--", "202312--"}));
  EXPECT_EQ(OfferedPeriods(2, "202401--", 2), (std::vector<std::string>{"202401--", "202304--"}));
  EXPECT_EQ(OfferedPeriods(0, "2024----", 2), (std::vector<std::string>{"2024----", "2023----"}));
  EXPECT_EQ(OfferedPeriods(1, "202412--").size(), 12u);
}

TEST(OfferedPeriodsTest, WithoutAPeriodOfTheKindTheDueOneLeads) {
  model::SetPeriodClock([] { return model::PeriodClockTime{2026, 12, 14, 10}; });
  EXPECT_EQ(OfferedPeriods(1, "", 2), (std::vector<std::string>{"202611--", "202610--"}));
  EXPECT_EQ(OfferedPeriods(1, "2024", 1), (std::vector<std::string>{"202611--"}));
  EXPECT_EQ(OfferedPeriods(2, "202412--", 1), (std::vector<std::string>{model::IdealBbqOfNow(2)}));
  model::SetPeriodClock(nullptr);
}

}  // namespace
}  // namespace tw::host
