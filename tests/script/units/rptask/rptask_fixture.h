#pragma once
// The road fixture task (tests/fixtures/road) opened in the sandbox with a two-level code group
// "DQ" in its resource folder and the units U1, U2 of May and U3 of June (both periods listed), and a runner for
// scripts with the task as their context (or none, as the plug-in's own scripts run). Scripts
// report through the test kit's Note.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "engine/calc/task_calc_engine.h"
#include "model/api/task_interfaces.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/task/data/xxb.h"
#include "model/task/task.h"
#include "script/script_engine.h"
#include "script/script_test_kit.h"
#include "script/task_script_mgr.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::script::testing {

inline const std::string kRoadFixture = std::string(TW_FIXTURES_DIR) + "/road";
inline constexpr const char* kRoadDir = "C:\\tasks\\road";

// Script helpers every test script may use.
inline constexpr const char* kScriptHelpers =
    "function B(v :boolean):string; begin if v then Result := 'T' else Result := 'F'; end;\r\n"
    "function N(o :TObject):string; begin if o = nil then Result := 'nil' else Result := 'obj'; end;\r\n";

class RpTaskTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    engine::RegisterCalcEngine();
    ASSERT_TRUE(core::ShellCopyOrMove(kRoadFixture, kRoadDir, false));
    WriteLocal("c/tasks/road/_Resource/DQ.COD",
               "2\t2\r\n01\t东区\r\n0101\t东一\r\n0102\t东二\r\n02\t西区\r\n");
    task = std::make_unique<model::TTask>();
    task->LoadFromFolder(kRoadDir, nullptr, true, true);
    task->AddBbhFields("202405--", "U1", "0", "一号单位", "");
    task->AddBbhFields("202405--", "U2", "0", "二号单位", "U1");
    task->AddBbhFields("202406--", "U3", "9", "三号单位", "");
    task->Xxb()->AddBbq("202405--");
    task->Xxb()->AddBbq("202406--");
    task->SelectBbh("202405--", "U1", "0");
    intf = task->GetITask(false);
  }
  void TearDown() override {
    intf = nullptr;
    if (task) task->SetScripts(nullptr);
    scripts_.reset();
    task.reset();
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    TempRootTest::TearDown();
  }

  // Runs "helpers + declarations + begin body end." on an engine whose context is the task
  // (or none); the notes, then the run's messages when there were any.
  std::vector<std::string> Run(const std::string& body, const std::string& decls = "", bool forTask = true) {
    RegisterTestKit();
    Notes().clear();
    TScriptEngine engine;
    engine.SetContext(forTask ? task.get() : nullptr);
    const std::string text = std::string(kScriptHelpers) + decls + "begin\r\n" + body + "\r\nend.\r\n";
    EXPECT_TRUE(engine.Compile(text)) << engine.MessagesText();
    engine.Run();
    std::vector<std::string> notes = Notes();
    if (!engine.MessagesText().empty()) notes.push_back(engine.MessagesText());
    return notes;
  }

  // Gives the task a script manager over its script folder as the test has filled it: a manager
  // reads the folder once, when it is made.
  void ReadTaskScripts() {
    task->SetScripts(nullptr);
    scripts_ = std::make_unique<TScriptTaskMgr>(TaskScriptFolder(kRoadDir), task.get());
    task->SetScripts(scripts_.get());
  }

  std::unique_ptr<model::TTask> task;
  std::unique_ptr<TScriptTaskMgr> scripts_;
  core::Ref<model::ITask> intf;
};

}  // namespace tw::script::testing
