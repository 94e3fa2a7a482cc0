// Script managers: kind folders and file names, confined names, include units, command scripts
// and firing by position with var parameters; the engine's handler cache and parameters.
#include "script/script_mgr.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "script/script_engine.h"
#include "script/script_events.h"
#include "script/support_events.h"
#include "script/task_script_mgr.h"
#include "script_test_kit.h"
#include "support/temp_root.h"

namespace tw::script {
namespace {

using testing::Notes;

constexpr const char* kFolder = "C:\\tasks\\t1\\_script";
constexpr const char* kSupportEvents = "C:\\Program Files\\brelkin\\plugin\\_script\\SUPPORTEVENT";

class ScriptMgrTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    testing::RegisterTestKit();
    ReleaseSupportEvents();
    Notes().clear();
  }
  void TearDown() override {
    ReleaseSupportEvents();
    TempRootTest::TearDown();
  }
  void Write(const std::string& relative, const std::string& text) {
    const std::string path = std::string(kFolder) + "\\" + relative;
    core::ForceDir(path.substr(0, path.rfind('\\')));
    core::str2file(text, path);
  }
  TScriptTaskMgr mgr_{kFolder, nullptr};
};

TEST_F(ScriptMgrTest, KindFoldersAndFileNames) {
  struct Case {
    int kind;
    const char* folder;
  } cases[] = {{skEvent, "C:\\tasks\\t1\\_script\\event\\"},
               {skCommand, "C:\\tasks\\t1\\_script\\proc\\"},
               {skUnit, "C:\\tasks\\t1\\_script\\unit\\"},
               {7, "C:\\tasks\\t1\\_script\\?error?"}};
  for (const Case& c : cases) EXPECT_EQ(mgr_.GetKindFolder(c.kind), c.folder);
  EXPECT_EQ(mgr_.GetScriptFileName(skCommand, "init"), "C:\\tasks\\t1\\_script\\proc\\init.spt");
  TScriptTaskMgr slash("C:\\s\\", nullptr);
  EXPECT_EQ(slash.GetKindFolder(skUnit), "C:\\s\\unit\\");

  Write("proc\\init.spt", "begin end.");
  Write("secret.spt", "begin end.");
  std::string text = "untouched";
  EXPECT_TRUE(mgr_.ScriptExists(skCommand, "init"));
  EXPECT_FALSE(mgr_.ScriptExists(skCommand, "..\\secret"));  // names stay in their folder
  EXPECT_FALSE(mgr_.ScriptExists(7, "init"));
  EXPECT_FALSE(mgr_.ReadUnitScript("init", text));
  EXPECT_EQ(text, "untouched");
  EXPECT_TRUE(mgr_.ReadScript("init", text));
  EXPECT_EQ(text, "begin end.");
}

TEST_F(ScriptMgrTest, CommandScriptsRunWithIncludes) {
  Write("unit\\helpers.spt", "procedure Twice(s: string); begin Note(s); Note(s); end;\n");
  Write("proc\\init.spt", "{$I 'helpers'}\nbegin Twice('run'); end.\n");
  RunScriptCommand("init", &mgr_);
  RunScriptCommand("init", nullptr);  // no open task: nothing
  RunScriptCommand("missing", &mgr_);
  RunScriptCommand("init SYS ", &mgr_);  // the system folder has no such script
  EXPECT_EQ(Notes(), (std::vector<std::string>{"run", "run"}));
}

TEST_F(ScriptMgrTest, CallEventWritesVarParametersBack) {
  core::ForceDir("C:\\Program Files\\brelkin\\plugin\\_script");
  core::str2file(
      "taskevent\r\n"
      "1\tonTest\r\n"
      "\t测试\r\n"
      "\ta)\tprocedure both(n: integer; var i: integer; var b: boolean; var s: string);\r\n"
      "\t\t\r\n"
      "\tb)\tprocedure wrong(var x: double);\r\n"
      "\t\t\r\n",
      kSupportEvents);
  Write("event\\onTest.spt",
        "procedure both(n: integer; var i: integer; var b: boolean; var s: string);\n"
        "begin i := i + n; b := not b; s := s + '!'; end;\n"
        "procedure wrong(var x: double); begin end;\n"
        "procedure unlisted; begin Note('x'); end;\n");
  int i = 40;
  bool b = false;
  std::string s = "hi";
  std::vector<TEventArg> args(4);
  args[0].Value = 2;
  args[1].IntVar = &i;
  args[2].BoolVar = &b;
  args[3].TextVar = &s;
  se::Value result;
  mgr_.CallEvent("onTest.both", args, result);
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(b);
  EXPECT_EQ(s, "hi!");
  std::vector<TEventArg> none;
  mgr_.CallEvent("onTest.unlisted", none, result);
  EXPECT_TRUE(Notes().empty());
  double x = 0;
  std::vector<TEventArg> one(1);
  one[0].Value = x;
  try {
    mgr_.CallEvent("onTest.wrong", one, result);
    ADD_FAILURE() << "no exception";
  } catch (const core::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "执行脚本事件:onTest.wrong 时出现异常:\r\n不支持的脚本变参：double");
  }
  EXPECT_TRUE(mgr_.IsSupportedEvent("ONTEST"));
  std::vector<std::string> names;
  mgr_.ListEvents(names);
  EXPECT_EQ(names, std::vector<std::string>{"onTest"});
  EXPECT_EQ(mgr_.GetTemplate(skEvent, "nothere"), "");
  EXPECT_EQ(mgr_.GetTemplate(skCommand, "x"), CommandScriptTemplate());
}

TEST_F(ScriptMgrTest, EngineCachesHandlersAndChecksParameters) {
  TScriptEngine engine;
  ASSERT_TRUE(engine.Compile("var n: integer;\n"
                             "function f(a: integer): integer; begin n := n + a; Result := n; end;\n"
                             "function c: string; begin Result := Char(321) + Char(66); end;\n"));
  EXPECT_EQ(engine.GetMethod("nothing"), nullptr);
  TScriptMethod* f = engine.GetMethod("F");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(engine.GetMethod("f"), f);
  f->SetParam("a", 5);
  f->SetParam("option", "ignored");  // "option" may be left out by a handler
  EXPECT_THROW(f->SetParam("Option", 1), std::exception);
  EXPECT_EQ(f->RunScriptEvent().AsInt(), 5);
  EXPECT_EQ(f->RunScriptEvent().AsInt(), 10);  // the globals live on
  EXPECT_EQ(engine.GetMethod("c")->RunScriptEvent().AsString(), "AB");
  f->SetObjectParam("a", nullptr, "TNoSuchClass");  // no object: nothing
  EXPECT_FALSE(engine.Compile("procedure broken; begin x := ; end;"));
  EXPECT_EQ(engine.GetMethod("f"), nullptr);
  EXPECT_EQ(engine.GetMethod("broken"), nullptr);
}

}  // namespace
}  // namespace tw::script
