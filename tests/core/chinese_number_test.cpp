/*
 * Checks the conversions between numbers and Chinese numerals, the reading and writing of scale
 * words in unit captions, and the initials of pinyin. Numbers are written either with place words
 * or digit by digit, and only short numerals are read back. Results are compared as GBK text.
 * Values that cannot be put into words raise an exception, whereas numerals that cannot be read
 * answer -1.
 */
#include "core/chinese_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/exception.h"
#include "support/gbk_print.h"

namespace tw::core {
namespace {

// The digits go in groups of four. A run of zeros inside a number is said as a single "零", and a
// leading "一十" shortens to "十", though not after a higher digit: 10 is "十" but 110 is "一百一十".
TEST(ChineseNumberTest, NumberToChineseText) {
  struct Case {
    long double value;
    const char* text;
  } cases[] = {
      {10, "十"},
      {105, "一百零五"},
      {100000, "十万"},
      {0, "零"},
      {-2.5L, "负二点五"},
      {20, "二十"},
      {110, "一百一十"},
      {1010, "一千零一十"},
      {10.5L, "十点五"},
      {0.5L, "零点五"},
      {1e8L, "一亿"},
      {100010000, "一亿零一万"},
      {123456789, "一亿二千三百四十五万六千七百八十九"},
      {1e12L, "一万亿"},
      {1e13L, "十万亿"},
      {1000000010000, "一万亿零一万"},
      {1e15L, "一千万亿"},  // 1e15 and above have their text, never "零"
      {1234567890123456, "一千二百三十四万五千六百七十八亿九千零一十二万三千四百五十六"},
      {9999999999999999, "九千九百九十九万九千九百九十九亿九千九百九十九万九千九百九十九"},
      {1e-7L, "零点零零零零零零一"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_GBK_EQ(NumberToChineseText(c.value), c.text);
  }
}

TEST(ChineseNumberTest, NumberToChineseTextRefusesWhatItCannotSay) {
  // 1e16 is the first value with seventeen digits, one more than four groups hold. NaN needs its
  // own case because it compares false with every bound, so a plain range test would let it
  // through.
  for (long double v : {1e16L, -1e16L, 1e300L, std::numeric_limits<long double>::infinity(),
                        std::numeric_limits<long double>::quiet_NaN()})
    EXPECT_THROW(NumberToChineseText(v), Exception) << static_cast<double>(v);
}

TEST(ChineseNumberTest, DigitWords) {
  EXPECT_GBK_EQ(IntToChineseDigits(2008), "二零零八");
  EXPECT_GBK_EQ(IntToChineseDigits(-15), "负一五");
  EXPECT_GBK_EQ(IntToChineseDigits(0), "零");
  // The lowest 64-bit value has no positive counterpart in its type, so negating it before taking
  // the digits would overflow.
  EXPECT_GBK_EQ(IntToChineseDigits(INT64_MIN), "负九二二三三七二零三六八五四七七五八零八");
  EXPECT_GBK_EQ(DigitsToChinese("2008年"), "二零零八年");
  EXPECT_GBK_EQ(DigitsToChinese(""), "");
}

// "十" may stand alone or between digits: "二十五" is 2*10 + 5. Hundreds, stray characters, an empty
// text and values beyond int answer -1, which stays distinct from the 0 of "零".
TEST(ChineseNumberTest, ChineseDigitsToInt) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"二○○八", 2008}, {"二〇〇八", 2008}, {"二零零八", 2008}, {"十", 10},     {"十二", 12},
      {"二十", 20},       {"二十五", 25},     {"零", 0},         {"", -1},       {"一百", -1},
      {"二x", -1},        {"二十十", -1},     {"九九九九九九九九九九九", -1},     {"三十一", 31},
  };
  for (const Case& c : cases) EXPECT_EQ(ChineseDigitsToInt(c.text), c.value) << testing::ShowGbk(c.text);
  // What the digit writer writes reads back.
  EXPECT_EQ(ChineseDigitsToInt(IntToChineseDigits(1999)), 1999);
}

// Scale words multiply, so "百 万元" is 100 * 10000 despite the space, and a text without any counts
// as 1. The reverse direction accepts a value slightly off, as 0.0999 for "角", and writes the
// plain number when no word fits.
TEST(ChineseNumberTest, ScaleWords) {
  struct Case {
    const char* text;
    long double value;
  } cases[] = {{"单位：万元", 1e4L}, {"单位: 百 万元", 1e6L}, {"百亿", 1e10L}, {"十亿元", 1e9L},
               {"元", 1},            {"", 1},                {"金额(角)", 0.1L}, {"分", 0.01L},
               {"千克", 1000}};
  for (const Case& c : cases) EXPECT_EQ(ChineseUnitValue(c.text), c.value) << testing::ShowGbk(c.text);

  struct Unit {
    long double value;
    const char* text;
  } units[] = {{1e10L, "百亿元"}, {1e4L, "万元"}, {10, "十元"},      {1, "元"},   {0.1L, "角元"},
               {0.0999L, "角元"}, {0.01L, "分元"}, {0.001L, "哩元"}, {0.0001L, "毫元"},
               {3, "3元"},        {2.5L, "2.5元"}};
  for (const Unit& u : units) EXPECT_GBK_EQ(ScaleToUnitText(u.value, "元"), u.text);
}

// The caption must begin with "单位", spaces aside. "角" and "分" count as money even though the unit
// asked for is "元", but "千克" does not, although it starts with a scale word.
TEST(ChineseNumberTest, MoneyUnitTexts) {
  EXPECT_TRUE(IsMoneyUnitText("单 位：元", "元"));
  EXPECT_TRUE(IsMoneyUnitText("单位:分", "元"));
  EXPECT_TRUE(IsMoneyUnitText("单位：千角", "元"));
  EXPECT_FALSE(IsMoneyUnitText("单位：千克", "元"));
  EXPECT_FALSE(IsMoneyUnitText("金额：元", "元"));
}

// A bracketed part is dropped whole, but an unclosed bracket loses only itself, so "a(b" keeps its
// b. Latin letters and digits pass through unchanged, and other punctuation is left out.
TEST(ChineseNumberTest, PinyinInitials) {
  struct Case {
    const char* text;
    const char* initials;
  } cases[] = {
      {"中国(CN)abc123-", "ZGabc123"},
      {"报表", "BB"},
      {"学选", "XX"},  // the codes between the X and Y tables are X syllables
      {"阿座", "AZ"},
      {"a(b", "ab"},
      {"乗x", "x"},    // a character outside the tables gives nothing
      {"(全部)", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PinyinInitials(c.text), c.initials) << testing::ShowGbk(c.text);
}

}  // namespace
}  // namespace tw::core
