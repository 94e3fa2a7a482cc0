// Script managers: kind folders and file names, confined names, include units, command scripts
// and firing by position with var parameters; the engine's handler cache and parameters.
#include "script/script_mgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// Drives TScriptTaskMgr over script files on disk, and TScriptEngine on source text alone. A test
// writes its files with Write, then calls mgr(), whose first call builds the manager over kFolder;
// files written later are not seen by it. Scripts report through Note, which appends to the
// Notes() list shared by the whole process, so the fixture empties it before each test and its
// content tells which scripts ran and how often.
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
  // The folder is everything before the last backslash: "proc\init.spt" needs the proc folder,
  // "secret.spt" only kFolder itself.
  void Write(const std::string& relative, const std::string& text) {
    const std::string path = std::string(kFolder) + "\\" + relative;
    core::ForceDir(path.substr(0, path.rfind('\\')));
    core::str2file(text, path);
  }
  // The manager reads its folder when made: tests write their scripts first.
  TScriptTaskMgr& mgr() {
    if (!made_) made_ = std::make_unique<TScriptTaskMgr>(kFolder, nullptr);
    return *made_;
  }
  std::unique_ptr<TScriptTaskMgr> made_;
};

TEST_F(ScriptMgrTest, KindFoldersAndFileNames) {
  Write("proc\\init.spt", "begin end.");
  // Lies one level above proc, so "..\secret" asked for as a command points at a file that exists:
  // the refusal below is owed to the name, not to a missing file.
  Write("secret.spt", "begin end.");
  struct Case {
    int kind;
    const char* folder;
  } cases[] = {{skEvent, "C:\\tasks\\t1\\_script\\event\\"},
               {skCommand, "C:\\tasks\\t1\\_script\\proc\\"},
               {skUnit, "C:\\tasks\\t1\\_script\\unit\\"},
               {7, "C:\\tasks\\t1\\_script\\?error?"}};
  for (const Case& c : cases) EXPECT_EQ(mgr().GetKindFolder(c.kind), c.folder);
  EXPECT_EQ(mgr().GetScriptFileName(skCommand, "init"), "C:\\tasks\\t1\\_script\\proc\\init.spt");
  TScriptTaskMgr slash("C:\\s\\", nullptr);
  EXPECT_EQ(slash.GetKindFolder(skUnit), "C:\\s\\unit\\");

  std::string text = "untouched";
  EXPECT_TRUE(mgr().ScriptExists(skCommand, "init"));
  EXPECT_FALSE(mgr().ScriptExists(skCommand, "..\\secret"));  // names stay in their folder
  EXPECT_FALSE(mgr().ScriptExists(7, "init"));
  // init.spt lies in proc, not in unit, so this read fails and must leave text as it was.
  EXPECT_FALSE(mgr().ReadUnitScript("init", text));
  EXPECT_EQ(text, "untouched");
  EXPECT_TRUE(mgr().ReadScript("init", text));
  EXPECT_EQ(text, "begin end.");
}

TEST_F(ScriptMgrTest, CommandScriptsRunWithIncludes) {
  Write("unit\\helpers.spt", "procedure Twice(s: string); begin Note(s); Note(s); end;\n");
  Write("proc\\init.spt", "{$I 'helpers'}\nbegin Twice('run'); end.\n");
  RunScriptCommand("init", &mgr());
  RunScriptCommand("init", nullptr);  // no open task: nothing
  RunScriptCommand("missing", &mgr());
  // Were the suffix ignored, the task's own init would run again and leave four notes instead of
  // two.
  RunScriptCommand("init SYS ", &mgr());  // the system folder has no such script
  EXPECT_EQ(Notes(), (std::vector<std::string>{"run", "run"}));
}

// Every script a task's manager compiles, by every road (an event, a command, an included unit),
// is what its folder held when the manager was made: read when first used and kept from then on,
// whatever is written afterwards. A file rewritten, added or removed after the manager was made
// and before its first use is not one the folder held: nothing of it runs.
TEST_F(ScriptMgrTest, ScriptsRunAsTheFolderHeldThemWhenTheManagerWasMade) {
  // name is also the text the held script notes, so one comparison shows both that the road ran
  // and that it ran the old text.
  struct Road {
    const char* name;
    const char* file;
    std::string held;
    std::function<void()> run;
  } roads[] = {
      {"event", "event\\onHeld.spt", "procedure f; begin Note('event'); end;\n",
       [this] {
         TScriptEvent* script = mgr().GetScriptEvent("ONHELD");
         if (script && script->RunEvent("f")) script->RunEvent("f")->RunScriptEvent();
       }},
      {"command", "proc\\held.spt", "begin Note('command'); end.\n", [this] { RunScriptCommand("Held", &mgr()); }},
      {"unit", "unit\\held.spt", "procedure Say; begin Note('unit'); end;\n",
       [this] {
         try {
           TScriptCmd("{$I 'held'}\nbegin Say; end.\n", mgr()).Execute();
         } catch (const std::exception&) {
         }
       }},
  };
  std::function<void()> changes[] = {
      [&] {
        // One text serves all three roads: f is there for the event, Say for the unit and the main
        // block for the command, so a road reading the new file shows up as 'changed'.
        for (const Road& road : roads) Write(road.file, "procedure f; begin Note('changed'); end; procedure Say; begin Note('changed'); end;\nbegin Note('changed'); end.\n");
        Write("proc\\added.spt", "begin Note('added'); end.\n");
      },
      [] { core::DeleteFolderTree(kFolder); },
  };
  for (const bool usedBefore : {true, false}) {
    SCOPED_TRACE(usedBefore ? "used before the change" : "first used after the change");
    // The manager of the pass before must go first, or mgr() would hand it out again with the
    // scripts it already holds.
    made_.reset();
    for (const Road& road : roads) Write(road.file, road.held);
    // Builds the manager at this point. Without the call, the second pass would build it only
    // after the change, and the changed files would count as the held ones.
    mgr();
    for (const Road& road : roads) {
      if (!usedBefore) continue;
      Notes().clear();
      road.run();
      ASSERT_EQ(Notes(), std::vector<std::string>{road.name});
    }
    for (const auto& change : changes) {
      change();
      for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        Notes().clear();
        road.run();
        EXPECT_EQ(Notes(), usedBefore ? std::vector<std::string>{road.name} : std::vector<std::string>{});
      }
      Notes().clear();
      RunScriptCommand("added", &mgr());
      EXPECT_TRUE(Notes().empty());
    }
  }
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
  // unlisted is declared here but missing from the list above, so CallEvent must pass it over
  // although the script has it.
  Write("event\\onTest.spt",
        "procedure both(n: integer; var i: integer; var b: boolean; var s: string);\n"
        "begin i := i + n; b := not b; s := s + '!'; end;\n"
        "procedure wrong(var x: double); begin end;\n"
        "procedure unlisted; begin Note('x'); end;\n");
  int i = 40;
  bool b = false;
  std::string s = "hi";
  // Arguments go by position: slot 0 gives n its value, slots 1 to 3 hold the addresses the
  // results are written back to. With n = 2, i goes from 40 to 42, b turns true and s becomes
  // "hi!".
  std::vector<TEventArg> args(4);
  args[0].Value = 2;
  args[1].IntVar = &i;
  args[2].BoolVar = &b;
  args[3].TextVar = &s;
  se::Value result;
  mgr().CallEvent("onTest.both", args, result);
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(b);
  EXPECT_EQ(s, "hi!");
  std::vector<TEventArg> none;
  mgr().CallEvent("onTest.unlisted", none, result);
  EXPECT_TRUE(Notes().empty());
  double x = 0;
  std::vector<TEventArg> one(1);
  one[0].Value = x;
  try {
    mgr().CallEvent("onTest.wrong", one, result);
    ADD_FAILURE() << "no exception";
  } catch (const core::Exception& e) {
    // The outer text names the event asked for; after the line break comes the reason, with the
    // type that cannot be a var parameter.
    EXPECT_EQ(std::string(e.what()),
              "执行脚本事件:onTest.wrong 时出现异常:\r\n不支持的脚本变参：double");
  }
  EXPECT_TRUE(mgr().IsSupportedEvent("ONTEST"));
  std::vector<std::string> names;
  mgr().ListEvents(names);
  EXPECT_EQ(names, std::vector<std::string>{"onTest"});
  EXPECT_EQ(mgr().GetTemplate(skEvent, "nothere"), "");
  EXPECT_EQ(mgr().GetTemplate(skCommand, "x"), CommandScriptTemplate());
}

TEST_F(ScriptMgrTest, EngineCachesHandlersAndChecksParameters) {
  TScriptEngine engine;
  ASSERT_TRUE(engine.Compile("var n: integer;\n"
                             "function f(a: integer): integer; begin n := n + a; Result := n; end;\n"
                             "function c: string; begin Result := Char(321) + Char(66); end;\n"));
  EXPECT_EQ(engine.GetMethod("nothing"), nullptr);
  TScriptMethod* f = engine.GetMethod("F");
  ASSERT_NE(f, nullptr);
  // Another case of the name gives the same pointer: the handler is kept, not made anew.
  EXPECT_EQ(engine.GetMethod("f"), f);
  f->SetParam("a", 5);
  f->SetParam("option", "ignored");  // "option" may be left out by a handler
  // Only the exact spelling "option" is excused; any other name the handler does not declare
  // throws.
  EXPECT_THROW(f->SetParam("Option", 1), std::exception);
  // a keeps its 5 for both runs, so n goes from 0 to 5 and then to 10.
  EXPECT_EQ(f->RunScriptEvent().AsInt(), 5);
  EXPECT_EQ(f->RunScriptEvent().AsInt(), 10);  // the globals live on
  // 321 is 256 + 65, and only the low byte 65 counts, which gives A.
  EXPECT_EQ(engine.GetMethod("c")->RunScriptEvent().AsString(), "AB");
  f->SetObjectParam("a", nullptr, "TNoSuchClass");  // no object: nothing
  // A failed compile also drops the program compiled before it: f, found above, can no longer be
  // looked up.
  EXPECT_FALSE(engine.Compile("procedure broken; begin x := ; end;"));
  EXPECT_EQ(engine.GetMethod("f"), nullptr);
  EXPECT_EQ(engine.GetMethod("broken"), nullptr);
}

}  // namespace
}  // namespace tw::script
