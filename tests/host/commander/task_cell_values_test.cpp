/*
 * Checks three helpers for task cell values against fixed tables: the type letter of a value kind,
 * whether a source lies outside the current data set, and the padding of row selectors to key
 * lengths.
 */
#include "host/commander/task_cell_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/data_rec.h"

namespace tw::host {
namespace {

TEST(TypeLetterOfValue, LetterOfEachKind) {
  EXPECT_EQ(TypeLetterOfValue(engine::dkInteger), 'I');
  EXPECT_EQ(TypeLetterOfValue(engine::dkLogical), 'L');
  EXPECT_EQ(TypeLetterOfValue(engine::dkNumber), 'N');
  EXPECT_EQ(TypeLetterOfValue(engine::dkDate), 'D');
  EXPECT_EQ(TypeLetterOfValue(engine::dkText), 'C');
  EXPECT_EQ(TypeLetterOfValue(engine::dkEmpty), 'C');
}

// Text before the @ makes the source another one even when the data set is the same, as in
// last@MAIN. Case counts, and an empty source means the current one.
TEST(IsOtherSource, TaskPartOrAnotherDataSet) {
  struct Case {
    const char* source;
    const char* current;
    bool other;
  } cases[] = {
      {"", "MAIN", false},        {"MAIN", "MAIN", false}, {"LG_1", "MAIN", true},
      {"last@", "MAIN", true},    {"@MAIN", "MAIN", false}, {"@LG_1", "MAIN", true},
      {"last@MAIN", "MAIN", true}, {"main", "MAIN", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOtherSource(c.source, c.current), c.other) << c.source;
}

// With lengths 4 and 3, a|b becomes "a" plus three blanks, then "b" plus two. Text without a bar
// that outgrows the first field is padded to the total of 7.
TEST(PadRowSelector, PiecesAndLengths) {
  struct Case {
    const char* selector;
    std::vector<int> lengths;
    const char* key;
  } cases[] = {
      {"a|b", {4, 3}, "a   b  "},
      {"a", {4, 3}, "a   "},
      {"abcde", {4, 3}, "abcde  "},
      {"abcdefgh", {4, 3}, "abcdefgh"},
      {"a|bcde", {4, 3}, "a   "},       // a piece longer than its field is left out
      {"a", {4, 3, 2}, "a   "},
      {"a|b", {4}, "a|b "},             // one key field: the "|" is part of the text
      {"  ", {4, 3}, ""},
      {"x|", {2, 2}, "x   "},
  };
  for (const Case& c : cases) EXPECT_EQ(PadRowSelector(c.selector, c.lengths), c.key) << c.selector;
}

}  // namespace
}  // namespace tw::host
