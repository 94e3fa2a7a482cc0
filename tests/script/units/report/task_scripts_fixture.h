#pragma once
// The road task with the task scripts of the report_script fixture in its "_script" folder,
// run by the task's own script manager.
#include <string>

#include "model/task/task_scripts_seam.h"
#include "platform/text/win_path.h"
#include "script/script_test_kit.h"
#include "script/task_script_mgr.h"
#include "script/units/rptask/rptask_fixture.h"
#include "support/test_paths.h"

namespace tw::script::testing {

inline const std::string kReportScripts = std::string(TW_FIXTURES_DIR) + "/report_script/_script";

class TaskScriptsTest : public RpTaskTest {
 protected:
  void SetUp() override {
    RegisterTaskScripts();
    RpTaskTest::SetUp();
    core::copyDir(text::SystemPath(kReportScripts), TaskScriptFolder(kRoadDir), true);
    ReadTaskScripts();
    core::ForceDir("c:\\tw\\");
  }
  void TearDown() override {
    RpTaskTest::TearDown();
    model::SetTaskScriptsCreator({});
  }
  TrustedTaskScripts trusted_;
};

}  // namespace tw::script::testing
