// Record and static-array value parameters share the caller's value only in routines that
// cannot tell a shared value from a copy; everywhere else they still behave as copies.
#include <gtest/gtest.h>

#include "platform/scriptengine/program.h"
#include "platform/scriptengine/program_impl.h"
#include "script_runner.h"

namespace se::testing {
namespace {

// Put in front of every routine under test. It gives F something outside itself to touch: a global
// record, a global array, and a routine with a by-reference parameter.
const char kTypes[] =
    "type TItem = record Key: string; N: Integer; end; TPair = array[0..1] of Integer;\n"
    "var g: TItem; a: array of TItem;\n"
    "procedure Touch(var n: Integer); begin n := 1; end;\n";

struct ShareCase {
  const char* name;
  const char* routine;  // declares F
  // Expected value of the flag set on the compiled F; true means F may read the caller's value
  // without a copy.
  bool shares;
};

// The first two routines only read their parameters and write locals or Result, and the built-in
// Length does not stop sharing. The last two change nothing but a local n, yet they must copy as
// well: calling a script routine or passing a local by reference is enough, whatever it really
// writes.
const ShareCase kShareCases[] = {
    {"compares_fields", "function F(const x, y: TItem): Boolean; begin Result := x.Key < y.Key; end;", true},
    {"reads_into_locals_and_loops",
     "function F(x: TItem; p: TPair): Integer; var i: Integer; s: string;\n"
     "begin s := x.Key; for i := 0 to 1 do Result := Result + p[i] + Length(s); end;",
     true},
    {"writes_a_field_of_its_parameter", "procedure F(x: TItem); begin x.N := 2; end;", false},
    {"replaces_its_parameter", "procedure F(x: TItem); begin x := g; end;", false},
    {"writes_a_global", "procedure F(const x: TItem); begin g.N := x.N; end;", false},
    {"writes_an_element", "procedure F(const x: TItem); begin a[0] := x; end;", false},
    {"calls_a_routine", "procedure F(const x: TItem); var n: Integer; begin Touch(n); end;", false},
    {"passes_a_local_by_reference", "procedure F(const x: TItem); var n: Integer; begin Inc(n); end;", false},
};

class SharedParamsTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(SharedParamsTest, SharesOnlyWhereACopyCannotBeToldApart) {
  se::Engine engine;
  // F is declared but never called: the empty main block completes the program, and the answer is
  // read from the compiled symbol, not from a run.
  auto program = engine.Compile(std::string(kTypes) + GetParam().routine + "\nbegin end;");
  ASSERT_FALSE(program->HasErrors());
  auto symbol = program->impl().FindSymbol("F");
  ASSERT_TRUE(symbol && symbol->fn);
  EXPECT_EQ(symbol->fn->shares_value_params, GetParam().shares);
}

// GoogleTest allows only letters, digits and underscores in these names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(Routines, SharedParamsTest, ::testing::ValuesIn(kShareCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What callers see: a parameter is the value as it was at the call, whatever happens around it.
const Snippet kCopySemantics[] = {
    {"shared_parameter_reads_the_callers_value",
     "type T = record K: string; end;\n"
     "function Less(const x, y: T): Boolean; begin Result := x.K < y.K; end;\n"
     "var a: array of T; begin SetLength(a, 2); a[0].K := 'b'; a[1].K := 'a';"
     " PrintLn(Less(a[1], a[0])); PrintLn(Less(a[0], a[1])); end;",
     "True\nFalse\n"},
    {"element_changed_during_the_call_leaves_the_parameter",
     "type T = record N: Integer; end; var a: array of T;\n"
     "function F(const x: T): Integer; begin a[0].N := 5; Result := x.N; end;\n"
     "begin SetLength(a, 1); a[0].N := 1; PrintLn(F(a[0])); PrintLn(a[0].N); end;",
     "1\n5\n"},
    {"parameter_changed_in_the_routine_leaves_the_caller",
     "type T = record N: Integer; end;\n"
     "procedure F(x: T); begin x.N := 7; end;\n"
     "var r: T; begin r.N := 1; F(r); PrintLn(r.N); end;",
     "1\n"},
    {"result_taken_from_a_shared_parameter_is_a_copy",
     "type T = record N: Integer; end;\n"
     "function Same(const x: T): T; begin Result := x; end;\n"
     "var r, s: T; begin r.N := 1; s := Same(r); r.N := 2; PrintLn(s.N); end;",
     "1\n"},
};

// Judges by output alone, so these cases must hold whether or not F shares. In the second one
// a[0].N is 1 at the call and F sets it to 5; x.N must still read 1, so 1 and then 5 are printed.
class CopySemanticsTest : public ::testing::TestWithParam<Snippet> {};
TEST_P(CopySemanticsTest, PrintsExpected) { ExpectPrints(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Params, CopySemanticsTest, ::testing::ValuesIn(kCopySemantics), SnippetName);

}  // namespace
}  // namespace se::testing
