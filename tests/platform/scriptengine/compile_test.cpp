// Compile messages with positions, include directives and the compile-once program API.
#include <gtest/gtest.h>

#include <map>

#include "platform/scriptengine/program.h"
#include "script_runner.h"

namespace se::testing {
namespace {

// One faulty script and the message it must give, including the position.
struct ErrorCase {
  const char* name;
  const char* script;
  const char* message;  // expected inside the message list
};

const ErrorCase kErrors[] = {
    {"unknown_name", "var x: Integer;\nbegin\n  x := yy + 1;\nend;", "Unknown name \"yy\" [line 3, column 8]"},
    {"missing_semicolon", "PrintLn(1)\nPrintLn(2);", "\";\" expected [line 2, column 1]"},
    {"type_mismatch", "var i: Integer;\ni := 'text';", "Incompatible types: \"Integer\" and \"String\" [line 2, column 3]"},
    {"unknown_type", "var x: TNothing;", "Unknown type \"TNothing\" [line 1, column 8]"},
    {"unknown_directive", "{$R+}\nPrintLn(1);", "Unknown compiler directive \"R\" [line 1, column 1]"},
    {"unterminated_comment", "PrintLn(1); { open", "Unterminated comment [line 1, column 13]"},
    {"var_param_needs_variable", "procedure P(var x: Integer); begin end;\nP(3);", "Variable expected for var parameter \"x\" [line 2, column 3]"},
    {"too_many_args", "procedure P(x: Integer); begin end;\nP(1, 2);", "Too many arguments for \"P\" [line 2, column 6]"},
    {"not_enough_args", "procedure P(x: Integer); begin end;\nP;", "Not enough arguments for \"P\" [line 2, column 1]"},
    {"break_outside_loop", "Break;", "\"Break\" outside a loop [line 1, column 1]"},
    {"unsatisfied_forward", "procedure P; forward;\nPrintLn(1);", "Unsatisfied forward declaration \"P\" [line 1, column 11]"},
    {"duplicate_name", "var a: Integer;\nvar a: string;", "Name \"a\" already declared [line 2, column 5]"},
    {"assign_to_constant", "const C = 1;\nC := 2;", "Cannot assign to this expression [line 2, column 1]"},
    {"missing_include", "{$I 'nothere'}", "Include file \"nothere\" not found [line 1, column 1]"},
    {"bad_operator", "var b: Boolean;\nb := 1 + True;", "Operator not applicable to \"Integer\" and \"Boolean\" [line 2, column 8]"},
    {"nested_assigns_outer_const_param",
     "procedure A(const x: Integer);\n  procedure B; begin x := 1; end;\nbegin B; end;",
     "Cannot assign to a const parameter [line 2, column 22]"},
    {"with_needs_object_or_record", "with 5 do;", "\"with\" needs an object or a record variable [line 1, column 6]"},
    // Constant integers out of range are compile errors, never an exception out of Compile.
    {"array_bound_beyond_integers", "var s: array[-1e309..3] of Integer;", "Integer overflow [line 1, column 14]"},
    {"array_bounds_at_integer_ends", "var s: array[-9223372036854775807..9223372036854775807] of Integer;",
     "Invalid array bounds [line 1, column 14]"},
};

class CompileErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Runs one table entry. The match includes line and column, so changing the layout of a script
// means updating its message.
TEST_P(CompileErrorTest, ReportsMessageWithPosition) {
  RunResult r = RunScript(GetParam().script);
  EXPECT_FALSE(r.compiled);
  EXPECT_NE(r.messages.find(GetParam().message), std::string::npos) << r.messages;
  // rfind with start position 0 can match just at the beginning, so this checks that the list
  // opens with an error.
  EXPECT_EQ(r.messages.rfind("Error: ", 0), 0u) << r.messages;
}

INSTANTIATE_TEST_SUITE_P(Errors, CompileErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Include, IncludedTextIsCompiledInPlace) {
  // The first file includes the second and adds a constant, so the main script needs both:
  // Twice(N) is 2 * 4 = 8.
  std::map<std::string, std::string> files{
      {"util", "function Twice(x: Integer): Integer; begin Result := x * 2; end;"},
      {"nested", "{$INCLUDE 'util'}\nconst N = 4;"}};
  Engine e;
  std::vector<std::string> asked;
  // The handler fills in the text and returns true, or returns false for a name it does not have.
  // It also records the requests, which shows that the nested file is asked for after the one that
  // includes it.
  e.SetIncludeHandler([&](const std::string& name, std::string& text) {
    asked.push_back(name);
    auto it = files.find(name);
    if (it == files.end()) return false;
    text = it->second;
    return true;
  });
  RunResult r = RunScript("{$I 'nested'}\nPrintLn(Twice(N));", &e);
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output, "8\n");
  EXPECT_EQ(asked, (std::vector<std::string>{"nested", "util"}));
}

TEST(Include, ErrorInsideAnIncludeNamesTheFile) {
  Engine e;
  e.SetIncludeHandler([](const std::string&, std::string& text) {
    text = "\nvar x: Nothing;";
    return true;
  });
  RunResult r = RunScript("{$I lib}", &e);
  EXPECT_FALSE(r.compiled);
  EXPECT_NE(r.messages.find("[line 2, column 8, file lib]"), std::string::npos) << r.messages;
}

TEST(Include, SelfIncludeStopsAtADepthLimit) {
  Engine e;
  e.SetIncludeHandler([](const std::string&, std::string& text) {
    // Whatever is asked for includes another file again, so the compiler's depth limit is what
    // ends this.
    text = "{$I 'self'}";
    return true;
  });
  RunResult r = RunScript("{$I 'self'}", &e);
  EXPECT_FALSE(r.compiled);
  EXPECT_NE(r.messages.find("nested too deeply"), std::string::npos) << r.messages;
}

TEST(ProgramApi, GlobalsKeepValuesAcrossCallsOfOneBegunProgram) {
  Engine e;
  // Execute is not called here, so the assignment of 100 does not run and Count starts from 0.
  auto prog = e.Compile(
      "var Count: Integer;\n"
      "function Bump(step: Integer): Integer; begin Count := Count + step; Result := Count; end;\n"
      "Count := 100;  // main block: not run for event use\n");
  ASSERT_FALSE(prog->HasErrors());
  // Functions, parameters and globals are looked up without regard to case.
  auto call = prog->FindFunction("bump");
  ASSERT_TRUE(call);
  call->SetParam("step", Value(2));
  EXPECT_EQ(call->Call().AsInt(), 2);
  // The parameter keeps its value between calls and Count keeps its total, so the second call
  // gives 2 + 2 = 4.
  EXPECT_EQ(call->Call().AsInt(), 4);
  EXPECT_EQ(prog->GetGlobal("count").AsInt(), 4);
  int step = call->ParamIndexOf("STEP");
  ASSERT_EQ(step, 0);
  call->SetParamAt(step, Value("10"));  // converted to the parameter's type
  EXPECT_EQ(call->GetParamAt(step).kind(), VK::Int);
  // The text "10" has become the integer 10, so the total is 4 + 10 = 14.
  EXPECT_EQ(call->Call().AsInt(), 14);
  EXPECT_EQ(call->ParamIndexOf("nope"), -1);
  // The function has one parameter, so index 3 is out of range and raises, while an unknown name
  // above just yields -1.
  EXPECT_THROW(call->SetParamAt(3, Value(1)), ScriptException);
  EXPECT_EQ(prog->FindFunction("missing"), nullptr);
}

TEST(ProgramApi, ProgramWithErrorsGivesNoFunctionsAndDoesNotRun) {
  Engine e;
  // Compile returns a program object even for faulty source, so callers must ask HasErrors before
  // using it.
  auto prog = e.Compile("function F: Integer; begin Result := ; end;");
  EXPECT_TRUE(prog->HasErrors());
  EXPECT_EQ(prog->FindFunction("F"), nullptr);
  EXPECT_FALSE(prog->Execute());
}

}  // namespace
}  // namespace se::testing

namespace se::testing {
namespace {

TEST(CompileNotes, HintsAndWarningsDoNotStopTheProgram) {
  Engine e;
  auto prog = e.Compile(
      "type TA = class procedure P; virtual; abstract; end;\n"
      "procedure Q;\nvar unused: Integer;\n  used: Integer;\nbegin used := 1; end;\n"
      "var a: TA;\na := TA.Create;\n");
  // Hints and warnings share the message list with errors but do not count as errors.
  ASSERT_FALSE(prog->HasErrors());
  std::string all;
  for (const auto& m : prog->messages()) all += m.Info() + "\n";
  EXPECT_NE(all.find("Hint: Variable \"unused\" declared but never used [line 3, column 5]"), std::string::npos) << all;
  // The search text includes the opening quote, so the hint about "unused" does not match it.
  EXPECT_EQ(all.find("\"used\""), std::string::npos) << all;
  EXPECT_NE(all.find("Warning: Creating an instance of \"TA\", which has the abstract method \"P\" [line 7, column 9]"),
            std::string::npos) << all;
  // The instance of the abstract class may be created; the script runs through because it does not
  // call P.
  EXPECT_TRUE(prog->Execute());
}

}  // namespace
}  // namespace se::testing

namespace se::testing {
namespace {

// Feeds the compiler nesting far beyond its limits, one construct at a time: brackets, statements,
// array types, records and routines. Each must end in a message, which means the depth has to be
// checked while parsing goes down and not after the whole construct is read.
TEST(CompileLimits, DeepNestingIsAnErrorNotACrash) {
  std::string deep_expr = "var x: Integer; begin x := " + std::string(5000, '(') + "1" +
                          std::string(5000, ')') + "; end;";
  RunResult r = RunScript(deep_expr);
  EXPECT_FALSE(r.compiled);
  EXPECT_NE(r.messages.find("nested too deeply"), std::string::npos);
  std::string deep_stmt;
  for (int i = 0; i < 3000; ++i) deep_stmt += "if True then ";
  RunResult s = RunScript(deep_stmt + "PrintLn(1);");
  EXPECT_FALSE(s.compiled);
  EXPECT_NE(s.messages.find("nested too deeply"), std::string::npos);
  std::string deep_type = "var x: ";
  for (int i = 0; i < 100000; ++i) deep_type += "array of ";
  RunResult t = RunScript(deep_type + "Integer;");
  EXPECT_FALSE(t.compiled);
  EXPECT_NE(t.messages.find("Type nested too deeply"), std::string::npos);
  std::string deep_record = "type T = ";
  // The records are left unclosed; the depth message must appear all the same.
  for (int i = 0; i < 100000; ++i) deep_record += "record a: ";
  RunResult rec = RunScript(deep_record + "Integer;");
  EXPECT_FALSE(rec.compiled);
  EXPECT_NE(rec.messages.find("Type nested too deeply"), std::string::npos);
  std::string deep_routine;
  // A heading with no body leaves its routine open, so the next heading is nested inside it and
  // the depth grows by one per repeat.
  for (int i = 0; i < 100000; ++i) deep_routine += "procedure A; ";
  RunResult routine = RunScript(deep_routine);
  EXPECT_FALSE(routine.compiled);
  EXPECT_NE(routine.messages.find("Routine nested too deeply"), std::string::npos);
  // Fifty brackets must still compile, so the limit cannot be lowered to a point where ordinary
  // expressions fail.
  std::string ok_expr = "PrintLn(" + std::string(50, '(') + "2" + std::string(50, ')') + ");";
  EXPECT_EQ(RunScript(ok_expr).output, "2\n");
}

}  // namespace
}  // namespace se::testing
