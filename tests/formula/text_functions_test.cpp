/*
 * Evaluates text formulas and compares the result with an expected text and, where a third field
 * is given, the expected kind. Most cases run through the shared fixture's cells. The money and
 * number formatting routines are also called directly, which shows their refusals as a false
 * return instead of the error value.
 */
#include "formula/format_text.h"
#include "formula/money_words.h"
#include "function_cases.h"

namespace tw::engine {
namespace {

using testing::kError;

class TextFunctionsTest : public testing::FunctionTest {
 protected:
  void SetUp() override {
    AddAnyTypeCells();
    // Counts as 7 in the length tests: each Chinese character takes two bytes, each letter one.
    provider.SetText("T1", "中文abc");
  }
};

TEST_F(TextFunctionsTest, CuttingAndSearching) {
  // Positions count from 0 and in bytes: MID from 2 starts at "c", and FIND gives 4 for "abc" in
  // T1, behind two characters of two bytes. A text that isn't found gives -1. Negative lengths
  // give an empty text, and lengths past the end are cut to what is there.
  Check({{"LEFT(\"abcdef\", 2)", "ab"},
         {"LEFT(\"abc\", -1)", ""},
         {"LEFT(VE, 2)", "", dkEmpty},
         {"RIGHT(\"abcdef\", 2)", "ef"},
         {"RIGHT(\"abc\", 10)", "abc"},
         {"MID(\"abcdef\", 2, 3)", "cde"},
         {"MID(VE, 0, 3)", "", dkText},
         {"FIND(\"b\", \"abc\")", "1", dkInteger},
         {"FIND(\"x\", \"abc\")", "-1"},
         {"FIND(\"B\", \"abc\")", "-1"},
         {"SEARCH(\"B\", \"abc\")", "1"},
         {"FIND(\"abc\", T1)", "4"},
         {"REPLACE(\"abcdef\", \"XY\", 1, 2)", "aXYdef"},
         {"SUBSTITUTE(\"a-b-c\", \"-\", \"+\")", "a+b+c"},
         {"LEN(T1)", "7"},
         {"LEN(VE)", "0"},
         {"UPPER(T1)", "中文ABC"},
         {"LOWER(\"AbC\")", "abc"},
         {"TRIM(\"  a b \")", "a b"},
         {"REPT(\"ab\", 3)", "ababab"},
         {"REPT(\"ab\", 0)", ""},
         {"STRCAT(\"a\", VE, \"b\", VN)", "ab2.5"},
         {"STRCAT(\"a\", VB)", kError}});
}

// A result beyond the length limit is refused before it is built.
TEST_F(TextFunctionsTest, HugeResultsGiveTheErrorValue) {
  // The limit is 1048576 bytes, itself still allowed. The size has to be worked out without
  // overflow: 100000 replacements of 100000 bytes make 10^10, more than 32 bits hold. An empty
  // text may be repeated any number of times here, since its result stays empty.
  Check({{"REPT(\"ab\", 100000000)", kError},
         {"REPT(\"ab\", 2147483647)", kError},
         {"LEN(REPT(\"a\", 1048576))", "1048576"},
         {"REPT(\"a\", 1048577)", kError},
         {"REPT(\"\", 2147483647)", ""},
         {"SUBSTITUTE(REPT(\"a\", 100000), \"a\", REPT(\"b\", 100000))", kError},
         {"LEN(SUBSTITUTE(REPT(\"a\", 1000), \"a\", \"bc\"))", "2000"}});
}

TEST_F(TextFunctionsTest, CodesAndTests) {
  // CHAR uses the code modulo 256, so 321 gives 65, the letter A. SAME ignores case, while MT
  // doesn't. STR rounds to a whole number, which turns 2.5 into 3.
  Check({{"CHAR(65)", "A"},
         {"CHAR(9)", " "},
         {"CHAR(321)", "A"},
         {"CHAR(VE)", "", dkEmpty},
         {"CODE(\"A\")", "65"},
         {"CODE(\"\")", "", dkEmpty},
         {"CLEAN(\"a\" ^ LEFT(CHAR(9), 0) ^ \"b\")", "ab"},
         {"VALUE(\"12.5\")", "12.5", dkNumber},
         {"VALUE(\"x\")", "0"},
         {"VALUE(VE)", kError},
         {"SAME(\"abc\", \"ABC\")", "T"},
         {"SAME(\"abc\", \"abd\")", "F"},
         {"WILDMATCH(\"a.txt\", \"*.txt\")", "T"},
         {"MT(\"a.TXT\", \"*.txt\")", "F"},
         {"STRCOUNT(\"a;b;\", \";\")", "2"},
         {"STRCOUNT(\"\", \";\")", "0"},
         {"STRCOUNT(\"a;b\", \"\")", "1"},
         {"IN(\"b\", \"a,b,c\")", "T"},
         {"IN(\"b\", \"a b c\")", "T"},
         {"IN(\"\", \"a,b\")", "F"},
         {"IN(\"d\", \"a,b,c\")", "F"},
         {"STR(VN)", "3", dkText},
         {"STR(VE)", "", dkEmpty}});
}

TEST_F(TextFunctionsTest, NumbersInWords) {
  // A skipped place is spoken as one zero: 10.05 has no tenths, so 零 stands before the hundredths.
  // Amounts below half a hundredth, such as 0.004, read as zero.
  Check({{"RMBDX(1234.56)", "壹仟贰佰叁拾肆元伍角陆分"},
         {"RMBDX(500)", "伍佰元整"},
         {"RMBDX(10.05)", "壹拾元零伍分"},
         {"RMBDX(0.5)", "伍角"},
         {"RMBDX(0)", "零元整"},
         {"RMBDX(0.004)", "零元整"},
         {"RMBDX(100010)", "壹拾万零壹拾元整"},
         {"RMBDX(VE)", "", dkEmpty},
         {"NUMUPPER(15)", "一十五"},
         {"NUMUPPER(10005)", "一万零五"},
         {"NUMUPPER(-2.5)", "负二点五"},
         {"NUMUPPER(10)", "一十"},
         {"NUMUPPER(0)", "零"}});
}

TEST(MoneyWordsTest, LargeAmountsAndRounding) {
  // Amounts are rounded to hundredths before they are put in words, so 12.999 reads as 13 and
  // 0.995 as 1. Above 1e8 the part counted in 亿 is itself read with 万: 1e12 is 10000 times 1e8,
  // hence 壹万亿.
  const std::pair<long double, const char*> cases[] = {
      {2147483648.0L, "贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾捌元整"},
      {1e13L, "壹拾万亿元整"},
      {1e12L, "壹万亿元整"},
      {1000000050000.0L, "壹万亿零伍万元整"},
      {1000012340000.0L, "壹万亿零壹仟贰佰叁拾肆万元整"},
      {1000000000001.0L, "壹万亿零壹元整"},
      {100000000.0L, "壹亿元整"},
      {12.999L, "壹拾叁元整"},
      {0.995L, "壹元整"},
      {-3, "负叁元整"},
      {9999999999999999.0L, "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整"}};
  for (auto [amount, expected] : cases) {
    std::string words;
    ASSERT_TRUE(AmountInFinancialWords(amount, &words)) << static_cast<double>(amount);
    EXPECT_GBK_EQ(words, expected);
  }
  // A refused amount must leave the output text alone; 1e16 is one more than the largest amount in
  // the table.
  std::string words = "unchanged";
  EXPECT_FALSE(AmountInFinancialWords(1e16L, &words));
  EXPECT_EQ(words, "unchanged");
}

TEST_F(TextFunctionsTest, Format) {
  // The format must hold exactly one conversion that takes the number: none, two, or %s gives the
  // error value. A doubled percent sign is plain text and doesn't count.
  Check({{"FORMAT(\"%5.2f\", 3.14159)", " 3.14"},
         {"FORMAT(\"%d\", 2.5)", "3"},
         {"FORMAT(\"%o\", 8)", "10"},
         {"FORMAT(\"年%U年\", 2024)", "年二零二四年"},
         {"FORMAT(\"%x\", 255)", "FF"},
         {"FORMAT(\"%.2f%%\", 12.345)", "12.35%"},
         {"FORMAT(\"%s\", 1)", kError},
         {"FORMAT(\"%d %d\", 1)", kError},
         {"FORMAT(\"%n\", 1234)", "1,234.00"},
         {"FORMAT(\"plain\", 1)", kError},
         {"FORMAT(\"%d\", VE)", "0"}});
}

TEST(FormatTextTest, OwnConversionsWithBoundedWidths) {
  struct Case {
    const char* format;
    long double value;
    const char* expected;  // nullptr: refused
  };
  // Several results differ from C's printf: %.0F turns 2.5 into 3, %e writes 14 decimals by
  // default, and %5o fills with zeros unless a precision is given. %X and %o show -1 as 32 bits,
  // yet %d takes numbers beyond that range. Width 101 and precision 31 are refused.
  const Case cases[] = {
      {"%-5d|", 42, "42   |"},    {"%.5d", 42, "00042"},        {"%8.3o", 8, "     010"},
      {"%-8.3o|", 8, "010     |"}, {"%5o", 8, "00010"},          {"%X", -1, "FFFFFFFF"},
      {"%o", -1, "37777777777"}, {"%N", 1234567.891L, "1,234,567.89"},
      {"%.0F", 2.5, "3"},          {"%e", 1234.5, "1.23450000000000E+03"},
      {"%g", 0.5, "0.5"},          {"%U", -12, "负一二"},        {"%d", -5000000000.0L, "-5000000000"},
      {"%101d", 1, nullptr},       {"%.31f", 1, nullptr},        {"%5U", 1, nullptr},
      {"%", 1, nullptr},           {"%-", 1, nullptr},           {"%5.2", 1, nullptr},
      {"%p", 1, nullptr},          {"%d%s", 1, nullptr},         {"%n%d", 1, nullptr},
  };
  for (const Case& c : cases) {
    std::string out;
    bool ok = FormatNumberText(c.format, c.value, &out);
    if (c.expected == nullptr) {
      // The output is printed to show what a wrongly accepted format produced.
      EXPECT_FALSE(ok) << c.format << " gave " << out;
    } else {
      EXPECT_TRUE(ok) << c.format;
      EXPECT_GBK_EQ(out, c.expected) << c.format;
    }
  }
}

}  // namespace
}  // namespace tw::engine
