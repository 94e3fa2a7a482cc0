/*
 * Covers the small helpers around audit results: the test of a kind against a set, the joining of
 * row texts, the display query with and without a handler, and the values a new result item starts
 * with.
 */
#include "engine/audit/audit_results.h"

#include <gtest/gtest.h>

namespace tw::engine {
namespace {

// Kind n is bit n of the set: 2 holds kind 1 but not kind 0, and 0x80 holds kind 7. Kind 8 lies
// beyond the eight bits.
TEST(AuditKindSet, BitsSelectKindsAndHighKindsAreInNoSet) {
  EXPECT_TRUE(AuditKindInSet(kAllAuditKinds, 0));
  EXPECT_TRUE(AuditKindInSet(kAllAuditKinds, 1));
  EXPECT_FALSE(AuditKindInSet(2, 0));
  EXPECT_TRUE(AuditKindInSet(0x80, 7));
  EXPECT_FALSE(AuditKindInSet(0xFF, 8));
}

// Separators go between non-empty texts, so four entries with two empty ones give a single ";".
TEST(JoinRowResultTexts, SkipsEmptyTextsAndLeavesNoTrailingSeparator) {
  TPlanarAuditAllResultList list;
  EXPECT_EQ(JoinRowResultTexts(list, ";"), "");
  EXPECT_EQ(list.Add(3, "A,1"), 0);
  list.Add(4, "");
  list.Add(7, "B,2");
  list.Add(9, "");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Item(2).recNo, 7);
  EXPECT_EQ(JoinRowResultTexts(list, ";"), "A,1;B,2");
  list.Clear();
  list.Add(1, "");
  EXPECT_EQ(JoinRowResultTexts(list, ";"), "");
}

TEST(TAuditInfoMgr, ShowsEverythingWithoutHandler) {
  TAuditInfoMgr mgr;
  EXPECT_TRUE(mgr.QueryShowOption(TAuditShowPart::Values));
  mgr.OnQueryShowOption = [](TAuditShowPart part) { return part != TAuditShowPart::Values; };
  EXPECT_FALSE(mgr.QueryShowOption(TAuditShowPart::Values));
  EXPECT_TRUE(mgr.QueryShowOption(TAuditShowPart::ReportDetail));
}

TEST(NewCheckResultItem, StartsEmpty) {
  auto item = NewCheckResultItem();
  EXPECT_EQ(item->recNo, -1);
  EXPECT_EQ(item->subIndex, -1);
  EXPECT_FALSE(item->canEditNote);
  EXPECT_FALSE(item->noted);
  EXPECT_TRUE(item->message.empty());
  EXPECT_TRUE(item->strings.empty());
}

}  // namespace
}  // namespace tw::engine
