// Sort and page commands on the road's list BB shown as the current view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/planar_list_fixture.h"

namespace tw::host::testing {
namespace {

using PlanarDisplayTest = PlanarListTest;
using Amounts_ = std::vector<std::string>;

TEST_F(PlanarDisplayTest, SortFieldsSetOrFlipTheDirection) {
  struct Case {
    std::string params;
    Amounts_ amounts;
  };
  const std::vector<Case> cases = {
      {"rpt=BB;B2=false", {"7", "5", "5"}},
      {"B2=true", {"5", "5", "7"}},  // the current view's report
      {"rpt=BB;B2=!", {"7", "5", "5"}},
      {"rpt=BB;B2=!;B2=!", {"7", "5", "5"}},  // flipped twice: as before
      {"rpt=NONE;B2=true", {"7", "5", "5"}},  // a report the task does not have: nothing
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Run("setPlanarSortFields " + k.params), "") << k.params;
    EXPECT_EQ(Amounts(), k.amounts) << k.params;
  }
}

TEST_F(PlanarDisplayTest, PagesMoveByWholePagesAndKeepTheColumn) {
  for (int i = 0; i < 40; ++i) AddRow(std::to_string(20 + i), std::to_string(i));
  view::TRpDBGrid& grid = editor->Grid();
  grid.RefreshRows();
  Paint();
  grid.SetCurrentCell(0, 1);
  rows->First();
  const int first = rows->GetRecNo();
  rows->Last();
  const int last = rows->GetRecNo();

  Run("PlanarPageUp");  // at the first page: nothing
  EXPECT_EQ(grid.GetCurRecNo(), first);
  Run("PlanarPageNext BB");
  const int second = grid.GetCurRecNo();
  EXPECT_NE(second, first);
  EXPECT_EQ(grid.GetCurCol(), 1);
  Run("PlanarPageEnd");
  const int atEnd = grid.GetCurRecNo();
  EXPECT_GE(grid.FindRowOfRecord(last), 0);  // the last page shows
  EXPECT_LT(grid.FindRowOfRecord(first), 0);
  EXPECT_EQ(grid.GetCurCol(), 1);
  Run("PlanarPageNext");  // at the last page: nothing
  EXPECT_EQ(grid.GetCurRecNo(), atEnd);
  Run("PlanarPageFirst");
  EXPECT_EQ(grid.GetCurRecNo(), first);
  Run("PlanarPageNext");
  Run("PlanarPageUp BB");
  EXPECT_EQ(grid.GetCurRecNo(), first);
  EXPECT_EQ(grid.GetCurCol(), 1);
}

}  // namespace
}  // namespace tw::host::testing
