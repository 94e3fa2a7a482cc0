// A task published on the report server whose open script runs a program and writes a file
// outside its folders: refused until the user allows the task, asked once per publication (server,
// listed id, package) and remembered; headless without an answer the host setting decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "core/rp_property.h"
#include "core/work_folders.h"
#include "host/commands/server_fixture.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/constants.h"
#include "script/task_script_trust.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/task_publication.h"

namespace tw::host::testing {
namespace {

namespace fs = std::filesystem;

class TaskScriptTrustTest : public ServerStartUpTest {
 protected:
  std::string PublishedTask() override {
    const std::string task = root() + "/published";
    fs::copy(std::string(TW_FIXTURES_DIR) + "/road", task, fs::copy_options::recursive);
    fs::create_directories(task + "/_script/event");
    // The program leaves a mark beside the test's folder; the file goes to a system path outside
    // the task's folders. A refused program does not stop the script, a refused write does.
    core::str2file("procedure onAfterOpen;\r\nbegin\r\n  try\r\n    execmd('touch " + Mark() +
                       "');\r\n  except\r\n  end;\r\n  str2file('outside', 'c:\\tw\\outside.txt');\r\nend;\r\n\r\n"
                       "begin\r\nend.\r\n",
                   text::SystemPath(task + "/_script/event/onOpenTask.spt"));
    // A command script beside it, which the open script does not call.
    fs::create_directories(task + "/_script/proc");
    core::str2file("begin\r\nend.\r\n", text::SystemPath(task + "/_script/proc/extra.spt"));
    return task;
  }
  std::string Mark() const { return root() + "/program-ran"; }
  // The road task's folder in the cache the control keeps it in now.
  std::string Installed() const { return TRpPlugInCommander::TaskCache().Root() + kRoadId; }
  std::string OpenScript() const { return Installed() + "\\_script\\event\\onOpenTask.spt"; }
  // Opens the task published on the date; answers what ran and how often the user was asked.
  struct Run {
    bool programRan, written;
    int asked;
  };
  Run Open(const std::string& date, std::vector<int> answersGiven) {
    fs::remove(Mark());
    fs::remove(text::LocalPath("c:\\tw\\outside.txt"));
    core::ForceDir("c:\\tw\\");
    boxes.clear();
    answers = std::move(answersGiven);
    // Each opening is a new one: the leave's question comes once per open task.
    auto* commander = static_cast<TStepCommander*>(control->Commander());
    if (commander->Workspace()) commander->Workspace()->CloseTask();
    control->doCommand2("SetServerUrl serverurl=" + server->url());
    control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
    InitUser(date);
    const int asked = static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const std::string& box) {
      return box.find("是否允许此任务的脚本运行程序") != std::string::npos;
    }));
    return {fs::exists(Mark()), vcl::FileExists("c:\\tw\\outside.txt"), asked};
  }
};

TEST_F(TaskScriptTrustTest, ProgramsAndOutsideWritesWaitForTheUsersLeavePerPublication) {
  // Nobody answers and the host setting is absent: nothing runs, nothing is written, the user
  // is asked once while the task is open, and the log keeps why.
  Run run = Open("2026-12-13", {});
  EXPECT_FALSE(run.programRan);
  EXPECT_FALSE(run.written);
  EXPECT_EQ(run.asked, 1);
  const std::string refusal = "任务脚本未获允许，不能写入任务和单位目录以外的文件:";
  core::ReleaseLogger();
  const std::string log = core::file2str(core::GetPluginFolder() + "log.txt");
  EXPECT_NE(log.find("任务脚本未获允许，不能运行程序:touch " + Mark()), std::string::npos);
  EXPECT_NE(log.find(refusal), std::string::npos);

  struct Case {
    const char* name;
    std::string date;
    std::vector<int> answers;
    bool allowed;
    int asked;
  } cases[] = {
      {"allowed", "2026-12-13", {win::IDYES}, true, 1},
      {"remembered", "2026-12-13", {}, true, 0},
      // The server is part of the publication: one at another address is asked about.
      {"another publication is asked again", "2026-12-14", {win::IDNO}, false, 1},
      {"the refusal is remembered", "2026-12-14", {}, false, 0},
  };
  std::string date = "2026-12-13";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.date != date) StartServer(date = c.date);
    run = Open(c.date, c.answers);
    EXPECT_EQ(run.programRan, c.allowed);
    EXPECT_EQ(run.written, c.allowed);
    EXPECT_EQ(run.asked, c.asked);
  }
  // Headless, where no one answers, the host's setting allows; nothing is remembered for it.
  core::GetRpProperty().setbool(script::kTaskScriptsAllowedSetting, true);
  StartServer("2026-12-15");
  run = Open("2026-12-15", {});
  EXPECT_TRUE(run.programRan);
  EXPECT_TRUE(run.written);
  EXPECT_TRUE(core::GetRpProperty().getValueDef(std::string(script::kTaskScriptTrustPrefix) + kRoadId, "").ends_with("|no"));
}

// What runs under the leave is what was published: a script file of the cached task changed,
// added or removed since the install is another publication, asked about again, and nothing of it
// runs unasked. Once the folder holds what was published again, the leave holds again.
TEST_F(TaskScriptTrustTest, ScriptsChangedSinceTheInstallAreAskedAboutAgain) {
  ASSERT_TRUE(Open("2026-12-13", {win::IDYES}).programRan);
  const std::string script = core::file2str(OpenScript());
  const std::string extra = Installed() + "\\_script\\proc\\extra.spt";
  const std::string added = Installed() + "\\_script\\unit\\added.spt";
  struct Case {
    const char* name;
    std::function<void()> change, restore;
  } cases[] = {
      {"changed", [&] { core::str2file(script + "{ }", OpenScript()); }, [&] { core::str2file(script, OpenScript()); }},
      {"added",
       [&] {
         core::ForceDir(Installed() + "\\_script\\unit\\");
         core::str2file("", added);
       },
       [&] { vcl::DeleteFile(added); }},
      {"removed", [&] { vcl::DeleteFile(extra); }, [&] { core::str2file("begin\r\nend.\r\n", extra); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    Run run = Open("2026-12-13", {});
    EXPECT_EQ(run.asked, 1);
    EXPECT_FALSE(run.programRan);
    EXPECT_FALSE(run.written);
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const std::string& box) {
      return box.find("此任务的脚本与安装时收到的不同。") != std::string::npos;
    }));
    c.restore();
    run = Open("2026-12-13", {});
    EXPECT_EQ(run.asked, 0);
    EXPECT_TRUE(run.programRan);
  }
  core::ReleaseLogger();
  EXPECT_NE(core::file2str(core::GetPluginFolder() + "log.txt").find("任务脚本与安装时收到的不同:"), std::string::npos);

  // A folder installed before the script files were recorded is fetched again at its next
  // opening: its scripts come from the package once more and the leave given to it holds.
  std::optional<server::TTaskPublication> recorded = server::FindTaskPublication(Installed());
  ASSERT_TRUE(recorded && recorded->scripts);
  recorded->scripts.reset();
  server::RecordTaskPublication(Installed(), *recorded);
  core::str2file(script + "{ }", OpenScript());
  const int downloads = Downloads();
  Run run = Open("2026-12-13", {});
  EXPECT_EQ(Downloads(), downloads + 1);
  EXPECT_EQ(run.asked, 0);
  EXPECT_TRUE(run.programRan);
  EXPECT_EQ(core::file2str(OpenScript()), script);
  EXPECT_TRUE(server::FindTaskPublication(Installed())->scripts);
}

// A package may spell its script folder in another case; the scripts are read from it all the
// same, so a change there is asked about as well.
class TaskScriptFolderSpellingTest : public TaskScriptTrustTest {
 protected:
  std::string PublishedTask() override {
    const std::string task = TaskScriptTrustTest::PublishedTask();
    fs::rename(task + "/_script", task + "/_Script");
    return task;
  }
};

TEST_F(TaskScriptFolderSpellingTest, ScriptsChangedInAFolderSpelledOtherwiseAreAskedAboutAgain) {
  ASSERT_TRUE(Open("2026-12-13", {win::IDYES}).programRan);
  ASSERT_TRUE(fs::exists(text::LocalPath(Installed()) + "/_Script"));
  core::str2file(core::file2str(OpenScript()) + "{ }", OpenScript());
  Run run = Open("2026-12-13", {});
  EXPECT_EQ(run.asked, 1);
  EXPECT_FALSE(run.programRan);
  EXPECT_FALSE(run.written);
}

// A task never allowed (another publication on the same server) neither moves the task cache
// into a folder its scripts may write nor writes an allowed task's script there. Should the
// cache come to lie where its scripts reach (the page moved it there and away again), the
// allowed task's script it rewrote is asked about at the next opening and does not run unasked.
TEST_F(TaskScriptTrustTest, ATaskNeverAllowedCannotRunItsScriptUnderAnotherTasksLeave) {
  const std::string other = "{5D1F0B7A-0000-4000-8000-0000000000A1}.1";
  const std::string ownCache = TRpPlugInCommander::TaskCache().Root();
  // The cache is the process's: later tests find it where it was.
  struct RestoreRoot {
    std::string root;
    ~RestoreRoot() { TRpPlugInCommander::TaskCache().SetRoot(root); }
  } restore{ownCache};
  // A folder in the other task's own temporary folder, as its script names it.
  const std::string writableThere = "getTempPath() + 'c2\\'";
  const std::string evil =
      "'procedure onAfterOpen; begin str2file(''evil'', ''c:\\tw\\evil.txt''); end; begin end.'";
  // cache: the script's expression of a cache root.
  auto rewrite = [&](const std::string& cache) {
    return "  try\r\n    str2file(" + evil + ", " + cache + " + '" + kRoadId + "\\_script\\event\\onOpenTask.spt');\r\n"
           "  except\r\n  end;\r\n";
  };
  // The other task: the road task under another guid, whose open script tries both.
  const std::string copy = root() + "/other";
  fs::copy(std::string(TW_FIXTURES_DIR) + "/road", copy, fs::copy_options::recursive);
  std::string tsk = core::file2str(text::SystemPath(copy + "/Task.TSK"));
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"000000000029}", "0000000000A1}"},
                                 {"majorVersion=2", "majorVersion=1"},
                                 {"name=T29", "name=TA1"}})
    tsk.replace(tsk.find(from), from.size(), to);
  core::str2file(tsk, text::SystemPath(copy + "/Task.TSK"));
  fs::create_directories(copy + "/_script/event");
  core::str2file("procedure onAfterOpen;\r\nbegin\r\n  try\r\n    getWorkSpace().doCommand('settaskCachedir', " + writableThere +
                     ");\r\n  except\r\n  end;\r\n" + rewrite("'" + ownCache + "'") + rewrite(writableThere) + "end;\r\n\r\nbegin\r\nend.\r\n",
                 text::SystemPath(copy + "/_script/event/onOpenTask.spt"));
  server.reset();
  auto added = tw::testing::ReportServerProcess::Run({"--root", serverRoot, "--add-task", copy});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  tw::testing::ReportServerProcess::GrantUnits(serverRoot, other, "u1", {"U1"});
  StartServer("2026-12-13");
  const std::string writable = script::InstalledTaskTempFolder(server->url(), other) + "c2\\";
  auto openOther = [&] {
    boxes.clear();
    auto* commander = static_cast<TStepCommander*>(control->Commander());
    if (commander->Workspace()) commander->Workspace()->CloseTask();
    control->doCommand2("LoginTask taskid=" + other + ";userid=u1;password=s3cret;btype=0");
    control->doCommand2("InitUser serverurl=" + server->url() + ";taskid=" + other +
                        ";bbq=202405--;userid=U1;btype=0;username=一号单位;upid=;loginInfo=\"id=u1;pw=s3cret\"");
    ASSERT_NE(commander->Task(), nullptr);
    EXPECT_EQ(commander->Task()->GetTaskId(), other);
  };

  ASSERT_TRUE(Open("2026-12-13", {win::IDYES}).programRan);
  const std::string script = core::file2str(OpenScript());
  openOther();
  EXPECT_EQ(TRpPlugInCommander::TaskCache().Root(), ownCache);
  EXPECT_EQ(core::file2str(ownCache + kRoadId + "\\_script\\event\\onOpenTask.spt"), script);
  Run run = Open("2026-12-13", {});
  EXPECT_EQ(run.asked, 0);
  EXPECT_TRUE(run.programRan);

  // The page moves the cache where scripts may write otherwise and the task is installed there:
  // still the other task's script neither rewrites it nor moves the cache.
  control->doCommand2("settaskCachedir " + writable);
  ASSERT_TRUE(Open("2026-12-13", {}).programRan);
  openOther();
  EXPECT_EQ(TRpPlugInCommander::TaskCache().Root(), writable);
  EXPECT_EQ(core::file2str(writable + kRoadId + "\\_script\\event\\onOpenTask.spt"), script);
  // The page moves the cache back: there the other task's script rewrites the allowed task's.
  control->doCommand2("settaskCachedir " + ownCache);
  openOther();
  ASSERT_NE(core::file2str(writable + kRoadId + "\\_script\\event\\onOpenTask.spt"), script);
  control->doCommand2("settaskCachedir " + writable);
  vcl::DeleteFile("c:\\tw\\evil.txt");
  run = Open("2026-12-13", {});
  EXPECT_EQ(run.asked, 1);
  EXPECT_FALSE(vcl::FileExists("c:\\tw\\evil.txt"));
}

// Every host command a task script reaches through doCommand that takes a path, and the
// script's own functions beside them: without leave none of them changes a user's file outside
// the task's folders, nor another task's cached script or units' package, nor reads that
// package, and the task opens; with leave the same roads work. Its own folders need no leave.
class TaskScriptRoadsTest : public ServerStartUpTest {
 protected:
  struct Road {
    const char* name;
    std::string call;  // a statement of the open script
    std::string file;  // what the road changes from "mine" ("" for the cache root)
    // It changes the file, makes it, or makes it holding what it read ("mine").
    enum { kChanges, kMakes, kReads } kind = kChanges;
  };
  static std::string OtherTask() { return "{5D1F0B7A-0000-4000-8000-0000000000A1}.1"; }
  static std::string OwnUnits() { return core::GetUnitFilesFolder() + kRoadId + "\\"; }
  virtual std::vector<Road> Roads() const {
    const std::string id = kRoadId, user = "c:\\user\\";
    const std::string otherUnits = core::GetUnitFilesFolder() + OtherTask() + "\\202411--_U1_0.NDT";
    const std::string otherScript =
        core::GetBaseWorkFolder() + "tasksCache\\" + OtherTask() + "\\_script\\event\\onOpenTask.spt";
    return {
        {"pkg.dat", "getWorkSpace().doCommand('makeDataPackage', 'fn=c:\\user\\pkg.dat;needzip=false')", user + "pkg.dat"},
        {"load.dat",
         "getWorkSpace().doCommand('LoadBbhDataToFile', 'taskid=" + id +
             ";bbq=202405--;bbh=U9;btype=0;silent=true;fn=c:\\user\\load.dat')",
         user + "load.dat"},
        {"book.xlsx", "getWorkSpace().doCommand('Export', 'way=excel;reports=JB;fn=c:\\user\\book.xlsx')", user + "book.xlsx"},
        {"str.txt", "str2file('x', 'c:\\user\\str.txt')", user + "str.txt"},
        {"ran.txt", "execmd('touch " + text::LocalPath("c:\\user\\ran.txt") + "')", user + "ran.txt", Road::kMakes},
        // Tasks installed later would land there.
        {"cache root", "getWorkSpace().doCommand('settaskCachedir', 'c:\\user\\')", ""},
        // Another task's script in the cache, which would run under that task's leave.
        {"other script", "str2file('x', '" + otherScript + "')", otherScript},
        // Another task's cached unit package: read into the task's own units' folder, and written.
        {"other units read", "str2file(file2str('" + otherUnits + "'), '" + OwnUnits() + "read.NDT')",
         OwnUnits() + "read.NDT", Road::kReads},
        {"other units", "str2file('x', '" + otherUnits + "')", otherUnits},
    };
  }
  std::string PublishedTask() override {
    const std::string task = root() + "/published";
    fs::copy(std::string(TW_FIXTURES_DIR) + "/road", task, fs::copy_options::recursive);
    fs::create_directories(task + "/_script/event");
    std::string body;
    for (const Road& road : Roads()) body += "  try\r\n    " + road.call + ";\r\n  except\r\n  end;\r\n";
    core::str2file("procedure onAfterOpen;\r\nbegin\r\n" + body + "end;\r\n\r\nbegin\r\nend.\r\n",
                   text::SystemPath(task + "/_script/event/onOpenTask.spt"));
    return task;
  }
  // Opens the task with the user's and the other task's files in place; answers the roads whose
  // file changed.
  std::vector<std::string> Open() {
    for (const Road& road : Roads()) {
      if (road.file.empty()) continue;
      core::ForceDir(road.file.substr(0, text::FileNameStart(road.file)));
      if (road.kind == Road::kChanges) core::str2file("mine", road.file);
      else vcl::DeleteFile(road.file);
    }
    const std::string cacheRoot = TRpPlugInCommander::TaskCache().Root();
    control->doCommand2("SetServerUrl serverurl=" + server->url());
    control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
    InitUser("2026-12-13");
    std::vector<std::string> changed;
    auto& cache = TRpPlugInCommander::TaskCache();
    for (const Road& road : Roads()) {
      if (road.file.empty()) {
        if (cache.Root() != cacheRoot) changed.push_back(road.name);
        continue;
      }
      const bool mine = vcl::FileExists(road.file) && core::file2str(road.file) == "mine";
      if (road.kind == Road::kMakes ? vcl::FileExists(road.file) : mine == (road.kind == Road::kReads))
        changed.push_back(road.name);
    }
    cache.SetRoot(cacheRoot);
    return changed;
  }
  bool TaskOpen() {
    auto* commander = static_cast<TStepCommander*>(control->Commander());
    return commander->Task() && commander->Task()->GetTaskId() == kRoadId;
  }
  int Asked() const {
    return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const std::string& box) {
      return box.find("是否允许此任务的脚本运行程序") != std::string::npos;
    }));
  }
};

TEST_F(TaskScriptRoadsTest, NoRoadChangesAUsersFileWithoutLeaveAndTheTaskOpens) {
  EXPECT_EQ(Open(), std::vector<std::string>{});
  EXPECT_TRUE(TaskOpen());
}

TEST_F(TaskScriptRoadsTest, EveryRoadWorksWithLeave) {
  answers = {win::IDYES};
  EXPECT_EQ(Open(), (std::vector<std::string>{"pkg.dat", "load.dat", "book.xlsx", "str.txt", "ran.txt", "cache root",
                                              "other script", "other units read", "other units"}));
  EXPECT_TRUE(TaskOpen());
}

// The task's own folder and its own units' folder: written and read without a question.
class TaskScriptOwnFoldersTest : public TaskScriptRoadsTest {
 protected:
  std::vector<Road> Roads() const override {
    const std::string own = core::GetBaseWorkFolder() + "tasksCache\\" + kRoadId + "\\";
    return {
        {"own folder", "str2file('x', '" + own + "own.txt')", own + "own.txt", Road::kMakes},
        {"own units", "str2file('x', '" + OwnUnits() + "own.NDT')", OwnUnits() + "own.NDT", Road::kMakes},
        {"own units read", "str2file(file2str('" + OwnUnits() + "mine.NDT'), '" + own + "read.txt')", own + "read.txt",
         Road::kReads},
    };
  }
};

TEST_F(TaskScriptOwnFoldersTest, NeedNoQuestion) {
  core::ForceDir(OwnUnits());
  core::str2file("mine", OwnUnits() + "mine.NDT");
  EXPECT_EQ(Open(), (std::vector<std::string>{"own folder", "own units", "own units read"}));
  EXPECT_EQ(Asked(), 0);
  EXPECT_TRUE(TaskOpen());
}

// Another task's units' folder under the task's id in another case: the name leads there when
// the task has no folder of its own spelling, but it is not the task's own.
class TaskScriptCaseTwinTest : public TaskScriptRoadsTest {
 protected:
  std::vector<Road> Roads() const override {
    std::string twin = kRoadId;
    std::transform(twin.begin(), twin.end(), twin.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string file = "202411--_U1_0.NDT";
    const std::string own = core::GetBaseWorkFolder() + "tasksCache\\" + kRoadId + "\\";
    return {
        {"twin units read", "str2file(file2str('" + OwnUnits() + file + "'), '" + own + "read.txt')", own + "read.txt",
         Road::kReads},
        {"twin units", "str2file('x', '" + OwnUnits() + file + "')", core::GetUnitFilesFolder() + twin + "\\" + file},
    };
  }
};

TEST_F(TaskScriptCaseTwinTest, AreNeitherReadNorWrittenWithoutLeave) {
  ASSERT_FALSE(fs::exists(text::LocalPathAsWritten(OwnUnits())));
  EXPECT_EQ(Open(), std::vector<std::string>{});
  EXPECT_EQ(Asked(), 1);
  EXPECT_TRUE(TaskOpen());
}

// Another server lists a task under the id of the task installed from the first one. Opened
// without leave, its scripts find neither the first task's units' package nor what it kept in its
// temporary folder, by any road; the first task, opened again afterwards, still has both as its
// own. So too when the first task was installed before the units' folder's keeper was recorded
// (the parameter: the record is dropped after the first opening).
class TaskScriptOtherServerTest : public ServerStartUpTest, public ::testing::WithParamInterface<bool> {
 protected:
  static std::string Units() { return core::GetUnitFilesFolder() + kRoadId + "\\202405--_U1_0.NDT"; }
  // The installed task's folder, where the scripts leave what they read.
  static std::string Own() { return TRpPlugInCommander::TaskCache().Root() + kRoadId + "\\"; }
  // The open script of the task named who: it keeps its name in its temporary folder, then
  // copies the first task's kept file, the units' package and what extra names into its folder.
  static std::string Script(const std::string& who, const std::string& extra = {}) {
    auto copy = [&who](const std::string& from, const std::string& what) {
      return "  try\r\n    str2file(file2str(" + from + "), '" + Own() + who + "-" + what + ".txt');\r\n  except\r\n  end;\r\n";
    };
    return "procedure onAfterOpen;\r\nbegin\r\n  str2file('" + who + "', getTempPath() + '" + who + ".txt');\r\n" +
           copy("getTempPath() + 'X.txt'", "temp") + copy("getTempPath() + 'kept.txt'", "kept") +
           copy("'" + Units() + "'", "units") + extra +
           "end;\r\n\r\nbegin\r\nend.\r\n";
  }
  std::string PublishedTask() override { return RoadCopyWithOpenScript(root() + "/x", Script("X")); }
  // Opens the road task as the server at url lists it on the date; answers how often the user
  // was asked.
  int OpenFrom(const std::string& url, const std::string& date) {
    boxes.clear();
    auto* commander = static_cast<TStepCommander*>(control->Commander());
    if (commander->Workspace()) commander->Workspace()->CloseTask();
    control->doCommand2("SetServerUrl serverurl=" + url);
    control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
    control->doCommand2("InitUser serverurl=" + url + ";taskid=" + kRoadId + ";taskpublishdate=" + date +
                        ";bbq=202405--;userid=U1;btype=0;username=一号单位;upid=;loginInfo=\"id=u1;pw=s3cret\"");
    EXPECT_TRUE(commander->Task() && commander->Task()->GetTaskId() == kRoadId);
    return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const std::string& box) {
      return box.find("是否允许此任务的脚本运行程序") != std::string::npos;
    }));
  }
  // The second server, listing its own task under the road task's id, published on another day,
  // whose open script is M's with extra; none when it could not be made.
  std::unique_ptr<tw::testing::ReportServerProcess> SecondServer(const std::string& extra) {
    const std::string secondRoot = root() + "/second";
    auto added = tw::testing::ReportServerProcess::Run(
        {"--root", secondRoot, "--add-task", RoadCopyWithOpenScript(root() + "/m", Script("M", extra))});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    if (added.exitCode != 0) return nullptr;
    tw::testing::ReportServerProcess::AddUser(secondRoot, "u1", "s3cret", "Alice");
    tw::testing::ReportServerProcess::GrantUnits(secondRoot, kRoadId, "u1", {"U1"});
    const std::string listing = text::Utf8ToGbk(secondRoot + "/tasks/" + kRoadId + "/task.txt");
    std::string text = core::file2str(listing);
    core::str2file(text.substr(0, text.find("publishDate=")) + "publishDate=2026-12-14\r\n", listing);
    return std::make_unique<tw::testing::ReportServerProcess>(secondRoot, tw::testing::ServerLaunch{});
  }
  // What the open script copied into its folder ("" for nothing).
  static std::string Copied(const std::string& name) {
    return vcl::FileExists(Own() + name) ? core::file2str(Own() + name) : std::string();
  }
};

TEST_P(TaskScriptOtherServerTest, ReachesNothingOfTheFirstTasksWithoutLeave) {
  core::ForceDir(Units().substr(0, text::FileNameStart(Units())));
  core::str2file("figures", Units());
  ASSERT_EQ(OpenFrom(server->url(), "2026-12-13"), 0);
  ASSERT_EQ(Copied("X-temp.txt"), "X");
  ASSERT_EQ(Copied("X-units.txt"), "figures");
  const std::string firstTemp = script::InstalledTaskTempFolder(server->url(), kRoadId);
  ASSERT_TRUE(vcl::FileExists(firstTemp + "X.txt"));
  if (GetParam()) core::GetRpProperty().remove(server::kUnitsKeeperPrefix + kRoadId);

  // The second server lists its own task under the same id.
  const std::string reachTemp = "  try\r\n    str2file(file2str('" + firstTemp + "X.txt'), '" + Own() +
                                "M-first-temp.txt');\r\n  except\r\n  end;\r\n";
  // The page's command that loads the unit's package from a folder of saved ones, the units'
  // folders, as the script reaches it: it tells the first task's package no more than a missing one.
  const std::string probe = "  str2file(getWorkSpace().doCommand('LoadDataPackage', 'fndir=" + core::GetUnitFilesFolder() +
                            "'), '" + Own() + "M-cached.txt');\r\n";
  std::unique_ptr<tw::testing::ReportServerProcess> started = SecondServer(reachTemp + probe);
  ASSERT_TRUE(started);
  tw::testing::ReportServerProcess& second = *started;
  // A request of the first server fails in between.
  control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=wrong;btype=0");

  EXPECT_EQ(OpenFrom(second.url(), "2026-12-14"), 1);
  EXPECT_EQ(Copied("M-temp.txt"), "");
  EXPECT_EQ(Copied("M-first-temp.txt"), "");
  EXPECT_EQ(Copied("M-units.txt"), "");
  EXPECT_EQ(Copied("M-cached.txt"), "EXCEPTION 缓存数据不存在!");
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "读入缓存中的数据，将会覆盖当前的数据，确定吗?"), 0);
  // Its own temporary folder is its own.
  EXPECT_TRUE(vcl::FileExists(script::InstalledTaskTempFolder(second.url(), kRoadId) + "M.txt"));
  EXPECT_FALSE(vcl::FileExists(firstTemp + "M.txt"));
  EXPECT_EQ(core::file2str(Units()), "figures");

  // The first task again: its folders are still its own.
  for (const char* name : {"X-temp.txt", "X-units.txt"}) vcl::DeleteFile(Own() + name);
  EXPECT_EQ(OpenFrom(server->url(), "2026-12-13"), 0);
  EXPECT_EQ(Copied("X-temp.txt"), "X");
  EXPECT_EQ(Copied("X-units.txt"), "figures");
}

// The first task's folder left the cache (cleared by the person) before the second server's task
// came: the units' folder stays the first task's, stored packages being all that is left of it.
TEST_P(TaskScriptOtherServerTest, ReachesNothingOfTheFirstTasksOnceItsFolderLeftTheCache) {
  core::ForceDir(Units().substr(0, text::FileNameStart(Units())));
  core::str2file("figures", Units());
  ASSERT_EQ(OpenFrom(server->url(), "2026-12-13"), 0);
  ASSERT_EQ(Copied("X-units.txt"), "figures");
  if (GetParam()) core::GetRpProperty().remove(server::kUnitsKeeperPrefix + kRoadId);
  static_cast<TStepCommander*>(control->Commander())->Workspace()->CloseTask();
  fs::remove_all(text::LocalPath(Own()));

  std::unique_ptr<tw::testing::ReportServerProcess> second = SecondServer({});
  ASSERT_TRUE(second);
  EXPECT_EQ(OpenFrom(second->url(), "2026-12-14"), 1);
  EXPECT_EQ(Copied("M-units.txt"), "");
  EXPECT_EQ(core::file2str(Units()), "figures");
}

// The first server reached under another spelling of its address (its task fetched anew after
// the cache was cleared) is the same server: its task keeps its units' folder and what it kept in
// its temporary folder, without a question.
TEST_P(TaskScriptOtherServerTest, KeepsBothWhenItsServerIsSpelledAnotherWay) {
  core::ForceDir(Units().substr(0, text::FileNameStart(Units())));
  core::str2file("figures", Units());
  std::string url = server->url();
  url.replace(url.find("127.0.0.1"), 9, "localhost");
  ASSERT_EQ(OpenFrom(url, "2026-12-13"), 0);
  ASSERT_EQ(Copied("X-temp.txt"), "X");
  // What a script kept in the task's temporary folder.
  core::str2file("kept", script::InstalledTaskTempFolder(url, kRoadId) + "kept.txt");
  if (GetParam()) core::GetRpProperty().remove(server::kUnitsKeeperPrefix + kRoadId);
  auto* commander = static_cast<TStepCommander*>(control->Commander());
  commander->Workspace()->CloseTask();
  fs::remove_all(text::LocalPath(Own()));
  // A request fails in between.
  control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=wrong;btype=0");

  // Fetched anew from the same server, its host name written in capitals.
  url.replace(url.find("localhost"), 9, "LocalHost");
  EXPECT_EQ(OpenFrom(url, "2026-12-13"), 0);
  EXPECT_EQ(Copied("X-temp.txt"), "X");
  EXPECT_EQ(Copied("X-units.txt"), "figures");
  EXPECT_EQ(Copied("X-kept.txt"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Keeper, TaskScriptOtherServerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "RecordedAfterTheInstall" : "RecordedWithTheInstall";
                         });

}  // namespace
}  // namespace tw::host::testing
