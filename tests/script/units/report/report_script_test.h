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
// A script routine that designs the report "RP" from JB: a title and a unit header, a merged
// caption over A1:B1, labels, a number and a text cell, a copy of JB's A1, sizes and origin.
inline constexpr const char* kBuildRp =
    "function BuildRp(t :TTask):TReport;\r\n"
    "var rb :TReportBuilder;\r\n"
    "begin\r\n"
    "  rb := TReportBuilder.create(t);\r\n"
    "  rb.setName('RP'); rb.setType('basic'); rb.setCaption('道路表'); rb.setGridPos(10, 40);\r\n"
    "  rb.addRow(0, 3); rb.addCol(0, 3);\r\n"
    "  rb.setColWidth(0, 100); rb.setColWidth(1, 80); rb.setColWidth(2, 60); rb.setRowHeight(0, 30);\r\n"
    "  rb.merge(0, 0, 0, 1); rb.setFixCell(0, 0, '项目', 'center'); rb.setFixCell(0, 2, '金额', 'right');\r\n"
    "  rb.setFixCell(1, 0, '收入', 'left'); rb.setDataCell(1, 1, 'N', 12, 2); rb.setDataCell(1, 2, 'C', 20, 0);\r\n"
    "  rb.setFixCell(2, 0, '支出', 'left'); rb.setDataCell(2, 1, 'N', 10, 1); rb.setFont(2, 0, '黑体', 12, 'BI');\r\n"
    "  rb.copyCell(t.getReportByName('JB').getDraw.getContextCellByName('A1'), 2, 2);\r\n"
    "  rb.addHead('道路统计表', 'center', '宋体', 14, 'B'); rb.addHead('单位：元', 'right', '宋体', 9, '');\r\n"
    "  Result := rb.createReport;\r\n"
    "  rb.Free;\r\n"
    "end;\r\n";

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
