// The unit "RpTask" as a whole: its types compile in scripts, the global functions with their
// edge cases, and what a script sees outside a task and after the task is closed.
#include <gtest/gtest.h>

#include "script/units/rptask/rptask_fixture.h"

namespace tw::script::testing {
namespace {

// Checks the script unit RpTask from inside compiled scripts. Its types must compile, and its
// global functions must give exact texts. Run compiles a body on a new engine and returns what the
// script passed to Note, followed by the engine's messages if there are any, so an unexpected
// message makes the vectors differ. The last test keeps its own engine alive instead, because
// script globals filled while the task is open have to be used again after the task is destroyed.
TEST_F(RpTaskTest, TypesOfTheUnitCompile) {
  const std::vector<std::string> notes = Run(
      "bh.id := 'X'; bh.bm := 3; e.Guid := 'G'; d.type_ := 'N';\r\n"
      "k := Pro_Type_YWeek; a := alignCenter; s := CDS_CONTENT; r := rtBase;\r\n"
      "Note(bh.id + IntToStr(bh.bm) + e.Guid + d.type_ + IntToStr(Ord(k)) + IntToStr(Ord(a)) + "
      "IntToStr(Ord(s)) + IntToStr(Ord(r)));",
      "var bh :TBbh; e :TTaskEntry; d :TDataCellInfo; k :TBBQType; a :THoriAlignOption; "
      "s :TCellDrawStage; r :TTaskRegType; c :TCode; cd :TCodeDictionary; w :TWorkSpace; "
      "sc :TServerCtrl; f :TUseridFormat; m :TTaskRegMgr; u :TUserList; ds :TTaskDataSet;\r\n");
  // The four ordinals are joined without separators after X3GN, so a renumbered enumeration
  // changes this text. The closing 1 is Ord(rtBase). The variables that the body never touches
  // still matter, since an unknown type name would fail the compile.
  EXPECT_EQ(notes, (std::vector<std::string>{"X3GN10321"}));
}

// OffsetBBQ moves one period on when no offset is given, and a negative offset crosses the year:
// 202401 less one month is 202312. GetIdealBbqOf answers the month before the date, so 20240515
// gives 202404, and gives empty text for a date that is too short or malformed. IDC signals a
// refused code with a single space, not with empty text.
TEST_F(RpTaskTest, GlobalFunctionsAndTheirEdgeCases) {
  struct Case {
    const char* expression;
    // An empty value here still stands for one note, one that holds empty text; a script that
    // noted nothing would not match it.
    const char* expected;
  } cases[] = {
      {"OffsetBBQ('202405--', Pro_Type_month)", "202406--"},
      {"OffsetBBQ('202401--', Pro_Type_month, -1)", "202312--"},
      {"OffsetBBQ('2024----', Pro_Type_year, 2)", "2026----"},
      {"GetIdealBbqOf('20240515', Pro_Type_month)", "202404--"},
      {"GetIdealBbqOf('2024', Pro_Type_month)", ""},
      {"GetIdealBbqOf('2024', Pro_Type_year)", ""},
      {"GetIdealBbqOf('2024x515', Pro_Type_month)", ""},
      {"IDC('1234567')", " "},
      {"IDC('123456789')", " "},
      {"IDC('1234567?')", " "},
      {"IDC('00000006')", "X"},
      {"IDC('00000000')", "0"},
      {"N(SystemOption)", "nil"},
      {"N(getWorkSpace)", "nil"},
      {"N(getPlugInServerCtrl)", "nil"},
      {"N(getCurrentTask)", "obj"},
      {"getCurrentTask.getName", "T29"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(std::string("Note(") + c.expression + ");"), (std::vector<std::string>{c.expected})) << c.expression;
}

TEST_F(RpTaskTest, APlugInScriptHasNoTaskWorkspaceOrServer) {
  // The false argument leaves the engine without a context, which is what turns getCurrentTask
  // from an object into nil.
  EXPECT_EQ(Run("Note(N(getCurrentTask)); Note(N(getWorkSpace)); Note(N(getPlugInServerCtrl));", "", false),
            (std::vector<std::string>{"nil", "nil", "nil"}));
}

// Every object over the task keeps its wrapper: after the task is gone each call raises the
// wrappers' message, for the task, its code groups and its unit-code format alike.
TEST_F(RpTaskTest, ObjectsKeptPastCloseRaiseTheClearError) {
  // Run is of no use here: its engine is local, and the globals t, c, d, f and p would go with it
  // before the task is closed.
  RegisterTestKit();
  Notes().clear();
  TScriptEngine engine;
  engine.SetContext(task.get());
  ASSERT_TRUE(engine.Compile(std::string(kScriptHelpers) +
                             "var t :TTask; c :TCode; d :TCodeDictionary; f :TUseridFormat; p :TStringMap;\r\n"
                             "procedure Keep; begin t := getCurrentTask; d := t.getCodeMgr; c := d.findCode('DQ');"
                             " f := t.getUseridFormat; p := t.Propertys; Note(t.getName + ' ' + c.name); end;\r\n"
                             "procedure Try1; begin try Note(t.getName); except on E: Exception do Note(E.Message); end; end;\r\n"
                             "procedure Try2; begin try Note(IntToStr(c.count)); except on E: Exception do Note(E.Message); end; end;\r\n"
                             "procedure Try3; begin try Note(IntToStr(d.count)); except on E: Exception do Note(E.Message); end; end;\r\n"
                             "procedure Try4; begin try Note(IntToStr(f.count)); except on E: Exception do Note(E.Message); end; end;\r\n"
                             "procedure Try5; begin try Note(IntToStr(p.count)); except on E: Exception do Note('map: ' + E.Message); end; end;\r\n"
                             "begin end.\r\n"))
      << engine.MessagesText();
  engine.Run();
  // Asserted, because the next line dereferences the method.
  for (const char* name : {"Keep"}) ASSERT_NE(engine.GetMethod(name), nullptr) << name;
  // Fills the globals while the task is still open and leaves the first note, "T29 DQ".
  engine.GetMethod("Keep")->RunScriptEvent();
  // The interface reference is dropped before the task itself, the same order as in TearDown,
  // which copes with a task that is already null.
  intf = nullptr;
  task.reset();
  // These procedures use only the globals that Keep filled. They must not ask for getCurrentTask
  // again, as the engine was given a plain pointer to the task that is now destroyed.
  for (const char* name : {"Try1", "Try2", "Try3", "Try4", "Try5"}) engine.GetMethod(name)->RunScriptEvent();
  const std::string closed = "任务已关闭，接口不能再使用";
  // The property map is a TStringMap and reports its freed native object in its own words, hence
  // the separate text behind the "map: " prefix.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"T29 DQ", closed, closed, closed, closed,
                                                "map: The native object of this TStringMap has been freed"}));
}

}  // namespace
}  // namespace tw::script::testing
