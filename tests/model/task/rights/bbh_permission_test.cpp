// Reporting-unit permissions: reading and writing the permission text, per-cell answers,
// limits.
#include "model/task/rights/bbh_permission.h"

#include <gtest/gtest.h>

#include "model/task/task_fixture.h"

namespace tw::model {
namespace {

using testing::ReportsTask;

// One expected answer. The first flag means visible when the cell is empty and writable otherwise.
struct Expect {
  const char* report;
  const char* cell;  // '' for the report's own answers
  bool visibleOrWritable;
  bool hidden;
};

// For a report's own answer only visibility is compared; the hidden flag of such a row is ignored.
void Check(const TBbhPermission& set, const Expect& e, const std::string& text) {
  if (*e.cell == 0) {
    EXPECT_EQ(set.IsReportVisible(e.report), e.visibleOrWritable) << text << " " << e.report;
    return;
  }
  EXPECT_EQ(set.IsCellWritable(e.report, e.cell), e.visibleOrWritable)
      << text << " " << e.report << "." << e.cell;
  EXPECT_EQ(set.IsCellHidden(e.report, e.cell), e.hidden) << text << " " << e.report << "." << e.cell;
}

// The table line gives levels to whole reports and the cells line to single cells. In
// "table:W=A;R=B", A is writable, B is visible but not writable, and C, which is not named, is not
// visible. In "cells:A.W=2" the id 2 is B1: it alone is writable, A1 is hidden, and that one cell
// is enough to make A visible.
TEST(BbhPermission, TextsGivePerCellAnswers) {
  struct Case {
    std::string text;
    std::vector<Expect> expects;
  } cases[] = {
      {"table:*", {{"A", "", true, false}, {"A", "B1", true, false}, {"C", "", true, false}}},
      {"table:W=A;R=B",
       {{"A", "A1", true, false}, {"B", "", true, false}, {"B", "A1", false, false},
        {"C", "", false, false}}},
      {"table:R", {{"A", "", true, false}, {"A", "C1", false, false}, {"C", "", true, false}}},
      // Without a table line every report stays hidden unless a cell raises it.
      {"cells:A.W=2",
       {{"A", "", true, false}, {"A", "B1", true, false}, {"A", "A1", false, true},
        {"B", "", false, false}, {"B", "A1", false, true}}},
      // Cells by id or by name; the N key makes unnamed cells hidden whatever DEFAULT says.
      {"cells:A.W=1;A.R=B1;A.N=x;A.DEFAULT=W\r\ntable:W=A",
       {{"A", "A1", true, false}, {"A", "B1", false, false}, {"A", "C1", false, true}}},
      {"cells:A.W=1,2,3;A.DEFAULT=R\r\ntable:W=B;R=;C=A",
       {{"A", "A1", true, false}, {"A", "C1", true, false}, {"B", "", true, false},
        {"C", "", false, false}}},
  };
  // The task is shared, but each case gets a new permission set, so no level carries over from the
  // text before.
  ReportsTask task;
  for (const Case& c : cases) {
    TBbhPermission set(&task);
    set.SetPermissionText(c.text);
    for (const Expect& e : c.expects) Check(set, e, c.text);
  }
}

// A set without a task and without a text restricts nothing, and colours and captions come back as
// the defaults the caller passed in.
TEST(BbhPermission, EmptySetAllowsEverything) {
  TBbhPermission set;
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_TRUE(set.IsReportWritable("A"));
  EXPECT_TRUE(set.IsCellWritable("A", "A1"));
  EXPECT_FALSE(set.IsCellHidden("A", "A1"));
  EXPECT_EQ(set.GetCellLevelColor("A", "A1", 7u), 7u);
  EXPECT_EQ(set.GetCellLevelCaption("A", "A1", "none"), "none");
}

// The level letters count up from N to W as 0, 1 and 2, in either case, so levels can be compared
// as numbers. An empty or unknown letter gives the second argument.
TEST(BbhPermission, LevelLettersCaptionsAndColours) {
  EXPECT_EQ(PermissionLevelOf("n", 9), 0);
  EXPECT_EQ(PermissionLevelOf("R", 9), 1);
  EXPECT_EQ(PermissionLevelOf("w", 9), 2);
  EXPECT_EQ(PermissionLevelOf("", 9), 9);
  EXPECT_EQ(PermissionLevelOf("X", 1), 1);
  ReportsTask task;
  TBbhPermission set(&task);
  // Id 1 is A1, made read-only, and id 2 is B1, made hidden. The captions are then asked for in
  // both cases, as report and cell names ignore case.
  set.SetPermissionText("cells:A.R=1;A.N=2;A.DEFAULT=W\r\ntable:W=A");
  EXPECT_EQ(set.GetCellLevelCaption("A", "A1", ""), "只读");
  EXPECT_EQ(set.GetCellLevelCaption("a", "b1", ""), "隐藏");
  EXPECT_EQ(set.GetCellLevelColor("A", "A1", 0), 0x0000FFu);
  EXPECT_EQ(set.GetCellLevelColor("A", "B1", 0), 0xC0C0C0u);
  // A new text replaces the old levels: B, which the first text did not name, is now writable.
  set.SetPermissionText("table:W");
  EXPECT_EQ(set.GetCellLevelColor("B", "A1", 0), 0x00FF00u);
  EXPECT_EQ(set.GetCellLevelCaption("B", "A1", ""), "读写");
}

// Writing brings a text into a standard form, so it may differ from what was read. In
// "A.N=1;A.R=2;A.DEFAULT=W" the N key hides the unnamed C1 along with A1; only B1 can be read,
// which is written as "A.W=;A.R=2;A.DEFAULT=N". A report with mixed cells goes under C in the
// table line, and when everything is writable a single "W=*" is enough.
TEST(BbhPermission, TextWritesBackAndReadsTheSame) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"table:*", "cells:\r\ntable:W=*"},
      // C has no data cells: none of them is anything but writable.
      {"table:R", "cells:\r\ntable:W=C;R=A,B;C="},
      {"cells:A.W=1,2,3;A.DEFAULT=R\r\ntable:W=B", "cells:\r\ntable:W=*"},
      {"cells:A.W=1;A.DEFAULT=R\r\ntable:W=B", "cells:A.W=1;A.DEFAULT=R\r\ntable:W=B,C;R=;C=A"},
      {"cells:A.R=1;A.DEFAULT=W\r\ntable:W=B", "cells:A.R=1;A.DEFAULT=W\r\ntable:W=B,C;R=;C=A"},
      {"cells:A.N=1;A.R=2;A.DEFAULT=W\r\ntable:W=B",
       "cells:A.W=;A.R=2;A.DEFAULT=N\r\ntable:W=B,C;R=;C=A"},
      // Every cell of A hidden: A is left out of both texts.
      {"cells:A.N=1,2,3\r\ntable:W=B", "cells:\r\ntable:W=B,C;R=;C="},
  };
  ReportsTask task;
  for (const Case& c : cases) {
    TBbhPermission set(&task);
    set.SetPermissionText(c.text);
    const std::string written = set.GetPermissionText();
    EXPECT_EQ(written, c.written) << c.text;
    TBbhPermission again(&task);
    again.SetPermissionText(written);
    // The written text must give the same answers as the first one, even where the wording
    // changed. Report C is left out because it has no data cells.
    for (const char* report : {"A", "B"})
      for (const char* cell : {"A1", "B1", "C1"}) {
        EXPECT_EQ(again.IsCellWritable(report, cell), set.IsCellWritable(report, cell)) << written;
        EXPECT_EQ(again.IsCellHidden(report, cell), set.IsCellHidden(report, cell)) << written;
      }
  }
}

TEST(BbhPermission, LimitsBoundGrantsAndCycles) {
  ReportsTask task;
  TBbhPermission limit(&task), unit(&task);
  unit.SetLimit(&limit);
  // A limit that is still empty does not count as one, so every level may be granted.
  EXPECT_FALSE(unit.HasLimit());
  EXPECT_TRUE(unit.CanGrant("A", "A1", kLevelWrite));
  limit.SetPermissionText("cells:A.W=1;A.DEFAULT=R\r\ntable:W=B");
  unit.SetPermissionText("table:R");
  ASSERT_TRUE(unit.HasLimit());
  // The limit decides and not the unit's own level: the unit can only read A1, yet write may be
  // granted because the limit has it writable. B1 is only readable in the limit, so write is
  // refused and read passes.
  EXPECT_TRUE(unit.CanGrant("A", "A1", kLevelWrite));
  EXPECT_FALSE(unit.CanGrant("A", "B1", kLevelWrite));
  EXPECT_TRUE(unit.CanGrant("A", "B1", kLevelRead));
  // The limit does not name C, and even the hidden level is refused there.
  EXPECT_FALSE(unit.CanGrant("C", "A1", kLevelHidden));
  // Under a read limit the level alternates hidden and read.
  unit.SetCellsLevel("A", "B1", "N");
  std::vector<bool> hidden;
  for (int i = 0; i < 4; ++i) {
    // B1 starts hidden. The first call raises it to read; the next cannot reach write under the
    // limit and goes back to hidden, so after four calls it is hidden again.
    unit.CycleCellLevel("A", "B1");
    hidden.push_back(unit.IsCellHidden("A", "B1"));
  }
  EXPECT_EQ(hidden, (std::vector<bool>{false, true, false, true}));
  // Setting everything writable stops at the limit: A1 only.
  EXPECT_FALSE(unit.SetCellsLevel("A", "A1,B1,C1", "W"));
  // The false result above does not mean that nothing was done: A1 was raised from read to write,
  // while C1 was held back.
  EXPECT_TRUE(unit.IsCellWritable("A", "A1"));
  EXPECT_FALSE(unit.IsCellWritable("A", "C1"));
  EXPECT_TRUE(unit.SetCellsLevel("A", "B1", "W"));  // nothing could change
  EXPECT_FALSE(unit.IsAllLevel("W"));
}

// Levels are merged cell by cell. For A1 write meets read and stays write, for B1 hidden meets
// write and becomes write, and for C1 hidden meets read and becomes read. Report B rises from read
// to write.
TEST(BbhPermission, MergeMaxTakesTheGreaterLevels) {
  ReportsTask task;
  TBbhPermission one(&task), two(&task);
  one.SetPermissionText("cells:A.W=1;A.DEFAULT=N\r\ntable:R=B");
  two.SetPermissionText("cells:A.W=2;A.DEFAULT=R\r\ntable:W=B");
  one.MergeMax(two);
  EXPECT_TRUE(one.IsCellWritable("A", "A1"));
  EXPECT_TRUE(one.IsCellWritable("A", "B1"));
  EXPECT_FALSE(one.IsCellHidden("A", "C1"));
  EXPECT_TRUE(one.IsReportWritable("B"));
  // Unlike merging, setting a level can also lower it: B falls back to read. Z is no report of the
  // task and does not turn the result false.
  EXPECT_TRUE(one.SetReportsLevel("B,Z", "R"));
  EXPECT_FALSE(one.IsReportWritable("B"));
  EXPECT_TRUE(one.IsReportVisible("B"));
}

}  // namespace
}  // namespace tw::model
