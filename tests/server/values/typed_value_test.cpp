/*
 * Checks how a text becomes a typed formula value under a column's type letter, through a table of
 * cases and one date.
 */
#include "server/values/typed_value.h"

#include <gtest/gtest.h>

#include "formula/data_rec.h"

namespace tw::server {
namespace {

using engine::TDataRec;

// For the letter I, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
TEST(SetValueByTypeLetter, TypesTheTextByItsLetter) {
  struct Case {
    const char* text;
    char letter;
    int kind;
    const char* shown;
  } cases[] = {
      {"abc", 'C', engine::dkText, "abc"},
      {"memo", 'M', engine::dkText, "memo"},
      {"12.5", 'N', engine::dkNumber, "12.5"},
      {"2.5", 'I', engine::dkInteger, "2"},
      {"3.5", 'I', engine::dkInteger, "4"},
      {"-7", 'I', engine::dkInteger, "-7"},
      {"T", 'L', engine::dkLogical, "T"},
      {"true", 'L', engine::dkLogical, "T"},
      {"t", 'L', engine::dkLogical, "T"},
      {"yes", 'L', engine::dkLogical, "F"},
      {"null", 'C', engine::dkEmpty, ""},
      {"", 'N', engine::dkEmpty, ""},
      {"", 'I', engine::dkEmpty, ""},
      {"5", ' ', engine::dkEmpty, ""},
      {"5", 'G', engine::dkEmpty, ""},
      // Past the integer range, or no number at all: the formula's error, never a wrapped value.
      {"2147483648", 'I', engine::dkError, nullptr},
      {"-2147483649", 'I', engine::dkError, nullptr},
      {"12x", 'N', engine::dkError, nullptr},
  };
  for (const Case& c : cases) {
    TDataRec value;
    // The record starts with an old text, so a case expecting dkEmpty fails if the call leaves the
    // record untouched, as it might for an unknown letter.
    engine::SetDataRecString(&value, "old");
    SetValueByTypeLetter(&value, c.text, c.letter);
    EXPECT_EQ(value.Kind, c.kind) << c.text << " " << c.letter;
    // Error cases carry a null text: their kind is compared, their wording is not.
    if (c.shown) {
      EXPECT_EQ(engine::DataRecToDisplayText(&value), c.shown) << c.text << " " << c.letter;
    }
  }
}

TEST(SetValueByTypeLetter, DateLetterGivesADate) {
  TDataRec value;
  SetValueByTypeLetter(&value, "2024-05-06", 'D');
  EXPECT_EQ(value.Kind, engine::dkDate);
}

}  // namespace
}  // namespace tw::server
