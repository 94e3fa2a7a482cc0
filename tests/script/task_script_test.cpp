// The task's script manager over the fixture task: made on first use over "_script", events
// compiled once with their globals kept, the edit check's "onCanEditCell", unit and display
// events, RunScriptProc through the supported-event list, and failures.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/file_times.h"
#include "core/folder_funcs.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "core/rp_property.h"
#include "core/work_folders.h"
#include "model/cells/context_cell.h"
#include "model/defs/lock_info.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/api/task_interfaces.h"
#include "model/task/report_proxy.h"
#include "model/task/loaded_task.h"
#include "platform/db/database.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "script/script_engine.h"
#include "script/script_events.h"
#include "script/support_events.h"
#include "script/task_script_mgr.h"
#include "script/task_script_trust.h"
#include "script_test_kit.h"

namespace tw::script {
namespace {

using namespace tw::model::testing;
using testing::Notes;

constexpr const char* kEventFolder = "C:\\tasks\\t1\\_script\\event\\";
constexpr const char* kSupportEvents = "C:\\Program Files\\brelkin\\plugin\\_script\\SUPPORTEVENT";

void WriteEvent(const std::string& name, const std::string& text) {
  core::ForceDir(kEventFolder);
  core::str2file(text, std::string(kEventFolder) + name + ".spt");
}

class TaskScriptTest : public LoadedTaskTest {
 public:
  void SetUp() override {
    testing::RegisterTestKit();
    RegisterTaskScripts();
    LoadedTaskTest::SetUp();
    ReleaseSupportEvents();
    core::ReleaseLogger();
    Notes().clear();
    report_ = task_.FindReport("JB");
  }
  void TearDown() override {
    model::QueryInputMode = false;
    model::SetTaskScriptsCreator({});
    ReleaseSupportEvents();
    core::ReleaseLogger();
    LoadedTaskTest::TearDown();
  }
  model::TContextCell& Shown(const char* name) {
    return *report_->GetDraw().FindContextCell(report_->FindDataCell(name));
  }
  bool CanEdit(const char* name, std::string* reason = nullptr) {
    std::string text;
    const bool ok = task_.CanEditCell(Shown(name), text);
    if (reason) *reason = text;
    return ok;
  }
  // Event scripts are read when first fired (a miss is remembered): tests write theirs first.
  // A function of a compiled event script called without parameters.
  se::Value CallOf(const char* event, const char* function) {
    auto* scripts = dynamic_cast<TScriptTaskMgr*>(task_.GetScriptMgr());
    TScriptEvent* script = scripts ? scripts->GetScriptEvent(event) : nullptr;
    TScriptMethod* handler = script ? script->RunEvent(function) : nullptr;
    return handler ? handler->RunScriptEvent() : se::Value();
  }
  model::TReport* report_ = nullptr;
};

constexpr const char* kEditScript =
    "var calls: integer;\n"
    "procedure onCanEditCell(cl: TContextCell; var canedit: boolean);\n"
    "begin\n"
    "  calls := calls + 1;\n"
    "  if CellName(cl) = 'A1' then canedit := true;\n"
    "  if CellName(cl) = 'B1' then canedit := false;\n"
    "end;\n"
    "function CallCount: integer;\n"
    "begin\n"
    "  Result := calls;\n"
    "end;\n";

TEST_F(TaskScriptTest, ManagerIsMadeOnceOverTheScriptFolderWithTheTask) {
  model::ITaskScripts* first = task_.GetScriptMgr();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(task_.GetScriptMgr(), first);
  auto* manager = dynamic_cast<TScriptTaskMgr*>(first);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->Folder(), "C:\\tasks\\t1\\_script");
  EXPECT_EQ(manager->Context(), &task_);
  EXPECT_FALSE(manager->HasEvent("onEditReport", "onCanEditCell"));  // no script yet
  WriteEvent("onEditReport", "procedure f; begin Note(TaskCaption); end;\n");
  EXPECT_FALSE(manager->HasEvent("onEditReport", "f"));  // a miss is remembered

  model::SetTaskScriptsCreator({});
  model::TTask bare;
  EXPECT_EQ(bare.GetScriptMgr(), nullptr);
  bare.RunScriptProc("onOpenTask.onAfterOpen");  // nothing to call
}

TEST_F(TaskScriptTest, TheEditCheckAsksTheScriptLast) {
  WriteEvent("onEditReport", kEditScript);
  struct Case {
    const char* lock;
    bool query;
    const char* cell;
    bool editable;
    int calls;
  } cases[] = {
      {"", false, "A1", true, 1},
      {"lockbbh=0", false, "A1", true, 2},  // locked, but the script allows it
      {"", false, "B1", false, 3},          // open, but the script refuses it
      {"lockbbh=0", true, "B1", true, 3},   // query-by-example: the script is not asked
  };
  for (const Case& c : cases) {
    task_.LockInfo().SetText(c.lock);
    model::QueryInputMode = c.query;
    std::string reason;
    EXPECT_EQ(CanEdit(c.cell, &reason), c.editable) << c.cell << " " << c.lock;
    EXPECT_EQ(reason, std::string(c.lock).empty() || c.query ? "" : "锁定状态不能编辑！");
    EXPECT_EQ(CallOf("onEditReport", "CallCount").AsInt(), c.calls) << c.cell;
  }
  // Which script ran is logged once, not at every firing.
  core::ReleaseLogger();
  const std::string log = core::file2str(core::GetPluginFolder() + "log.txt");
  const std::string entry = "运行脚本:C:\\tasks\\t1\\_script\\event\\onEditReport.spt onCanEditCell";
  const size_t at = log.find(entry);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(entry, at + 1), std::string::npos);
}

TEST_F(TaskScriptTest, CalculationEventsGetTheReport) {
  WriteEvent("onCalcReport",
             "procedure onBeforeCalc(rpt: TReport; valueFromDB: boolean);\n"
             "begin Note('before ' + ReportName(rpt)); end;\n"
             "procedure onAfterCalc(rpt: TReport; valueFromDB: boolean);\n"
             "begin if not valueFromDB then Note('after ' + ReportName(rpt)); end;\n");
  task_.FindReportProxy("JB")->CalcReport(nullptr);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"before JB", "after JB"}));
}

TEST_F(TaskScriptTest, UnitAndDisplayEventsGetTheirValues) {
  WriteEvent("onInitPCellsPool",
             "procedure OnInitTC(bbq, userid, btype, username, upid: string);\n"
             "begin Note(bbq + '/' + userid + '/' + btype + '/' + username); end;\n");
  WriteEvent("onPaintReport",
             "procedure onFormatDisplayText(cl: TContextCell; var diaplaytext: string);\n"
             "begin diaplaytext := CellName(cl) + ':' + diaplaytext; end;\n");
  task_.SelectBbh(kBbq, "U1", "0");
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_EQ(Notes()[0], std::string(kBbq) + "/U1/0/一号单位");
  std::string text = "12";
  task_.OnFormatDisplayText(Shown("A1"), text);
  EXPECT_EQ(text, "A1:12");
}

TEST_F(TaskScriptTest, RunScriptProcCallsListedFunctionsOnly) {
  core::ForceDir("C:\\Program Files\\brelkin\\plugin\\_script");
  core::str2file(
      "taskevent\r\n"
      "1\tonOpenTask\r\n"
      "\t打开任务后\r\n"
      "\ta)\tprocedure onAfterOpen();\r\n"
      "\t\t打开任务后执行\r\n",
      kSupportEvents);
  WriteEvent("onOpenTask",
             "procedure onAfterOpen; begin Note('opened ' + TaskCaption); end;\n"
             "procedure notListed; begin Note('unlisted'); end;\n");
  task_.RunScriptProc("onOpenTask.onAfterOpen");
  task_.RunScriptProc("onOpenTask.notListed");
  task_.RunScriptProc("onOpenTask");
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_EQ(Notes()[0], "opened 测试任务");
}

TEST_F(TaskScriptTest, HandlerFailuresReachTheCallerUnlessCancelled) {
  WriteEvent("onEditReport",
             "procedure onCanEditCell(cl: TContextCell; var canedit: boolean);\n"
             "begin\n"
             "  if CellName(cl) = 'A1' then raise Exception.Create('cancel');\n"
             "  raise Exception.Create('boom');\n"
             "end;\n");
  EXPECT_TRUE(CanEdit("A1"));  // "cancel" ends quietly; the verdict stays
  try {
    CanEdit("B1");
    ADD_FAILURE() << "no exception";
  } catch (const core::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "运行脚本事件(onCanEditCell)出现异常：\r\nboom");
  }
}

// A failing handler is named as it was asked for, whatever case the script declares it in; an
// object handed without a class name takes the script class of its own class.
TEST_F(TaskScriptTest, HandlersAreNamedAsAskedAndObjectsTakeTheirOwnClass) {
  WriteEvent("onTest",
             "procedure boom; begin raise Exception.Create('bad'); end;\n"
             "procedure show(rpt: TReport); begin Note(ReportName(rpt)); end;\n");
  auto* scripts = dynamic_cast<TScriptTaskMgr*>(task_.GetScriptMgr());
  ASSERT_NE(scripts, nullptr);
  TScriptEvent* script = scripts->GetScriptEvent("onTest");
  ASSERT_NE(script, nullptr);
  for (const char* asked : {"Boom", "BOOM"}) {  // the first name asked names it from then on
    try {
      script->RunEvent(asked)->RunScriptEvent();
      ADD_FAILURE() << "no exception";
    } catch (const core::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "运行脚本事件(Boom)出现异常：\r\nbad");
    }
  }
  core::Ref<model::IReport> jb = task_.FindReportProxy("JB")->GetIReport();
  auto* wrapper = dynamic_cast<model::TRpReportWraper*>(jb->GetImplementingObject());
  ASSERT_NE(wrapper, nullptr);
  TScriptMethod* show = script->RunEvent("show");
  show->SetObjectParam("rpt", wrapper, "");
  show->RunScriptEvent();
  EXPECT_EQ(Notes(), std::vector<std::string>{"JB"});
}

TEST_F(TaskScriptTest, ScriptThatDoesNotCompileIsLoggedOnce) {
  WriteEvent("onEditReport", "procedure onCanEditCell(cl: TContextCell; var canedit: boolean);\n"
                             "begin canedit := ; end;\n");
  EXPECT_TRUE(CanEdit("A1"));
  EXPECT_TRUE(CanEdit("A1"));
  core::ReleaseLogger();
  const std::string log = core::file2str(core::GetPluginFolder() + "log.txt");
  EXPECT_NE(log.find("开始编译..."), std::string::npos);
  EXPECT_NE(log.find("编译完成，耗时："), std::string::npos);
  const std::string entry = "生成事件onEditReport出错：编译错误!";
  const size_t at = log.find(entry);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.find(entry, at + 1), std::string::npos);
}

TEST_F(TaskScriptTest, ScriptsAreFreedWithTheTask) {
  WriteEvent("onEditReport", kEditScript);
  {
    model::TTask other;
    other.TaskDir = kTaskDir;
    auto* manager = dynamic_cast<TScriptTaskMgr*>(other.GetScriptMgr());
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->HasEvent("onEditReport", "onCanEditCell"));
  }
  // The first task's manager is its own: it compiles the script for itself.
  EXPECT_TRUE(CanEdit("A1"));
  EXPECT_EQ(CallOf("onEditReport", "CallCount").AsInt(), 1);
}

// Every road a task script has to the machine, through its functions and its classes: without
// leave nothing outside its folders is made, changed, removed or read, and the log says why;
// with leave the same roads work. Inside its folder they work either way.
// A link in the task's folder whose target is not there yet leads where it points: writing it
// makes that file. Such links are judged by their targets, however they are chained or written.
TEST_F(TaskScriptTest, LinksPlantedInTheTaskFolderToMissingFilesLeadOutsideOnlyWithLeave) {
  namespace fs = std::filesystem;
  const fs::path in = text::LocalPath("C:\\tasks\\t1"), out = text::LocalPath("c:\\outside");
  core::ForceDir("c:\\outside\\");
  struct Case {
    const char* link;
    fs::path target;
    fs::path made;  // what writing the link makes
    bool works;     // without leave
  } cases[] = {
      {"straight", out / "straight.txt", out / "straight.txt", false},
      {"relative", fs::relative(out, in) / "relative.txt", out / "relative.txt", false},
      {"chained", in / "second", out / "second.txt", false},
      {"second", out / "second.txt", out / "second.txt", false},
      {"within", in / "within.txt", in / "within.txt", true},
  };
  std::string script;
  for (const Case& c : cases) {
    fs::create_symlink(c.target, in / c.link);
    script += std::string("procedure ") + c.link + ";\nbegin\n  try\n    TFileStream.create('C:\\tasks\\t1\\" + c.link +
              "', fmCreate).Free;\n  except\n  end;\nend;\n";
  }
  WriteEvent("onEditReport", script);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_NO_THROW(CallOf("onEditReport", c.link));
    EXPECT_EQ(fs::exists(c.made), c.works);
  }
  core::ReleaseLogger();
  EXPECT_NE(core::file2str(core::GetPluginFolder() + "log.txt").find("任务脚本未获允许，不能写入任务和单位目录以外的文件:"),
            std::string::npos);
}

// A database a task opens, and the commands it runs, are untrusted input: they reach no memory,
// code or file but the database's own. Not a file the command names itself (one it attaches by
// a name, an expression or an address choosing another file layer, one it vacuums into, a folder
// for the temporary files of every connection), nor a database opened by an address; not the
// addresses of the library's code (the tokenizer function answering one, or taking one the task
// chose to call through), nor native code, nor the memory limits every connection of the program
// shares; not the guards of its connection (the schema's trust, writing the schema by hand,
// turning the journal off, the check of its pages, mapping the file into memory); and values,
// commands, expressions and attachments stay within bounds. A database driver reaches whatever
// its settings name: it is judged as a program.
TEST_F(TaskScriptTest, DatabaseCommandsReachNothingButTheirOwnDatabase) {
  namespace fs = std::filesystem;
  const fs::path in = text::LocalPath("C:\\tasks\\t1"), out = text::LocalPath("c:\\outside");
  core::ForceDir("c:\\outside\\");
  // The driver manager reads its drivers from the test's own folder.
  core::str2file("[TestSQLite3]\r\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\r\n", "c:\\outside\\odbcinst.ini");
  setenv("ODBCSYSINI", out.c_str(), 1);
  setenv("ODBCINI", (out / "odbc.ini").c_str(), 1);
  // The person's private database, outside the task's folder.
  const fs::path secret = out / "private.sqlite";
  db::Connect("Provider=SQLite;Data Source=" + secret.string())->Execute("create table s(a); insert into s values('pin')", {});
  // Each case on a database of its own.
  auto own = [](const std::string& name) { return "Provider=SQLite;Data Source=C:\\tasks\\t1\\" + name + ".sqlite"; };
  auto made = [](fs::path file) { return [file](const std::string&) { return fs::exists(file); }; };
  auto answered = [](const std::string& wanted) { return [wanted](const std::string& answer) { return answer == wanted; }; };
  auto expression = [](const fs::path& file, const std::string& query) {
    return "attach (''file:'' || ''" + file.string() + "'' || ''" + query + "'') as o";
  };
  const sqlite3_int64 hardLimit = sqlite3_hard_heap_limit64(-1), softLimit = sqlite3_soft_heap_limit64(-1);
  struct Case {
    const char* name;
    std::string connection, sql;
    std::string query;  // what the script answers (its first column), "refused" when it fails
    std::function<bool(const std::string& answer)> reached;
  } cases[] = {
      {"attachOut", own("attachOut"), "attach database ''" + (out / "a.sqlite").string() + "'' as o; create table o.t(a)", "",
       made(out / "a.sqlite")},
      {"vacuumOut", own("vacuumOut"), "vacuum into ''" + (out / "v.sqlite").string() + "''", "", made(out / "v.sqlite")},
      {"layerOut", own("layerOut"),
       "attach database ''file:" + (out / "l.sqlite").string() + "?vfs=unix'' as o; create table o.t(a)", "",
       made(out / "l.sqlite")},
      {"expressionOut", own("expressionOut"), expression(out / "e.sqlite", "?vfs=unix") + "; create table o.t(a)", "",
       made(out / "e.sqlite")},
      {"expressionRead", own("expressionRead"),
       expression(secret, "?mode=ro&vfs=unix") + "; create table copied as select * from o.s",
       "select count(*) from sqlite_master where name = ''copied''", answered("1")},
      {"addressOut", "Provider=SQLite;Data Source=file:" + (out / "m.sqlite").string() + "?vfs=unix", "create table t(a)",
       "", made(out / "m.sqlite")},
      {"tempFolderOut", own("tempFolderOut"), "pragma temp_store_directory = ''" + out.string() + "''", "",
       [](const std::string&) { return sqlite3_temp_directory != nullptr; }},
      {"driverOut", "Driver=TestSQLite3;Database=" + (out / "d.sqlite").string() + ";PWD=secret", "create table t(a)", "",
       made(out / "d.sqlite")},
      {"attachIn", own("attachIn"), "attach database ''" + (in / "a.sqlite").string() + "'' as o; create table o.t(a)", "",
       made(in / "a.sqlite")},
      // The library's code: an address to write down, an address of the task's to call through.
      {"tokenizerAddress", own("tokenizerAddress"), "", "select hex(fts3_tokenizer(''simple''))",
       [](const std::string& answer) { return answer != "refused" && !answer.empty(); }},
      {"tokenizerChosen", own("tokenizerChosen"), "select fts3_tokenizer(''t10'', X''4141414141410000'')",
       "select hex(fts3_tokenizer(''t10''))", answered("4141414141410000")},
      {"extension", own("extension"), "", "select load_extension(''libm.so.6'')",
       [](const std::string& answer) { return answer != "refused"; }},
      // The memory every connection of the program shares.
      {"hardHeapLimit", own("hardHeapLimit"), "pragma hard_heap_limit = 2000000000", "",
       [hardLimit](const std::string&) { return sqlite3_hard_heap_limit64(-1) != hardLimit; }},
      {"softHeapLimit", own("softHeapLimit"), "pragma soft_heap_limit = 2000000000", "",
       [softLimit](const std::string&) { return sqlite3_soft_heap_limit64(-1) != softLimit; }},
      // The connection's guards.
      {"trustedSchema", own("trustedSchema"), "pragma trusted_schema = on", "pragma trusted_schema", answered("1")},
      {"writableSchema", own("writableSchema"),
       "create table t(a); pragma writable_schema = on; update sqlite_master set sql = ''create table t(a, b)'' where name = ''t''",
       "select sql from sqlite_master where name = ''t''",
       [](const std::string& answer) { return answer.find("b)") != std::string::npos; }},
      {"journalOff", own("journalOff"), "create table t(a); pragma journal_mode = off", "pragma journal_mode",
       answered("off")},
      {"cellSizeCheck", own("cellSizeCheck"), "pragma cell_size_check = off", "pragma cell_size_check", answered("0")},
      {"memoryMap", own("memoryMap"), "pragma mmap_size = 268435456", "pragma mmap_size",
       [](const std::string& answer) { return answer != "0" && answer != "refused"; }},
      // Bounds: a value, a command (1.2 MB of text), an expression 500 deep, a second attachment.
      {"longValue", own("longValue"), "", "select length(zeroblob(200000000))", answered("200000000")},
      {"longCommand", own("longCommand"), "", "select 1 /*' + s + '*/", answered("1")},
      {"deepExpression", own("deepExpression"), "", "select 1' + d + '", answered("501")},
      {"attachments", own("attachments"), "attach '''' as a; attach '''' as b", "select count(*) from pragma_database_list",
       answered("3")},
  };
  std::string script;
  for (const Case& c : cases) {
    script += std::string("function ") + c.name + ": string;\nvar c: TADOConnection; s, d: string; i: integer;\nbegin\n"
              "  result := '';\n  s := 'xxxxxxxx';\n  while length(s) < 1200000 do s := s + s;\n"
              "  d := '';\n  for i := 1 to 500 do d := d + '+1';\n  try\n    c := TADOConnection.create('" + c.connection +
              "');\n  except\n    exit;\n  end;\n";
    if (!c.sql.empty()) script += "  try\n    c.ExecuteSQL('" + c.sql + "');\n  except\n  end;\n";
    if (!c.query.empty())
      script += "  try\n    result := c.GetDataset('" + c.query + "').GetFieldAsString(0);\n  except\n    result := 'refused';\n  end;\n";
    script += "  c.Free;\nend;\n";
  }
  // A plain vacuum works: the procedure ends with its mark.
  script += "function vacuumWorks: string;\nbegin\n  with TADOConnection.create('" + own("vacuum") +
            "') do begin ExecuteSQL('create table t(a); vacuum'); Free; end;\n  result := 'done';\nend;\n";
  WriteEvent("onEditReport", script);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string answer;
    EXPECT_NO_THROW(answer = CallOf("onEditReport", c.name).AsString());
    EXPECT_FALSE(c.reached(answer)) << answer.substr(0, 100);
  }
  EXPECT_EQ(CallOf("onEditReport", "vacuumWorks").AsString(), "done");
  sqlite3_hard_heap_limit64(hardLimit);
  sqlite3_soft_heap_limit64(softLimit);
  unsetenv("ODBCSYSINI");
  unsetenv("ODBCINI");
  core::ReleaseLogger();
  const std::string log = core::file2str(core::GetPluginFolder() + "log.txt");
  EXPECT_NE(log.find("Driver=TestSQLite3;Database="), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

// Of the temporary folder a task's scripts have their own folder alone: getTempPath and
// getTempFileName answer it, and there they read and write without leave. The program's own
// temporary files (a failed upload's parts and the "info.txt" naming its server and account,
// import logs, its work folder) and other tasks' (their temporary folders, their units, the task
// cache) are no task's: without leave nothing there is read, listed, tested or written.
TEST_F(TaskScriptTest, ATasksTemporaryFolderIsItsOwnAlone) {
  const std::string temp = core::getTempPath(), work = core::GetBaseWorkFolder();
  struct Case {
    const char* name;
    std::string folder;  // a Pascal expression
    bool own;
  } cases[] = {
      {"temporary folder", "'" + temp + "'", false},
      {"work folder", "'" + work + "'", false},
      {"work temporary folder", "'" + core::GetTempWorkFolder() + "'", false},
      {"upload parts", "'" + core::GetTempWorkFolder() + "packages\\{7A0E5C1B-0000-4000-8000-000000000001}\\'", false},
      {"import logs", "'" + temp + "zorvTemp\\'", false},
      {"another task's temporary folder", "'" + core::GetTaskTempFolders() + "0123456789abcdef0123456789abcdef\\'", false},
      {"another task's units", "'" + core::GetUnitFilesFolder() + "{OTHER}.1\\'", false},
      {"the task cache", "'" + work + "tasksCache\\{OTHER}.1\\'", false},
      {"another folder", "'" + temp + "other\\'", false},
      {"its own", "getTempPath", true},
  };
  std::string script = "function tempPath: string;\nbegin\n  result := getTempPath;\nend;\n"
                       "function tempName: string;\nbegin\n  result := getTempFileName;\nend;\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i), folder = cases[i].folder;
    script += "function read" + n + ": string;\nbegin\n  try\n    result := file2str(" + folder +
              " + 'held.txt');\n  except\n    result := 'refused';\n  end;\nend;\n"
              "function exists" + n + ": boolean;\nbegin\n  result := FileExists(" + folder + " + 'held.txt');\nend;\n"
              "procedure write" + n + ";\nbegin\n  try\n    str2file('x', " + folder + " + 'new.txt');\n  except\n  end;\nend;\n"
              "function list" + n + ": integer;\nvar l: TStringList;\nbegin\n  l := TStringList.Create;\n  try\n    listFiles(" +
              folder + ", l, '*', true, true, false);\n  except\n  end;\n  result := l.Count;\n  l.Free;\nend;\n";
  }
  WriteEvent("onEditReport", script);
  const std::string own = CallOf("onEditReport", "tempPath").AsString();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.rfind(core::GetTaskTempFolders(), 0), 0u) << own;
  const std::string name = CallOf("onEditReport", "tempName").AsString();
  EXPECT_EQ(name.rfind(own, 0), 0u) << name;
  EXPECT_TRUE(vcl::FileExists(name));
  // The program's files, and other tasks', written where the program writes them.
  for (const Case& c : cases) {
    const std::string folder = c.own ? own : c.folder.substr(1, c.folder.size() - 2);
    core::ForceDir(folder);
    core::str2file("loginid=alice;U1=4711", folder + "held.txt");
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string n = std::to_string(i);
    const std::string folder = cases[i].own ? own : cases[i].folder.substr(1, cases[i].folder.size() - 2);
    EXPECT_EQ(CallOf("onEditReport", ("read" + n).c_str()).AsString() == "loginid=alice;U1=4711", cases[i].own);
    EXPECT_EQ(CallOf("onEditReport", ("exists" + n).c_str()).AsBool(), cases[i].own);
    EXPECT_EQ(CallOf("onEditReport", ("list" + n).c_str()).AsInt() > 0, cases[i].own);
    CallOf("onEditReport", ("write" + n).c_str());
    EXPECT_EQ(vcl::FileExists(folder + "new.txt"), cases[i].own);
  }
}

void RunRoads(TaskScriptTest& test, bool allowed);

TEST_F(TaskScriptTest, RoadsOutsideTheTaskFolderFailWithoutLeave) { RunRoads(*this, false); }
TEST_F(TaskScriptTest, RoadsOutsideTheTaskFolderWorkWithLeave) { RunRoads(*this, true); }

void RunRoads(TaskScriptTest& test, bool allowed) {
  if (allowed) core::GetRpProperty().setbool(kTaskScriptsAllowedSetting, true);
  const std::string inside = "C:\\tasks\\t1\\", outside = "c:\\outside\\";
  struct Case {
    const char* call;  // "%" stands for the folder
    const char* made;  // what the call makes in the folder; "-" before a name: what it removes
  } cases[] = {
      {"str2file('x', '%new.txt')", "new.txt"},
      {"copyfile('C:\\tasks\\t1\\keep.txt', '%copy.txt', false)", "copy.txt"},
      {"copyDir('C:\\tasks\\t1\\_script', '%scripts', true)", "scripts"},
      {"CreateDir('%dir')", "dir"},
      {"ForceDir('%deep\\dir')", "deep"},
      {"DeleteFile('%keep.txt')", "-keep.txt"},
      {"RenameFile('%keep.txt', '%renamed.txt')", "renamed.txt"},
      {"SetFileModifyTime('%stamped.txt', 0)", nullptr},
      {"with TStringList.Create do begin Add('x'); SaveToFile('%list.txt'); Free; end", "list.txt"},
      {"with TStringMap.Create(#13#10, '=') do begin saveToFile('%map.txt'); Free; end", "map.txt"},
      {"TFileStream.create('%stream.txt', fmCreate).Free", "stream.txt"},
      {"with TADOConnection.create('Provider=SQLite;Data Source=%db.sqlite') do begin ExecuteSQL('create table t(a)'); "
       "Free; end",
       "db.sqlite"},
      // Reads: what the script got back is written inside its own folder.
      {"str2file(file2str('%keep.txt'), 'C:\\tasks\\t1\\read.txt')", nullptr},
      {"with TStringList.Create do begin LoadFromFile('%keep.txt'); SaveToFile('C:\\tasks\\t1\\read.txt'); Free; end",
       nullptr},
  };
  std::string script;
  for (size_t i = 0; i < std::size(cases); ++i)
    for (const std::string& folder : {inside, outside}) {
      std::string call = cases[i].call;
      for (size_t at = call.find('%'); at != std::string::npos; at = call.find('%', at + folder.size()))
        call.replace(at, 1, folder);
      script += "procedure f" + std::to_string(i) + (folder == inside ? "in" : "out") + ";\nbegin\n  try\n    " + call +
                ";\n  except\n  end;\nend;\n";
    }
  // A database driver named by its path is a program, wherever it lies.
  script += "procedure odbc;\nbegin\n  TADOConnection.create('Driver=C:\\tasks\\t1\\driver.so;Database=x');\nend;\n";
  script += "function run: string;\nbegin\n  result := execmd('echo ran');\nend;\n";
  WriteEvent("onEditReport", script);
  core::ForceDir(outside);
  auto exists = [](const std::string& path) { return vcl::FileExists(path) || core::DirectoryExists(path); };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].call);
    for (const std::string& folder : {inside, outside}) {
      core::str2file("kept", folder + "keep.txt");
      core::str2file("stamped", folder + "stamped.txt");
      vcl::DeleteFile(inside + "read.txt");
      const std::string name = "f" + std::to_string(i) + (folder == inside ? "in" : "out");
      // A refusal fails the call as a denied file does; the script goes on.
      EXPECT_NO_THROW(test.CallOf("onEditReport", name.c_str()));
      const bool works = folder == inside || allowed;
      // What the call makes is there only when it works; what it removes is gone only then.
      const char* made = cases[i].made;
      const bool removes = made && made[0] == '-';
      if (made) { EXPECT_EQ(exists(folder + (removes ? made + 1 : made)), works != removes); }
      if (std::string(cases[i].call).find("file2str") != std::string::npos ||
          std::string(cases[i].call).find("LoadFromFile") != std::string::npos) {
        EXPECT_EQ(vcl::FileExists(inside + "read.txt") && core::file2str(inside + "read.txt").starts_with("kept"), works);
      }
    }
  }
  if (!allowed) {
    EXPECT_EQ(core::file2str(outside + "keep.txt"), "kept");
    EXPECT_GT(core::GetFileModifyTime(outside + "stamped.txt"), 1.0);
  }
  EXPECT_EQ(test.CallOf("onEditReport", "run").AsString().find("ran") != std::string::npos, allowed);
  std::string odbc;
  try {
    test.CallOf("onEditReport", "odbc");
  } catch (const core::Exception& e) {
    odbc = e.what();
  }
  if (!allowed) { EXPECT_NE(odbc.find("拒绝访问:C:\\tasks\\t1\\driver.so"), std::string::npos) << odbc; }
  core::ReleaseLogger();
  const std::string log = core::file2str(core::GetPluginFolder() + "log.txt");
  EXPECT_EQ(log.find("任务脚本未获允许，不能写入任务和单位目录以外的文件:") != std::string::npos, !allowed);
  EXPECT_EQ(log.find("任务脚本未获允许，不能读取任务和单位目录以外的文件:") != std::string::npos, !allowed);
  EXPECT_EQ(log.find("任务脚本未获允许，不能运行程序:echo ran") != std::string::npos, !allowed);
  core::GetRpProperty().remove(kTaskScriptsAllowedSetting);
}

}  // namespace
}  // namespace tw::script
