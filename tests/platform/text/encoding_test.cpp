#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include "platform/text/gbk.h"
#include "platform/text/gbk_case.h"
#include "support/gbk_print.h"

namespace text {

TEST(EncodingTest, LiteralsAreGbkBytes) {
  EXPECT_GBK_EQ("乗", "\x81\x5C");
  EXPECT_GBK_EQ("表", "\xB1\xED");
}

TEST(EncodingTest, RoundTripsChineseText) {
  const std::string gbk = "数据已改变是否需要上报? 乗A";
  std::string utf8 = GbkToUtf8(gbk);
  const char8_t* expected = u8"数据已改变是否需要上报? 乗A";
  EXPECT_EQ(utf8, reinterpret_cast<const char*>(expected));
  EXPECT_GBK_EQ(Utf8ToGbk(utf8), gbk);
  EXPECT_GBK_EQ(WideToGbk(GbkToWide(gbk)), gbk);
}

TEST(EncodingTest, BadBytesGetDefinedReplacements) {
  // A lone lead byte at the end and an invalid pair.
  EXPECT_EQ(GbkToUtf8("A\x81"), "A\xEF\xBF\xBD");
  EXPECT_EQ(GbkToUtf8("\xFF" "B"), "\xEF\xBF\xBD" "B");
  // A character GBK cannot hold (an emoji) and a broken UTF-8 byte become '?'.
  EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");
  EXPECT_EQ(Utf8ToGbk("a\xC3" "b"), "a?b");
}

TEST(GbkTest, CaseFoldingLeavesDoubleByteCharactersAlone) {
  struct Case { const char* in; const char* upper; const char* lower; };
  const Case cases[] = {
      {"abcXYZ", "ABCXYZ", "abcxyz"},
      {"\x81\x61" "a", "\x81\x61" "A", "\x81\x61" "a"},  // trail byte 'a' kept
      {"\x81\x5C" "b", "\x81\x5C" "B", "\x81\x5C" "b"},  // 乗 then b
      {"表q", "表Q", "表q"},
  };
  for (const Case& c : cases) {
    EXPECT_GBK_EQ(AnsiUpperCase(c.in), c.upper);
    EXPECT_GBK_EQ(AnsiLowerCase(c.in), c.lower);
  }
  EXPECT_TRUE(AnsiSameText("task.TSK", "TASK.tsk"));
  EXPECT_FALSE(AnsiSameText("\x81\x61", "\x81\x41"));
  EXPECT_EQ(CharCount("乗a表"), 3u);
  EXPECT_TRUE(IsTrailByteAt("乗\\", 1));
  EXPECT_FALSE(IsTrailByteAt("乗\\", 2));
}

// Spreadsheet case: every letter GBK holds in both cases, each run's ends; a letter whose other
// case GBK does not hold becomes "?", told; trail bytes that look like letters stay.
TEST(GbkTest, SpreadsheetCaseFoldsEveryLetterGbkHoldsInBothCases) {
  struct Case { const char* lower; const char* upper; };
  const Case cases[] = {{"aαωаёяａｚⅰⅹ", "AΑΩАЁЯＡＺⅠⅩ"}, {"\x81\x61" "b表", "\x81\x61" "B表"}};
  for (const Case& c : cases) {
    bool replaced = false;
    EXPECT_GBK_EQ(GbkUpperCase(c.lower, &replaced), c.upper);
    EXPECT_GBK_EQ(GbkLowerCase(c.upper, &replaced), c.lower);
    EXPECT_FALSE(replaced);
  }
  bool replaced = false;
  EXPECT_GBK_EQ(GbkUpperCase("āb", &replaced), "?B");
  EXPECT_TRUE(replaced);
  replaced = false;
  EXPECT_GBK_EQ(GbkLowerCase("Ⅻ", &replaced), "?");
  EXPECT_TRUE(replaced);
  EXPECT_GBK_EQ(GbkUpperCase("ā"), "ā");  // to compare texts case aside
}

// Comparing with an ASCII text answers as AnsiSameText does, also for texts holding double-byte
// characters whose bytes fold onto letters or signs.
TEST(GbkTest, SameAsciiAnswersAsSameText) {
  const char* const texts[] = {"false", "FALSE", "fAlSe", "false ", "fals", "", "true", "TRUE",
                               "f\\lse", "f|lse", "F\\LSE", "\\", "|", "_", "\x7F", "@",
                               "`", "[", "{", "\x81\x61", "\x81\x41", "\xC6\x61lse",
                               "\xE6\x61lse", "\xC6\xC1LSE", "Havesprt", "havesprt", "HAVESPRT"};
  const char* const asciis[] = {"false", "true", "_", "@", "[", "\\", "{", "|", "havesprt", ""};
  for (const char* ascii : asciis)
    for (const char* s : texts)
      EXPECT_EQ(AnsiSameAscii(s, ascii), AnsiSameText(s, ascii)) << s << " / " << ascii;
}

// A lead byte pairs only with a byte of 0x40-0xFE other than 0x7F; before anything else it is a
// character of its own, so control bytes and separators after a broken character survive.
TEST(GbkTest, LeadBytePairsOnlyWithATrailByte) {
  struct Case { const char* s; size_t length; };
  const Case cases[] = {
      {"\xB1\xED", 2},  {"\x81\x40", 2}, {"\x81\x5C", 2}, {"\xFE\xFE", 2},
      {"\x81\x80", 2},  {"\xBF\t", 1},   {"\xBF\r", 1},   {"\xBF\n", 1},
      {"\xBF;", 1},      {"\xBF=", 1},     {"\xBF\"", 1},   {"\xBF ", 1},
      {"\xBF" "0", 1},   {"\xBF\x7F", 1}, {"\xBF\xFF", 1}, {"\xBF\x3F", 1},
      {"\xBF", 1},       {"\x80\x41", 1}, {"\xFF\x41", 1}, {"a\xB1", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharLengthAt(c.s, 0), c.length) << ::tw::testing::ShowGbk(c.s);
  EXPECT_EQ(CharCount("\xBF\r\n\xB1\xED"), 4u);
  EXPECT_FALSE(IsTrailByteAt("\xBF\t", 1));
  EXPECT_TRUE(IsTrailByteAt("\xBF\x40", 1));
}

TEST(GbkTest, FindCharsNeverStartsInsideACharacter) {
  // "盇" is B1 41: its trail byte is the letter A.
  struct Case {
    std::string text, part;
    size_t from, at;
  } cases[] = {{"盇", "A", 0, std::string::npos},
               {"盇A", "A", 0, 2},
               {"A盇A", "A", 1, 3},
               {"表格", "格", 0, 2},
               {"\xb1\xed\xb8\xf1", "\xed\xb8", 0, std::string::npos},  // across two characters
               {"abc", "", 1, 1}};
  for (const Case& c : cases) EXPECT_EQ(text::FindChars(c.text, c.part, c.from), c.at) << c.part;
}

}  // namespace text
