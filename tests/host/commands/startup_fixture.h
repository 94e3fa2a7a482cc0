#pragma once
// The control with a plug-in commander whose table records every start-up step (and stands in
// for the commands of other groups), over the road task copied into a ".NRP" folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/logger.h"
#include "core/rp_property.h"
#include "host/commander/plugin_commander.h"
#include "host/control/library_start.h"
#include "host/control/vostrel_plugin.h"
#include "host/plugin/plugin_paths.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::host::testing {

inline constexpr const char* kRoadNrp = "C:\\tasks\\road.NRP";

// Records each step it runs; the real method runs after the record when there is one. Names in
// failing raise "步骤失败:" + name.
class TStepCommander : public TRpPlugInCommander {
 public:
  using TRpPlugInCommander::TRpPlugInCommander;

  const TCommandTable& Commands() const override { return Table(); }

  static const TCommandTable& Table() {
    static const TCommandTable table = [] {
      TCommandTable t(&PlugInCommands());
      for (const char* name :
           {"SetServerUrl", "SetSilent", "InitDatasetName", "SetCurrentBBh", "setDownloadDataSourcePath",
            "setXXbDataCopy", "setSubmitTag", "SetServerProperty", "SetServerVersion", "InitOpenTime", "clearExpCache",
            "GetLoginInfo", "SetSubFileMaxSize", "setHttpServerToactionRequest", "OpenTask", "SetPrebbq", "setRegInfo",
            "SetTaskInitParam", "setIgnorNeesSum", "SetReadOnly", "setViewReports", "loadCacheBBhDataParam", "loadData",
            "AddBbh", "SetTableRWPermission", "QueryLockInfo", "ClearData", "InitTCCache", "SetInitState",
            "makeDataPackage", "LoadDataPackage"}) {
        std::string key = name;
        t.AddCommand(key, [key](TRpBaseCommander& base, const std::string& params) {
          auto& c = static_cast<TStepCommander&>(base);
          c.steps.push_back(key + (c.InitDone() ? "+" : ""));
          if (c.failing.count(key)) throw core::Exception("步骤失败:" + key);
          if (const TCommandMethod* real = PlugInCommands().FindCommand(key)) (*real)(base, params);
        });
      }
      return t;
    }();
    return table;
  }

  std::vector<std::string> steps;
  std::set<std::string> failing;
};

class StartUpTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    core::ReleaseLogger();  // the log goes to this test's plug-in folder
    StartLibrary();
    // Rights come from the unit's permission, as on a real page: none is granted wholesale.
    model::TTask::SetAllRights(false);
    ASSERT_TRUE(core::ShellCopyOrMove(std::string(TW_FIXTURES_DIR) + "/road", kRoadNrp, false));
    previous_ = win::SetAnswerProvider([this](win::Question& q) {
      boxes.push_back(q.text);
      boxFlags.push_back(q.flags);
      int a = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return a;
    });
    control = NewControl();
    c = static_cast<TStepCommander*>(control->Commander());
  }
  // A control as the page makes it; its page commands and close requests are recorded.
  std::unique_ptr<TVostrelPlugin> NewControl() {
    auto made = std::make_unique<TVostrelPlugin>();
    made->MakeCommander = [](view::TRpWorkSpace* ws, TVostrelPlugin* owner) {
      return std::make_unique<TStepCommander>(ws, owner);
    };
    made->Callbacks.pageCommand = [this](const std::string& cmd, const std::string& param) {
      events.push_back(cmd + "|" + param);
    };
    made->Callbacks.closePage = [this] {
      ++closeRequests;
      return true;
    };
    made->doCommand2("setprogress null");
    made->doCommand2("refreshCmdCtrls");
    return made;
  }
  void TearDown() override {
    control.reset();
    win::SetAnswerProvider(previous_);
    model::TTask::SetAllRights(false);
    core::GetRpProperty().clear();
    core::ReleaseLogger();
    TempRootTest::TearDown();
  }

  // The test skin "blue" installed under the key, and the control's cool bar built from it.
  void ShowTestCoolBar(const std::string& skinKey) {
    const std::string folder = GetSkinFolder(skinKey);
    std::filesystem::create_directories(text::LocalPath(folder));
    std::filesystem::copy(std::string(TW_FIXTURES_DIR) + "/skins/blue", text::LocalPath(folder),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    control->SetShowCoolbar(true);
    control->BuildCoolBar(folder + "main.cfg");
  }

  std::unique_ptr<TVostrelPlugin> control;
  TStepCommander* c = nullptr;
  std::vector<std::string> boxes, events;
  std::vector<win::UINT> boxFlags;  // the flags of each box in boxes
  std::vector<int> answers;
  int closeRequests = 0;

 private:
  win::AnswerProvider previous_;
};

}  // namespace tw::host::testing
