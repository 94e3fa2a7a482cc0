/*
 * Checks the conversions between text and numbers: floats, integers, hexadecimal, percentages and
 * colours. The functions whose names end in Def answer the caller's default for a text they cannot
 * read, while others throw an Exception with a GBK message. Most tests are tables of a text and
 * its expected result, with defaults picked to differ from the results so that a fallback shows.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include <limits>
#include <string>

#include "core/exception.h"
#include "support/gbk_print.h"

namespace tw::core {
namespace {

TEST(NumberTextTest, FloatConversion) {
  struct Case {
    const char* text;
    bool ok;
    long double value;
  } cases[] = {
      {"1.5", true, 1.5L},   {" -2 ", true, -2},   {"1e3", true, 1000}, {"2.5E-1", true, 0.25L},
      {".5", true, 0.5L},    {"5.", true, 5},      {"+7", true, 7},     {"", false, 0},
      {"abc", false, 0},     {"1,5", false, 0},    {"1e", false, 0},    {"e5", false, 0},
      {"1e99999", false, 0}, {"$10", false, 0},    {"inf", false, 0},   {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    long double v = -99;
    EXPECT_EQ(TryParseFloat(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(isFltStr(c.text), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    // No text in the table reads as -1, so that answer can only be the default.
    EXPECT_EQ(ParseFloatDef(c.text, -1), c.ok ? c.value : -1) << c.text;
  }
  EXPECT_EQ(ParseFloatDefDouble("0.1", 0), 0.1);
  EXPECT_EQ(ParseFloatDefDouble("x", 3), 3);
}

// Short plain decimals are read without strtold; the value must be strtold's, bit for bit.
TEST(NumberTextTest, ShortDecimalsReadAsStrtold) {
  // Edge cases for a 64-bit significand: 18446744073709551615 is 2^64 - 1, the largest whole
  // number that fills it. Signed zeros, leading zeros and a point at either end are here too.
  std::vector<std::string> texts = {"0", "-0", "0.000", "-0.00", "1", "0.1", "2.675", "1.005",
                                    "9999999999999999999", "18446744073709551615",
                                    "1234567890123456789.5", "0.000000000000000000000000001",
                                    "0.0000000000000000000000000001", "-31.33", "+5.", ".5",
                                    "00012.3400", "99999999999999999.99"};
  // The fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 3 == 0 ? "-" : "";
    // Up to 11 digits before the point and 21 after it, so the texts run from a single digit to
    // 32, well past what 64 bits hold.
    const int whole = static_cast<int>(random() % 12), places = static_cast<int>(random() % 22);
    for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + random() % 10);
    // Without digits before the point a "0" is put there, so a text with no places either is still
    // a number.
    if (whole == 0) text += '0';
    if (places > 0) text += '.';
    for (int k = 0; k < places; ++k) text += static_cast<char>('0' + random() % 10);
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    long double v = 0;
    ASSERT_TRUE(TryParseFloat(text, &v)) << text;
    const long double expected = std::strtold(text.c_str(), nullptr);
    // The x87 long double has its value in 10 bytes and the rest of its storage is padding, which
    // may differ. Comparing bytes also tells -0 from 0, which == would not.
    ASSERT_EQ(std::memcmp(&v, &expected, 10), 0) << text;
  }
}

TEST(NumberTextTest, IntConversions) {
  EXPECT_TRUE(isIntStr("12"));
  EXPECT_FALSE(isIntStr(""));
  EXPECT_FALSE(isIntStr("1.0"));
  EXPECT_EQ(ParseIntDef("0X10", 0), 16);
  // A value outside 32 bits gives the default and is not cut down; the same goes for the
  // nine-digit hexadecimal text below.
  EXPECT_EQ(ParseIntDef("99999999999", -1), -1);
  EXPECT_EQ(ParseIntDef("$100000000", -1), -1);
  // Plain digit texts of every length around the nine that are read at once.
  struct Plain {
    const char* text;
    int expected;
  } plains[] = {{"0", 0},       {"007", 7},         {"123456789", 123456789},
                {"999999999", 999999999},           {"0999999999", 999999999},
                {"2147483647", 2147483647},         {"2147483648", -1},
                {"1 ", -1},     {" 1", 1},          {"1a", -1},  {"-0", 0}};
  // 2147483647 is the largest int, and one more gives the default. A leading space is accepted, a
  // trailing one is not.
  for (const Plain& c : plains) EXPECT_EQ(ParseIntDef(c.text, -1), c.expected) << c.text;
  struct Case {
    const char* text;
    int expected;
  } rounds[] = {{"2.6", 3}, {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"x", 7},
                {"", 7},    {"1e10", 7}, {"-0.4", 0}, {"12", 12}};
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 1e10 is a number but no int, so
  // it gives the default 7.
  for (const Case& c : rounds) EXPECT_EQ(ParseIntRoundDef(c.text, 7), c.expected) << c.text;
}

TEST(NumberTextTest, FloatToPlainTextNeverUsesAnExponent) {
  struct Case {
    long double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {2.5L, "2.5"},
      {-2.5L, "-2.5"},
      {0.1L, "0.1"},
      {100, "100"},
      {123456789012345678.0L, "123456789012345678"},
      {1e15L, "1000000000000000"},
      {0.0001L, "0.0001"},
      {0.00001L, "0.000010000000000000"},
      {1.5e-7L, "0.000000150000000000"},
      {-1.5e-7L, "-0.000000150000000000"},
      {1e20L, "100000000000000000000.000000000000000000"},
      {1.23456789012345678901e19L, "12345678901234567900.000000000000000000"},
      {1e-30L, "0.000000000000000000"},
      {1.0L / 3, "0.333333333333333333"},
  };
  // From 0.0001 up to 18 whole digits the shortest text is written. Beyond either end the form
  // changes to 18 fixed places, so 0.00001 gets trailing zeros and 1e-30 shows as zeros alone.
  // Digits past the eighteenth are rounded first: 1.2345678901234567890e19 ends in 67900.
  for (const Case& c : cases) EXPECT_EQ(FloatToPlainText(18, c.value), c.text);
  // A double 0.1 carries its binary error into 18 digits.
  EXPECT_EQ(FloatToPlainText(18, 0.1), "0.100000000000000006");
}

TEST(NumberTextTest, GeneralAndFixedFormats) {
  EXPECT_EQ(FloatToGeneralText(1e20L, 18), "1E20");
  EXPECT_EQ(FloatToGeneralText(1.5e-7L, 18), "1.5E-7");
  // The second argument counts significant digits, not decimals. In the next case five whole
  // digits do not fit into four, so the exponent form is used.
  EXPECT_EQ(FloatToGeneralText(123.456L, 4), "123.5");
  EXPECT_EQ(FloatToGeneralText(12345, 4), "1.235E4");
  EXPECT_EQ(FloatToFixedText(2.5L, 0), "3");  // decimal halves round away from zero
  EXPECT_EQ(FloatToFixedText(-2.5L, 0), "-3");
  // Rounding works on the decimal digits, so 1.005 goes up although binary cannot hold it exactly.
  EXPECT_EQ(FloatToFixedText(1.005L, 2), "1.01");
  EXPECT_EQ(FloatToFixedText(0.125L, 2), "0.13");
  // The carry runs through all the digits and adds one in front.
  EXPECT_EQ(FloatToFixedText(9.999L, 2), "10.00");
  // A negative value that rounds to zero loses its sign.
  EXPECT_EQ(FloatToFixedText(-0.001L, 2), "0.00");
  EXPECT_EQ(FloatToFixedText(0.5L, 0), "1");
  EXPECT_EQ(FloatToFixedText(0.4L, 0), "0");
}

TEST(NumberTextTest, WholeNumbersAreWrittenAsTheDigitsRoundedWouldBe) {
  // Fourteen kept digits take the rounding path for any of these; the default takes the short
  // one.
  for (long double value : {0.0L, -0.0L, 2.0L, -14.0L, 100.0L, 99999999999999.0L, -12345678901.0L})
    for (int decimals : {-1, 0, 2, 5})
      EXPECT_EQ(FloatToFixedText(value, decimals), FloatToFixedText(value, decimals, 14))
          << static_cast<double>(value) << " " << decimals;
  EXPECT_EQ(FloatToFixedText(-14.0L, 2), "-14.00");
  EXPECT_EQ(FloatToFixedText(-0.0L, 1), "0.0");
  EXPECT_EQ(FloatToFixedText(1e15L, 1), "1000000000000000.0");
}

TEST(NumberTextTest, FormatDecimalText) {
  struct Case {
    const char* text;
    int decimals;
    const char* expected;
  } cases[] = {
      {"3.14159", 2, "3.14"},     {"2", 3, "2.000"},          {"abc", 2, ""},
      {"1.5", -1, "1.5"},         {"", 2, ""},                {"0.125", 2, "0.13"},
      {"12345678901234567", 2, "1.234567890123457E16"},
  };
  // Negative decimals leave 1.5 as it is, and a text that is no number gives "". The 17-digit
  // number is rounded to 16 digits and written with an exponent.
  for (const Case& c : cases)
    EXPECT_EQ(FormatDecimalText(c.text, c.decimals), c.expected) << c.text;
}

TEST(NumberTextTest, ExpToPlainNumber) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"1.5E3", "1500"},   {"1.2345E2", "123.45"}, {"2.5E0", "2.5"},   {"1.5E-3", "0.0015"},
      {"15E-2", "0.15"},   {"150E-1", "15.0"},    {"-1.5e3", "-1500"}, {"7e2", "700"},
      {"1.50E2", "150"},   {"-1.5E-3", "-0.0015"}, {"123", "123"},    {"12.5e-1", "1.25"},
  };
  // The point is moved within the digits of the text: "150E-1" becomes "15.0" and keeps its zero,
  // "7e2" gets two zeros appended, and a text without exponent comes back unchanged.
  for (const Case& c : cases) EXPECT_EQ(ExpToPlainNumber(c.text), c.expected) << c.text;
}

// Exponents far beyond any number: a zero stays its mantissa, a number too small to be one
// reads as 0 and is written so, one too large is no number and stays as it is; the texts
// written read as the numbers their texts read as, in a few thousand characters at most.
TEST(NumberTextTest, ExpToPlainNumberOfHugeExponents) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"0e99999999", "0"},           {"0e2147483647", "0"},         {"-0.00E99999999999", "-0.00"},
      {"0.0e-2147483648", "0.0"},    {"1e-3000000000", "0"},        {"-2.5E-99999999", "0"},
      {"1e-4294967296", "0"},        {"1e99999999", "1e99999999"}, {"3e4294967297", "3e4294967297"},
      {"1e+2", "100"},               {"0e0", "0"},
  };
  // Some exponents would look harmless if cut to 32 bits: 4294967297 is 2^32 + 1 and would become
  // 1, turning "3e4294967297" into 30, and -4294967296 would become 0.
  for (const Case& c : cases) EXPECT_EQ(ExpToPlainNumber(c.text), c.expected) << c.text;
  // These lie near both ends of the long double range, where the plain text is longest.
  for (const char* text : {"1e-4950", "-7.25e4000", "123.456e-4930", "1e4932", "0.000001e-4940"}) {
    SCOPED_TRACE(text);
    const std::string plain = ExpToPlainNumber(text);
    EXPECT_LT(plain.size(), 5000u);
    EXPECT_EQ(plain.find_first_of("eE"), std::string::npos);
    // The two defaults differ, so the check cannot pass by both texts failing to read.
    EXPECT_EQ(ParseFloatDef(plain, -1), ParseFloatDef(text, -2));
  }
}

TEST(NumberTextTest, Percentages) {
  struct Case {
    const char* text;
    bool isPercent;
    int kind;
  } cases[] = {{"50%", true, 1},  {"0%", true, 1},   {"100%", true, 1}, {"101%", false, -1},
               {"-1%", false, -1}, {"5.5%", false, -1}, {"%", false, -1}, {"42", false, 0},
               {"x", false, -1}, {"", false, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsPercentText(c.text), c.isPercent) << c.text;
    // The kind is 1 for a whole percentage from 0 to 100, 0 for a plain integer and -1 for
    // anything else.
    EXPECT_EQ(PercentKind(c.text), c.kind) << c.text;
  }
  EXPECT_EQ(PercentToFloat("50%"), 0.5L);
  EXPECT_EQ(IntOrPercentOf(200, "30"), 30);
  EXPECT_EQ(IntOrPercentOf(200, "25%"), 50);
  EXPECT_EQ(IntOrPercentOf(5, "50%"), 2);  // 2.5 rounds to even
  EXPECT_EQ(IntOrPercentOf(7, "50%"), 4);  // 3.5 rounds to even
  // Caught by hand and not with EXPECT_THROW, because the message is checked as well.
  try {
    PercentToFloat("150%");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_GBK_EQ(e.message(), "百分比转换异常");
  }
  try {
    IntOrPercentOf(10, "abc");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_GBK_EQ(e.message(), "既不是整数也不是百分比");
  }
}

TEST(NumberTextTest, HexadecimalTexts) {
  EXPECT_EQ(strToHex("A\x01\xFF"), "4101FF");
  EXPECT_EQ(strToHex(""), "");
  // The second byte of this character is 0x5C, the code of a backslash; it has to be treated as
  // plain data.
  EXPECT_EQ(strToHex("乗"), "815C");
  EXPECT_GBK_EQ(hexToStr("815c"), "乗");
  EXPECT_EQ(hexToStr("41424"), "AB");      // odd last digit ignored
  EXPECT_EQ(hexToStr("4G"), std::string("\x40"));  // G counts as 0
  EXPECT_EQ(HexTextToInt("ff"), 255);
  EXPECT_EQ(HexTextToInt("7FFFFFFF"), 2147483647);
  // All 32 bits are taken as they are, so the top bit makes the result negative.
  EXPECT_EQ(HexTextToInt("FFFFFFFF"), -1);
  EXPECT_EQ(HexTextToInt(""), 0);
  try {
    HexTextToInt("1G");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_GBK_EQ(e.message(), "不合法的字符:G");
  }
  try {
    HexTextToInt("1乗");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // The message has to name the whole double-byte character; its first byte alone would be no
    // readable text.
    EXPECT_GBK_EQ(e.message(), "不合法的字符:乗");
  }
  EXPECT_THROW(HexTextToInt("100000000"), Exception);  // more than 32 bits
  EXPECT_EQ(HexTextToIntDef("0000FF", 0), 255);
  // Ten digits are fine as long as the value fits into 32 bits; leading zeros do not count.
  EXPECT_EQ(HexTextToIntDef("00000000FF", 0), 255);
  EXPECT_EQ(HexTextToIntDef("1G", -1), -1);
  EXPECT_EQ(HexTextToIntDef("100000000", -1), -1);
  EXPECT_EQ(IntToHexText(255), "$000000FF");
  EXPECT_EQ(IntToHexText(-1), "$FFFFFFFF");
  // -123456 is written as $FFFE1DC0, and ParseIntDef reads the "$" form back to the same negative
  // number.
  EXPECT_EQ(ParseIntDef(IntToHexText(-123456), 0), -123456);
}

TEST(NumberTextTest, Colours) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"#FF0000", 255},   {"#00ff00", 65280}, {"#0000FF", 16711680}, {"#FFF", -1},
               {"#GGGGGG", -1},    {"12345", 12345},   {"$FF", 255},          {"red", -1},
               {"", -1}};
  // "#RRGGBB" is turned round so that red is the low byte: "#FF0000" gives 255 and "#0000FF" gives
  // 255 * 65536 = 16711680. Decimal and "$" texts are taken as the number itself, and three-digit
  // forms are refused.
  for (const Case& c : cases) EXPECT_EQ(ParseColorText(c.text, -1), c.expected) << c.text;
  EXPECT_EQ(ColorTextToInt("bad"), 0);
}

}  // namespace
}  // namespace tw::core
