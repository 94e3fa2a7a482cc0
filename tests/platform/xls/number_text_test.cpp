#include <gtest/gtest.h>

#include "platform/xls/number_formats.h"
#include "platform/xls/workbook.h"

namespace xls {
namespace {

// Numbers as their formats show them, as LibreOffice shows them.
TEST(NumberText, FormatsShowNumbersAsASpreadsheetDoes) {
  struct Case {
    const char* format;
    double value;
    const char* shown;
  } cases[] = {
      {"0", 12.5, "13"},
      {"0", -0.4, "0"},  // no minus before what shows as zero
      {"0.00", 12.5, "12.50"},
      {"0.00", -0.001, "0.00"},
      {"0.00", 2.675, "2.68"},  // rounded as its fifteen digits read, not its binary value
      {"#,##0", 1234567.5, "1,234,568"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0", 12, "12"},
      {"0%", 0.125, "13%"},
      {"0.00%", 0.07, "7.00%"},
      {"0000", 12, "0012"},
      {"000000", -12, "-000012"},
      {"000-0000", 1234567, "123-4567"},
      {"\"No.\"0", 7, "No.7"},
      {"\\#0", 7, "#7"},
      {"0\"元\"", 12, "12元"},
      {"0.00元", 12, "12.00元"},
      {"\"0571-\"00000000", 88886666, "0571-88886666"},
      {"#,##0.00;[Red](#,##0.00)", -1234.5, "(1,234.50)"},
      {"#,##0.00;[Red](#,##0.00)", 0, "0.00"},
      {"#,##0.00_);(#,##0.00)", -5, "(5.00)"},
      {"0.00;-0.00;\"zero\"", 0, "zero"},
      {"0;;", -3, ""},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E+00", 0.000123, "1.23E-04"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.00E+00", 9.999, "1.00E+01"},
      {"0.0E-00", 12345, "1.2E04"},
      {"##0.0E+0", 12345, "12.3E+3"},
      {"00.00E+00", 12345, "01.23E+04"},
      {"General", 12.5, "12.5"},
      {"\"Total \"General", -12.5, "-Total 12.5"},
      {"#.##", 12, "12"},
      {"#.##", 0.5, ".5"},
      {"0.0#", 1.5, "1.5"},
      {"0.0?", 1.5, "1.5 "},
      {"??0", 5, "  5"},
      {"#,###", 0, ""},
      {"#", 0.4, ""},
      {"0,", 12345, "12"},
      {"#,##0.0,,", 123456789, "123.5"},
      {"0.00_ ", 3, "3.00 "},
      {"_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", 1234.5, " 1,234.50 "},
      {"_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", 0, " -   "},
      {"[Blue]0.0;[Color10]-0.0", -2, "-2.0"},
      {"[$-804]0.0", 2, "2.0"},
      {"[Magenta]0.00", 2, "2.00"},
      {"0", 1e20, "100000000000000000000"},
      {"0.00", 123456789012345678.0, "123456789012346000.00"},
      // Fractions, conditions and Chinese numerals, as LibreOffice shows them.
      {"# ?/?", 1.5, "1 1/2"},
      {"# ?/?", 3, "3    "},
      {"# ?/?", 0, "0    "},
      {"?/?", 0.3333, "1/3"},
      {"# ?\?/?\?", 0.75, "  3/4 "},
      {"?/8", 0.2, "2/8"},
      {"[>100]0;0.0", 5, "5.0"},
      {"[>100]0;0.0", -5, "5.0"},
      {"[>100]\"大\";\"小\"", 150, "大"},
      {"[>100]\"大\";\"小\"", -5, "小"},
      {"[<=-1]0;0", -5, "-5"},
      {"[<-100]0;0", -500, "-500"},
      {"[<-100]0;0", -50, "50"},
      {"[<0]\"负\"0;0", -5, "负5"},
      {"[>100]0;[<-100]0;0", -500, "500"},
      {"[DBNum2][$-804]General", 12345, "壹万贰仟叁佰肆拾伍"},
      {"[DBNum2][$-804]General", 10001, "壹万零壹"},
      {"[DBNum2][$-804]General", 1020304, "壹佰零贰万零叁佰零肆"},
      {"[DBNum1]0", 12, "一十二"},
      {"[DBNum1][$-804]General", 10010, "一万〇一十"},
      {"[DBNum1][$-804]General", 0.25, "〇．二五"},
      {"[DBNum1]0", -5, "－五"},
      {"[DBNum3][$-804]General", -12.5, "-１２．５"},
      {"[DBNum3]0", 12.5, "１３"},
      // A minus goes before the texts that lead the digits.
      {"[DBNum3]\"个\"0\"万\"", -100000, "-个１０００００万"},
      {"[$-20000804]General", 105, "１０５"},
      // Another locale's numeral shape keeps its digits.
      {"[$-20000409]0", 105, "105"},
      // What is not shown this way reads as the general text of the number.
      {"", 12.5, "12.5"},
      {"@", 12.5, "12.5"},
      {"0 abc", 12, "12"},
      {"\"open", 12, "12"},
      {"0.0E+", 12, "12"},
      // Dates and times keep their own way.
      {"yyyy-mm-dd", 45631, "2024-12-05"},
      {"yyyy\"年\"m\"月\"d\"日\";@", 45631, "2024年12月5日"},
      // The boolean format of the readers.
      {kBooleanNumberFormat, 1, "TRUE"},
      {kBooleanNumberFormat, 0, "FALSE"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.format), c.shown) << c.format << " " << c.value;
  // A format longer than a spreadsheet keeps one is no spreadsheet's: the general text.
  EXPECT_EQ(FormatNumber(9, "0" + std::string(kLongestNumberFormat - 1, '%')).size(), 3 * kLongestNumberFormat - 2);
  EXPECT_EQ(FormatNumber(9, "0" + std::string(kLongestNumberFormat, '%')), "9");
  EXPECT_EQ(FormatNumber(9, "0" + std::string(100000, ',')), "9");
}

// What a format cannot show is said, with why: never a plain number in its place.
TEST(NumberText, WhatAFormatCannotShowIsSaidWithWhy) {
  const struct {
    const char* format;
    double value;
    const char* why;
  } cases[] = {
      {"\x01#,##0.00", 1234.5, "数值格式含有GBK编码以外的字符"},
      {"@", 12.5, "数值格式中有本程序不能显示的部分"},
      {"[DBNum2][$-804]General", 12.5, "中文大写数字格式只用于非负整数"},
      {"[DBNum1]0.00", 12.5, "数值格式中有本程序不能显示的部分"},
      // Decimals alone, or a minus among the texts, under Chinese numerals; a section of a
      // number beside a date's.
      {"[DBNum1].0", 2.675, "数值格式中有本程序不能显示的部分"},
      {"[$-20000804].0", 2.675, "数值格式中有本程序不能显示的部分"},
      {"[DBNum1]\"-\"0", 5, "数值格式中有本程序不能显示的部分"},
      {"0.0;m\"月\"d\"日\"", 5, "数值格式中有本程序不能显示的部分"},
      {"[DBNum3][$-804]General", 1e-7, "数值格式中有本程序不能显示的部分"},
      {"[$-30000804]0", 5, "数值格式中有本程序不能显示的部分"},
      {"?/?", 0, "数值格式的分数无法显示该数值"},
      {"[>100]0;[>50]0.0", 5, "数值格式的条件都不适用于该数值"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(ShownNumber(c.value, c.format, &why), std::nullopt) << c.format;
    EXPECT_EQ(why, c.why) << c.format;
  }
  std::string why;
  EXPECT_EQ(ShownNumber(150, "[>100]\"大\";\"小\"", &why), std::optional<std::string>("大"));
  EXPECT_EQ(why, "");
}

TEST(NumberText, TheGeneralTextIsTheShortestExactForm) {
  EXPECT_EQ(GeneralNumberText(120000), "120000");
  EXPECT_EQ(GeneralNumberText(-0.125), "-0.125");
  EXPECT_EQ(GeneralNumberText(1e20), "1E+20");
  EXPECT_EQ(GeneralNumberText(0.1 + 0.2), "0.3");
}

// Elapsed times below zero show the time elapsed with a minus before it, as LibreOffice shows
// them; a clock time below zero shows the time of day of the day before.
TEST(NumberText, NegativeElapsedTimesShowAsLibreOfficeShowsThem) {
  struct Case {
    const char* format;
    double value;
    const char* shown;
  } cases[] = {
      {"[h]:mm", -0.01, "-0:14"},
      {"[mm]:ss", -0.001, "-01:26"},
      {"[m]:ss", -0.001, "-1:26"},
      {"[mm]:ss", -0.0001, "-00:09"},
      {"[h]:mm", -0.000001, "0:00"},
      {"[h]:mm:ss", -1.5, "-36:00:00"},
      {"[ss]", -0.0005, "-43"},
      {"[hh]:mm", -0.25, "-06:00"},
      {"[h]:mm", 0.01, "0:14"},
      {"[mm]:ss", 0.001, "01:26"},
      {"h:mm", -0.01, "23:45"},
      {"hh:mm:ss", -0.25, "18:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.format), c.shown) << c.format << " " << c.value;
}

}  // namespace
}  // namespace xls
