// The standard library: each expression is printed and compared with the expected text.
#include <gtest/gtest.h>

#include "platform/scriptengine/stdlib.h"
#include "script_runner.h"
#include "support/gbk_print.h"

namespace se::testing {
namespace {

// An expression in script syntax and the text PrintLn must give for it, without the line end that
// the test adds.
struct Case {
  const char* expr;
  const char* expected;
};

// Several cases pin an edge. Copy with start 0 begins at the first character and still takes the
// full count. Length counts bytes, so two GBK characters give 4. Round goes to the even neighbour
// on a tie: 2 + 4 = 6, where rounding halves up would give 7. Year, month and day add up to 2023 +
// 5 + 6 = 2034. IncMonth from 31 January stops at the last day of February. DaysBetween gives a
// positive count even with the later date first.
const Case kCases[] = {
    // strings
    {"Copy('abcdef', 2, 3)", "bcd"},
    {"Copy('abc', 0, 2)", "ab"},
    {"Copy('abc', 3, 100)", "c"},
    {"Copy('abc', 5, 1)", ""},
    {"Copy('abcdef', 3)", "cdef"},
    {"Pos('cd', 'abcdcd')", "3"},
    {"Pos('x', 'abc')", "0"},
    {"PosEx('cd', 'abcdcd', 4)", "5"},
    {"Length('数据')", "4"},
    {"UpperCase('abc数z')", "ABC数Z"},
    {"LowerCase('ABC')", "abc"},
    {"Trim('  a b ')", "a b"},
    {"TrimLeft('  a ') + '|'", "a |"},
    {"TrimRight('  a ') + '|'", "  a|"},
    {"StringReplace('a-b-c', '-', '+', [rfReplaceAll])", "a+b+c"},
    {"StringReplace('a-b-c', '-', '+', [])", "a+b-c"},
    {"StringReplace('aXbx', 'x', '_', [rfReplaceAll, rfIgnoreCase])", "a_b_"},
    {"QuotedStr('it''s')", "'it''s'"},
    {"StringOfChar('*', 3)", "***"},
    {"DupeString('ab', 2)", "abab"},
    {"LeftStr('hello', 2) + RightStr('hello', 3) + MidStr('hello', 2, 2)", "helloel"},
    {"SameText('ABC', 'abc')", "True"},
    {"CompareText('a', 'B') < 0", "True"},
    {"CompareStr('b', 'a')", "1"},
    {"ReverseString('abc')", "cba"},
    {"Chr(65) + Char(321)", "AA"},
    {"Ord('a')", "97"},
    // conversions
    {"IntToStr(-12)", "-12"},
    {"StrToInt(' 42')", "42"},
    {"StrToIntDef('x', -1)", "-1"},
    {"StrToIntDef('$1F', 0)", "31"},
    {"FloatToStr(1.5)", "1.5"},
    {"FloatToStr(0.1 + 0.2)", "0.3"},
    {"FloatToStr(1e20)", "1E20"},
    {"StrToFloat('2.25') * 2", "4.5"},
    {"StrToFloatDef('abc', 1.5)", "1.5"},
    {"IntToHex(255, 4)", "00FF"},
    {"BoolToStr(True, True)", "True"},
    {"StrToBool('true')", "True"},
    {"VarToStr(Null) + '|'", "|"},
    // Format
    {"Format('%d-%s', [5, 'x'])", "5-x"},
    {"Format('%5d|%-5d|%.3d', [42, 42, 7])", "   42|42   |007"},
    {"Format('%.2f', [3.14159])", "3.14"},
    {"Format('%8.3f', [2.5])", "   2.500"},
    {"Format('%n', [1234567.891])", "1,234,567.89"},
    {"Format('%x', [255])", "FF"},
    {"Format('%s%%', ['50'])", "50%"},
    {"Format('%1:s %0:s', ['a', 'b'])", "b a"},
    {"Format('%.2s', ['abcdef'])", "ab"},
    {"Format('数%s', ['据'])", "数据"},
    {"FormatFloat('0.00', 3.14159)", "3.14"},
    {"FormatFloat('#,##0.00', 1234567.5)", "1,234,567.50"},
    {"FormatFloat('0.##', 2.5)", "2.5"},
    {"FormatFloat('0', -0.4)", "0"},
    // math
    {"Abs(-3)", "3"},
    {"Abs(-2.5)", "2.5"},
    {"Sqr(4)", "16"},
    {"Sqrt(16)", "4"},
    {"Round(2.5) + Round(3.5)", "6"},
    {"Trunc(-2.7)", "-2"},
    {"Int(2.7)", "2"},
    {"Frac(2.5)", "0.5"},
    {"Ceil(2.1) + Floor(2.9)", "5"},
    {"Power(2, 10)", "1024"},
    {"Max(3, 7) + Min(3, 7)", "10"},
    {"Max(1.5, 1)", "1.5"},
    {"Odd(3)", "True"},
    {"Random(1)", "0"},
    // dates
    {"FormatDateTime('yyyy-mm-dd hh:nn:ss', EncodeDate(2025, 12, 31) + EncodeTime(23, 59, 58, 0))",
     "2025-12-31 23:59:58"},
    {"FormatDateTime('yyyymmdd', StrToDate('2024-02-29'))", "20240229"},
    {"FormatDateTime('yy/m/d h:n', StrToDateTime('2024-03-05 07:08'))", "24/3/5 7:8"},
    {"DateToStr(EncodeDate(2024, 1, 2))", "2024-01-02"},
    {"FormatDateTime('yyyy\"年\"mm\"月\"', EncodeDate(2024, 6, 1))", "2024年06月"},
    {"YearOf(EncodeDate(2023, 5, 6)) + MonthOf(EncodeDate(2023, 5, 6)) + DayOf(EncodeDate(2023, 5, 6))", "2034"},
    {"DateToStr(IncMonth(EncodeDate(2024, 1, 31), 1))", "2024-02-29"},
    {"DayOfWeek(EncodeDate(2024, 6, 2))", "1"},
    {"DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1))", "29"},
    {"EncodeDate(1899, 12, 30)", "0"},
    // variants and arrays
    {"VarArrayHighBound(VarArrayCreate([2, 5], 12), 1)", "5"},
    {"VarArrayLowBound(VarArrayCreate([2, 5], 12), 1)", "2"},
    {"VarIsArray(VarArrayOf([1, 2]))", "True"},
    {"VarType(Null)", "1"},
    {"High(VarArrayOf([1, 2, 3]))", "2"},
};

class StdlibTest : public ::testing::TestWithParam<Case> {};

TEST_P(StdlibTest, Evaluates) {
  // A single statement without begin and end is a whole script here.
  RunResult r = RunScript(std::string("PrintLn(") + GetParam().expr + ");");
  ASSERT_TRUE(r.compiled) << r.messages;
  ASSERT_TRUE(r.ran) << r.messages;
  EXPECT_GBK_EQ(r.output, std::string(GetParam().expected) + "\n");
}

// No name function is given, so GoogleTest names the cases by index; a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Functions, StdlibTest, ::testing::ValuesIn(kCases));

TEST(StdlibVar, IncDecInsertDeleteSetLengthDecode) {
  // Here i goes 5, 6, 16, 14. Delete drops 'bcd' and leaves 'aef'; Insert puts 'XY' in at position
  // 2. The array sum is 3 + 9 + 0, which holds only if SetLength zeroes new elements. After the
  // last Inc(i), f must still be 1.5.
  RunResult r = RunScript(
      "var i: Integer; s: string; a: array of Integer; y, m, d: Integer; f: Float;\n"
      "begin i := 5; Inc(i); Inc(i, 10); Dec(i, 2); PrintLn(i);\n"
      "s := 'abcdef'; Delete(s, 2, 3); PrintLn(s); Insert('XY', s, 2); PrintLn(s);\n"
      "SetLength(a, 3); a[2] := 9; PrintLn(Length(a) + a[2] + a[0]);\n"
      "DecodeDate(EncodeDate(2020, 7, 15), y, m, d); PrintLn(y * 10000 + m * 100 + d);\n"
      "f := 1.5; Inc(i); PrintLn(f); end;");
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output, "14\naef\naXYef\n12\n20200715\n1.5\n");
}

TEST(StdlibFormat, MissingOrMismatchedArgumentsRaiseInsteadOfReadingAnything) {
  // T catches the error and prints the format, so each bad call leaves its own line and the next
  // one still runs. Only EConvertError is caught, which pins the error's class too. The bad calls
  // include a missing argument, an object for %s, a bare % and a huge width. '%*d' is the valid
  // one: it takes width 3 from the first argument and prints 7 after two spaces.
  RunResult r = RunScript(
      "procedure T(const f: string; const args: array of const);\n"
      "begin try PrintLn(Format(f, args)); except on E: EConvertError do PrintLn('error: ' + f); end; end;\n"
      "T('%d %d', [1]); T('%d', ['x']); T('%s', [TObject.Create]); T('%q', [1]); T('%', [1]);\n"
      "T('%*d', [3, 7]); T('%2147483647d', [1]);");
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output,
            "error: %d %d\nerror: %d\nerror: %s\nerror: %q\nerror: %\n  7\nerror: %2147483647d\n");
}

TEST(StdlibFormat, DirectFormatting) {
  Value args[] = {Value(int64_t{-5}), Value("ab"), Value(2.0)};
  EXPECT_EQ(FormatText("[%4d][%-4s][%.1f]", args, 3), "[  -5][ab  ][2.0]");
  // The count decides, not the array: with 0, even the first element, a valid integer, must not be
  // used.
  EXPECT_THROW(FormatText("%d", args, 0), ScriptException);
}

TEST(StdlibMisc, AssertRaisesWithItsMessage) {
  // The true assertion prints nothing; a failing one raises with the given text, or with a default
  // when none is given.
  RunResult r = RunScript(
      "Assert(1 < 2); try Assert(False, 'checked'); except on E: Exception do PrintLn(E.Message); end;"
      "try Assert(False); except on E: Exception do PrintLn(E.Message); end; PrintLn(UpCase('a'));");
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output, "checked\nAssertion failed\nA\n");
}

TEST(StdlibDates, NowIsTodayAndInvalidDatesRaise) {
  // Trunc drops the time of day from Now, leaving the day number that Date gives. 2023 is not a
  // leap year, so 29 February must raise.
  RunResult r = RunScript(
      "PrintLn(Trunc(Now) = Trunc(Date)); try EncodeDate(2023, 2, 29); except on E: EConvertError do PrintLn('bad'); end;"
      "try StrToDate('not a date'); except on E: EConvertError do PrintLn('bad2'); end;");
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output, "True\nbad\nbad2\n");
}

}  // namespace
}  // namespace se::testing
