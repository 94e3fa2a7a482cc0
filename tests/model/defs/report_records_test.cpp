/*
 * Feeds small name=value texts to the report settings readers and compares the filled records,
 * then checks list parsing, row serials and a few helpers. The readers that take a pointer and a
 * flag leave the text as it is when the flag is false and cut out the settings they know when it
 * is true, so tests look at the record and at the remaining text. The combo field test works on
 * real files and therefore runs under a temp root.
 */
#include "model/defs/report_records.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

TEST(ReportRecordsTest, SortSettings) {
  std::string text =
      "sort.fields=+code,-name,,value\r\nsort.sortByCodeCell=true\r\n"
      "sort.visibleConditionHz=a\\sb\r\nsort.indexcell=A1\r\nother=1";
  TReport2SortInfo info;
  EXPECT_TRUE(ReadSortInfo(&text, info, false));
  // The empty item between the two commas is skipped, so four items give three fields. A leading
  // "-" sets the flag in the field, "+" or no sign leaves it false.
  ASSERT_EQ(info.fields.size(), 3u);
  EXPECT_EQ(info.fields[0], (TSortFieldInfo{"code", false}));
  EXPECT_EQ(info.fields[1], (TSortFieldInfo{"name", true}));
  EXPECT_EQ(info.fields[2], (TSortFieldInfo{"value", false}));
  EXPECT_TRUE(info.sortByCodeCell);
  EXPECT_TRUE(info.sortInCodeCell);  // absent
  EXPECT_EQ(info.indexCell, "A1");
  EXPECT_NE(text.find("sort.fields"), std::string::npos);
  ReadSortInfo(&text, info, true);
  EXPECT_EQ(text.find("sort."), std::string::npos) << text;
  EXPECT_NE(text.find("other=1"), std::string::npos);

  std::string off = "sort.sortInCodecell=false";
  // The same record is read into again: sortByCodeCell was true and must fall back to false
  // because this text does not name it.
  ReadSortInfo(&off, info, false);
  EXPECT_FALSE(info.sortInCodeCell);
  EXPECT_FALSE(info.sortByCodeCell);
}

TEST(ReportRecordsTest, CellEditInfoAndInputModes) {
  std::string text = "input.mode=单选框输入\r\ninput.box.button.arrange=1,2.6,x\r\n"
                     "input.onlyshowChecked=true";
  std::unique_ptr<TCellEditInfo> info;
  ReadCellEditInfo(&text, info, true);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->inputMode, 2);
  // 2.6 is rounded to 3, and an item that is no number gives 0 but keeps its place.
  EXPECT_EQ(info->buttonArrange, (std::vector<uint8_t>{1, 3, 0}));
  EXPECT_TRUE(info->onlyShowChecked);
  EXPECT_EQ(text, "");
  // A known name gives its index, a number in text form gives itself, and unknown text gives 0.
  EXPECT_EQ(InputModeIndex("下拉多选框"), 3);
  EXPECT_EQ(InputModeIndex("7"), 7);
  EXPECT_EQ(InputModeIndex("x"), 0);
}

TEST(ReportRecordsTest, FileSettings) {
  TCellFileAttr attr;
  attr.fileFilter = "keep";
  attr.ReadSettings("maxsize=2.5\r\nmaxinpkgsize=x\r\nzip=TRUE");
  // A setting missing from the text keeps its old value here, unlike in the sort settings above.
  EXPECT_EQ(attr.fileFilter, "keep");
  EXPECT_EQ(attr.maxSize, 2.5);
  EXPECT_EQ(attr.maxInPkgSize, 0.5);
  EXPECT_FALSE(attr.zip);
  TCellFileRec rec;
  EXPECT_EQ(rec.maxInPkgSize, 1.0);
  rec.ReadSettings("zip=true\r\ndispstyle=3\r\nmargin=1.2.3.4\r\ndetailfield=F");
  EXPECT_TRUE(rec.zip);
  EXPECT_EQ(rec.dispStyle, 3);
  EXPECT_EQ(rec.margin, (TMarginRect{1, 2, 3, 4}));
  EXPECT_EQ(rec.detailField, "F");
}

class ComboFieldInfoTest : public tw::testing::TempRootTest {};

TEST_F(ComboFieldInfoTest, AssignAndClear) {
  TComboFieldInfo info;
  EXPECT_TRUE(info.IsEmpty());
  // The display name is the last path part with its spaces taken out.
  info.AssignFile("c:\\docs\\年 度 报告.doc");
  EXPECT_GBK_EQ(info.displayName, "年度报告.doc");
  EXPECT_FALSE(info.IsEmpty());
  WriteLocal("c/tmp/copy.doc", "x");
  info.localCopyPath = "c:\\tmp\\copy.doc";
  info.createText1 = "kept";
  // With false the local copy stays on disk, with true it goes. The path is set again in between
  // so that the second call has a file to act on.
  info.ClearInfo(false);
  EXPECT_EQ(ReadLocal("c/tmp/copy.doc"), "x");
  info.localCopyPath = "c:\\tmp\\copy.doc";
  info.ClearInfo(true);
  EXPECT_EQ(ReadLocal("c/tmp/copy.doc"), "");
  EXPECT_TRUE(info.IsEmpty());
  EXPECT_EQ(info.filePath, "");
  EXPECT_EQ(info.createText1, "kept");
}

TEST(ReportRecordsTest, SmallRecords) {
  std::array<TFrameSide, 4> sides;
  InitFrameSides(sides);
  EXPECT_EQ(sides[3], (TFrameSide{0, 3, 5, 0}));
  EXPECT_TRUE(IsNoLine(sides[0]));
  EXPECT_TRUE(IsNoLine({0, 0, 0, 0}));
  EXPECT_FALSE(IsNoLine({0, 1, 0, 0}));
  // The last two arguments land in the record in swapped order.
  EXPECT_EQ(MakeCellRange(1, 2, 3, 4), (TCellRange{1, 2, 4, 3}));
  EXPECT_EQ(MakePoint(3, 4), (TPoint{3, 4}));
  EXPECT_FLOAT_EQ(MakeScalePair(1.5, 0.25).y, 0.25f);
  EXPECT_EQ(CapacityText(), "0000000000200000");
  // The scan goes on behind a replaced match: "aa" at 0 becomes "b" and one "a" remains.
  EXPECT_EQ(ReplaceTextAll("aaa", "aa", "b"), "ba");
}

struct ListCase {
  const char* text;
  bool rows;
  std::vector<int> expected;
};

TEST(ReportRecordsTest, RowAndColumnLists) {
  // With 10 rows and 6 columns, numbers count from 1 and results from 0: "2,4-5,>8" gives 1, then
  // 3 and 4, then 8 and 9. Order is kept, the full-width comma separates too, and repeats are
  // dropped. Reversed ranges, numbers out of range and letters in a row list add nothing.
  const ListCase cases[] = {
      {"2,4-5,>8", true, {1, 3, 4, 8, 9}},
      {"<3", true, {0, 1}},
      {"B,D", false, {1, 3}},
      {"B,D", true, {}},
      {"b-c,2", false, {1, 2}},
      {"3，1", true, {2, 0}},
      {"5-3,0,11,x,2,2", true, {1}},
      {">12", true, {}},
  };
  for (const auto& c : cases) {
    // The 99 shows that the parser empties the list before filling it.
    std::vector<int> list{99};
    ParseRowColList(c.text, 10, 6, c.rows, list);
    EXPECT_EQ(list, c.expected) << c.text;
  }
}

TEST(ReportRecordsTest, RowSerials) {
  EXPECT_EQ(InterpolateRowSerial(1, 1, 100, 300), 200);
  EXPECT_EQ(InterpolateRowSerial(1, 1, -1, -1), 200000);
  EXPECT_EQ(InterpolateRowSerial(1, 1, 200000, -1), 50000199999LL);
  // Three new rows between 0 and 400 lie 400 / 4 = 100 apart, so the second gets 200.
  EXPECT_EQ(InterpolateRowSerial(3, 2, 0, 400), 200);
  EXPECT_EQ(InterpolateRowSerial(0, 1, 1, 2), 0);
  EXPECT_EQ(InterpolateRowSerial(2, 1, 500, 100), 0);
  // No 200000 whole numbers fit between 1 and 2. The next case lies near the int64 limit and must
  // throw as well, not return a wrapped number.
  EXPECT_THROW(InterpolateRowSerial(200000, 1, 1, 2), core::Exception);
  EXPECT_THROW(InterpolateRowSerial(10, 5, INT64_MAX / 2, INT64_MAX - 1), core::Exception);
}

}  // namespace
}  // namespace tw::model
