/*
 * Runs data cells of several kinds through checking, storing, converting and displaying texts. A
 * cell from MakeCell takes one of two paths: ValidateText rewrites a typed text in place and tells
 * whether it is accepted, while SetValue stores a text that GetValue, GetDisplayText and the
 * holder's conversions then read. Number cells can also give the text of a calculated number and
 * tell whether they already hold it. An attached FakeReport supplies decimals, unit adjustment and
 * code groups. QueryInputMode is shared by the cells, so a test that turns it on must turn it off
 * again.
 */
#include "model/value_kinds.h"

#include <gtest/gtest.h>

#include "model/cell.h"
#include "model/cell_factory.h"
#include "platform/text/encoding.h"
#include "support/gbk_print.h"
#include "test_report.h"

namespace tw::model {
namespace {

using testing::FakeCodeGroup;
using testing::FakeReport;

// A data cell of a type letter with its data length, decimals and property text applied.
std::unique_ptr<TDataCell> MakeCell(char type, int dataLen, int decLen = 0,
                                    const std::string& props = "", ICellReport* report = nullptr) {
  // The report is passed as a plain pointer to an object of the test, which therefore has to
  // outlive the cell. Without one the cell works from its own settings.
  auto cell = std::make_unique<TDataCell>();
  cell->SetReport(report);
  cell->SetDataType(type);
  cell->SetDataLen(dataLen);
  cell->SetDecLen(decLen);
  cell->SetPropText(props);
  return cell;
}

// The expected text counts for refused input too, since ValidateText may have rewritten it before
// refusing.
struct ValidateCase {
  char type;
  int dataLen, decLen;
  std::string props, input;
  bool ok;
  std::string text, message;
};

// Readable test names: the kind, its sizes and the input.
void PrintTo(const ValidateCase& c, std::ostream* os) {
  *os << c.type << c.dataLen << "." << c.decLen << " " << text::GbkToUtf8(c.input);
}

class ValidateTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTest, NormalisesAndReports) {
  const ValidateCase& c = GetParam();
  auto cell = MakeCell(c.type, c.dataLen, c.decLen, c.props);
  // The message starts with an old text to show that ValidateText empties it when it has nothing
  // to report.
  std::string text = c.input, message = "stale";
  EXPECT_EQ(cell->ValidateText(text, message, "ctx"), c.ok) << c.input;
  EXPECT_GBK_EQ(text, c.text);
  EXPECT_GBK_EQ(message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ValidateTest,
    ::testing::Values(
        ValidateCase{'N', 10, 2, "", "1,234.5", true, "1234.50", ""},
        ValidateCase{'N', 10, 2, "", " 1.005 ", true, "1.01", ""},
        ValidateCase{'N', 10, 2, "", "-2.345", true, "-2.35", ""},
        ValidateCase{'N', 10, 2, "", "", true, "", ""},
        ValidateCase{'N', 10, 2, "", "abc", false, "abc", "不合法的数字"},
        ValidateCase{'N', 6, 2, "", "1234.5", false, "1234.50", ""},
        ValidateCase{'N', 10, 0, "", "1e3", true, "1000", ""},
        ValidateCase{'I', 10, 0, "", "12，345", true, "12345", ""},
        ValidateCase{'I', 10, 0, "", "abc", false, "abc", "不合法的数字"},
        ValidateCase{'I', 5, 0, "", "-12345", true, "-12345", ""},
        ValidateCase{'I', 5, 0, "", "123456", false, "123456", ""},
        ValidateCase{'I', 5, 0, "", "2.5", true, "3", ""},
        ValidateCase{'D', 0, 0, "", "20240315", true, "20240315", ""},
        ValidateCase{'D', 0, 0, "", "2024年3月5日", true, "20240305", ""},
        ValidateCase{'D', 0, 0, "", "no date here", true, "", ""},
        ValidateCase{'T', 0, 0, "", "08:30", true, "08:30", ""},
        ValidateCase{'M', 0, 0, "", "anything at all", true, "anything at all", ""},
        ValidateCase{'C', 4, 0, "", "abcdef", true, "abcd", ""},
        ValidateCase{'C', 5, 0, "", "中文字", true, "中文", ""},
        ValidateCase{'C', 0, 0, "", "no limit", true, "no limit", ""},
        ValidateCase{'L', 0, 0, "LogicFormat=yes,no", "y", true, "T", ""},
        ValidateCase{'L', 0, 0, "LogicFormat=yes,no", "n", true, "F", ""},
        ValidateCase{'L', 0, 0, "LogicFormat=yes,no", "T", true, "T", ""},
        ValidateCase{'L', 0, 0, "LogicFormat=yes,no", "", true, "", ""},
        ValidateCase{'L', 0, 0, "", "是", true, "T", ""},
        ValidateCase{'L', 0, 0, "", "否", true, "F", ""}));

// The value goes in through SetValue, not ValidateText, so the display has to cope with texts that
// were not checked, such as "abc" in a number cell.
struct DisplayCase {
  char type;
  int dataLen, decLen;
  std::string props, value, display;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << c.type << c.dataLen << "." << c.decLen << " " << text::GbkToUtf8(c.value);
}

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTest, StoresAndFormats) {
  const DisplayCase& c = GetParam();
  auto cell = MakeCell(c.type, c.dataLen, c.decLen, c.props);
  cell->SetValue(c.value);
  EXPECT_GBK_EQ(cell->GetDisplayText(), c.display) << c.value;
}

// A number too long for its cell shows nothing: 1.5 with two decimals is "1.50", four characters
// for a length of 3. Integers are filled with blanks on the left instead, and the separator
// counts: "12,345" in 7 gets one blank. Very large numbers change to exponent form even where the
// length would hold their digits. An unknown DateFormat such as 9 shows like 0, and a time without
// colons shows as zeros.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DisplayTest,
    ::testing::Values(
        DisplayCase{'N', 10, 2, "", "1,234.5", "1,234.50"},
        DisplayCase{'N', 10, 2, "Havesprt=false", "1234.5", "1234.50"},
        DisplayCase{'N', 10, 2, "Havesprt=FALSE", "1234.5", "1234.50"},
        DisplayCase{'N', 3, 2, "", "1.5", ""},
        DisplayCase{'N', 10, 0, "", "-1234567", "-1,234,567"},
        DisplayCase{'N', 10, 2, "", "abc", "abc"},
        DisplayCase{'N', 24, 2, "", "1234567890123456789", "1.234567890123457E18"},
        DisplayCase{'I', 5, 0, "", "42", "   42"},
        DisplayCase{'I', 7, 0, "", "12,345", " 12,345"},
        DisplayCase{'I', 7, 0, "Havesprt=false", "12345", "  12345"},
        DisplayCase{'I', 0, 0, "", "42", "42"},
        DisplayCase{'I', 3, 0, "", "12345", "12,345"},  // the data length never cuts digits
        DisplayCase{'I', 3, 0, "Havesprt=false", "12345", "12345"},
        DisplayCase{'I', 2, 0, "", "-123", "-123"},
        DisplayCase{'D', 0, 0, "DateFormat=0", "20240315", "2024年03月15日"},
        DisplayCase{'D', 0, 0, "DateFormat=1", "20240315", "2024年03月"},
        DisplayCase{'D', 0, 0, "DateFormat=2", "20240315", "03月15日"},
        DisplayCase{'D', 0, 0, "DateFormat=3", "20240315", "2024-03-15"},
        DisplayCase{'D', 0, 0, "DateFormat=4", "20240315", "2024.03.15"},
        DisplayCase{'D', 0, 0, "DateFormat=5", "20240315", "03-15-2024"},
        DisplayCase{'D', 0, 0, "DateFormat=6", "20240315", "03/15/2024"},
        DisplayCase{'D', 0, 0, "DateFormat=9", "20240315", "2024年03月15日"},
        DisplayCase{'D', 0, 0, "", "", ""},
        DisplayCase{'T', 0, 0, "", "08:30:05", "08时30分05秒"},
        DisplayCase{'T', 0, 0, "", "0830", "00时00分00秒"},
        DisplayCase{'T', 0, 0, "", "", ""},
        DisplayCase{'L', 0, 0, "LogicFormat=yes,no", "T", "yes"},
        DisplayCase{'L', 0, 0, "LogicFormat=yes,no", "F", "no"},
        DisplayCase{'L', 0, 0, "LogicFormat=4", "yes", "yes"},
        DisplayCase{'L', 0, 0, "", "T", "是"},
        DisplayCase{'C', 4, 0, "", "abcdef", "abcd"},
        DisplayCase{'M', 0, 0, "", "a long memo text", "a long memo text"}));

TEST(DateValue, StoresEightDigits) {
  auto cell = MakeCell('D', 0);
  // One-digit months and days are filled with a zero, so that the stored text has eight digits.
  cell->SetValue("2008年1月2日");
  EXPECT_EQ(cell->GetValue(), "20080102");
  // The cell was made with a data length of 0; a date reports 8 all the same.
  EXPECT_EQ(cell->GetDataLen(), 8);
  cell->SetValue("");
  EXPECT_EQ(cell->GetValue(), "");
}

TEST(NumberValue, StoresWithShownDecimalsAndConverts) {
  FakeReport report;
  report.Decimals = 3;
  auto cell = MakeCell('N', 12, 2, "", &report);
  cell->SetValue("1,234.5");
  EXPECT_EQ(cell->GetValue(), "1234.500");  // the task's decimals, not the cell's own
  EXPECT_DOUBLE_EQ(static_cast<double>(cell->GetAsFloat()), 1234.5);
  cell->SetValue("2.5");
  // Conversion to an integer takes a half to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  // ValidateText rounds halves differently.
  EXPECT_EQ(cell->Holder()->AsInteger(), 2);
  cell->SetValue("3.5");
  EXPECT_EQ(cell->Holder()->AsInteger(), 4);
  // Numbers set through the holder are written in their shortest form; the three decimals of the
  // report, which SetValue applies, are not added.
  cell->Holder()->SetAsFloat(0.25L);
  EXPECT_EQ(cell->GetValue(), "0.25");
  cell->Holder()->SetAsInteger(-7);
  EXPECT_EQ(cell->GetValue(), "-7");
  // Separators are removed even from a text that is no number, and the rest is kept.
  cell->SetValue("x,y");
  EXPECT_EQ(cell->GetValue(), "xy");
  cell->SetValue("");
  EXPECT_EQ(cell->GetAsFloat(), 0);
}

TEST(NumberValue, CalculatedTextsFollowTheValueSetBetween) {
  // A calculation writes a number's text, then the same number again; the value may have been
  // set otherwise in between, and the decimals or the data length changed.
  auto cell = MakeCell('N', 10, 2);
  std::string text;
  ASSERT_TRUE(cell->ParseValueNumber(1.5L, text));
  EXPECT_EQ(text, "1.50");
  EXPECT_FALSE(cell->HoldsNumberText(1.5L));  // given, not yet written
  cell->SetValue(text);
  EXPECT_TRUE(cell->HoldsNumberText(1.5L));
  EXPECT_FALSE(cell->HoldsNumberText(2.5L));
  // A value set from outside replaces the calculated one, so the cell must stop claiming to hold
  // 1.5, although its text can still be asked for.
  cell->SetValue("7.00");
  EXPECT_FALSE(cell->HoldsNumberText(1.5L));
  ASSERT_TRUE(cell->ParseValueNumber(1.5L, text));
  EXPECT_EQ(text, "1.50");
  EXPECT_EQ(cell->GetValue(), "7.00");
  // What counts is the text the cell holds, not how it got there: the same text set directly is
  // recognised too.
  cell->SetValue("1.50");
  EXPECT_TRUE(cell->HoldsNumberText(1.5L));
  ASSERT_TRUE(cell->ParseValueNumber(1.5L, text));
  EXPECT_EQ(text, "1.50");
  // The cell still holds "1.50", but with three decimals the text of 1.5 is "1.500", so the
  // earlier answer no longer stands.
  cell->SetDecLen(3);
  EXPECT_FALSE(cell->HoldsNumberText(1.5L));
  ASSERT_TRUE(cell->ParseValueNumber(1.5L, text));
  EXPECT_EQ(text, "1.500");
  cell->SetDataLen(3);  // too short for the number's text: none is given
  ASSERT_TRUE(cell->ParseValueNumber(1234.5L, text));
  EXPECT_EQ(text, "");
  // 1234.5 has an empty text at this length, so an empty cell already holds it.
  cell->SetValue("");
  EXPECT_TRUE(cell->HoldsNumberText(1234.5L));
  EXPECT_FALSE(cell->HoldsNumberText(-0.0L));
}

TEST(NumberValue, CalculatedTextsFollowDataLengthsOfAnySize) {
  // Lengths far apart whose low 16 bits are equal: what was noted at one is not taken at the
  // other.
  auto cell = MakeCell('N', 3, 2);
  std::string text;
  ASSERT_TRUE(cell->ParseValueNumber(1234.5L, text));
  EXPECT_EQ(text, "");
  // 65539 and 3 agree in their low 16 bits, so a note that kept only those bits would return the
  // empty text from before.
  cell->SetDataLen(3 + 65536);
  ASSERT_TRUE(cell->ParseValueNumber(1234.5L, text));
  EXPECT_EQ(text, "1234.50");
  cell->SetValue(text);
  // The same number is asked for again once its text is stored, as a calculation that runs twice
  // would do.
  ASSERT_TRUE(cell->ParseValueNumber(1234.5L, text));
  EXPECT_EQ(text, "1234.50");
  cell->SetDataLen(3);
  ASSERT_TRUE(cell->ParseValueNumber(1234.5L, text));
  EXPECT_EQ(text, "");
  // The number the value text reads as comes back whole.
  cell->SetDataLen(30);
  cell->SetValue("0.10");
  long double number = 0;
  ASSERT_TRUE(cell->Holder()->FixedNumber(2, &number));
  // Compared exactly and with a long double literal: where long double is wider than double, a
  // number that had passed through double would differ.
  EXPECT_EQ(number, 0.1L);
  cell->SetValue("-12345678901234.56");
  ASSERT_TRUE(cell->Holder()->FixedNumber(2, &number));
  EXPECT_EQ(number, -12345678901234.56L);
}

// A walk writing many numbers for one cell takes the cell's fixing once and writes each number
// into one reused text: the texts are the ones ParseValueNumber gives, and a cell it gives none
// for (affixes, another kind) has no fixing.
TEST(NumberValue, OneFixingWritesTheTextsParseValueNumberGives) {
  FakeReport report;
  report.Decimals = 3;
  struct TCell {
    char type;
    int dataLen, decLen;
    const char* props;
    ICellReport* report;
  };
  // The third cell has one decimal of its own but a report asking for three, so its fixing has to
  // take the report's decimals. The last four are cells for which a fixing may be missing.
  const TCell cells[] = {{'N', 10, 2, "", nullptr}, {'N', 6, 0, "", nullptr},
                         {'N', 12, 1, "", &report}, {'N', 10, 2, "Prefix=$", nullptr},
                         {'N', 10, 2, "Suffix=%", nullptr}, {'I', 10, 0, "", nullptr},
                         {'C', 10, 0, "", nullptr}};
  // Chosen for their edges: both zeros, a half that binary cannot hold exactly (1.005), a small
  // negative that rounds to zero (-0.0004), a carry into a new digit (99999.999) and sizes beyond
  // the data lengths.
  const long double numbers[] = {0.0L, -0.0L, 2, -7,  1.005L, -1234.5678L, 123456.0L,
                                 1e-5L, 1e20L, 99999.999L, 0.125L, -0.0004L, 1e16L};
  for (const TCell& c : cells) {
    auto cell = MakeCell(c.type, c.dataLen, c.decLen, c.props, c.report);
    const std::optional<TNumberFixing> fixing = NumberFixingOf(*cell);
    std::string probe;
    // Both routes must agree on which cells have number texts, otherwise a walk would skip cells
    // that ParseValueNumber serves.
    ASSERT_EQ(fixing.has_value(), cell->ParseValueNumber(1.5L, probe)) << c.type << c.props;
    if (!fixing) continue;
    // Starting with a longer text shows up any characters left behind when a shorter number is
    // written into the same string.
    std::string reused = "a text longer than any number's";
    for (const long double number : numbers) {
      std::string expected;
      const bool fixed = cell->ParseValueNumber(number, expected);
      // The two results are compared for each number, but the texts only where one was given;
      // after a failure the content of the reused string is not relied on.
      EXPECT_EQ(FixNumberText(number, *fixing, reused), fixed)
          << c.dataLen << "." << c.decLen << " " << static_cast<double>(number);
      if (fixed) { EXPECT_EQ(reused, expected) << static_cast<double>(number); }
    }
  }
}

TEST(NumberValue, UnitAdjustmentUsesUnitDecimals) {
  FakeReport report;
  // Both flags are needed before the unit decimals apply: 1234.56 with 0 decimals then shows as
  // 1,235.
  report.Adjust = report.Balance = true;
  report.UnitDecimals = 0;
  auto cell = MakeCell('N', 10, 2, "", &report);
  cell->SetValue("1234.56");
  EXPECT_EQ(cell->GetDisplayText(), "1,235");
  // A cell with IsUnitAdjust=TRUE is left out of the adjustment and shows its own two decimals
  // under the same report.
  auto notAdjusted = MakeCell('N', 10, 2, "IsUnitAdjust=TRUE", &report);
  notAdjusted->SetValue("1234.56");
  EXPECT_EQ(notAdjusted->GetDisplayText(), "1,234.56");
  // The cell asks its report again at each display, so clearing one flag changes the text without
  // a new SetValue.
  report.Balance = false;
  EXPECT_EQ(cell->GetDisplayText(), "1,234.56");
}

TEST(IntegerValue, StoresIntegersAndRounds) {
  auto cell = MakeCell('I', 10);
  cell->SetValue(" 1,234 ");
  EXPECT_EQ(cell->GetValue(), "1234");
  EXPECT_EQ(cell->Holder()->AsInteger(), 1234);
  // SetValue does not round: the text stays "12.5", and as it is no integer AsInteger gives 0.
  // Rounding belongs to ValidateText and SetAsFloat.
  cell->SetValue("12.5");
  EXPECT_EQ(cell->GetValue(), "12.5");
  EXPECT_EQ(cell->Holder()->AsInteger(), 0);
  cell->Holder()->SetAsFloat(2.5L);
  EXPECT_EQ(cell->GetValue(), "2");
  // Ten thousand million is beyond 32 bits and has eleven digits for a length of 10, yet it is
  // stored whole.
  cell->Holder()->SetAsFloat(1e10L);
  EXPECT_EQ(cell->GetValue(), "10000000000");
}

TEST(QueryMode, KeepsTextsAsTyped) {
  // The switch is global. The checks up to its reset are EXPECT and not ASSERT, so a failed one
  // cannot leave the test early and carry query mode into later tests.
  QueryInputMode = true;
  auto n = MakeCell('N', 10, 2);
  n->SetValue(">100");
  EXPECT_EQ(n->GetDisplayText(), ">100");
  // A length of 2 would cut the text to "li" outside query mode; a condition is kept whole.
  auto c = MakeCell('C', 2);
  c->SetValue("like abc");
  EXPECT_EQ(c->GetValue(), "like abc");
  auto l = MakeCell('L', 0);
  l->SetValue("x");
  EXPECT_EQ(l->GetValue(), "x");
  auto d = MakeCell('D', 8);
  d->SetValue("20240315");
  EXPECT_EQ(d->GetDisplayText(), "20240315");
  // A condition's operator does not count against the date: the whole date stays.
  const std::pair<const char*, const char*> dates[] = {
      {"<20240101", "<20240101"}, {">=2024-01-02", ">=20240102"}, {"!=20240103", "!=20240103"}};
  for (const auto& [typed, stored] : dates) {
    // The operator stays in front and only the date behind it is normalised: ">=2024-01-02"
    // becomes ">=20240102", ten characters in a cell of length 8.
    d->SetValue(typed);
    EXPECT_EQ(d->GetValue(), stored) << typed;
  }
  QueryInputMode = false;
  d->SetValue("2024-01-05");
  EXPECT_EQ(d->GetValue(), "20240105");
  // The logic cell still holds the "x" typed earlier. It is neither T nor F, so it is displayed as
  // it stands.
  EXPECT_EQ(l->GetDisplayText(), "x");
}

TEST(LogicValue, NormalisesFormats) {
  // A number picks a pair by index, and one out of range gives 是,否. Words are mapped to a known
  // pair in its fixed order, so "×,√" comes back as "√,×". Letter case matters: "Yes,No" is not
  // recognised and falls back to 是,否.
  struct {
    std::string given, pair;
  } cases[] = {{"3", "√,×"},         {"0", "是,否"},         {"9", "是,否"},
               {"yes,no", "yes,no"},   {"Yes,No", "是,否"},     {"正,反", "真,假"},
               {"真,伪", "真,假"},     {"√,x", "√,×"},         {"×,√", "√,×"},
               {"", "是,否"}};
  // The empty entry is replaced by 是,否 before the call, so NormaliseLogicFormat is not given an
  // empty text here.
  for (const auto& c : cases)
    EXPECT_GBK_EQ(TBoolCell::NormaliseLogicFormat(c.given.empty() ? "是,否" : c.given), c.pair);
}

TEST(LogicValue, CellsOfOnePairShareItsWords) {
  auto first = MakeCell('L', 0, 0, "LogicFormat=yes,no");
  auto second = MakeCell('L', 0, 0, "LogicFormat=4");
  auto other = MakeCell('L', 0, 0, "LogicFormat=3");
  // The return type must be a reference, because the test compares addresses; a copy would have an
  // address of its own.
  const auto words = [](const TDataCell& cell) -> const std::string& {
    return static_cast<const TBoolCell*>(cell.Holder())->LogicFormat();
  };
  EXPECT_EQ(words(*first), "yes,no");
  // The format "yes,no" and the number 4 name one pair, so both cells must refer to the same
  // stored string.
  EXPECT_EQ(&words(*first), &words(*second));
  EXPECT_GBK_EQ(words(*other), "√,×");
  EXPECT_EQ(TBoolCell().LogicFormat(), "");  // before any text is read
}

TEST(LogicValue, MatchesWholeCharacters) {
  // "正" and "真" share their first byte; only a whole character selects a pair.
  auto cell = MakeCell('L', 0, 0, "LogicFormat=正确,错误");
  std::string text = "\xD5", message;  // a lone lead byte is no beginning of "正确"
  cell->ValidateText(text, message, "");
  EXPECT_EQ(text, "F");
  // One whole character is enough to match the beginning of "正确", so it counts as true.
  text = "正";
  cell->ValidateText(text, message, "");
  EXPECT_EQ(text, "T");
}

TEST(LogicValue, OffersItsWordsAsEnumeration) {
  auto cell = MakeCell('L', 0, 0, "LogicFormat=yes,no");
  TCellInput input;
  // Filled beforehand to show that a logic cell leaves the code name of the caller's structure
  // alone.
  input.CodeName = "kept";
  cell->GetInput(input);
  EXPECT_EQ(input.InputType, "enum");
  EXPECT_EQ(input.Enums, "yes\r\nno");
  EXPECT_FALSE(input.AllowKey);
  EXPECT_EQ(input.CodeName, "kept");
  EXPECT_TRUE(cell->Holder()->GetDataLen() == 1);
  cell->SetValue("yes");
  EXPECT_TRUE(cell->Holder()->AsBoolean());
  // With this input mode the words are not offered as an enumeration. The structure is reused and
  // still says "enum", so the empty InputType below was written by the call.
  auto boxes = MakeCell('L', 0, 0, "LogicFormat=yes,no\r\ninput.mode=单选框输入");
  boxes->GetInput(input);
  EXPECT_EQ(input.InputType, "");
  EXPECT_EQ(boxes->GetInputMode(), 2);
}

TEST(TextValue, DataLengthZeroMeansNoLimit) {
  auto c = MakeCell('C', 0);
  c->SetValue("kept whole");
  EXPECT_EQ(c->GetValue(), "kept whole");
  auto m = MakeCell('M', 0);
  m->SetValue("kept whole");
  EXPECT_EQ(m->GetValue(), "kept whole");
  EXPECT_EQ(m->GetDataLen(), 0);
}

class CodeValueTest : public ::testing::Test {
 protected:
  // The order matters: FakeCodeGroup takes 01 as a parent only because 0101 comes directly after
  // it.
  void SetUp() override {
    group.Entries = {{"01", "北京"}, {"0101", "东城"}, {"02", "上海"}};
    report.Groups["area"] = &group;
  }
  // The extra text is joined to the last property, so it has to begin with a line break or it
  // would become part of the display format.
  std::unique_ptr<TDataCell> Make(const std::string& extra) {
    return MakeCell('C', 20, 0,
                    "input.type=code\r\ninput.CodeName=area\r\ninput.codeDisplayFormat=2" + extra,
                    &report);
  }
  FakeCodeGroup group;
  FakeReport report;
};

TEST_F(CodeValueTest, OnlyLeafCodesPass) {
  auto cell = Make("\r\ninput.onlyAcceptLeaf=true");
  // 01 is a known code, but 0101 lies below it, so it is refused here for having children.
  std::string text = "01", message;
  EXPECT_FALSE(cell->ValidateText(text, message, ""));
  EXPECT_GBK_EQ(message, "不合法的代码组的值:01");
  // Display format 2 is "code name", and such a text is turned back into the bare code before it
  // is stored.
  text = "0101 东城";
  EXPECT_TRUE(cell->ValidateText(text, message, ""));
  EXPECT_EQ(text, "0101");
  cell->SetValue("0101");
  EXPECT_GBK_EQ(cell->GetDisplayText(), "0101 东城");
}

TEST_F(CodeValueTest, OffCodeTextsPassWhenAllowed) {
  auto cell = Make("\r\ninput.allowOffCode=true\r\ninput.onlyAcceptLeaf=true");
  // The text names no code and so cannot be a leaf either; allowing other texts takes precedence
  // over the leaf rule.
  std::string text = "free text", message;
  EXPECT_TRUE(cell->ValidateText(text, message, ""));
  EXPECT_EQ(text, "free text");
  auto strict = Make("");
  text = "09";  // names no code: refused, not stored as empty
  EXPECT_FALSE(strict->ValidateText(text, message, ""));
  EXPECT_GBK_EQ(message, "不合法的代码组的值:09");
  // Empty input passes even in the strict cell: it means no value, not an unknown code.
  text = "";
  EXPECT_TRUE(strict->ValidateText(text, message, ""));
}

TEST_F(CodeValueTest, MultipleChoiceFormatsEachCode) {
  auto cell = Make("\r\ninput.mode=多选框输入");
  cell->SetValue("01,02");
  EXPECT_GBK_EQ(cell->GetDisplayText(), "01 北京,02 上海");
  EXPECT_EQ(cell->GetInputMode(), 1);
  // The list is split at the commas and its parts are read one by one, so "code name" and a bare
  // code may be mixed.
  std::string text = "01 北京,02", message;
  EXPECT_TRUE(cell->ValidateText(text, message, ""));
  EXPECT_EQ(text, "01,02");
  // One unknown part refuses the whole list, and the message quotes all of it.
  text = "01,zz,02";
  EXPECT_FALSE(cell->ValidateText(text, message, ""));
  EXPECT_GBK_EQ(message, "不合法的代码组的值:01,zz,02");
}

TEST_F(CodeValueTest, UnknownGroupAcceptsTextCutToLength) {
  // FindCodeGroup gives null for this name. The cell then acts as a plain text cell, cutting the
  // input to its length of 3.
  auto cell = MakeCell('C', 3, 0, "input.type=code\r\ninput.CodeName=nosuch", &report);
  std::string text = "abcdef", message;
  EXPECT_TRUE(cell->ValidateText(text, message, ""));
  EXPECT_EQ(text, "abc");
}

TEST_F(CodeValueTest, InputSettingsAreRead) {
  // The enumeration holds backslash sequences, because a real line break would end the property;
  // GetInput turns them into line breaks.
  auto cell = Make("\r\ninput.codeIndex=1\r\ninput.allowHandInput=false\r\ninput.enums=a\\r\\nb");
  TCellInput input;
  cell->GetInput(input);
  EXPECT_EQ(input.InputType, "code");
  EXPECT_EQ(input.CodeName, "area");
  EXPECT_EQ(input.CodeIndex, 1);
  EXPECT_EQ(input.CodeDisplayFormat, 2);
  EXPECT_TRUE(input.AllowKey);
  EXPECT_FALSE(input.AllowHandInput);
  EXPECT_EQ(input.Enums, "a\r\nb");
  // The structure still holds the code settings from above. A plain text cell clears the type and
  // the code name, whereas a logic cell leaves the name.
  auto free = MakeCell('C', 3);
  free->GetInput(input);
  EXPECT_EQ(input.InputType, "");
  EXPECT_TRUE(input.CodeName.empty());
}

}  // namespace
}  // namespace tw::model
