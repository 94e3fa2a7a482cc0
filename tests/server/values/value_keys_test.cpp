/*
 * Pins the exact text of the keys, parameter strings and reply lines the values pool trades in,
 * and the cutting of such texts back into parts. Each test compares whole results with literals,
 * so a change of case, padding, quoting or separator shows up here. The tests share no state and
 * can run in any order.
 */
#include "server/values/value_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::server {
namespace {

TEST(ValueKeys, CellKeysPadThePeriodQualifyAndLowerCase) {
  struct Case {
    const char *period, *report, *id, *type, *ref, *key;
  } cases[] = {
      {"2024", "JB", "U1", "0", "A1", "2024----u10jb->a1"},
      {"2024010299", "JB", "U1", "9", "XXB->B1", "20240102u19xxb->b1"},
      {"202401--", "jb", "u1", "0", "A1+B2", "202401--u10jb->a1+b2"},
  };
  // The period is brought to eight characters, "2024" by dashes and "2024010299" by cutting. A
  // reference without "->" gets the report in front once, so "A1+B2" becomes "jb->a1+b2", while
  // "XXB->B1" keeps its own.
  for (const Case& c : cases) EXPECT_EQ(CellValueKey(c.period, c.report, c.id, c.type, c.ref), c.key);
  // Unlike a cell key, a field key keeps its case and leaves the period "last@" unpadded.
  EXPECT_EQ(FieldValueKey("last@", "2024@1", "U1", "0", "JB->A1", "K"), "last@.2024@1.U1.0.JB->A1.K");
}

TEST(ValueKeys, UnitDataKeysCutBackWithADottedUnitId) {
  std::string report, period, id, type;
  ASSERT_TRUE(UnitDataKeyParts(UnitDataKey("BB", "202401--", "U.1", "0"), &report, &period, &id, &type));
  EXPECT_EQ(report + "|" + period + "|" + id + "|" + type, "BB|202401--|U.1|0");
  // Three parts leave nothing for the unit id, so the cut answers false.
  EXPECT_FALSE(UnitDataKeyParts("BB.202401--.0", &report, &period, &id, &type));
}

TEST(ValueKeys, SumChildKeysKeepAFilterWithSemicolonsAsOneValue) {
  EXPECT_EQ(SumChildKey("JB", "A1", ""), "rpt=JB;cell=A1;filter=");
  EXPECT_EQ(SumChildKey("JB", "A1", "a=1;b=2"), "rpt=JB;cell=A1;filter=\"a=1;b=2\"");
}

TEST(ValueKeys, NamesAreCutAtEveryNonAlphanumericByte) {
  struct Case {
    const char* spec;
    std::vector<std::string> names;
  } cases[] = {
      {"a1", {"A1"}},
      {"A1+B2", {"A1", "B2"}},
      {"A1 + b2", {"A1", "", "", "B2"}},
      {"金额", {"", "", "", "", ""}},  // every byte of a double-byte character cuts
  };
  // Each cut ends a name, even an empty one: the three bytes " + " in "A1 + b2" leave two empty
  // names between A1 and B2.
  for (const Case& c : cases) EXPECT_EQ(SplitValueNames(c.spec), c.names) << c.spec;
}

TEST(ValueKeys, SubstitutionReplacesWholeNamesOnceAndEmptyValuesByZero) {
  EXPECT_EQ(SubstituteValueNames("A1+a1*B2", {"A1", "B2"}, {"5", ""}), "5+5*0");
  // A10 is no occurrence of A1, and a value holding a name is not replaced again.
  EXPECT_EQ(SubstituteValueNames("A10+A1", {"A1", "A10"}, {"A10", "2"}), "2+A10");
}

TEST(ValueKeys, OptionsArePercentEncodedForNewServers) {
  EXPECT_EQ(PercentEncodeOption("a=1;b c!$'()*-.@_"), "a%3d1%3bb+c!$'()*-.@_");
  EXPECT_EQ(PercentEncodeOption("\xB5\xA5\r\n"), "%b5%a5%0d%0a");
}

TEST(ValueKeys, ParameterTextsKeepSemicolonValuesWhole) {
  EXPECT_EQ(PoolParameterText("T.1", "202401--", "A;B", "0", "x"),
            "taskid=T.1;bbq=202401--;userid=\"A;B\";btype=0;options=x");
}

TEST(ValueKeys, ReplyLinesSplitAtCrLfElseAtLf) {
  // One CR LF anywhere makes it the only separator, so the lone LF stays inside "b\nc". A
  // separator at the end adds no empty line.
  EXPECT_EQ(ReplyLines("a\r\nb\nc\r\n"), (std::vector<std::string>{"a", "b\nc"}));
  EXPECT_EQ(ReplyLines("a\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ReplyLines("\r\nx"), (std::vector<std::string>{"", "x"}));
  EXPECT_TRUE(ReplyLines("").empty());
}

}  // namespace
}  // namespace tw::server
