// A task published on the report server whose open script runs a program and writes a file
// outside its folders: refused until the user allows the task, asked once per publication (server,
// listed id, package) and remembered; headless without an answer the host setting decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "core/rp_property.h"
#include "host/commands/server_fixture.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/constants.h"
#include "script/task_script_trust.h"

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
    return task;
  }
  std::string Mark() const { return root() + "/program-ran"; }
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

// Every host command a task script reaches through doCommand that takes a path, and the
// script's own functions beside them: without leave none of them changes a user's file outside
// the task's folders, and the task opens; with leave the same roads work.
class TaskScriptRoadsTest : public ServerStartUpTest {
 protected:
  struct Road {
    const char* name;
    std::string call;  // a statement of the open script
  };
  static std::vector<Road> Roads() {
    const std::string id = kRoadId;
    return {
        {"pkg.dat", "getWorkSpace().doCommand('makeDataPackage', 'fn=c:\\user\\pkg.dat;needzip=false')"},
        {"load.dat", "getWorkSpace().doCommand('LoadBbhDataToFile', 'taskid=" + id +
                         ";bbq=202405--;bbh=U9;btype=0;silent=true;fn=c:\\user\\load.dat')"},
        {"book.xlsx", "getWorkSpace().doCommand('Export', 'way=excel;reports=JB;fn=c:\\user\\book.xlsx')"},
        {"str.txt", "str2file('x', 'c:\\user\\str.txt')"},
        {"ran.txt", "execmd('touch " + std::string() + "RAN')"},
        // Tasks installed later would land there.
        {"cache root", "getWorkSpace().doCommand('settaskCachedir', 'c:\\user\\')"},
    };
  }
  std::string PublishedTask() override {
    const std::string task = root() + "/published";
    fs::copy(std::string(TW_FIXTURES_DIR) + "/road", task, fs::copy_options::recursive);
    fs::create_directories(task + "/_script/event");
    std::string body;
    for (const Road& road : Roads()) {
      std::string call = road.call;
      const size_t ran = call.find("RAN");
      if (ran != std::string::npos) call.replace(ran, 3, text::LocalPath("c:\\user\\ran.txt"));
      body += "  try\r\n    " + call + ";\r\n  except\r\n  end;\r\n";
    }
    core::str2file("procedure onAfterOpen;\r\nbegin\r\n" + body + "end;\r\n\r\nbegin\r\nend.\r\n",
                   text::SystemPath(task + "/_script/event/onOpenTask.spt"));
    return task;
  }
  // Opens the task with the user's files in place; answers the roads whose file changed.
  std::vector<std::string> Open() {
    core::ForceDir("c:\\user\\");
    for (const Road& road : Roads())
      if (std::string(road.name) != "ran.txt") core::str2file("mine", std::string("c:\\user\\") + road.name);
    fs::remove(text::LocalPath("c:\\user\\ran.txt"));
    const std::string cacheRoot = TRpPlugInCommander::TaskCache().Root();
    control->doCommand2("SetServerUrl serverurl=" + server->url());
    control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
    InitUser("2026-12-13");
    std::vector<std::string> changed;
    auto& cache = TRpPlugInCommander::TaskCache();
    if (cache.Root() == "c:\\user\\") changed.push_back("cache root");
    cache.SetRoot(cacheRoot);
    for (const Road& road : Roads()) {
      if (std::string(road.name) == "cache root") continue;
      const std::string file = std::string("c:\\user\\") + road.name;
      const bool mine = vcl::FileExists(file) && core::file2str(file) == "mine";
      if (std::string(road.name) == "ran.txt" ? vcl::FileExists(file) : !mine) changed.push_back(road.name);
    }
    return changed;
  }
  bool TaskOpen() {
    auto* commander = static_cast<TStepCommander*>(control->Commander());
    return commander->Task() && commander->Task()->GetTaskId() == kRoadId;
  }
};

TEST_F(TaskScriptRoadsTest, NoRoadChangesAUsersFileWithoutLeaveAndTheTaskOpens) {
  EXPECT_EQ(Open(), std::vector<std::string>{});
  EXPECT_TRUE(TaskOpen());
}

TEST_F(TaskScriptRoadsTest, EveryRoadWorksWithLeave) {
  answers = {win::IDYES};
  EXPECT_EQ(Open(), (std::vector<std::string>{"cache root", "pkg.dat", "load.dat", "book.xlsx", "str.txt", "ran.txt"}));
  EXPECT_TRUE(TaskOpen());
}

}  // namespace
}  // namespace tw::host::testing
