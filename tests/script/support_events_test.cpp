// The supported-event list: sections, events, functions with their parameters, stubs.
#include "script/support_events.h"

#include <gtest/gtest.h>

#include "support/temp_root.h"

namespace tw::script {
namespace {

// Loads a small event list from text, looks up events and functions in it, and turns one event
// into a script stub. The section word decides whether FindTaskEvent or FindSysEvent finds an
// event; a numbered line starts an event, a lettered line one of its functions, and the indented
// lines after either are its description. Further tests cover the command template and a list file
// that does not exist.
constexpr const char* kList =
    "taskevent\r\n"
    "1\tonEditReport\r\n"
    "\t编辑报表\r\n"
    "\t第二行\r\n"
    "\t第三行\r\n"
    "\ta)\tprocedure onCanEditCell(cl:TContextCell; var canedit:boolean);\r\n"
    "\t\t单元格能否编辑\r\n"
    "\r\n"
    "\tb)\tprocedure onCellValueValid(cl:TContextCell; value:string; var valid:boolean; "
    "v:Variant; var n:integer; var extra: string; var more: string; var last: boolean);\r\n"
    "\t\t值是否有效\r\n"
    "\t\t第二行\r\n"
    "2\tonOpenTask\r\n"
    "\t打开任务\r\n"
    "\ta)\tprocedure onAfterOpen();\r\n"
    "\t\t打开后\r\n"
    "sysevent\r\n"
    "1\tonSysStart\r\n"
    "\t启动\r\n";

class SupportEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { list_.LoadFromText(kList); }
  TScriptSupportEvent list_;
};

TEST_F(SupportEventsTest, SectionsEventsAndFunctions) {
  ASSERT_EQ(list_.TaskEventCount(), 2);
  ASSERT_EQ(list_.SysEventCount(), 1);
  EXPECT_EQ(list_.SysEvent(0).Name, "onSysStart");
  // The event exists, but under taskevent: a lookup stays within its own section.
  EXPECT_EQ(list_.FindSysEvent("onEditReport"), nullptr);
  const TScriptEventInfo* edit = list_.FindTaskEvent("ONEDITREPORT");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Description, "编辑报表\r\n第二行\r\n第三行");
  ASSERT_EQ(edit->Functions.size(), 2u);
  const TChildScriptEventInfo* can = FindEventFunction(*edit, "oncaneditcell");
  ASSERT_NE(can, nullptr);
  EXPECT_EQ(can->Declaration, "procedure onCanEditCell(cl:TContextCell; var canedit:boolean);");
  EXPECT_EQ(can->Description, "单元格能否编辑");
  ASSERT_EQ(can->Params.size(), 2u);
  EXPECT_EQ(can->Params[0].Name, "cl");
  EXPECT_EQ(can->Params[0].Type, "TContextCell");
  EXPECT_FALSE(can->Params[0].IsVar);
  EXPECT_TRUE(can->Params[1].IsVar);
  const TChildScriptEventInfo& valid = edit->Functions[1];
  EXPECT_EQ(valid.Description, "值是否有效\r\n第二行");
  // The parameters are cl, value, valid, v, n, extra, more and last, so index 3 below is v and
  // index 4 is n.
  ASSERT_EQ(valid.Params.size(), 8u);
  EXPECT_TRUE(valid.Params[3].IsVar);  // a Variant counts as var
  EXPECT_EQ(valid.Params[4].Type, "integer");
  EXPECT_TRUE(valid.Params[4].IsVar);
  // Empty brackets give no parameters, not a single one without a name.
  EXPECT_EQ(list_.FindTaskEvent("onOpenTask")->Functions[0].Params.size(), 0u);
}

TEST_F(SupportEventsTest, StubsAndTemplates) {
  const std::string stub = GenerateEventStub(*list_.FindTaskEvent("onEditReport"));
  EXPECT_EQ(stub.rfind("{编辑报表\r\n第二行\r\n第三行}\r\n\r\n\r\n", 0), 0u);
  // Each handler stands whole inside braces, a Pascal comment, so it does nothing until they are
  // removed. Its description uses // because a closing brace there would end the outer comment
  // early.
  EXPECT_NE(stub.find("{procedure onCanEditCell(cl:TContextCell; var canedit:boolean);\r\n"
                      "begin\r\n//单元格能否编辑\r\n\r\nend;}\r\n\r\n"),
            std::string::npos);
  // The long declaration is broken within 90 characters; the rest starts with a tab.
  EXPECT_NE(stub.find("v:Variant; \r\n\tvar n:integer;"), std::string::npos);
  EXPECT_NE(stub.find("//值是否有效\r\n//第二行"), std::string::npos);
  const std::string command = CommandScriptTemplate();
  EXPECT_EQ(command.rfind("{\r\n//caption= getCaption\r\n", 0), 0u);
  const std::string tail = "//在此处添加命令的执行代码\r\n\r\n";
  EXPECT_EQ(command.substr(command.size() - tail.size()), tail);
}

class SupportEventsFileTest : public tw::testing::TempRootTest {};

TEST_F(SupportEventsFileTest, MissingFileLeavesBothSectionsEmpty) {
  TScriptSupportEvent list;
  // Loading a missing file must not throw; the list simply stays empty.
  list.LoadFromFile("C:\\nowhere\\SUPPORTEVENT");
  EXPECT_EQ(list.TaskEventCount(), 0);
  EXPECT_EQ(list.SysEventCount(), 0);
}

}  // namespace
}  // namespace tw::script
