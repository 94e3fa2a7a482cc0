// Behaviour that task-script authors expect from an Object Pascal compiler: reference and value
// semantics, nested routines, constructors that fail, ordinal helpers, number formatting and
// conversions, class references and indexed properties. Each table snippet prints what it
// computes.
#include <gtest/gtest.h>

#include "script_runner.h"
#include "support/gbk_print.h"

namespace se::testing {
namespace {

using Case = Snippet;

// Shared by the Case tables below. Each table is attached by its own instantiation, whose first
// argument has to differ from the others, because gtest builds the full test name from it.
class PascalTest : public ::testing::TestWithParam<Case> {};
TEST_P(PascalTest, PrintsExpected) { ExpectPrints(GetParam()); }

// ---- dynamic arrays: shared references, copy on resize, nil --------------------------------

const Case kDynArrays[] = {
    {"set_length_makes_unique",
     "var a, b: array of Integer; begin SetLength(a, 2); a[0] := 1; b := a; SetLength(a, 3);"
     " a[0] := 9; PrintLn(Length(b)); PrintLn(b[0]); PrintLn(a[0]); end;",
     "2\n1\n9\n"},
    {"shared_until_resized",
     "var a, b: array of Integer; begin SetLength(a, 2); b := a; b[1] := 7; PrintLn(a[1]); end;",
     "7\n"},
    {"set_length_on_value_parameter_stays_local",
     "procedure Grow(a: array of Integer); begin SetLength(a, 10); a[0] := 5; end;\n"
     "var x: array of Integer; begin SetLength(x, 1); x[0] := 1; Grow(x); PrintLn(Length(x));"
     " PrintLn(x[0]); end;",
     "1\n1\n"},
    {"set_length_on_var_parameter_reaches_caller",
     "procedure Grow(var a: array of Integer); begin SetLength(a, 10); end;\n"
     "var x: array of Integer; begin Grow(x); PrintLn(Length(x)); end;",
     "10\n"},
    {"nil_assign_and_compare",
     "var a: array of string; begin SetLength(a, 3); PrintLn(a = nil); a := nil;"
     " PrintLn(Length(a)); PrintLn(a = nil); PrintLn(nil <> a); SetLength(a, 1); a[0] := 'x';"
     " PrintLn(a[0]); end;",
     "False\n0\nTrue\nFalse\nx\n"},
};

// Assignment shares one block of elements, and SetLength gives the resized variable a block of its
// own. In the first row b still has length 2 and b[0] = 1 after a grew and a[0] became 9. A value
// parameter starts as another reference to the caller's block, so resizing it detaches it, and the
// write of 5 stays local. A nil array has length 0 and can be sized again.
INSTANTIATE_TEST_SUITE_P(DynArray, PascalTest, ::testing::ValuesIn(kDynArrays), SnippetName);

// ---- var parameters bound to array elements and record fields ------------------------------

const Case kVarRefs[] = {
    {"element_and_parameter_are_one_variable",
     "var a: array of Integer;\n"
     "procedure P(var x: Integer); begin a[1] := 5; x := x + 1; end;\n"
     "begin SetLength(a, 2); P(a[1]); PrintLn(a[1]); end;",
     "6\n"},
    {"element_write_then_direct_read",
     "var a: array of Integer;\n"
     "procedure P(var x: Integer); begin x := 3; PrintLn(a[0]); a[0] := 4; PrintLn(x); end;\n"
     "begin SetLength(a, 1); P(a[0]); PrintLn(a[0]); end;",
     "3\n4\n4\n"},
    {"static_array_element",
     "var a: array[1..3] of Integer;\n"
     "procedure P(var x: Integer); begin a[2] := 10; x := x * 2; end;\n"
     "begin P(a[2]); PrintLn(a[2]); end;",
     "20\n"},
    {"record_replaced_then_field_written",
     "type TR = record x, y: Integer; end; var rec: TR;\n"
     "procedure P(var v: Integer); var o: TR; begin o.x := 7; o.y := 8; rec := o; v := 9; end;\n"
     "begin P(rec.x); PrintLn(rec.x); PrintLn(rec.y); end;",
     "9\n8\n"},
    {"nested_record_replaced",
     "type TI = record v: Integer; end; TOuter = record i: TI; end; var r: TOuter;\n"
     "procedure P(var v: Integer); var o: TOuter; begin o.i.v := 1; r := o; v := v + 10; end;\n"
     "begin P(r.i.v); PrintLn(r.i.v); end;",
     "11\n"},
    {"record_in_array_element",
     "type TR = record x: Integer; end; var a: array of TR;\n"
     "procedure P(var v: TR); begin a[0].x := 2; v.x := v.x + 1; end;\n"
     "begin SetLength(a, 1); P(a[0]); PrintLn(a[0].x); end;",
     "3\n"},
};

// A var parameter is the element or field itself, not a copy written back on return. In the first
// row a[1] := 5 is seen through x, so x + 1 stores 6; copying in and out would give 1. Assigning a
// whole record writes into the place the reference points to: rec becomes (7, 8), then v := 9
// changes only x, giving 9 and 8. In the nested row r.i.v turns 1 and then 1 + 10 = 11.
INSTANTIATE_TEST_SUITE_P(VarRef, PascalTest, ::testing::ValuesIn(kVarRefs), SnippetName);

// ---- nested routines -----------------------------------------------------------------------

const Case kNested[] = {
    {"reads_outer_parameter_and_local",
     "function Outer(n: Integer): Integer;\n"
     "var base: Integer;\n"
     "  function Add(x: Integer): Integer; begin Result := x + n + base; end;\n"
     "begin base := 100; Result := Add(1); end;\n"
     "PrintLn(Outer(5));",
     "106\n"},
    {"writes_outer_variable",
     "procedure Outer;\nvar count: Integer;\n"
     "  procedure Bump; begin count := count + 1; end;\n"
     "begin count := 0; Bump; Bump; Bump; PrintLn(count); end;\nOuter;",
     "3\n"},
    {"two_levels_and_recursion",
     "function Outer(n: Integer): string;\nvar s: string;\n"
     "  procedure Mid(k: Integer);\n"
     "    procedure Inner; begin s := s + IntToStr(k) + IntToStr(n); end;\n"
     "  begin Inner; if k > 1 then Mid(k - 1); end;\n"
     "begin s := ''; Mid(3); Result := s; end;\n"
     "PrintLn(Outer(7));",
     "372717\n"},
    {"outer_var_parameter",
     "procedure Outer(var total: Integer);\n"
     "  procedure Add(x: Integer); begin total := total + x; end;\n"
     "begin Add(2); Add(3); end;\n"
     "var t: Integer; begin t := 10; Outer(t); PrintLn(t); end;",
     "15\n"},
    {"sibling_calls_see_the_same_frame",
     "function Outer: Integer;\nvar v: Integer;\n"
     "  procedure SetV; begin v := 41; end;\n"
     "  procedure IncV; begin SetV; v := v + 1; end;\n"
     "begin IncV; Result := v; end;\nPrintLn(Outer);",
     "42\n"},
    {"outer_result",
     "function Outer: Integer;\n  procedure Put; begin Result := 8; end;\nbegin Put; end;\n"
     "PrintLn(Outer);",
     "8\n"},
    {"in_method_reads_and_writes_fields",
     "type TC = class FCount: Integer; FName: string; procedure Run(k: Integer); end;\n"
     "procedure TC.Run(k: Integer);\n"
     "  procedure Bump; begin FCount := FCount + k; FName := FName + 'x'; end;\n"
     "begin Bump; Bump; end;\n"
     "var c: TC; begin c := TC.Create; c.FCount := 1; c.Run(5); PrintLn(c.FCount); PrintLn(c.FName); end;",
     "11\nxx\n"},
    {"in_method_two_levels_methods_and_properties",
     "type TC = class FV: Integer; function Twice(x: Integer): Integer; procedure SetV(v: Integer);\n"
     "  property V: Integer read FV write SetV; function Go: Integer; end;\n"
     "function TC.Twice(x: Integer): Integer; begin Result := 2 * x; end;\n"
     "procedure TC.SetV(v: Integer); begin FV := v + 1; end;\n"
     "function TC.Go: Integer;\n"
     "  function Mid: Integer;\n"
     "    procedure Inner; begin V := Twice(V); end;\n"
     "  begin Inner; Result := V + Self.FV; end;\n"
     "begin Result := Mid; end;\n"
     "var c: TC; begin c := TC.Create; c.V := 3; PrintLn(c.Go); PrintLn(c.V); end;",
     "18\n9\n"},
    {"in_method_local_shadows_field",
     "type TC = class FV: Integer; procedure Run; end;\n"
     "procedure TC.Run;\n  procedure Inner; var FV: Integer; begin FV := 7; PrintLn(FV); end;\n"
     "begin FV := 1; Inner; PrintLn(FV); end;\n"
     "var c: TC; begin c := TC.Create; c.Run; end;",
     "7\n1\n"},
    {"in_class_method_calls_class_method",
     "type TC = class class function Base: Integer; class function Run: Integer; end;\n"
     "class function TC.Base: Integer; begin Result := 40; end;\n"
     "class function TC.Run: Integer;\n  function Inner: Integer; begin Result := Base + 2; end;\n"
     "begin Result := Inner; end;\n"
     "PrintLn(TC.Run);",
     "42\n"},
};

// An inner routine works on the variables of the live call that encloses it, not on copies. In the
// recursive row each Inner sees the k of its own Mid call and the shared n = 7, so s grows by 37,
// 27 and 17. In the row with properties, c.V := 3 stores 4 because SetV adds 1; Inner doubles that
// to 8 and stores 9; Mid returns 9 + 9 = 18, and the last read gives 9.
INSTANTIATE_TEST_SUITE_P(Nested, PascalTest, ::testing::ValuesIn(kNested), SnippetName);

// ---- constructors that raise ---------------------------------------------------------------

const Case kCtorRaise[] = {
    {"destructor_runs_before_propagation",
     "type TA = class constructor Create(fail: Boolean); destructor Destroy; override; end;\n"
     "constructor TA.Create(fail: Boolean); begin PrintLn('create'); if fail then raise Exception.Create('boom'); end;\n"
     "destructor TA.Destroy; begin PrintLn('destroy'); end;\n"
     "var a: TA; begin try a := TA.Create(True); except on E: Exception do PrintLn(E.Message); end;"
     " PrintLn(Assigned(a)); end;",
     "create\ndestroy\nboom\nFalse\n"},
    {"inherited_destructor_chain_runs",
     "type TA = class destructor Destroy; override; end;\n"
     "TB = class(TA) constructor Create; destructor Destroy; override; end;\n"
     "destructor TA.Destroy; begin PrintLn('A'); end;\n"
     "constructor TB.Create; begin raise Exception.Create('x'); end;\n"
     "destructor TB.Destroy; begin PrintLn('B'); inherited; end;\n"
     "try TB.Create; except PrintLn('caught'); end;",
     "B\nA\ncaught\n"},
    {"successful_constructor_does_not_destroy",
     "type TA = class constructor Create; destructor Destroy; override; end;\n"
     "constructor TA.Create; begin PrintLn('ok'); end;\n"
     "destructor TA.Destroy; begin PrintLn('destroy'); end;\n"
     "var a: TA; begin a := TA.Create; PrintLn('after'); a.Free; end;",
     "ok\nafter\ndestroy\n"},
};

// When a constructor raises, the destructor runs before the exception reaches the handler, so
// 'destroy' is printed ahead of 'boom', and the variable is never assigned. In the second row TB's
// destructor prints B and its inherited call prints A. The third row guards the other side: after
// a successful Create, the destructor waits for Free.
INSTANTIATE_TEST_SUITE_P(CtorRaise, PascalTest, ::testing::ValuesIn(kCtorRaise), SnippetName);

// ---- Succ and Pred -------------------------------------------------------------------------

const Case kSuccPred[] = {
    {"char", "var c: Char; begin c := 'a'; PrintLn(Succ(c)); PrintLn(Pred('b')); end;", "b\na\n"},
    {"char_in_loop", "var c: Char; s: string; begin c := 'x'; while c <> '{' do begin s := s + c;"
     " c := Succ(c); end; PrintLn(s); end;",
     "xyz\n"},
    {"enumeration",
     "type TC = (cRed, cGreen, cBlue); var c: TC; begin c := Succ(cRed); PrintLn(Ord(c));"
     " c := Pred(cBlue); PrintLn(c = cGreen); PrintLn(Ord(Succ(Succ(cRed)))); end;",
     "1\nTrue\n2\n"},
    {"integer", "PrintLn(Succ(41)); PrintLn(Pred(0));", "42\n-1\n"},
};

// The result keeps the type of the argument: a Char prints as a letter, and an enumeration value
// can go to Ord or to Succ again. '{' is the character right after 'z', so the loop collects xyz
// and stops; the brace is inside a string and so opens no comment.
INSTANTIATE_TEST_SUITE_P(SuccPred, PascalTest, ::testing::ValuesIn(kSuccPred), SnippetName);

// ---- Format, FormatFloat, FloatToStr, StrToInt -----------------------------------------------

struct ExprCase {
  // Pascal source of one expression without a semicolon, since ExpectExpr puts it between the
  // parentheses of a PrintLn.
  const char* expr;
  // Printed text without the line end, which ExpectExpr adds.
  const char* expected;
};

// A separate fixture, since gtest ties one parameter type to a fixture and these rows are
// ExprCase, not Case.
class PascalExprTest : public ::testing::TestWithParam<ExprCase> {};

// Must return void, as the ASSERT macros leave the function with a plain return. They end only
// this helper, which is enough as long as the test body has nothing after the call.
void ExpectExpr(const ExprCase& c) {
  RunResult r = RunScript(std::string("PrintLn(") + c.expr + ");");
  ASSERT_TRUE(r.compiled) << r.messages;
  ASSERT_TRUE(r.ran) << r.messages;
  EXPECT_GBK_EQ(r.output, std::string(c.expected) + "\n");
}
TEST_P(PascalExprTest, PrintsExpected) { ExpectExpr(GetParam()); }

const ExprCase kFormat[] = {
    {"Format('%.0f', [2.5])", "3"},
    {"Format('%.0f', [-2.5])", "-3"},
    {"Format('%.1f', [0.25])", "0.3"},
    {"Format('%.2f', [1.005])", "1.00"},
    {"Format('%n', [1234.5678])", "1,234.57"},
    {"Format('%e', [12345.678])", "1.23456780000000E+004"},
    {"Format('%.3e', [-0.00012345])", "-1.23E-004"},
    {"Format('%e', [0.0])", "0.00000000000000E+000"},
    {"Format('%.2e', [1e100])", "1.0E+100"},
    {"FormatFloat('0', 2.5)", "3"},
    {"FormatFloat('0', -2.5)", "-3"},
    {"FormatFloat('0.00;(0.00)', -1.5)", "(1.50)"},
    {"FormatFloat('0.00;(0.00)', 1.5)", "1.50"},
    {"FormatFloat('0.00;(0.00);\"zero\"', 0)", "zero"},
    {"FormatFloat('0.00;;\"-\"', 0)", "-"},
    {"FormatFloat('0.00;;nil', -2)", "-2.00"},
    {"FormatFloat('#,##0.00', -1234.5)", "-1,234.50"},
    {"FormatFloat('#,##0.00', 1234567.5)", "1,234,567.50"},
    {"FormatFloat('0.##', 2.5)", "2.5"},
    {"FormatFloat('0.0#', 2)", "2.0"},
    {"FormatFloat('\"$\"#,##0.00', 1234.5)", "$1,234.50"},
    {"FormatFloat('0.00%', 12.346)", "12.35%"},
    {"FormatFloat('#', 0)", ""},
    {"FormatFloat('000', 7)", "007"},
};

// Without a name generator gtest numbers the rows from 0; the expressions contain characters that
// test names can't have. A row inserted in the middle shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(Format, PascalExprTest, ::testing::ValuesIn(kFormat));

// Fixed notation holds down to 0.00001, and 0.000001 switches to an exponent; at the top, fifteen
// digits are still written out and 1e15 is not. The exponent has no plus sign or leading zeros.
// 0.1 + 0.2 isn't exactly 0.3 as a double, but the difference lies beyond the digits printed.
const ExprCase kFloatToStr[] = {
    {"FloatToStr(0.00001)", "0.00001"},
    {"FloatToStr(0.000012)", "0.000012"},
    {"FloatToStr(0.000001)", "1E-6"},
    {"FloatToStr(-0.0001)", "-0.0001"},
    {"FloatToStr(123456789012345)", "123456789012345"},
    {"FloatToStr(1e15)", "1E15"},
    {"FloatToStr(1.5e-7)", "1.5E-7"},
    {"FloatToStr(0.1 + 0.2)", "0.3"},
};

INSTANTIATE_TEST_SUITE_P(FloatToStr, PascalExprTest, ::testing::ValuesIn(kFloatToStr));

// Leading blanks, a sign and a $ for hexadecimal are accepted, with the sign before the $: -$10 is
// -16. The rows with StrToIntDef use -1 as the default, so -1 there means the text was refused:
// trailing or inner blanks, a sign or $ with no digits, and the empty string.
const ExprCase kStrToInt[] = {
    {"StrToInt('-$10')", "-16"},
    {"StrToInt('+$1F')", "31"},
    {"StrToInt('$ff')", "255"},
    {"StrToInt('  42')", "42"},
    {"StrToInt('-7')", "-7"},
    {"StrToIntDef('42 ', -1)", "-1"},
    {"StrToIntDef('4 2', -1)", "-1"},
    {"StrToIntDef('$', -1)", "-1"},
    {"StrToIntDef('-', -1)", "-1"},
    {"StrToIntDef('', -1)", "-1"},
};

INSTANTIATE_TEST_SUITE_P(StrToInt, PascalExprTest, ::testing::ValuesIn(kStrToInt));

// ---- class references and indexed properties ------------------------------------------------

const Case kClassRefs[] = {
    {"class_parent_of_class",
     "type TA = class end; TB = class(TA) end;\nPrintLn(TB.ClassParent.ClassName);", "TA\n"},
    {"class_parent_of_object",
     "type TA = class end; TB = class(TA) end;\n"
     "var b: TA; begin b := TB.Create; PrintLn(b.ClassParent.ClassName);"
     " PrintLn(b.ClassParent = TA); PrintLn(TA.ClassParent.ClassName); end;",
     "TA\nTrue\nTObject\n"},
    {"class_parent_of_root_is_nil",
     "var c: TClass; begin c := TObject.ClassParent; PrintLn(Assigned(c)); end;", "False\n"},
    {"property_index_specifiers",
     "type TBox = class FV: array[0..3] of Integer;\n"
     "  function GetV(Index: Integer): Integer; procedure SetV(Index: Integer; Value: Integer);\n"
     "  property Left: Integer index 0 read GetV write SetV;\n"
     "  property Top: Integer index 1 read GetV write SetV;\n"
     "  property Width: Integer index 2 read GetV; end;\n"
     "function TBox.GetV(Index: Integer): Integer; begin Result := FV[Index]; end;\n"
     "procedure TBox.SetV(Index: Integer; Value: Integer); begin FV[Index] := Value * 10; end;\n"
     "var b: TBox; begin b := TBox.Create; b.Left := 1; b.Top := 2; b.FV[2] := 7;"
     " PrintLn(b.Left + b.Top); PrintLn(b.Width); end;",
     "30\n7\n"},
};

// The parent chain ends with TObject, whose own ClassParent is nil. For an object it starts at the
// class it was created with, so b, declared as TA but created as TB, answers TA. With index
// specifiers several properties share one accessor pair: Left := 1 calls SetV(0, 1) and stores 10,
// Top := 2 stores 20, and the sum is 30. FV[2] is written directly and so comes back as 7, without
// the factor.
INSTANTIATE_TEST_SUITE_P(ClassRef, PascalTest, ::testing::ValuesIn(kClassRefs), SnippetName);

// ---- strings appended in place --------------------------------------------------------------

const Case kAppend[] = {
    {"plus_assign_and_self_append",
     "var s, t: string; i: Integer; begin for i := 1 to 3 do s := s + IntToStr(i);"
     " s += '-'; s := s + s; t := s; s += 'x'; PrintLn(s); PrintLn(t); end;",
     "123-123-x\n123-123-\n"},
    {"append_to_var_parameter_and_field",
     "type TA = class S: string; end;\n"
     "procedure Add(var s: string; const x: string); begin s := s + x; s += '.'; end;\n"
     "var a: TA; v: string; begin a := TA.Create; Add(a.S, 'f'); Add(v, 'v'); PrintLn(a.S + v); end;",
     "f.v.\n"},
    {"many_appends_stay_linear",
     "var s: string; i: Integer; begin for i := 1 to 500000 do s := s + 'x';"
     " for i := 1 to 500000 do s += 'y'; PrintLn(Length(s)); end;",
     "1000000\n"},
};

// Appending in place must not leak into another variable that holds the same text: after t := s
// and s += 'x', t has to stay '123-123-'. The last row makes a million appends. Copying the whole
// string each time would move about 500,000 bytes on average, some 500 GB in all, so losing the
// in-place path shows up as a very long run, while the length is still right.
INSTANTIATE_TEST_SUITE_P(Append, PascalTest, ::testing::ValuesIn(kAppend), SnippetName);

// ---- hostile script texts -------------------------------------------------------------------

struct HostileCase {
  const char* name;
  // May hold bytes that don't form complete characters.
  std::string script;
  // Fragment that has to occur in the compile messages.
  const char* message;
};

class HostileTextTest : public ::testing::TestWithParam<HostileCase> {};

// The script must be refused with a message; a crash or a silent success both count as failures.
TEST_P(HostileTextTest, CompilesToAnError) {
  RunResult r = RunScript(GetParam().script);
  EXPECT_FALSE(r.compiled);
  EXPECT_NE(r.messages.find(GetParam().message), std::string::npos) << r.messages;
}

// 0x81 and 0xFE are the ends of the GBK lead-byte range, and in all three scripts such a byte is
// the very last one. The second byte would lie beyond the end of the text, so the lexer has to
// notice the end and report the lone byte.
INSTANTIATE_TEST_SUITE_P(
    Lexer, HostileTextTest,
    ::testing::Values(HostileCase{"lone_lead_byte_at_end", "PrintLn(1); x\x81", "Unexpected character"},
                      HostileCase{"only_a_lead_byte", "\xFE", "Unexpected character"},
                      HostileCase{"lead_byte_after_name", "var a\x81", "Unexpected character"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every included text asks for itself three more times, so the requests could triple with each
// level: 1 + 3 + 9 and so on up to 729 makes 1093 for seven full levels. A generous limit on
// nesting alone would come too late; the total has to stay bounded.
TEST(HostileIncludes, SelfIncludingTextFailsFast) {
  se::Engine e;
  int asked = 0;
  // Each request is answered with the same text and true, so no failed lookup ends the compile
  // before the include limit does.
  e.SetIncludeHandler([&](const std::string&, std::string& text) {
    ++asked;
    text = "{$I 'self'}{$I 'self'}{$I 'self'}\nPrintLn(1);";
    return true;
  });
  RunResult r = RunScript("{$I 'self'}", &e);
  EXPECT_FALSE(r.compiled);
  EXPECT_NE(r.messages.find("Too many includes"), std::string::npos) << r.messages;
  // An upper bound rather than an exact count, so the engine's limit can move a little without
  // touching this test.
  EXPECT_LE(asked, 1100);
}

// ---- strings read in place: routines and comparisons that read a variable without copying
// it still see the value the left-to-right evaluation gives, and survive the operand moving ----

const Case kInPlaceStrings[] = {
    {"argument_changed_by_a_later_argument_keeps_its_earlier_value",
     "var s: string;\n"
     "function Shrink: Integer; begin s := 'z'; Result := 2; end;\n"
     "begin s := 'abcdef'; PrintLn(Copy(s, Shrink, 3)); PrintLn(s); end;",
     "bcd\nz\n"},
    {"var_parameter_string_passed_on",
     "procedure P(var t: string); begin PrintLn(Pos('c', t)); PrintLn(Copy(t, 2, 2)); end;\n"
     "var s: string; begin s := 'abcd'; P(s); end;",
     "3\nbc\n"},
    {"comparison_with_a_call_that_resizes_the_array",
     "var a: array of string;\n"
     "function Grow: string; begin SetLength(a, 100000); a[0] := 'zz'; Result := 'c'; end;\n"
     "begin SetLength(a, 1); a[0] := 'b'; PrintLn(a[0] < Grow); PrintLn(a[0]); end;",
     "True\nzz\n"},
    {"comparison_with_a_call_that_changes_the_left_variable",
     "var s: string;\n"
     "function Other: string; begin s := 'a'; Result := 'm'; end;\n"
     "begin s := 'x'; PrintLn(s > Other); end;",
     "True\n"},
    {"record_fields_and_elements_compare_in_place",
     "type R = record K: string; end;\n"
     "var a: array of R; b: array[0..1] of string; i: Integer;\n"
     "begin SetLength(a, 2); a[0].K := 'b'; a[1].K := 'a'; b[0] := 'a'; b[1] := 'ab'; i := 1;\n"
     "  PrintLn(a[0].K > a[i].K); PrintLn(a[i].K = b[0]); PrintLn(b[0] < b[i]);"
     " PrintLn(b[i] <= 'ab'); PrintLn(a[0].K <> 'b'); end;",
     "True\nTrue\nTrue\nTrue\nFalse\n"},
    {"unassigned_string_elements_compare_as_empty",
     "var a: array of string; begin SetLength(a, 2); PrintLn(a[0] = a[1]); PrintLn(a[0] < 'a'); end;",
     "True\nTrue\n"},
};
// An operand counts with the value it had when it was evaluated, left to right. Copy(s, Shrink, 3)
// works on 'abcdef' although Shrink has since set s to 'z', giving 'bcd'. a[0] < Grow compares the
// old 'b' with 'c', even though Grow resizes the array and overwrites a[0] before the comparison.
// 'x' > 'm' is True; with the changed s, 'a' > 'm' would be False. Elements not yet assigned
// compare as empty strings.
INSTANTIATE_TEST_SUITE_P(InPlaceStrings, PascalTest, ::testing::ValuesIn(kInPlaceStrings), SnippetName);

}  // namespace
}  // namespace se::testing
