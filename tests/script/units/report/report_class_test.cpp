// TReport over the road task: identity, cells by name, position and index, data-cell
// descriptions, data and drawings, properties, expressions, print options and the two commands.
#include <gtest/gtest.h>

#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "script/units/report/report_script_test.h"

namespace tw::script::testing {
namespace {

// Jb and Bb ask the model directly, so expected values can come from the C++ wrappers while the
// script reaches the same report through its own objects.
class ReportClassTest : public ReportScriptTest {
 protected:
  core::Ref<model::IReport> Jb() { return intf->getReportByName("JB"); }
  core::Ref<model::IReport> Bb() { return intf->getReportByName("BB"); }
};

// A missing property answers false, 0 or empty text by getter. The 0 is particular to reports, as
// a cell answers -1 for a missing number. getCodeCell gives BB's CodeCell property and is empty
// for JB.
TEST_F(ReportClassTest, IdentityKindAndTaskAsTheModelHasThem) {
  Check({
      {"jb.getName + ' ' + jb.getCaption + ' ' + jb.getAlias + ' ' + jb.getType", "JB 基本表 jb basic"},
      {"B(jb.isDataReport) + B(jb.isXxb) + B(jb.isReport2)", "TFF"},
      {"B(bb.isDataReport) + B(bb.isXxb) + B(bb.isReport2) + bb.getType", "TFTplanar"},
      {"B(xxb.isXxb) + xxb.getName", "TXXB"},
      {"jb.getTask.getName", "T29"},
      {"jb.getStructureHash", Jb()->getStructureHash()},
      {"B(jb.getPropertyBool('isvisible')) + B(jb.getPropertyBool('none'))", "TF"},
      {"IntToStr(jb.getPropertyInt('none')) + '[' + jb.getProperty('none') + ']'", "0[]"},
      {"jb.getCodeCell + '|' + bb.getCodeCell + '|' + bb.getProperty('CodeCell')",
       "|" + Bb()->getProperty("CodeCell") + "|" + Bb()->getProperty("CodeCell")},
  });
}

// Name lookups ignore case (d1 finds D1) and accept the report's own name in front, as in JB->A1;
// an unknown name gives nil. Positions are row, then column, from 0, so (0, 3) is D1.
TEST_F(ReportClassTest, CellsByNamePositionAndIndex) {
  Check({
      {"IntToStr(jb.getCellCount)", std::to_string(Jb()->getCellCount())},
      {"jb.getICellByRowCol(0, 0).getname + ' ' + jb.getICellByName('A1').getname", "A1 A1"},
      {"jb.getICellByRowCol(0, 3).getname + ' ' + jb.getICellByName('d1').getname", "D1 D1"},
      {"jb.getICellByIndex(1).getname", Jb()->getICellByIndex(1)->getname()},
      {"jb.getDataICell(2).getname", "C1"},
      {"N(jb.getICellByName('Z99')) + N(jb.getICellByName('JB->A1'))", "nilobj"},
      {"jb.getICellByName('A1').ClassName", "TCell"},
      {"bb.getICellByRowCol(0, 1).getCaption + ' ' + bb.getICellByName('B2').getname", "金额 B2"},
  });
  // The wrapper answers no cell past its list: nil, as every lookup that finds nothing.
  EXPECT_EQ(Eval("N(jb.getICellByIndex(jb.getCellCount)) + N(jb.getICellByIndex(-1))"), "nilnil");
}

TEST_F(ReportClassTest, DataCellDescriptions) {
  Check({
      {"IntToStr(jb.getDataCellCount)", "4"},
      {"jb.getDataCellInfoByIndex(3).name + jb.getDataCellInfoByIndex(3).type_ + IntToStr(jb.getDataCellInfoByIndex(3).len)",
       "D1C20"},
      {"IntToStr(jb.getDataCellInfoByIndex(0).id) + ' ' + IntToStr(jb.getDataCellInfoByIndex(0).dec)",
       std::to_string(Jb()->getDataCellInfoByIndex(0).id) + " " + std::to_string(Jb()->getDataCellInfoByIndex(0).decLen)},
  });
  // A label cell leaves the record as it was.
  const std::vector<std::string> notes = RunWith(
      "info.name := 'keep';\r\n"
      "Note(B(bb.getDataCellInfoByName('A1', info)) + info.name);\r\n"
      "Note(B(bb.getDataCellInfoByName('B2', info)) + info.name + info.type_ + IntToStr(info.len));",
      "var info :TDataCellInfo;\r\n");
  // 'keep' is set beforehand so that an overwrite would show: the lookup of A1 returns F and
  // leaves it, then B2 puts its own name, type N and length 12 in the same record.
  EXPECT_EQ(notes, (std::vector<std::string>{"Fkeep", "TB2N12"}));
}

TEST_F(ReportClassTest, DataAndDrawingObjectsByKind) {
  Check({
      {"jb.getData.ClassName + ' ' + N(jb.getData2)", "TReportData nil"},
      {"bb.getData.ClassName + ' ' + bb.getData2.ClassName", "TReportData TReportData2"},
      {"N(jb.getDataByDataset('JB')) + N(bb.getData2ByDataset('BB'))", "nilnil"},
      {"jb.getDraw.ClassName + ' ' + bb.getDraw2.ClassName", "TReportDraw TReportDraw2"},
  });
  // JB raises here, while getData2 on the same report just gives nil: a script can test for the
  // data object but has to catch this error.
  EXPECT_EQ(Failure("jb.getDraw2"), "Interface not supported");
}

// A compiled formula as a script literal: its separators (character 1) as #1.
std::string Literal(const std::string& compiled) {
  // A separator closes the literal, adds #1 and opens it again: A, character 1, B becomes
  // 'A'#1'B'. Quotes are not doubled, so a formula passed here must contain none.
  std::string out = "'";
  for (char ch : compiled) out += ch == '\x01' ? std::string("'#1'") : std::string(1, ch);
  return out + "'";
}

TEST_F(ReportClassTest, ExpressionsAndCommands) {
  model::TReport& jb = *task->FindReport("JB");
  // A1 and B1 need their values before the script runs, giving 10 + 30 = 40; D1 is given none here
  // and calculates to empty text.
  jb.FindDataCell("A1")->SetValue("10");
  jb.FindDataCell("B1")->SetValue("30");
  Check({
      {"jb.calcHzExp(" + Literal(Jb()->ZzToHz("A1+B1")) + ")", "40"},
      {"'[' + jb.calcHzExp(" + Literal(Jb()->ZzToHz("D1")) + ") + ']'", "[]"},
      {"jb.exeCommand('LinkedMasterPlanar', '') + '|' + jb.exeCommand('unknown', 'a=1') + '|'", "||"},
  });
}

// The record carries only part of the report's options: the printer and the colour setting
// survive a round trip through the script.
TEST_F(ReportClassTest, PrintOptionsRoundTripKeepsWhatTheRecordDoesNotCarry) {
  // The printer name and colour lie outside the script's record; the left margin of 7 lies inside
  // it and must be readable there.
  model::TrpfPrintOption option = Jb()->getPrintOption();
  option.printerName = "办公室打印机";
  option.colorPrint = true;
  option.marginLeft = 7;
  Jb()->setPrintOption(option);
  const std::vector<std::string> notes = RunWith(
      "o := jb.getPrintOption; Note(IntToStr(o.Margin.Left) + B(o.PrintZero));\r\n"
      "o.PrintZero := false; o.Margin.Top := 33; jb.setPrintOption(o);",
      "var o :TPrintOption;\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"7T"}));
  // Read again from the report, as option is a copy taken before the script ran. The left margin,
  // which the script only read, must come back as 7.
  const model::TrpfPrintOption after = Jb()->getPrintOption();
  EXPECT_EQ(after.printerName, "办公室打印机");
  EXPECT_TRUE(after.colorPrint);
  EXPECT_FALSE(after.printZero);
  EXPECT_EQ(after.marginTop, 33);
  EXPECT_EQ(after.marginLeft, 7);
}

}  // namespace
}  // namespace tw::script::testing

namespace tw::script::testing {
namespace {

// Objects kept past the task's close raise the wrappers' error on every call, never crash.
TEST_F(ReportClassTest, ObjectsKeptPastCloseRaiseTheClearError) {
  RegisterTestKit();
  Notes().clear();
  // The engine is driven by hand because the script's globals must carry the objects from Keep to
  // the Try procedures, with the task destroyed in between.
  TScriptEngine engine;
  engine.SetContext(task.get());
  // Each attempt has its own handler, so a raise in one does not stop the next. Without a raise
  // the note would hold the value and the final comparison would fail.
  const std::string tryCall = "begin try Note(%); except on E: Exception do Note(E.Message); end; end;\r\n";
  auto tryProc = [&](const std::string& name, const std::string& expression) {
    std::string text = tryCall;
    text.replace(text.find('%'), 1, expression);
    return "procedure " + name + "; " + text;
  };
  ASSERT_TRUE(engine.Compile(std::string(kScriptHelpers) +
                             "var r :TReport; c :TCell; d :TReportData; bld :TReportBuilder; dr :TReportDraw; cc :TContextCell;\r\n"
                             "procedure Keep; begin r := getCurrentTask.getReportByName('JB'); c := r.getICellByName('A1');"
                             " d := r.getData; bld := TReportBuilder.create(r.getTask); dr := r.getDraw; cc := dr.getContextCell(0, 0); end;\r\n" +
                             tryProc("Try1", "r.getName") + tryProc("Try2", "c.getname") +
                             tryProc("Try3", "IntToStr(d.RecordCount)") + tryProc("Try4", "IntToStr(bld.getRowCount)") +
                             tryProc("Try5", "IntToStr(dr.GetColWidth(0))") + tryProc("Try6", "cc.getDisplayText") +
                             "begin end.\r\n"))
      << engine.MessagesText();
  // The main body is empty, so this takes no objects; Keep does that next, while the task is still
  // open.
  engine.Run();
  engine.GetMethod("Keep")->RunScriptEvent();
  // Dropping intf first releases the test's own wrapper before the task goes. The context set
  // above was this task's address, so the procedures run from here on must use only the kept
  // globals.
  intf = nullptr;
  task.reset();
  for (const char* name : {"Try1", "Try2", "Try3", "Try4", "Try5", "Try6"}) engine.GetMethod(name)->RunScriptEvent();
  const std::string report = "报表已关闭，接口不能再使用", owner = "任务已关闭，接口不能再使用";
  // The order is Try1 to Try6: only the builder, made on the task, gives the task's message; the
  // other five give the report's.
  EXPECT_EQ(Notes(), (std::vector<std::string>{report, report, report, owner, report, report}));
}

}  // namespace
}  // namespace tw::script::testing
