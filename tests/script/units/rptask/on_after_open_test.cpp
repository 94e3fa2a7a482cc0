// A task script fired as the host fires it after opening the task: onOpenTask.onAfterOpen of
// the task folder's "_script", run by the task's own script manager, writes what it sees of
// the task through "RpTask"; the file must match the model.
#include <gtest/gtest.h>

#include "model/defs/codes/code.h"
#include "model/task/task_scripts_seam.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "script/script_test_kit.h"
#include "script/task_script_mgr.h"
#include "script/units/rptask/rptask_fixture.h"
#include "support/test_paths.h"

namespace tw::script::testing {
namespace {

const std::string kScripts = std::string(TW_FIXTURES_DIR) + "/rptask_script/_script";

class OnAfterOpenTest : public RpTaskTest {
 protected:
  void SetUp() override {
    RegisterTaskScripts();
    RpTaskTest::SetUp();
    core::copyDir(text::SystemPath(kScripts), TaskScriptFolder(kRoadDir), true);
    ReadTaskScripts();
    core::ForceDir("c:\\tw\\");
  }
  void TearDown() override {
    RpTaskTest::TearDown();
    model::SetTaskScriptsCreator({});
  }
  TrustedTaskScripts trusted_;
};

TEST_F(OnAfterOpenTest, TheScriptWritesPeriodsUnitsAndCodesAsTheModelHasThem) {
  model::ITaskScripts* scripts = task->GetScriptMgr();
  ASSERT_NE(scripts, nullptr);
  ASSERT_TRUE(scripts->HasEvent("onOpenTask", "onAfterOpen"));
  model::TScriptEventArgs none;
  scripts->Run("onOpenTask", "onAfterOpen", none);

  std::string expected = "unit U1 0 一号单位\r\n";
  const int units[] = {2, 1};  // U1, U2 in May; U3 in June
  ASSERT_EQ(intf->getBbqCount(), 2);
  for (int i = 0; i < intf->getBbqCount(); ++i) {
    const std::string bbq = intf->getBbq(i);
    expected += "period " + bbq + " " + intf->getBbqDisplayText(bbq) + " " + std::to_string(units[i]) + "\r\n";
  }
  const model::TCode* group = task->FindCode("DQ");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->count(), 4);
  for (int i = 0; i < group->count(); ++i) {
    const std::string code = group->getCode(i);
    expected += "code " + code + " " + group->GetCodeTextByindex(i) + " [" + group->getCodeParent(code) + "]\r\n";
  }
  EXPECT_EQ(vcl::ReadFileBytes("c:\\tw\\rptask.txt"), expected);
  EXPECT_EQ(intf->getCurrentBbq(), "202406--");  // the script's last period stays current
}

}  // namespace
}  // namespace tw::script::testing
