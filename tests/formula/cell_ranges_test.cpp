/*
 * Checks the helpers that expand cell ranges, take out and refill bracketed parts, and rewrite
 * names and quotes in formula text. They are called directly, without a provider or evaluator. The
 * range helpers add to the list they are given, so cases sharing one clear it in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/string_map.h"
#include "formula/cell_ranges.h"

namespace tw::engine {
namespace {

using Names = std::vector<std::string>;

// The corners may come in either order and the names run row by row, so C3:A1 starts A1, B1, C1,
// A2. A report prefix is repeated on each name.
TEST(CellRangesTest, ExpandCellRange) {
  Names list;
  ASSERT_TRUE(ExpandCellRange("C3:A1", &list));
  EXPECT_EQ(list, (Names{"A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "C3"}));
  list.clear();
  ASSERT_TRUE(ExpandCellRange("R->B2:b3", &list));
  EXPECT_EQ(list, (Names{"R->B2", "R->B3"}));
  list.clear();
  EXPECT_FALSE(ExpandCellRange("A0:B1", &list));
  EXPECT_FALSE(ExpandCellRange("A1", &list));
  EXPECT_TRUE(list.empty());
  // names already listed are not added twice; the filter sees report, row and column
  list = {"A1"};
  ExpandCellRange("A1:A3", &list, [](const std::string&, int row, int) { return row != 1; });
  EXPECT_EQ(list, (Names{"A1", "A3"}));
}

TEST(CellRangesTest, ListsAndTemplates) {
  Names list;
  EXPECT_TRUE(ExpandCellRangeList("A1:A2,X,B1", &list));
  EXPECT_EQ(list, (Names{"A1", "A2", "X", "B1"}));
  list.clear();
  EXPECT_FALSE(ExpandCellRangeList("A1,B0:B1,C1", &list));
  EXPECT_TRUE(list.empty());
  // The blocks advance together: B1:B2 runs out after two texts, which leaves A3+ as the third.
  ExpandBracketTemplate("[A1:A3]+[B1:B2]", &list);
  EXPECT_EQ(list, (Names{"A1+B1", "A2+B2", "A3+"}));
}

TEST(CellRangesTest, EnclosedTextsAndSearch) {
  core::TStringMap map("\r\n", "=");
  std::string result;
  ExtractEnclosedTexts("(", ")", "f(a(b))+(c)", &result, &map);
  EXPECT_EQ(result, "f<@0@>+<@1@>");
  EXPECT_EQ(map.getValueDef("<@0@>", "?"), "a(b)");
  EXPECT_EQ(map.getValueDef("<@1@>", "?"), "c");
  // Offset 5 lies just past the opening BEGIN; the inner pair is skipped, so the match is the END
  // at 22.
  EXPECT_EQ(FindClosingDelimiter("BEGIN", "END", 5, "BEGIN x begin y end z END"), 22u);
  EXPECT_EQ(FindClosingDelimiter("(", ")", 1, "(a(b)"), std::string::npos);
  EXPECT_EQ(FindClosingDelimiter("'", "'", 1, "'ab'c"), 3u);
  EXPECT_EQ(PosIgnoreCase(0, "ab", "xAB"), 1u);
  EXPECT_EQ(PosIgnoreCase(2, "ab", "xAB"), std::string::npos);
  EXPECT_EQ(PosIgnoreCase(0, "", "xAB"), std::string::npos);
}

TEST(CellRangesTest, NamesAndQuotes) {
  // A digit after the name protects A10, but what stands before it does not count, so XA1 becomes
  // XX.
  EXPECT_EQ(ReplaceNameIgnoreCase("A1+A10+XA1", "a1", "X"), "X+A10+XX");
  EXPECT_EQ(ReplaceNameIgnoreCase("a1+a1", "A1", "a1a1"), "a1a1+a1a1");
  EXPECT_EQ(QuotePairsToDouble("f('a','b')"), "f(\"a\",\"b\")");
  EXPECT_EQ(QuotePairsToDouble("'it's'"), "'it\"s\"");
  EXPECT_EQ(QuotePairsToDouble("'ab'"), "\"ab\"");
  EXPECT_EQ(QuoteFormulaText("甲\"乙"), "\"甲乙\"");
  EXPECT_EQ(QuoteFormulaText(""), "\"\"");
}

// Marks whose index is past the values, is no number or has no end stay unchanged.
TEST(CellRangesTest, FillEnclosedPlaceholdersInOnePass) {
  struct Case {
    const char* text;
    std::vector<std::string> values;
    const char* filled;
  } cases[] = {
      {"a<@0@>b<@1@>", {"x", "y"}, "axby"},
      {"<@1@><@0@>", {"<@1@>", "z"}, "z<@1@>"},  // a value is not scanned again
      {"<@2@>+<@x@>+<@0", {"v"}, "<@2@>+<@x@>+<@0"},
      {"no blocks", {}, "no blocks"},
  };
  for (const Case& c : cases) EXPECT_EQ(FillEnclosedPlaceholders(c.text, c.values), c.filled);
}

}  // namespace
}  // namespace tw::engine
