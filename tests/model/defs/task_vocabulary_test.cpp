/*
 * Pins down the fixed-width key text, the text form of download parameters, and the colour and
 * keyword tables. The tests share no state and can run in any order. Widths count GBK bytes, so a
 * Chinese character takes two.
 */
#include "model/defs/task_vocabulary.h"

#include <gtest/gtest.h>

#include "core/string_map.h"
#include "model/defs/report_period.h"
#include "support/gbk_print.h"

namespace tw::model {
namespace {

// The widths 8, 18 and 1 always add up to 27 bytes. Seven date characters get one "-", the empty
// middle part becomes 18 blanks; in the second call 21 letters are cut after R and "09" after its
// 0.
TEST(TaskVocabularyTest, BbhKeyText) {
  EXPECT_EQ(MakeBbhKeyText("2023010", "", "9", 8, 18, 1),
            "2023010-" + std::string(18, ' ') + "9");
  EXPECT_EQ(MakeBbhKeyText("20230101", "ABCDEFGHIJKLMNOPQRSTU", "09", 8, 18, 1),
            "20230101ABCDEFGHIJKLMNOPQR0");
  EXPECT_EQ(FitToWidth("ab", 4, '*'), "ab**");
  EXPECT_EQ(FitToWidth("abcdef", 4, '*'), "abcd");
}

// A key part is cut where a cell cuts its value, on a whole character: the half of a
// double-byte character that would stay gives its place to the fill.
TEST(TaskVocabularyTest, AKeyPartIsCutOnAWholeCharacter) {
  // In "abc汉" the character covers bytes 4 and 5, so width 4 keeps "abc" plus one fill. Zero and
  // negative widths give an empty part.
  struct Case {
    std::string text;
    int width;
    std::string part;
  } cases[] = {
      {"abc汉", 4, "abc "},    {"ab汉字", 4, "ab汉"},   {"汉字", 3, "汉 "},   {"汉", 1, " "},
      {"ab汉", 4, "ab汉"},     {"a", 3, "a  "},         {"abc", 0, ""},       {"abc", -1, ""},
  };
  for (const Case& c : cases) EXPECT_GBK_EQ(FitToWidth(c.text, c.width, ' '), c.part) << c.text << "/" << c.width;
}

TEST(TaskVocabularyTest, DownloadParametersAsText) {
  TDownCellFileParam p;
  p.taskid = "T1";
  p.bbq = "2023----";
  p.userid = "a;b";
  p.rpt = "报表\"1\"";
  p.to_fn = "c:\\x=y.txt";
  const std::string text = DownCellFileParamToText(p);
  // Only values holding a separator or a quote are quoted, with inner quotes doubled; the "=" in
  // the path needs none. Empty fields are written too, so all eight names appear.
  EXPECT_GBK_EQ(text,
                "bbq=2023----;btype=;dataset=;fieldname=;rpt=\"报表\"\"1\"\"\";taskid=T1;"
                "to_fn=c:\\x=y.txt;userid=\"a;b\"");
  EXPECT_EQ(TextToDownCellFileParam(text), p);

  const TDownCellFileParam partial = TextToDownCellFileParam("rpt=R;userid=U");
  EXPECT_EQ(partial.rpt, "R");
  EXPECT_EQ(partial.userid, "U");
  EXPECT_EQ(partial.taskid, "");

  core::TStringMap map(";", "=");
  DownCellFileParamToMap(p, &map);
  EXPECT_EQ(map.count(), 8);
  // A null map has to be tolerated, not dereferenced.
  DownCellFileParamToMap(p, nullptr);
}

TEST(TaskVocabularyTest, DrawColorsAndTables) {
  TDrawColors c;
  InitDrawColors(c);
  EXPECT_EQ(c.colors[2], 0x0099FF80u);
  EXPECT_EQ(c.colors[10], kColorBtnFace);
  EXPECT_EQ(c.numbers[0], 3);
  EXPECT_TRUE(c.flag);
  EXPECT_EQ(c.color, 0x00FFFFFFu);
  TDrawColors d;
  AssignDrawColors(c, d);
  EXPECT_EQ(c, d);

  EXPECT_STREQ(kFieldKeywords[0], "YEAR");
  EXPECT_STREQ(kFieldKeywords[22], "T3");
  EXPECT_GBK_EQ(kSegmentKindNames[3], "编码规则");
  EXPECT_GBK_EQ(kIdCheckDisplayNames[2], "PID 新版身份证号码(18位)");
  // The result depends on both the part and the period kind; a kind without that part, such as T2
  // of a year, gives an empty keyword.
  EXPECT_EQ(PeriodPartKeyword("T1", kBbqAny), "");
  EXPECT_EQ(PeriodPartKeyword("T1", kBbqThirteenMonth), "YEAR");
  EXPECT_EQ(PeriodPartKeyword("T2", kBbqQuarter), "JIDU");
  EXPECT_EQ(PeriodPartKeyword("T2", kBbqHalfYear), "HALFYEAR");
  EXPECT_EQ(PeriodPartKeyword("T2", kBbqYear), "");
  EXPECT_EQ(PeriodPartKeyword("T3", kBbqFiveDays), "5DAY");
  EXPECT_EQ(PeriodPartKeyword("T3", kBbqMonth), "");
}

}  // namespace
}  // namespace tw::model
