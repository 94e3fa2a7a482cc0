// The language core: each snippet prints what it computes; the table holds the expected text.
#include <gtest/gtest.h>

#include "script_runner.h"
#include "support/gbk_print.h"

namespace se::testing {
namespace {

using Case = Snippet;

// Each row is a name, a script and its exact output. The name becomes the test's suffix, so it
// must be unique and use only letters, digits and underscores. Worked rows: -7 div 2 gives -3,
// since division cuts toward zero; in nested_routines Sq(1) + Sq(2) + Fact(4) = 11 + 14 + 24 = 49;
// in typed_operands_of_every_kind x becomes 4 * 7 - 3 = 25, and y, which is the global h under
// another name, becomes 1.5 * 2.5 + 1.5 = 5.25. In gbk_strings Length counts bytes, two for each
// character.
const Case kCases[] = {
    {"comments", "// line\n{ brace } (* paren *) PrintLn('a'); { PrintLn('no') }", "a\n"},
    {"case_insensitive_names", "var Abc: integer; begin aBC := 3; PRINTLN(abc); end;", "3\n"},
    {"root_items_in_any_order",
     "PrintLn(1);\nvar x: Integer;\nprocedure P; begin PrintLn(x); end;\nx := 5;\nP;\n"
     "const C = 7;\nPrintLn(C);",
     "1\n5\n7\n"},
    {"uses_accepted", "uses Classes, SysUtils; PrintLn('ok');", "ok\n"},
    {"string_doubling_and_codes", "PrintLn('it''s' + #65#$42 + 'C');", "it'sABC\n"},
    {"string_crlf", "var s: string; begin s := 'a'#13#10'b'; PrintLn(Length(s)); end;", "4\n"},
    {"string_index_read_write",
     "var s: string; begin s := 'hello'; s[1] := 'J'; PrintLn(s + s[5]); end;", "Jelloo\n"},
    {"string_compare", "PrintLn('abc' < 'abd'); PrintLn('b' > 'abc'); PrintLn('x' = 'x');",
     "True\nTrue\nTrue\n"},
    {"integer_64bit", "var i: Integer; begin i := 3000000000; i := i * 4; PrintLn(i); end;",
     "12000000000\n"},
    {"integer_ops",
     "PrintLn(7 div 2); PrintLn(7 mod 3); PrintLn(-7 div 2); PrintLn(6 and 3); PrintLn(6 or 1);"
     "PrintLn(6 xor 3); PrintLn(1 shl 4); PrintLn(256 shr 4); PrintLn(not 0);",
     "3\n1\n-3\n2\n7\n5\n16\n16\n-1\n"},
    {"float_ops", "var f: Float; begin f := 7 / 2; PrintLn(f); f := f * 2 + 0.25; PrintLn(f); end;",
     "3.5\n7.25\n"},
    {"int_to_float_assignment", "var f: Float; begin f := 3; PrintLn(f + 0.5); end;", "3.5\n"},
    {"boolean_ops",
     "var a, b: Boolean; begin a := True; b := not a; PrintLn(a and b); PrintLn(a or b);"
     "PrintLn(a xor b); PrintLn((1 < 2) and (3 > 2)); end;",
     "False\nTrue\nTrue\nTrue\n"},
    {"short_circuit",
     "function Boom: Boolean; begin PrintLn('boom'); Result := True; end;\n"
     "if False and Boom then PrintLn('x'); if True or Boom then PrintLn('y');",
     "y\n"},
    {"datetime", "var d: TDateTime; begin d := EncodeDate(2024, 2, 29); d := d + 1;"
     "PrintLn(FormatDateTime('yyyy-mm-dd', d)); end;",
     "2024-03-01\n"},
    {"variant_kinds",
     "var v: Variant; begin PrintLn(VarIsEmpty(v)); v := Null; PrintLn(VarIsNull(v));"
     "v := 5; PrintLn(v + 1); v := 'x'; PrintLn(v + 'y'); v := 2.5; PrintLn(v * 2);"
     "v := VarArrayOf([1, 'a']); PrintLn(VarArrayHighBound(v, 1)); PrintLn(v[1]); end;",
     "True\nTrue\n6\nxy\n5\n1\na\n"},
    {"variant_to_typed",
     "var v: Variant; i: Integer; s: string; begin v := '42'; i := v; s := v; PrintLn(i + 1);"
     "v := 7; s := v; PrintLn(s + '!'); end;",
     "43\n7!\n"},
    {"variant_object",
     "type TA = class X: Integer; end; var v: Variant; a: TA; begin a := TA.Create; a.X := 9;"
     "v := a; a := nil; a := TA(v); PrintLn(a.X); end;",
     "9\n"},
    {"records_nested",
     "type TP = record x, y: Integer; end; TR = record a: TP; name: string; end;\n"
     "var r, q: TR; begin r.a.x := 1; r.a.y := 2; r.name := 'n'; q := r; q.a.x := 10;"
     "PrintLn(r.a.x); PrintLn(q.a.x + q.a.y); PrintLn(q.name); end;",
     "1\n12\nn\n"},
    {"record_by_value_param",
     "type TP = record x: Integer; end;\n"
     "procedure Change(p: TP); begin p.x := 99; end;\n"
     "procedure ChangeVar(var p: TP); begin p.x := 42; end;\n"
     "var p: TP; begin p.x := 1; Change(p); PrintLn(p.x); ChangeVar(p); PrintLn(p.x); end;",
     "1\n42\n"},
    {"enumerations",
     "type TColor = (clRed, clGreen, clBlue); var c: TColor; begin c := clGreen;"
     "PrintLn(Ord(c)); if c = TColor.clGreen then PrintLn('green'); c := Succ(c);"
     "PrintLn(Ord(c) = Ord(clBlue)); end;",
     "1\ngreen\nTrue\n"},
    {"high_low_of_types",
     "type TC = (a, b, c); TA = array[2..5] of Integer; var e: TC; s: string; begin"
     " for e := Low(TC) to High(TC) do s := s + IntToStr(Ord(e)); PrintLn(s);"
     " PrintLn(High(TA) - Low(TA)); PrintLn(High(Boolean)); end;",
     "012\n3\nTrue\n"},
    {"static_arrays",
     "var a: array[1..3] of Integer; b: array[1..3] of Integer; i: Integer; begin"
     " for i := 1 to 3 do a[i] := i * i; b := a; b[1] := 100;"
     " PrintLn(a[1] + a[2] + a[3]); PrintLn(b[1]); PrintLn(Low(a)); PrintLn(High(a)); end;",
     "14\n100\n1\n3\n"},
    {"multi_dim_array",
     "var m: array[0..1, 0..2] of Integer; begin m[1, 2] := 5; m[0][1] := 3;"
     "PrintLn(m[1][2] + m[0, 1]); end;",
     "8\n"},
    {"dynamic_arrays",
     "var a, b: array of string; begin SetLength(a, 2); a[0] := 'x'; a[1] := 'y'; b := a;"
     "b[0] := 'z'; PrintLn(a[0] + IntToStr(Length(a)) + IntToStr(High(a))); SetLength(a, 3);"
     "PrintLn('[' + a[2] + ']'); end;",
     "z21\n[]\n"},
    {"array_constants",
     "const Names: array[0..2] of string = ('a', 'b', 'c'); Nums: array of Integer = [4, 5];\n"
     "PrintLn(Names[1] + Names[2]); PrintLn(Nums[0] + Nums[1]);",
     "bc\n9\n"},
    {"record_constant",
     "type TP = record x: Integer; s: string; end; const P: TP = (x: 3; s: 'q');\n"
     "PrintLn(P.s + IntToStr(P.x));",
     "q3\n"},
    {"type_synonyms", "type TMoney = Float; TName = string; var m: TMoney; n: TName; begin"
     " m := 2; n := 'k'; PrintLn(n + FloatToStr(m)); end;",
     "k2\n"},
    {"routines_and_result",
     "function Add(a, b: Integer): Integer; begin Result := a + b; end;\n"
     "function Twice(x: Integer): Integer; begin Twice := x * 2; end;\n"
     "PrintLn(Add(2, 3)); PrintLn(Twice(4));",
     "5\n8\n"},
    {"var_and_const_params",
     "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;\n"
     "function Len(const s: string): Integer; begin Result := Length(s); end;\n"
     "var x, y: Integer; begin x := 1; y := 2; Swap(x, y); PrintLn(x * 10 + y); PrintLn(Len('abc')); end;",
     "21\n3\n"},
    {"default_params",
     "function F(a: Integer; b: Integer = 10; s: string = 'd'): string;"
     " begin Result := IntToStr(a + b) + s; end;\n"
     "PrintLn(F(1)); PrintLn(F(1, 2)); PrintLn(F(1, 2, 'x'));",
     "11d\n3d\n3x\n"},
    {"forward", "procedure B; forward;\nprocedure A; begin PrintLn('a'); B; end;\n"
     "procedure B; begin PrintLn('b'); end;\nA;",
     "a\nb\n"},
    {"exit", "function F(x: Integer): string; begin Result := 'small'; if x > 5 then Exit('big');"
     " if x < 0 then begin Result := 'neg'; Exit; end; Result := Result + '!'; end;\n"
     "PrintLn(F(9)); PrintLn(F(-1)); PrintLn(F(1));",
     "big\nneg\nsmall!\n"},
    {"call_without_parentheses", "function Seven: Integer; begin Result := 7; end;\n"
     "procedure Hello; begin PrintLn('hi'); end;\nHello; PrintLn(Seven + 1);",
     "hi\n8\n"},
    {"recursion", "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else"
     " Result := Fib(n - 1) + Fib(n - 2); end;\nPrintLn(Fib(20));",
     "6765\n"},
    {"if_else", "var i: Integer; begin for i := 1 to 3 do if i = 1 then PrintLn('one')"
     " else if i = 2 then PrintLn('two') else PrintLn('many'); end;",
     "one\ntwo\nmany\n"},
    {"case_lists_ranges_else",
     "procedure T(i: Integer); begin case i of 1, 2: PrintLn('low'); 3..5: PrintLn('mid');"
     " else PrintLn('other'); end; end;\nT(2); T(4); T(9);",
     "low\nmid\nother\n"},
    {"case_strings", "var s: string; begin s := 'b'; case s of 'a': PrintLn(1); 'b': PrintLn(2); end; end;",
     "2\n"},
    {"for_downto", "var i: Integer; s: string; begin for i := 3 downto 1 do s := s + IntToStr(i);"
     " PrintLn(s); for i := 5 to 1 do PrintLn('never'); end;",
     "321\n"},
    {"while_repeat",
     "var i: Integer; begin i := 0; while i < 3 do i := i + 1; PrintLn(i);"
     " repeat i := i - 1; until i = 0; PrintLn(i); end;",
     "3\n0\n"},
    {"break_continue",
     "var i: Integer; s: string; begin for i := 1 to 10 do begin if i mod 2 = 0 then Continue;"
     " if i > 7 then Break; s := s + IntToStr(i); end; PrintLn(s); i := 0;"
     " while True do begin Inc(i); if i = 4 then Break; end; PrintLn(i); end;",
     "1357\n4\n"},
    {"try_except_on",
     "try raise Exception.Create('bad'); except on E: Exception do PrintLn('caught ' + E.Message); end;",
     "caught bad\n"},
    {"try_except_else",
     "type EMine = class(Exception) end;\n"
     "try raise Exception.Create('x'); except on E: EMine do PrintLn('mine'); else PrintLn('other'); end;",
     "other\n"},
    {"try_except_catch_all", "try PrintLn(1); raise Exception.Create('x'); PrintLn(2); except PrintLn('all'); end;",
     "1\nall\n"},
    {"try_finally",
     "procedure P; begin try PrintLn('body'); Exit; finally PrintLn('finally'); end; end;\n"
     "P; try try raise Exception.Create('e'); finally PrintLn('f2'); end; except on E: Exception do"
     " PrintLn(E.Message); end;",
     "body\nfinally\nf2\ne\n"},
    {"reraise",
     "try try raise Exception.Create('inner'); except on E: Exception do begin PrintLn('log'); raise; end; end;"
     " except on E: Exception do PrintLn('outer ' + E.Message); end;",
     "log\nouter inner\n"},
    {"runtime_errors_catchable",
     "var a: array of Integer; i: Integer; begin try i := 0; i := 5 div i; except on E: EDivByZero do"
     " PrintLn('div'); end; try PrintLn(a[3]); except on E: Exception do PrintLn('range'); end;"
     " try i := StrToInt('x1'); except on E: EConvertError do PrintLn(E.Message); end; end;",
     "div\nrange\n'x1' is not a valid integer value\n"},
    {"break_in_try_finally",
     "var i: Integer; begin for i := 1 to 3 do try if i = 2 then Break; finally PrintLn(i); end; end;",
     "1\n2\n"},
    {"inline_var", "var x := 5; begin var y: Integer := x * 2; PrintLn(y); end;", "10\n"},
    {"compound_assign", "var i: Integer; s: string; begin i := 1; i += 4; s := 'a'; s += 'b'; PrintLn(s + IntToStr(i)); end;",
     "ab5\n"},
    {"in_sets", "var c: string; begin c := 'k'; PrintLn(c in ['a'..'z']); PrintLn(5 in [1, 3, 7..9]); end;",
     "True\nFalse\n"},
    {"nested_routines",
     "function Outer(n: Integer): Integer;\n"
     "const K = 10;\n"
     "  function Sq(x: Integer): Integer; begin Result := x * x + K; end;\n"
     "  function Fact(x: Integer): Integer; begin if x <= 1 then Result := 1 else Result := x * Fact(x - 1); end;\n"
     "var i: Integer;\n"
     "begin Result := 0; for i := 1 to n do Result := Result + Sq(i); Result := Result + Fact(4); end;\n"
     "PrintLn(Outer(2));",
     "49\n"},
    {"locals_start_fresh_on_every_call",
     "function F(n: Integer): Integer; var k: Integer; x: Float; b: Boolean; v: Variant;\n"
     "begin Result := k; if x <> 0 then Result := -1; if b then Result := -2;"
     " if not VarIsEmpty(v) then Result := -3; k := n; x := n; b := True; v := n; end;\n"
     "procedure S; var t: string; begin t := 'left'; end;\n"
     "PrintLn(F(5)); S; PrintLn(F(6));",
     "0\n0\n"},
    {"typed_operands_of_every_kind",
     "var g: Integer; h: Float;\n"
     "procedure P(var x: Integer; var y: Float; k: Integer);\nvar m: Integer;\n"
     "begin m := 3; x := x * k - m; y := y * 2.5 + h; PrintLn(x > m); PrintLn(k <= x); PrintLn(y >= h);"
     " PrintLn(m - x); end;\n"
     "begin g := 4; h := 1.5; P(g, h, 7); PrintLn(g); PrintLn(h); end;",
     "True\nTrue\nTrue\n-22\n25\n5.25\n"},
    {"array_elements_at_variable_indexes",
     "var a: array of Integer; s: array[1..3] of Integer; i: Integer;\n"
     "begin SetLength(a, 3); for i := 0 to 2 do a[i] := i * 10; i := 1; a[i + 1] := a[i - 1] + a[i];"
     " PrintLn(a[2]);\n"
     "  for i := 1 to 3 do s[i] := i; i := 3; PrintLn(s[i] + s[i - 2]);\n"
     "  try PrintLn(a[i]); except on E: Exception do PrintLn(E.Message); end; end;",
     "10\n4\nIndex 3 out of range\n"},
    {"include_end_dot", "begin PrintLn('x'); end.", "x\n"},
    {"gbk_strings",
     "var s: string; begin s := '数据'; PrintLn(Length(s)); PrintLn(s + '表'); end;",
     "4\n数据表\n"},
};

// A row carries all that its test needs, so the fixture adds no state through which rows could
// influence each other.
class LanguageTest : public ::testing::TestWithParam<Case> {};

// Runs one row of the table. The checks go from compile to run to output, so the first failure
// shown belongs to the earliest stage that broke.
TEST_P(LanguageTest, PrintsExpected) {
  const Case& c = GetParam();
  // No engine is passed, so this test registers no host unit and the row has to do with what
  // RunScript provides by itself.
  RunResult r = RunScript(c.script);
  // A compile failure ends the test here, since there would be no output to compare; the messages
  // are shown instead.
  ASSERT_TRUE(r.compiled) << r.messages;
  // A run failure doesn't end the test: the comparison below still shows how far the script got.
  EXPECT_TRUE(r.ran) << r.messages;
  // The comparison goes through the GBK macro because rows such as gbk_strings hold Chinese text.
  EXPECT_GBK_EQ(r.output, c.expected);
}

// Names each test after its row, so a single snippet can be picked with a gtest filter such as
// Snippets/LanguageTest.PrintsExpected/forward.
INSTANTIATE_TEST_SUITE_P(Snippets, LanguageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In GBK the second byte of a character can have the value of an ASCII character that means
// something to the lexer. The lexer must step over both bytes together in strings, brace comments
// and line comments.
TEST(LanguageGbk, TrailByteBackslashAndBracesLexInsideStringsAndComments) {
  // 0x5C ('\'), 0x7B ('{') and 0x7D ('}') as trail bytes of double-byte characters.
  std::string s1 = "\x95\x5c";  // a character whose trail byte is '\'
  // Goes inside a string, where the brace byte must not start a comment.
  std::string s2 = "\x81\x7b";
  // Also used in the brace comment: read as a single byte, 0x7D would close that comment early,
  // and 'still comment' would be compiled as code.
  std::string s3 = "\x81\x7d";
  // The line comment ends in the backslash byte, right before the line break. The break must still
  // end the comment, or the second PrintLn would vanish and the final 2 would be missing from the
  // output.
  std::string script = "{ comment " + s3 + " still comment } PrintLn('" + s1 + s2 + s3 +
                       "'); // " + s1 + "\nPrintLn(Length('" + s1 + "'));";
  RunResult r = RunScript(script);
  ASSERT_TRUE(r.compiled) << r.messages;
  // On the first line the three characters, six bytes, come out unchanged. On the second, Length
  // counts bytes, so one double-byte character gives 2.
  EXPECT_GBK_EQ(r.output, s1 + s2 + s3 + "\n2\n");
}

// The quote before abc is never closed, so the string takes in the parenthesis and the semicolon
// and reaches the end of the text. That has to end in a message, not in a run.
TEST(LanguageGbk, UnterminatedStringIsACompileError) {
  RunResult r = RunScript("PrintLn('abc);");
  EXPECT_FALSE(r.compiled);
  // Only a fragment is matched, so the position or other text around it may change without
  // touching this test.
  EXPECT_NE(r.messages.find("Unterminated string"), std::string::npos) << r.messages;
}

// An exception with no handler ends the main block but not the host: RunScript returns normally,
// with compiled true and ran false.
TEST(LanguageRun, UncaughtRuntimeErrorStopsTheMainBlockAndIsReported) {
  // Three statements on three lines: the first shows that earlier output is kept, the second
  // raises, and the third must never run.
  RunResult r = RunScript("PrintLn(1);\nraise Exception.Create('stop here');\nPrintLn(2);");
  ASSERT_TRUE(r.compiled);
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.output, "1\n");
  EXPECT_NE(r.messages.find("stop here [line 2, column 1]"), std::string::npos) << r.messages;
}

// F has no end condition, so only the engine's own depth limit stops it. The limit must trip
// before the process runs out of stack, and it must arrive as an Exception that the script can
// catch and print.
TEST(LanguageRun, DeepRecursionRaisesInsteadOfCrashing) {
  RunResult r = RunScript(
      "function F(n: Integer): Integer; begin Result := F(n + 1); end;\n"
      "try F(0); except on E: Exception do PrintLn(E.Message); end;");
  // Compiling must succeed: the endless recursion is a matter for the run alone.
  ASSERT_TRUE(r.compiled) << r.messages;
  // A single line is expected, since the pending calls of F are left without printing anything.
  EXPECT_EQ(r.output, "Maximum call depth exceeded\n");
}

}  // namespace
}  // namespace se::testing

namespace se::testing {
namespace {

// Grow binds a[1] and then resizes a. Moving the elements would leave x referring to old storage,
// so SetLength raises before x := 5, and the array keeps its length 2 and its zero, printed as '0
// 2'. Swap puts 7 in rec.x through the record assignment, then x := 9 lands in that same field.
// Drop clears the variable that holds the object while x still refers to its field F, so the
// object has to stay in memory until the routine is done with it.
TEST(LanguageRefs, VarArgumentsStayValidWhenTheRoutineChangesTheirContainer) {
  // The routine resizes the array, replaces the record and drops the object that hold its var
  // argument: the resize is refused, the record keeps the write, the dropped object is safe.
  RunResult r = RunScript(
      "type TR = record x: Integer; end; TObj = class F: Integer; end;\n"
      "var a: array of Integer; rec: TR; o: TObj;\n"
      "procedure Grow(var x: Integer); begin SetLength(a, 1000); x := 5; end;\n"
      "procedure Swap(var x: Integer); var other: TR; begin other.x := 7; rec := other; x := 9; end;\n"
      "procedure Drop(var x: Integer); begin o := nil; x := 3; end;\n"
      "begin SetLength(a, 2); try Grow(a[1]); except on E: Exception do PrintLn(E.Message); end;\n"
      "PrintLn(IntToStr(a[1]) + ' ' + IntToStr(Length(a)));\n"
      "Swap(rec.x); PrintLn(rec.x);\n"
      "o := TObj.Create; Drop(o.F); PrintLn(Assigned(o)); end;");
  ASSERT_TRUE(r.compiled) << r.messages;
  // The resize error is caught inside the script, so the run as a whole must still count as
  // successful.
  EXPECT_TRUE(r.ran) << r.messages;
  // The final False shows that o stays nil after Drop: writing 3 to the field doesn't bring the
  // object back into the variable.
  EXPECT_EQ(r.output, "Array resized while a var parameter refers to one of its elements\n0 2\n9\nFalse\n");
}

}  // namespace
}  // namespace se::testing
