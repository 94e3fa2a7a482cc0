#pragma once
// The road task fixture for the report classes: one-expression evaluation over the task t and
// its reports jb, bb and xxb, and case tables of expressions with their expected texts.
#include <string>
#include <vector>

#include "script/units/rptask/rptask_fixture.h"

namespace tw::script::testing {

struct ExprCase {
  std::string expression;  // a text expression over t, jb, bb, xxb
  std::string expected;
};

inline constexpr const char* kReportVars =
    "var t :TTask; jb, bb, xxb :TReport;\r\n";
// Free variables for expressions and failing bodies.
inline constexpr const char* kScratchVars = "var c, l :TCell; rb :TReportBuilder;\r\n";
inline constexpr const char* kReportSetup =
    "t := getCurrentTask; jb := t.getReportByName('JB'); bb := t.getReportByName('BB'); xxb := t.getXxb;\r\n";

class ReportScriptTest : public RpTaskTest {
 protected:
  // The notes of body run after the set-up, with extra declarations before the main block.
  std::vector<std::string> RunWith(const std::string& body, const std::string& decls = "") {
    return Run(kReportSetup + body, kReportVars + decls);
  }
  // One expression's text, or what went wrong.
  std::string Eval(const std::string& expression, const std::string& before = "") {
    const std::vector<std::string> notes = RunWith(before + "Note(" + expression + ");", kScratchVars);
    return notes.size() == 1 ? notes[0] : "?" + std::to_string(notes.size()) + (notes.empty() ? "" : notes.back());
  }
  // Each case's expression after the statements of before (kScratchVars free for them).
  void Check(const std::vector<ExprCase>& cases, const std::string& before = "") {
    for (const ExprCase& c : cases) EXPECT_EQ(Eval(c.expression, before), c.expected) << c.expression;
  }
  // The message a body raises into the script ("" when it raises nothing).
  std::string Failure(const std::string& body) {
    const std::vector<std::string> notes =
        RunWith("try " + body + "; except on E: Exception do Note('!' + E.Message); end;", kScratchVars);
    return notes.size() == 1 && notes[0][0] == '!' ? notes[0].substr(1) : "";
  }
};

}  // namespace tw::script::testing
