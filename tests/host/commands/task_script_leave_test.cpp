// The leave a task's open script needs, as a user meets it with a task published on the report
// server: refusing (否 or Escape) leaves the task open and usable, the answer reaches another
// program at once, the leave belongs to the publication and not to what the task's folder says,
// a republish the same day is asked again, reading and posting outside wait for leave, a
// database connection is judged as the program it loads, names outside are neither listed nor
// tested unasked, and an open script that closes or replaces its own task goes on safely.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "core/rp_property.h"
#include "core/string_map.h"
#include "core/work_folders.h"
#include "host/commands/server_fixture.h"
#include "host/plugin/property_file.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/constants.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/timers.h"
#include "platform/win/window.h"
#include "script/task_script_trust.h"
#include "support/pump_until.h"
#include "support/x_session.h"

namespace tw::host::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kQuestion = "是否允许此任务的脚本运行程序";

class TaskScriptLeaveTest : public ServerStartUpTest {
 protected:
  // The open script's statements (CR LF between them).
  virtual std::string Script() const {
    return "  try\r\n    str2file('x', 'c:\\user\\out.txt');\r\n  except\r\n  end;\r\n";
  }
  std::string PublishedTask() override { return PublishCopy(root() + "/published", Script()); }
  // A copy of the road task with the open script.
  std::string PublishCopy(const std::string& task, const std::string& script) const {
    fs::remove_all(task);
    return RoadCopyWithOpenScript(task, "procedure onAfterOpen;\r\nbegin\r\n" + script + "end;\r\n\r\nbegin\r\nend.\r\n");
  }
  // Publishes the folder as the road task again, the server restarted over it.
  void Republish(const std::string& folder) {
    server.reset();
    fs::remove_all(serverRoot + "/tasks/" + kRoadId);
    auto added = tw::testing::ReportServerProcess::Run({"--root", serverRoot, "--add-task", folder});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot, tw::testing::ServerLaunch{});
  }
  // The publish date the server lists for the task now.
  std::string ListedDate() const {
    const std::string text = core::file2str(text::Utf8ToGbk(serverRoot + "/tasks/" + kRoadId + "/task.txt"));
    const size_t at = text.find("publishDate=") + 12;
    return text.substr(at, text.find('\r', at) - at);
  }
  int Asked() const {
    return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const std::string& box) {
      return box.find(kQuestion) != std::string::npos;
    }));
  }
  void OpenWith(std::vector<int> answersGiven, const std::string& date = "2026-12-13") {
    core::ForceDir("c:\\user\\");
    vcl::DeleteFile("c:\\user\\out.txt");
    boxes.clear();
    answers = std::move(answersGiven);
    // Each opening is a new one: the leave's question comes once per open task.
    if (Commander().Workspace()) Commander().Workspace()->CloseTask();
    control->doCommand2("SetServerUrl serverurl=" + server->url());
    control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
    InitUser(date);
  }
  // The task's own temporary folder, where its scripts find what a test leaves them.
  std::string OwnTemp() const {
    const std::string folder = script::InstalledTaskTempFolder(server->url(), kRoadId);
    core::ForceDir(folder);
    return folder;
  }
  TStepCommander& Commander() { return *static_cast<TStepCommander*>(control->Commander()); }
  bool TaskOpen() { return Commander().Task() && Commander().Task()->GetTaskId() == kRoadId; }
  std::string Remembered() const {
    return core::GetRpProperty().getValueDef(std::string(script::kTaskScriptTrustPrefix) + kRoadId, "");
  }
  std::string Log() {
    core::ReleaseLogger();
    return core::file2str(core::GetPluginFolder() + "log.txt");
  }
};

TEST_F(TaskScriptLeaveTest, RefusingLeavesTheTaskOpenAndUsableAndEscapeDecidesNothing) {
  struct Case {
    const char* name;
    int answer;
    bool remembered;
  } cases[] = {{"否", win::IDNO, true}, {"Escape", win::IDCANCEL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::GetRpProperty().remove(std::string(script::kTaskScriptTrustPrefix) + kRoadId);
    OpenWith({c.answer});
    EXPECT_EQ(Asked(), 1);
    // The question names what the script wants.
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const std::string& box) {
      return box.find(kQuestion) != std::string::npos && box.find("C:\\user\\out.txt") != std::string::npos;
    }));
    EXPECT_FALSE(vcl::FileExists("c:\\user\\out.txt"));
    // The task is open and works: a cell takes a value and answers it.
    ASSERT_TRUE(TaskOpen());
    control->doCommand2("SetCellValue rpt=JB;cell=B1;value=7");
    EXPECT_EQ(control->doCommand2("GetCellValue rpt=JB;cell=B1"), "7");
    EXPECT_EQ(Remembered().ends_with("|no"), c.remembered);
    // Opened again: a remembered refusal asks nothing; Escape asks again.
    OpenWith({});
    EXPECT_EQ(Asked(), c.remembered ? 0 : 1);
    EXPECT_TRUE(TaskOpen());
  }
}

TEST_F(TaskScriptLeaveTest, TheAnswerReachesAnotherProgramAtOnce) {
  OpenWith({win::IDYES});
  EXPECT_TRUE(vcl::FileExists("c:\\user\\out.txt"));
  // Another program started now reads the settings file: the answer is in it already.
  core::TStringMap second("\r\n", "=");
  LoadPropertyFile(second, core::GetPluginFolder() + "config.cfg");
  EXPECT_EQ(second.getValueDef(std::string(script::kTaskScriptTrustPrefix) + kRoadId, ""), Remembered());
  EXPECT_TRUE(Remembered().ends_with("|yes"));
  // And this program ending later keeps what the other wrote meanwhile.
  core::TStringMap other("\r\n", "=");
  LoadPropertyFile(other, core::GetPluginFolder() + "config.cfg");
  other.setValue(std::string(script::kTaskScriptTrustPrefix) + "{another}.1", "x|no");
  other.saveToFile(core::GetPluginFolder() + "config.cfg");
  ASSERT_TRUE(SaveGlobalProperties());
  core::TStringMap after("\r\n", "=");
  LoadPropertyFile(after, core::GetPluginFolder() + "config.cfg");
  EXPECT_EQ(after.getValueDef(std::string(script::kTaskScriptTrustPrefix) + "{another}.1", ""), "x|no");
}

// A copy of an allowed task, ids and publish mark included, in another folder (as a task never
// allowed could write into its own folder and open through InitPluginTaskDir): it is asked
// about, and refused while nobody answers.
TEST_F(TaskScriptLeaveTest, ACopyOfAnAllowedTaskIsAskedAbout) {
  OpenWith({win::IDYES});
  ASSERT_TRUE(TaskOpen());
  const std::string cached = Commander().Task()->TaskDir;
  ASSERT_TRUE(core::ShellCopyOrMove(cached, "C:\\tasks\\copy.NRP", false));
  vcl::DeleteFile("c:\\user\\out.txt");
  boxes.clear();
  control->doCommand2("InitPluginTaskDir serverurl=" + server->url() +
                      ";taskdir=C:\\tasks\\copy.NRP;bbq=202405--;userid=U1;btype=0;username=一号单位");
  EXPECT_EQ(Asked(), 1);
  EXPECT_FALSE(vcl::FileExists("c:\\user\\out.txt"));
}

// The same task published again the same day with another script: the client downloads it and
// asks again.
TEST_F(TaskScriptLeaveTest, ARepublishTheSameDayReachesTheClientAndAsksAgain) {
  auto publish = [&](const std::string& script) { Republish(PublishCopy(root() + "/republished", script)); };
  publish(Script());
  const std::string first = ListedDate();
  OpenWith({win::IDYES}, first);
  EXPECT_TRUE(vcl::FileExists("c:\\user\\out.txt"));
  publish(Script() + "  try\r\n    str2file('y', 'c:\\user\\second.txt');\r\n  except\r\n  end;\r\n");
  const std::string second = ListedDate();
  EXPECT_NE(second, first);
  const int downloads = Downloads();
  OpenWith({}, second);
  EXPECT_EQ(Downloads(), downloads + 1);
  EXPECT_EQ(Asked(), 1);
  EXPECT_FALSE(vcl::FileExists("c:\\user\\second.txt"));
}

// Two controls: the task open and allowed in the first, a new publication installed by the second
// and refused there. The first goes on running the scripts it was allowed with and has used; none
// of the new publication's runs under that leave, whichever event first reads it. (Its figures,
// placed by the earlier publication, are refused by the submission, which says so.)
class TaskScriptHeldTest : public TaskScriptLeaveTest {
 protected:
  std::string PublishedTask() override { return WithSubmitScript(TaskScriptLeaveTest::PublishedTask(), "first"); }
  // The folder with a submission script that writes its name outside.
  static std::string WithSubmitScript(const std::string& task, const std::string& name) {
    core::str2file("procedure onCanSubmitUser(id, name, bbq, type_, upid: string; var ignore: boolean);\r\n"
                   "begin\r\n  str2file('x', 'c:\\user\\" + name + ".txt');\r\nend;\r\n\r\nbegin\r\nend.\r\n",
                   text::SystemPath(task + "/_script/event/onSubmitData.spt"));
    return task;
  }
};

TEST_F(TaskScriptHeldTest, APublicationInstalledUnderAnOpenTaskDoesNotRunUnderItsLeave) {
  OpenWith({win::IDYES});
  ASSERT_TRUE(vcl::FileExists("c:\\user\\out.txt"));
  const std::string folder = Commander().Task()->TaskDir;
  // The submission's script is read and run once before the new publication comes.
  Commander().Workspace()->GetTabset().SelectReport("JB");
  ASSERT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  ASSERT_TRUE(vcl::FileExists("c:\\user\\first.txt"));
  vcl::DeleteFile("c:\\user\\first.txt");
  Republish(WithSubmitScript(PublishCopy(root() + "/second", Script()), "second"));
  std::unique_ptr<TVostrelPlugin> second = NewControl();
  answers = {win::IDNO};
  second->doCommand2("SetServerUrl serverurl=" + server->url());
  second->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
  InitUser(ListedDate(), second.get());
  auto* other = static_cast<TStepCommander*>(second->Commander());
  ASSERT_NE(other->Task(), nullptr);
  ASSERT_EQ(other->Task()->TaskDir, folder);
  ASSERT_NE(core::file2str(folder + "\\_script\\event\\onSubmitData.spt").find("second"), std::string::npos);
  ASSERT_TRUE(Remembered().ends_with("|no"));

  Commander().Workspace()->GetTabset().SelectReport("JB");
  // The server came back at another port, its sessions new.
  control->doCommand2("SetServerUrl serverurl=" + server->url());
  control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
  ASSERT_EQ(Commander().Task()->TaskDir, folder);
  boxes.clear();
  // The submission's script runs; the figures of the earlier publication then do not go.
  EXPECT_EQ(control->doCommand2("SubmitData silent=true"), "");
  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(boxes.front().starts_with("服务器上的任务已经重新发布")) << text::GbkToUtf8(boxes.front());
  EXPECT_TRUE(vcl::FileExists("c:\\user\\first.txt"));
  EXPECT_FALSE(vcl::FileExists("c:\\user\\second.txt"));
  other->Workspace()->CloseTask();
}

// A task opened from a local folder: its units' folder is never an installed task's, whatever
// id its files give, and its leave covers the scripts it held when allowed.
class TaskScriptLocalTest : public TaskScriptLeaveTest {
 protected:
  static std::string Units() { return core::GetUnitFilesFolder() + kRoadId + "\\202411--_U1_0.NDT"; }
  std::string Script() const override {
    return "  try\r\n    str2file('local', '" + Units() + "');\r\n  except\r\n  end;\r\n" + TaskScriptLeaveTest::Script();
  }
  void OpenLocal(const std::string& folder, std::vector<int> answersGiven) {
    core::ForceDir("c:\\user\\");
    vcl::DeleteFile("c:\\user\\out.txt");
    boxes.clear();
    answers = std::move(answersGiven);
    if (Commander().Workspace()) Commander().Workspace()->CloseTask();
    control->doCommand2("InitPluginTaskDir serverurl=" + server->url() + ";taskdir=" + folder +
                        ";bbq=202405--;userid=U1;btype=0;username=一号单位");
    ASSERT_TRUE(TaskOpen());
    ASSERT_EQ(Commander().Task()->TaskDir, folder);
  }
};

TEST_F(TaskScriptLocalTest, ALocalFolderNeverHasAnInstalledTasksUnits) {
  core::ForceDir(Units().substr(0, text::FileNameStart(Units())));
  OpenWith({win::IDNO});
  ASSERT_EQ(core::file2str(Units()), "local");  // the installed task's own
  core::str2file("mine", Units());
  ASSERT_TRUE(core::ShellCopyOrMove(Commander().Task()->TaskDir, "C:\\tasks\\copy.NRP", false));
  OpenLocal("C:\\tasks\\copy.NRP", {});
  EXPECT_EQ(core::file2str(Units()), "mine");
  EXPECT_EQ(Asked(), 1);
}

TEST_F(TaskScriptLocalTest, ALocalTasksLeaveCoversTheScriptsItHeldWhenAllowed) {
  const std::string folder = "C:\\temp\\local.NRP";
  PublishCopy(text::LocalPathAsWritten(folder), Script());
  const std::string script = folder + "\\_script\\event\\onOpenTask.spt";
  const std::string held = core::file2str(script);
  const std::string rewritten =
      "procedure onAfterOpen;\r\nbegin\r\n  str2file('y', 'c:\\user\\rewritten.txt');\r\nend;\r\n\r\nbegin\r\nend.\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> answers;
    int asked;
    bool ran, rewrittenRan;
  } cases[] = {
      {"allowed", held, {win::IDYES}, 1, true, false},
      {"remembered", held, {}, 0, true, false},
      // As a task never allowed could write it, the folder lying where every task's scripts write.
      {"rewritten", rewritten, {}, 1, false, false},
      {"held again", held, {}, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::str2file(c.text, script);
    vcl::DeleteFile("c:\\user\\rewritten.txt");
    OpenLocal(folder, c.answers);
    EXPECT_EQ(Asked(), c.asked);
    EXPECT_EQ(vcl::FileExists("c:\\user\\out.txt"), c.ran);
    EXPECT_EQ(vcl::FileExists("c:\\user\\rewritten.txt"), c.rewrittenRan);
  }
}

// A head that names a task twice (a "GUID=" of another task before its own "guid=") is read the
// one way on both sides: the server refuses to publish it and the client to open it.
TEST_F(TaskScriptLeaveTest, AHeadNamingTwoTasksIsRefusedOnBothSides) {
  const std::string forged = root() + "/forged";
  PublishCopy(forged, Script());
  const std::string file = text::SystemPath(forged + "/Task.TSK");
  std::string tsk = core::file2str(file);
  const size_t head = tsk.find("<head>\r\n") + 8;
  for (const char* key : {"GUID={00000000-0000-4000-8000-000000000001}\r\n", "Guid={00000000-0000-4000-8000-000000000001}\r\n"}) {
    SCOPED_TRACE(key);
    std::string text = tsk;
    text.insert(head, key);
    core::str2file(text, file);
    auto added = tw::testing::ReportServerProcess::Run({"--root", root() + "/forged-server", "--add-task", forged});
    EXPECT_NE(added.exitCode, 0);
    ASSERT_TRUE(core::ShellCopyOrMove(text::SystemPath(forged), "C:\\tasks\\forged.NRP", false));
    boxes.clear();
    control->doCommand2("InitPluginTaskDir taskdir=C:\\tasks\\forged.NRP;bbq=202405--;userid=U1;btype=0");
    EXPECT_FALSE(Commander().Task() && Commander().Task()->Guid == "{00000000-0000-4000-8000-000000000001}");
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const std::string& box) {
      return box.find("任务文件头重复:guid") != std::string::npos;
    }));
    core::DeleteFolderTree("C:\\tasks\\forged.NRP");
  }
}

// The head's lines are read the one way on both sides: a line with a CR more ("guid=G\r\r\n"), or
// one a NUL ends, names on the server the task the client opens.
TEST_F(TaskScriptLeaveTest, AHeadIsReadTheSameOnBothSides) {
  const std::string odd = root() + "/odd";
  PublishCopy(odd, Script());
  const std::string file = text::SystemPath(odd + "/Task.TSK");
  std::string tsk = core::file2str(file);
  const std::string guid = "guid={5D1F0B7A-0000-4000-8000-000000000029}\r\n";
  tsk.insert(tsk.find(guid) + guid.size() - 2, "\r");
  tsk.insert(tsk.find("\r\n", tsk.find("caption=")), std::string("\0tail", 5));
  core::str2file(tsk, file);
  Republish(odd);
  const std::string listing = core::file2str(text::Utf8ToGbk(serverRoot + "/tasks/" + kRoadId + "/task.txt"));
  EXPECT_NE(listing.find("\r\n" + guid), std::string::npos) << listing;
  EXPECT_NE(listing.find("caption=测试任务\r\n"), std::string::npos) << listing;
  OpenWith({});
  ASSERT_TRUE(TaskOpen());
  EXPECT_EQ(Commander().Task()->Guid, "{5D1F0B7A-0000-4000-8000-000000000029}");
  EXPECT_EQ(Commander().Task()->Caption, "测试任务");
}

// Reading a user's file and sending it anywhere but the task's own server waits for leave.
class TaskScriptPostTest : public TaskScriptLeaveTest {
 protected:
  std::string Script() const override {
    // Each request on its own: a page the server does not have fails its call.
    std::string script;
    for (const char* page : {"own.txt') + 'own", "other.txt') + 'leak"})
      script += std::string("  try\r\n    with THttpSession.create do\r\n      requestPageStr(file2str(getTempPath() + '") +
                page + "?s=' + file2str('c:\\user\\secret.txt'));\r\n  except\r\n  end;\r\n";
    return script;
  }
};

TEST_F(TaskScriptPostTest, ReadingAndPostingOutsideWaitForLeave) {
  tw::testing::ReportServerProcess other(root() + "/other", tw::testing::ServerLaunch{});
  core::str2file(server->url(), OwnTemp() + "own.txt");
  core::str2file(other.url(), OwnTemp() + "other.txt");
  core::ForceDir("c:\\user\\");
  core::str2file("hush", "c:\\user\\secret.txt");
  OpenWith({win::IDNO});
  EXPECT_NE(server->Log().find("/own"), std::string::npos);
  EXPECT_EQ(server->Log().find("hush"), std::string::npos);
  EXPECT_EQ(other.Log().find("/leak"), std::string::npos);
  EXPECT_TRUE(TaskOpen());
  const std::string log = Log();
  EXPECT_NE(log.find("任务脚本未获允许，不能读取任务和单位目录以外的文件:"), std::string::npos);
  EXPECT_NE(log.find("任务脚本未获允许，不能访问网址:" + other.url()), std::string::npos);
}

// A database connection loads a driver that makes the files and traces and loads the
// extensions its string names, whatever the text begins with: without leave none is made or
// loaded, however the string spells the task's own server; with leave the same connections work.
class TaskScriptConnectionTest : public TaskScriptLeaveTest {
 protected:
  // What comes before the driver's settings ("OWN" stands for the own server's address).
  static std::vector<std::string> Spellings() { return {"OWN=x;", "OWN?a=x;", "OWN#a=x;", "Description=OWN;", ""}; }
  static std::string Made(size_t spelling, const char* kind) {
    return "c:\\user\\" + std::to_string(spelling) + "." + kind;
  }
  std::string Script() const override {
    // The extension is the task's own: published in its folder.
    const std::string extension =
        text::LocalPath(TRpPlugInCommander::TaskCache().TaskFolder(kRoadId) + "\\mark.so");
    std::string script;
    for (size_t i = 0; i < Spellings().size(); ++i) {
      std::string before = "'" + Spellings()[i] + "' + ";
      if (const size_t own = before.find("OWN"); own != std::string::npos)
        before.replace(own, 3, "' + file2str(getTempPath() + 'own.txt') + '");
      script += "  try\r\n    with TADOConnection.create(" + before + "'Driver=SQLite3;Database=" +
                text::LocalPath(Made(i, "db")) + ";Tracefile=" + text::LocalPath(Made(i, "trace")) + ";LoadExt=" +
                extension + "') do begin ExecuteSQL('create table t(a)'); Free; end;\r\n  except\r\n  end;\r\n";
    }
    return script;
  }
  std::string PublishedTask() override {
    const std::string task = TaskScriptLeaveTest::PublishedTask();
    fs::copy_file(TW_MARK_EXTENSION, task + "/mark.so");
    return task;
  }
  void SetUp() override {
    TaskScriptLeaveTest::SetUp();
    // The driver manager finds the driver by its name in the test's own list.
    core::ForceDir("c:\\odbc\\");
    core::str2file("[SQLite3]\r\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\r\n", "c:\\odbc\\odbcinst.ini");
    setenv("ODBCSYSINI", text::LocalPath("c:\\odbc").c_str(), 1);
    setenv("ODBCINI", text::LocalPath("c:\\odbc\\odbc.ini").c_str(), 1);
    setenv("TW_MARK_FILE", text::LocalPath("c:\\odbc\\loaded").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"ODBCSYSINI", "ODBCINI", "TW_MARK_FILE"}) unsetenv(name);
    TaskScriptLeaveTest::TearDown();
  }
  // The files the connections made and whether the extension was loaded.
  std::vector<std::string> Effects() const {
    std::vector<std::string> effects;
    for (size_t i = 0; i < Spellings().size(); ++i)
      for (const char* kind : {"db", "trace"})
        if (vcl::FileExists(Made(i, kind))) effects.push_back(std::to_string(i) + "." + kind);
    if (vcl::FileExists("c:\\odbc\\loaded")) effects.push_back("loaded");
    return effects;
  }
};

TEST_F(TaskScriptConnectionTest, NothingIsMadeOrLoadedWithoutLeaveWhateverTheStringBeginsWith) {
  core::str2file(server->url(), OwnTemp() + "own.txt");
  // Escape: refused while the task is open, asked again at the next opening.
  OpenWith({win::IDCANCEL});
  EXPECT_EQ(Asked(), 1);
  EXPECT_EQ(Effects(), std::vector<std::string>{});
  EXPECT_TRUE(TaskOpen());
  EXPECT_NE(Log().find("任务脚本未获允许，不能运行程序:" + server->url() + "=x;Driver=SQLite3;Database="), std::string::npos);
  OpenWith({win::IDYES});
  std::vector<std::string> all;
  for (size_t i = 0; i < Spellings().size(); ++i)
    for (const char* kind : {"db", "trace"}) all.push_back(std::to_string(i) + "." + kind);
  all.push_back("loaded");
  EXPECT_EQ(Effects(), all);
}

// Listing a folder and testing a name are reads: outside the task's folders they wait for leave,
// and a refused one lists nothing and finds nothing there; the task's own folder needs no
// question. The script sends what it found to its own server, whose log shows it.
class TaskScriptNamesTest : public TaskScriptLeaveTest {
 protected:
  std::string PublishedTask() override {
    const std::string task = PublishCopy(root() + "/published", "");
    Plant(text::SystemPath(task) + "\\");
    core::str2file("procedure onAfterOpen;\r\nvar\r\n  dir, s: string;\r\n  list: TStringList;\r\n  i: integer;\r\n"
                   "begin\r\n  dir := file2str(getTempPath() + 'dir.txt');\r\n  s := '';\r\n  list := TStringList.Create;\r\n"
                   "  listFiles(dir, list, '', true, true, false);\r\n"
                   "  for i := 0 to list.Count - 1 do s := s + ExtractFileName(list[i]) + '.';\r\n  list.Free;\r\n"
                   "  if FileExists(dir + 'secret.txt') then s := s + 'file-there.';\r\n"
                   "  if DirectoryExists(dir + 'sub') then s := s + 'folder-there.';\r\n"
                   "  if GetFileModifyTime(dir + 'secret.txt') > 0 then s := s + 'time-there.';\r\n"
                   "  try\r\n    with THttpSession.create do requestPageStr(file2str(getTempPath() + 'own.txt') + 'names/' + s);\r\n"
                   "  except\r\n  end;\r\nend;\r\n\r\nbegin\r\nend.\r\n",
                   text::SystemPath(task + "/_script/event/onOpenTask.spt"));
    return task;
  }
  // A file and a folder the script looks for.
  static void Plant(const std::string& folder) {
    core::ForceDir(folder + "sub\\");
    core::str2file("x", folder + "sub\\kept.txt");
    core::str2file("hush", folder + "secret.txt");
  }
  // Opens the task with the script looking in the folder; answers what it posted.
  std::string Found(const std::string& folder, std::vector<int> answersGiven) {
    core::str2file(folder, OwnTemp() + "dir.txt");
    OpenWith(std::move(answersGiven));
    const std::string log = server->Log();
    const size_t at = log.rfind("/names/");
    return at == std::string::npos ? "not posted" : log.substr(at + 7, log.find(' ', at) - at - 7);
  }
};

TEST_F(TaskScriptNamesTest, NamesOutsideAreNeitherListedNorTestedWithoutLeave) {
  core::str2file(server->url(), OwnTemp() + "own.txt");
  Plant("c:\\user\\");
  const std::string all = "file-there.folder-there.time-there.";
  struct Case {
    const char* name;
    std::string folder;
    std::vector<int> answers;
    int asked;
    bool found;
  } cases[] = {
      {"own folder", TRpPlugInCommander::TaskCache().TaskFolder(kRoadId) + "\\", {}, 0, true},
      {"outside, refused", "c:\\user\\", {win::IDCANCEL}, 1, false},
      {"outside, allowed", "c:\\user\\", {win::IDYES}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string found = Found(c.folder, c.answers);
    EXPECT_EQ(Asked(), c.asked);
    for (const std::string& name : {std::string("secret.txt."), std::string("sub."), all})
      EXPECT_EQ(found.find(name) != std::string::npos, c.found) << found;
    EXPECT_TRUE(TaskOpen());
  }
  EXPECT_NE(Log().find("任务脚本未获允许，不能读取任务和单位目录以外的文件:"), std::string::npos);
}

// An open script that closes its own task, or shows another in its place, goes on safely: the
// task is freed only once its script has returned, and the leave's check keeps its own record.
class TaskScriptClosesItsTaskTest : public TaskScriptLeaveTest {
 protected:
  std::string Script() const override {
    const std::string own = core::GetBaseWorkFolder() + "tasksCache\\" + kRoadId;
    return "  getWorkSpace().closeTask('" + own + "');\r\n"
           "  try\r\n    str2file('x', 'c:\\user\\out.txt');\r\n  except\r\n  end;\r\n"
           "  str2file('closed', '" + own + "\\after.txt');\r\n";
  }
};

TEST_F(TaskScriptClosesItsTaskTest, TheScriptGoesOnAndTheCheckNamesItsTask) {
  OpenWith({});
  EXPECT_FALSE(vcl::FileExists("c:\\user\\out.txt"));
  // The script went on to its end after closing its task: its own folder is still its own.
  EXPECT_EQ(core::file2str(core::GetBaseWorkFolder() + "tasksCache\\" + kRoadId + "\\after.txt"), "closed");
  // Asked once, naming the task the server listed by its caption, as the person knows it (not
  // by its id).
  EXPECT_EQ(Asked(), 1);
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const std::string& box) {
    return box.find(kQuestion) != std::string::npos && box.find("任务“测试任务”的脚本要") != std::string::npos &&
           box.find(kRoadId) == std::string::npos;
  }));
  EXPECT_NE(Log().find("任务脚本未获允许，不能写入任务和单位目录以外的文件:"), std::string::npos);
}

// A script that does not catch the refusal: the person reads why in their own words.
class TaskScriptRefusalShownTest : public TaskScriptLeaveTest {
 protected:
  std::string Script() const override { return "  str2file('x', 'c:\\user\\out.txt');\r\n"; }
};

TEST_F(TaskScriptRefusalShownTest, TheRefusalAfterNoIsShownInTheUsersWords) {
  OpenWith({win::IDNO});
  EXPECT_FALSE(vcl::FileExists("c:\\user\\out.txt"));
  std::string shown;
  for (const std::string& box : boxes) shown += box + "\n";
  EXPECT_NE(shown.find("无法创建文件\"c:\\user\\out.txt\"：没有写入权限"), std::string::npos) << text::GbkToUtf8(shown);
  EXPECT_EQ(shown.find("can not create file"), std::string::npos) << text::GbkToUtf8(shown);
}

class TaskScriptShowsAnotherTaskTest : public TaskScriptLeaveTest {
 protected:
  std::string Script() const override {
    return "  getWorkSpace().showTask('" + std::string(kRoadNrp) + "');\r\n"
           "  try\r\n    str2file('y', 'c:\\user\\after.txt');\r\n  except\r\n  end;\r\n";
  }
};

// Without leave the other task's folder cannot be read for the script: the script goes on and
// writes nothing outside; with leave the other task is shown and the script goes on under the
// leave of its own task.
TEST_F(TaskScriptShowsAnotherTaskTest, TheScriptGoesOnUnderItsOwnLeave) {
  OpenWith({win::IDNO});
  EXPECT_FALSE(vcl::FileExists("c:\\user\\after.txt"));
  EXPECT_NE(Log().find("任务脚本未获允许，不能读取任务和单位目录以外的文件:"), std::string::npos);
  core::GetRpProperty().remove(std::string(script::kTaskScriptTrustPrefix) + kRoadId);
  OpenWith({win::IDYES});
  ASSERT_NE(Commander().Task(), nullptr);
  EXPECT_EQ(Commander().Task()->TaskDir, kRoadNrp);
  EXPECT_EQ(core::file2str("c:\\user\\after.txt"), "y");
}

// The same refusals on the desktop: the question is a real window the person answers with the
// mouse (否) or the keyboard (Escape); the task is open and shown afterwards.
class TaskScriptLeaveDesktopTest : public TaskScriptLeaveTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!x_.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(win::StartDesktop(x_.Display().c_str()));
    TaskScriptLeaveTest::SetUp();
    // The person answers on the screen.
    win::SetAnswerProvider({});
  }
  void TearDown() override {
    if (x_.Display().empty()) return;
    TaskScriptLeaveTest::TearDown();
    win::StopDesktop();
  }
  // While the start-up runs, the question's window gets the answer once it shows; any other box
  // is acknowledged with Return.
  struct Answering {
    std::string display;
    bool byKey;
    int questions = 0;
    std::vector<std::unique_ptr<tw::testing::XProgram>> programs{};
    win::HWND handled = nullptr;
  };
  static inline Answering* answering_ = nullptr;
  static void AnswerWhenShown(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    Answering& a = *answering_;
    if (!a.programs.empty() && !a.programs.back()->Finished()) return;
    win::ForEachThreadWindow(0, [&](win::HWND box) {
      if (box == a.handled || win::GetClassNameString(box) != "TwMessageBox" || !win::IsWindowVisible(box) ||
          !win::DesktopWindowId(box))
        return true;
      a.handled = box;
      std::vector<std::string> argv{"xdotool"};
      if (win::HWND no = win::GetDlgItem(box, win::IDNO)) {
        ++a.questions;
        if (a.byKey) {
          argv.insert(argv.end(), {"key", "Escape"});
        } else {
          win::RECT r;
          win::GetClientRect(no, &r);
          win::POINT p{r.right / 2, r.bottom / 2};
          win::ClientToScreen(no, &p);
          argv.insert(argv.end(), {"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
        }
      } else {
        argv.insert(argv.end(), {"key", "Return"});
      }
      a.programs.push_back(std::make_unique<tw::testing::XProgram>(argv, a.display));
      return false;
    });
  }
  tw::testing::XvfbServer x_;
};

TEST_F(TaskScriptLeaveDesktopTest, RefusingByMouseOrEscapeLeavesTheTaskOpenOnTheScreen) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Escape" : "否");
    core::GetRpProperty().remove(std::string(script::kTaskScriptTrustPrefix) + kRoadId);
    Answering answering{x_.Display(), byKey};
    answering_ = &answering;
    const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 50, AnswerWhenShown);
    OpenWith({});
    win::KillTimer(nullptr, timer);
    for (auto& program : answering.programs) EXPECT_TRUE(tw::testing::PumpUntil([&] { return program->Finished(); }));
    answering_ = nullptr;
    EXPECT_EQ(answering.questions, 1);
    EXPECT_FALSE(vcl::FileExists("c:\\user\\out.txt"));
    // Open, shown, and working.
    ASSERT_TRUE(TaskOpen());
    ASSERT_NE(Commander().Workspace(), nullptr);
    EXPECT_TRUE(win::IsWindowVisible(Commander().Workspace()->Handle()));
    control->doCommand2("SetCellValue rpt=JB;cell=B1;value=7");
    EXPECT_EQ(control->doCommand2("GetCellValue rpt=JB;cell=B1"), "7");
    // 否 is remembered; Escape decided nothing.
    EXPECT_EQ(Remembered().ends_with("|no"), !byKey);
  }
}

}  // namespace
}  // namespace tw::host::testing
