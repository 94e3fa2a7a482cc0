/*
 * Reads task settings out of text into records and checks the small helpers for padding, week
 * numbers and digit texts, then a round trip of the task use file. As a reader fills its record it
 * can also remove the settings it knows from the text, so what remains is checked too. The use
 * file test needs a temp root because it loads and saves on disk.
 */
#include "model/defs/task_options.h"

#include <gtest/gtest.h>

#include "core/string_map.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

TEST(TaskOptionsTest, UnitCodeFormatAndSegmentKinds) {
  std::string text =
      "useridFormat.count=3\r\n"
      "useridFormat.sections=\"1.isidc=true;1.len=9;2.code=HY;2.exp=x;3.exp=A+B;3.note=说明\"\r\n"
      "useridFormat.basicformatAsuserid=FALSE\r\n"
      "useridFormat.basiccount=1\r\n"
      "useridFormat.basicsections=\"1.idCheckName=PID\"\r\n"
      "upidAudit.allowEdit=true\r\nuseridAudit.isWarning=True\r\nkeep=1";
  TIDFormat f;
  EXPECT_TRUE(ReadIDFormat(&text, f, true));
  ASSERT_EQ(f.sections.size(), 3u);
  EXPECT_EQ(f.sections[0].kind, kSegmentDefaultCheck);
  EXPECT_EQ(f.sections[0].idCheckName, "IDC");
  EXPECT_EQ(f.sections[0].len, 9);
  // This segment has both code and exp, and code wins.
  EXPECT_EQ(f.sections[1].kind, kSegmentCodeGroup);
  EXPECT_EQ(f.sections[2].kind, kSegmentExpression);
  EXPECT_EQ(f.sections[2].exp, "A+B");
  EXPECT_GBK_EQ(f.sections[2].note, "说明");
  EXPECT_FALSE(f.basicFormatAsUserid);
  ASSERT_EQ(f.basicSections.size(), 1u);
  EXPECT_EQ(f.basicSections[0].kind, kSegmentCheckRule);
  EXPECT_TRUE(f.upidAllowEdit);
  EXPECT_TRUE(f.useridAuditIsWarning);
  // The line breaks of the removed settings are gone as well.
  EXPECT_EQ(text, "keep=1");

  std::string none;
  TIDFormat d;
  ReadIDFormat(&none, d, false);
  // With no settings at all basicFormatAsUserid is true, so it has to be switched off explicitly.
  EXPECT_TRUE(d.basicFormatAsUserid);
  EXPECT_EQ(d.count, 0);
  EXPECT_TRUE(d.sections.empty());
  std::string negative = "useridFormat.count=-4";
  ReadIDFormat(&negative, d, false);
  // A negative count gives no segments instead of being used as a size.
  EXPECT_TRUE(d.sections.empty());
}

TEST(TaskOptionsTest, AHugeSectionCountIsCapped) {
  std::string text =
      "useridFormat.count=2000000000\r\nuseridFormat.basiccount=2147483647\r\n"
      "useridFormat.sections=\"1.len=4\"";
  TIDFormat f;
  ReadIDFormat(&text, f, false);
  // The count is held to 255 before the segments are made, so a huge number in the text cannot
  // demand as much memory. Segment 1 still gets its settings, and the rest stay at their defaults.
  EXPECT_EQ(f.count, 255);
  ASSERT_EQ(f.sections.size(), 255u);
  EXPECT_EQ(f.sections[0].len, 4);
  EXPECT_EQ(f.basicCount, 255);
  EXPECT_EQ(f.basicSections.size(), 255u);
}

TEST(TaskOptionsTest, VisibleConditionsWithAnItemSeparator) {
  std::string text = "rowvisible.zz=A>1;rowvisible.hz=x;cellvisible.hz=y;z=1";
  TTaskVisibleAndEditCondition c;
  // The separator replaces the line break between items, and removal takes it out too, leaving
  // just "z=1".
  ReadVisibleConditions(&text, c, true, ";");
  EXPECT_EQ(c.rowVisibleZz, "A>1");
  EXPECT_EQ(c.rowVisibleHz, "x");
  EXPECT_EQ(c.cellVisibleHz, "y");
  EXPECT_EQ(c.colVisibleZz, "");
  EXPECT_EQ(text, "z=1");
}

TEST(TaskOptionsTest, SmallHelpers) {
  EXPECT_GBK_EQ(ReportTypeDisplayName("PLANAR"), "变长表");
  EXPECT_GBK_EQ(ReportTypeDisplayName("rptype_view"), "视图表");
  EXPECT_EQ(ReportTypeDisplayName("other"), "");
  EXPECT_EQ(PadNumberText("7", 3), "007");
  // Text that is too long loses digits at the front: 12345 cut to 3 gives 345.
  EXPECT_EQ(PadNumberText("12345", 3), "345");
  EXPECT_EQ(PadNumber(42, 4), "0042");
  const TBbh b = MakeBbh("01", "甲", "0", "00");
  EXPECT_EQ(b.upid, "00");
  EXPECT_EQ(b.bm, 0);

  EXPECT_EQ(WeekOfMonth(2010, 6, 30), 5);
  EXPECT_EQ(WeekOfMonth(2010, 8, 31), 4);
  EXPECT_EQ(WeekOfMonth(2010, 8, 1), 1);
  EXPECT_EQ(WeekOfMonthBySteps(2010, 8, 15), 3);
  // The days at the end of December stay in their own year; ISO numbering would call this week 1
  // of 2025.
  EXPECT_EQ(WeekOfYear(2024, 12, 31), 53);

  uint16_t w = 7;
  EXPECT_FALSE(TryDigitsToWord("", &w));
  // A failed conversion leaves the output as it was.
  EXPECT_EQ(w, 7);
  // Leading zeros do not count against the limit: the value decides, and 65535 is the largest
  // accepted.
  EXPECT_TRUE(TryDigitsToWord("000123", &w));
  EXPECT_EQ(w, 123);
  EXPECT_TRUE(TryDigitsToWord("65535", &w));
  EXPECT_FALSE(TryDigitsToWord("65536", &w));
  EXPECT_FALSE(TryDigitsToWord("12a", &w));
  EXPECT_FALSE(TryDigitsToWord("99999999999", &w));
}

class TaskUseInfoTest : public tw::testing::TempRootTest {};

TEST_F(TaskUseInfoTest, LoadAndSave) {
  auto empty = LoadTaskUseInfo("c:\\task");
  // A missing file gives an empty map, not null.
  EXPECT_EQ(empty->count(), 0);
  WriteLocal("c/task/taskuseinf.ini", "b=2\r\na=中文");
  auto map = LoadTaskUseInfo("c:\\task\\");
  EXPECT_GBK_EQ(map->getValueDef("A", ""), "中文");
  map->setValue("c", "x=y");
  EXPECT_TRUE(SaveTaskUseInfo("c:\\task", *map));
  // Names are written in sorted order, and a value may itself contain "=", since the first one
  // ends the name.
  EXPECT_GBK_EQ(ReadLocal("c/task/taskuseinf.ini"), "a=中文\r\nb=2\r\nc=x=y");
  EXPECT_FALSE(SaveTaskUseInfo("c:\\nosuch\\folder", *map));
}

}  // namespace
}  // namespace tw::model
