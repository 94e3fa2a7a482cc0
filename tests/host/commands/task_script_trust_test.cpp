// A task published on the report server whose open script runs a program and writes a file
// outside its folders: refused until the user allows the task, asked once per publish date and
// remembered; headless without an answer the host setting decides.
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
    control->doCommand2("SetServerUrl serverurl=" + server->url());
    control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
    InitUser(date);
    const int asked = static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const std::string& box) {
      return box.find("的脚本要运行程序或写入任务目录以外的文件") != std::string::npos;
    }));
    return {fs::exists(Mark()), vcl::FileExists("c:\\tw\\outside.txt"), asked};
  }
};

TEST_F(TaskScriptTrustTest, ProgramsAndOutsideWritesWaitForTheUsersLeavePerPublishDate) {
  // Nobody answers and the host setting is absent: nothing runs, nothing is written, the user
  // hears why and the log keeps it.
  Run run = Open("2026-12-13", {});
  EXPECT_FALSE(run.programRan);
  EXPECT_FALSE(run.written);
  EXPECT_EQ(run.asked, 2);
  const std::string refusal = "任务脚本未获允许，不能写入任务和单位目录以外的文件:c:\\tw\\outside.txt";
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                          [&](const std::string& box) { return box.find(refusal) != std::string::npos; }));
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
      {"a new publication is asked again", "2026-12-14", {win::IDNO}, false, 1},
      {"the refusal is remembered", "2026-12-14", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.date != "2026-12-13") StartServer(c.date);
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
  EXPECT_EQ(core::GetRpProperty().getValueDef(std::string(script::kTaskScriptTrustPrefix) + kRoadId, ""),
            "2026-12-14|no");
}

}  // namespace
}  // namespace tw::host::testing
