// TTask over the road task: identity, registration, periods, the unit walk, refused units,
// properties and report parameters, reports, and the inert companion classes.
#include <gtest/gtest.h>

#include "core/string_map.h"
#include "model/defs/task_reg_info.h"
#include "script/units/rptask/rptask_fixture.h"

namespace tw::script::testing {
namespace {

// Compares what a script sees through TTask with the road task that the fixture opened. Most
// checks are pairs of a script expression and its expected text, which Check passes to Eval one by
// one; longer sequences call Run directly and compare a list of notes. Where a script changes
// something, the test may also read the task or its interface from C++, to show that the change
// reached the model. Each run has a new engine, but all runs within one test share the same task,
// so changes made by one are visible to the next.
struct Case {
  const char* expression;  // a text expression over t
  // A std::string rather than a literal, because some expectations are built at run time from the
  // task's interface.
  std::string expected;
};

class TaskClassTest : public RpTaskTest {
 protected:
  // Wraps the expression in a script that notes it once and returns that note. Any other number of
  // notes gives "?", the count and the last note, so a value followed by an engine message shows
  // up as "?2" and the message. If the message is the only note, it is returned as if it were the
  // value.
  std::string Eval(const std::string& expression) {
    const std::vector<std::string> notes = Run("t := getCurrentTask; Note(" + expression + ");", "var t :TTask;\r\n");
    return notes.size() == 1 ? notes[0] : "?" + std::to_string(notes.size()) + (notes.empty() ? "" : notes.back());
  }
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
  }
};

TEST_F(TaskClassTest, IdentityAndReportsAsTheModelHasThem) {
  // Fixed facts of the fixture are written as literals, while the folder, the counts and the
  // display text are asked from the interface, so script and model must agree. The lookup of 'jb'
  // finds the report JB, so case does not matter there, and an unknown name gives nil.
  Check({
      {"t.getName", "T29"},
      {"t.getCaption", "测试任务"},
      {"t.getGuid", "{5D1F0B7A-0000-4000-8000-000000000029}"},
      {"t.getMajorVersion + '.' + t.getMinorVersion", "2.7"},
      {"t.getTaskdir", intf->getTaskdir()},
      {"IntToStr(Ord(t.getBbqtype))", "1"},
      {"IntToStr(t.getReportCount) + ' ' + IntToStr(t.getAnalysisReportCount)",
       std::to_string(intf->getReportCount()) + " " + std::to_string(intf->getAnalysisReportCount())},
      {"ReportName(t.getReportByName('jb')) + N(t.getReportByName('none'))", "JBnil"},
      {"ReportName(t.getReportbyIndex(1)) + ReportName(t.getXxb) + ReportName(t.getReportbyIndex(3))", "JBXXBSHMX"},
      {"ReportName(t.getAnalysisReportbyIndex(0)) + ' ' + B(t.getAnalysisReportbyIndex(0).ClassName = 'TReport')",
       intf->GetAnalysisReportName(0) + " T"},
      {"B(t.isTaskAdjust) + N(t.getUserList) + N(t.getTaskDatasetMgr)", "Fnilnil"},
      {"B(t.getReport2UseView)", "F"},
      {"t.getBbqDisplayText('202405--')", intf->getBbqDisplayText("202405--")},
  });
}

// The model gives no report outside its list; the script sees nil, never an empty object.
TEST_F(TaskClassTest, AReportIndexOutsideTheListIsNil) {
  // Covers an index past the end and a negative one for the reports, and one past the end for the
  // analysis reports.
  EXPECT_EQ(Eval("N(t.getReportbyIndex(9)) + N(t.getReportbyIndex(-1)) + N(t.getAnalysisReportbyIndex(5))"),
            "nilnilnil");
}

TEST_F(TaskClassTest, RegistrationReadsTheCurrentUnitAndWritesTheRecord) {
  // The id, name and parent come from U1, which SetUp selected and added without a parent, hence
  // the empty brackets. The administrator's name comes from the registration record. With no
  // password set, isTaskAdmin refuses even the right name with an empty password.
  Check({
      {"t.getRegId + ' ' + t.getRegName + ' [' + t.getRegUpid + ']'", "U1 一号单位 []"},
      {"IntToStr(Ord(t.getRegType))", "0"},
      {"t.getTaskAdmin", "总单位"},
      {"B(t.isPasswordProtected) + B(t.isTaskAdmin('总单位', ''))", "FF"},
      {"t.getBbh.id + ' ' + t.getBbh.name + ' ' + t.getBbh.type_", "U1 一号单位 0"},
  });
}

TEST_F(TaskClassTest, RegistrationSettersChangeTheRecordNotTheCurrentUnit) {
  // setRegName and setTaskAdmin write the same field of the record: the first is read back through
  // getTaskAdmin, the second as userName below. getRegId and getRegName go on answering U1 after
  // setRegId('R9').
  const std::vector<std::string> notes = Run(
      "t := getCurrentTask;\r\n"
      "t.setRegType(rtBase); Note(IntToStr(Ord(t.getRegType)));\r\n"
      "t.setRegType(stHz); Note(IntToStr(Ord(t.getRegType)));\r\n"
      "t.setRegName('管理者'); Note(t.getTaskAdmin);\r\n"
      "t.setTaskAdmin('甲'); t.setRegId('R9'); t.setRegUpid('R0'); Note(t.getRegId + ' ' + t.getRegName);\r\n"
      "t.setPasswordProtected(true); Note(B(t.isPasswordProtected));",
      "var t :TTask;\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"1", "0", "管理者", "U1 一号单位", "T"}));
  // The script getters do not show these fields of the record, so they are read through the
  // interface.
  EXPECT_EQ(intf->GetRegInfo()->userName, "甲");
  EXPECT_EQ(intf->GetRegInfo()->userId, "R9");
  EXPECT_EQ(intf->GetRegInfo()->upId, "R0");
}

TEST_F(TaskClassTest, PeriodsAndTheUnitWalkAcrossAPeriodChange) {
  // Both loops count one for each unit they stand on, the first included: U1 and U2 give 2 for
  // May, U3 gives 1 for June. Changing the period in the middle of a walk ends it, so nextBbh is
  // false until firstBbh starts again. getBbq answers empty text at -1 and at the count, which
  // leaves the brackets empty.
  const std::vector<std::string> notes = Run(
      "t := getCurrentTask;\r\n"
      "s := IntToStr(t.getBbqCount) + ':';\r\n"
      "for i := 0 to t.getBbqCount - 1 do s := s + ' ' + t.getBbq(i);\r\n"
      "Note(s + ' [' + t.getBbq(-1) + t.getBbq(t.getBbqCount) + ']');\r\n"
      "t.setCurrentBbq('202405--'); Note(t.getCurrentBbq);\r\n"
      "i := 0; ok := t.firstBbh;\r\n"
      "while ok do begin i := i + 1; ok := t.nextBbh; end;\r\n"
      "Note(IntToStr(i));\r\n"
      "t.firstBbh; t.setCurrentBbq('202406--'); Note(B(t.nextBbh));\r\n"
      "i := 0; ok := t.firstBbh;\r\n"
      "while ok do begin i := i + 1; ok := t.nextBbh; end;\r\n"
      "Note(IntToStr(i));\r\n"
      "Note(B(t.seekBbh('202405--', 'U2', '0')) + B(t.seekBbh('202405--', 'U9', '0')));",
      "var t :TTask; s :string; i :integer; ok :boolean;\r\n");
  std::string periods = std::to_string(intf->getBbqCount()) + ":";
  for (int i = 0; i < intf->getBbqCount(); ++i) periods += " " + intf->getBbq(i);
  EXPECT_EQ(notes, (std::vector<std::string>{periods + " []", "202405--", "2", "F", "1", "TF"}));
  // The script is compared with the interface above; this literal fixes the interface's own
  // answer, so the two cannot be wrong together unnoticed.
  EXPECT_EQ(periods, "2: 202405-- 202406--");
}

TEST_F(TaskClassTest, AddBbhAddsAUnitOrRefusesWithTheReason) {
  // The two refused calls raise an exception that the script catches, so the run goes on and each
  // reason becomes a note.
  const std::vector<std::string> notes = Run(
      "t := getCurrentTask;\r\n"
      "t.addBbh('202405--', 'U7', '0', '七号', 'U1'); Note(B(t.seekBbh('202405--', 'U7', '0')));\r\n"
      "try t.addBbh('', 'U8', '0', 'x', ''); except on E: Exception do Note(E.Message); end;\r\n"
      "try t.addBbh('202405--', '', '0', 'x', ''); except on E: Exception do Note(E.Message); end;",
      "var t :TTask;\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"T", "不能增加报表户:报表期为空", "不能增加报表户:单位代码为空"}));
  // Asked again through the interface, to show that U7 was added to the task itself.
  EXPECT_TRUE(intf->seekBbh("202405--", "U7", "0"));
}

TEST_F(TaskClassTest, PropertiesAndReportParameters) {
  // Missing properties read as 0 and False. Propertys and getPropertys reach one map, so 'seen'
  // set through the first is found through the second, yet getProperty('seen') stays empty: it
  // does not read that map. Setting an unknown report parameter raises nothing and creates
  // nothing.
  const std::vector<std::string> notes = Run(
      "t := getCurrentTask;\r\n"
      "Note(t.getProperty('updateTime') + ' ' + IntToStr(t.getPropertyint('useridLen')) + ' ' +"
      " IntToStr(t.getPropertyint('none')) + B(t.getPropertyBool('none')));\r\n"
      "t.Propertys.setValue('seen', 'yes');\r\n"
      "Note(t.getPropertys.getValueDef('seen', '-') + ' [' + t.getProperty('seen') + ']');\r\n"
      "Note('[' + t.getRptParamValue('none') + ']'); t.setRptParamValue('none', 'x');"
      " Note('[' + t.getRptParamValue('none') + ']');",
      "var t :TTask;\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"2024-05-06 10 0F", "yes []", "[]", "[]"}));
  EXPECT_EQ(task->getPropertys().getValueDef("seen", ""), "yes");  // the task's own map
}

TEST_F(TaskClassTest, CompanionClassesAreInert) {
  // The script creates these objects itself, and they answer with neutral values: count 0, no
  // current data set, False from createDataset and an empty name.
  const std::vector<std::string> notes = Run(
      "m := TTaskDataSetMgr.Create; Note(IntToStr(m.count) + N(m.getCurrentTaskDataset) +"
      " B(m.createDataset('a', 'b', 'c', 'd')) + '[' + TTaskDataSet.Create.getName + ']');",
      "var m :TTaskDataSetMgr;\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"0nilF[]"}));
}

}  // namespace
}  // namespace tw::script::testing

namespace tw::script::testing {
namespace {

TEST_F(TaskClassTest, AdministratorCheckIsExact) {
  // Set straight on the record. The first call then matches; the second differs only in the case
  // of the password and the third only by one letter added to the name, and both are refused.
  intf->GetRegInfo()->AdminPassword = "Pw1";
  EXPECT_EQ(Eval("B(t.isTaskAdmin('总单位', 'Pw1')) + B(t.isTaskAdmin('总单位', 'pw1')) + B(t.isTaskAdmin('总单位x', 'Pw1'))"),
            "TFF");
}

// The custom and thirteenth-month kinds have no TBBQType name but come through as numbers.
TEST_F(TaskClassTest, PeriodKindsBeyondTheEnumeration) {
  for (int kind : {0, 10, 11, 12}) {
    // The cast puts a bare number into the field, so the getter is shown to pass the ordinal
    // through unchanged.
    task->BbqType = static_cast<model::TBbqType>(kind);
    EXPECT_EQ(Eval("IntToStr(Ord(t.getBbqtype))"), std::to_string(kind));
  }
}

// Each request makes a new script object; both reach the one wrapper of the task.
TEST_F(TaskClassTest, TwoObjectsOverOneTask) {
  // The equals sign on objects compares references, so two requests give False although both names
  // are equal.
  EXPECT_EQ(Eval("B(t = getCurrentTask) + B(t.getName = getCurrentTask.getName)"), "FT");
}

}  // namespace
}  // namespace tw::script::testing
