/*
 * Checks the conversions between zero-based row and column indexes and cell names such as "B3",
 * and the check characters of organisation codes and identity numbers. Names are built and then
 * parsed, with the edges of the letter and digit counts tried on both sides. Bad input is mostly
 * answered by a marker (-1, "ERR", false, a blank or an empty text), while a non-digit in an
 * identity number raises an exception.
 */
#include "core/cell_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "support/gbk_print.h"

namespace tw::core {
namespace {

TEST(CellCodeTest, ColumnLetters) {
  struct Case {
    int col;
    const char* letters;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {-1, "ERR"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColIndexToLetters(c.col), c.letters);
    // The -1 case is not read back, because "ERR" itself looks like a three-letter column.
    if (c.col >= 0) {
      EXPECT_EQ(LettersToColIndex(c.letters), c.col);
    }
  }
  // Case does not matter, and three letters are the most accepted. "zzz" is 26*676 + 26*26 + 26 -
  // 1 = 18277.
  struct Back {
    const char* letters;
    int col;
  } backs[] = {{"aa", 26}, {"ABCD", -1}, {"", -1}, {"A1", -1}, {"zzz", 18277}, {"乗", -1}};
  for (const Back& b : backs) EXPECT_EQ(LettersToColIndex(b.letters), b.col) << b.letters;
  // Letters and row number as ColIndexToLetters and the decimal row + 1 give them.
  for (int col : {0, 1, 25, 26, 51, 701, 702, 18277, 18278, 1000000, -1})
    for (long row : {0L, 1L, 9L, 99L, 65535L, 2147483646L, -1L, -2L, -100L})
      EXPECT_EQ(GetCellNameByRowCol(static_cast<int>(row), col),
                ColIndexToLetters(col) + std::to_string(row + 1))
          << row << "," << col;
  // Every name around the short ones (one letter, one or two digits) and past their edges.
  for (int col = -3; col < 60; ++col)
    for (int row = -3; row < 1030; ++row)
      ASSERT_EQ(GetCellNameByRowCol(row, col),
                ColIndexToLetters(col) + std::to_string(static_cast<long>(row) + 1))
          << row << "," << col;
  // The row comes first in the arguments but last in the name, and both are zero-based: row 2,
  // column 1 is B3.
  EXPECT_EQ(GetCellNameByRowCol(2, 1), "B3");
  EXPECT_EQ(GetCellNameByRowCol(98, 25), "Z99");
  EXPECT_EQ(GetCellNameByRowCol(99, 0), "A100");
  EXPECT_EQ(GetCellNameByRowCol(0, 26), "AA1");
}

TEST(CellCodeTest, ListColumnLetters) {
  std::vector<std::string> list = {"old"};
  ListColumnLetters("Y", "AB", &list);
  EXPECT_EQ(list, (std::vector<std::string>{"Y", "Z", "AA", "AB"}));
  // A reversed range still clears the list, so nothing of the earlier result is left.
  ListColumnLetters("C", "A", &list);
  EXPECT_TRUE(list.empty());
}

// A true answer vouches for the row only: "1" and "ABCD5" succeed with column -1, so callers must
// test the column too. Anything up to "->" is skipped, leading zeros are allowed, and row 0 or a
// number beyond int is refused.
TEST(CellCodeTest, CellNames) {
  struct Case {
    const char* name;
    bool ok;
    int row;
    int col;
  } cases[] = {
      {"B3", true, 2, 1},       {"Sheet->C10", true, 9, 2}, {"aa1", true, 0, 26},
      {"B0", false, 0, 0},      {"B", false, 0, 0},         {"1", true, 0, -1},
      {"B3x", false, 0, 0},     {"ABCD5", true, 4, -1},     {"报表->D4", true, 3, 3},
      {"A1B2", false, 0, 0},    {"C1234567890", true, 1234567889, 2},
      {"C9999999999", false, 0, 0}, {"C000000000007", true, 6, 2}, {"C000000000", false, 0, 0},
  };
  for (const Case& c : cases) {
    int row = -9, col = -9;
    EXPECT_EQ(GetRowColByCellName(c.name, &row, &col), c.ok) << testing::ShowGbk(c.name);
    if (c.ok) {
      EXPECT_EQ(row, c.row) << c.name;
      EXPECT_EQ(col, c.col) << c.name;
    }
  }
  EXPECT_EQ(LeadingLetters("abC12d"), "abC");
  EXPECT_EQ(LeadingLetters("1a"), "");
}

// A blank means no check character. The plain form answers a nine-character code by its first
// eight, while the Ex form refuses that length but takes lower-case letters with "#". For 12345678
// the weighted sum is 201, 201 mod 11 is 3, and 11 - 3 gives 8.
TEST(CellCodeTest, OrganisationCodeCheck) {
  struct Case {
    const char* code;
    char check;
    char checkEx;
  } cases[] = {
      {"D2143569", 'X', 'X'}, {"12345678", '8', '8'}, {"7A5B3C9D", 'X', 'X'},
      {"1234567", ' ', ' '},  {"123456789", '8', ' '}, {"abcd#123", ' ', '3'},
      {"1234-678", ' ', ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrgCodeCheckChar(c.code), c.check) << c.code;
    EXPECT_EQ(OrgCodeCheckCharEx(c.code), c.checkEx) << c.code;
  }
}

TEST(CellCodeTest, IdentityNumberCheck) {
  // The weighted sum of these digits is 167, which leaves 2 modulo 11; the check value is then 10,
  // written as X.
  EXPECT_EQ(IdCheckChar("11010519491231002"), 'X');
  EXPECT_EQ(IdCheckChar("440524188001010014"), '4');
  EXPECT_EQ(IdCheckChar("51010419900307707"), '3');
  EXPECT_EQ(IdCheckChar("1101051949123100"), ' ');
  try {
    IdCheckChar("1101051949123100A");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_GBK_EQ(e.message(), "不合法的本体码，本体码为17位数字");
  }
  // The wrong eighteenth digit is replaced by the computed one. Fifteen digits come back
  // unchanged, and a length that fits neither form gives an empty text.
  EXPECT_EQ(IdNumberWithCheck("110105194912310021"), "11010519491231002X");
  EXPECT_EQ(IdNumberWithCheck("110105491231002"), "110105491231002");
  EXPECT_EQ(IdNumberWithCheck("1234"), "");
  EXPECT_THROW(IdNumberWithCheck("1101051949123100x"), Exception);
}

}  // namespace
}  // namespace tw::core
