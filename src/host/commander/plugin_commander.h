#pragma once
// TRpPlugInCommander: the control's command interpreter. It adds to the base commander the
// commands that need the report server, the page and the local task cache, the start-up
// commands, the accelerators, the "exe" notice before each command and the background job
// thread. The control makes one with its workspace and frees it.
#include <functional>
#include <memory>
#include <string>

#include "core/ref.h"
#include "host/commander/base_commander.h"
#include "host/progress/plugin_progress.h"

namespace tw::core {
class TJobThread;
}
namespace tw::server {
class TRpServer;
}
namespace tw::ui {
class TAccelTable;
}

namespace tw::host {

class TVostrelPlugin;

// Commands that send no "exe" notice: the lower-cased name occurs in this text.
inline constexpr const char* kQuietCommands =
    "getstates,getobjinfo,qs,listserverdata,sumchild,inittccache,initservercodes,qsdata,setinitstate,"
    "balancewayselect,hasbbhdata,setcanrbfocuscell,setcmd";

class TRpPlugInCommander : public TRpBaseCommander {
 public:
  TRpPlugInCommander(view::TRpWorkSpace* workspace, TVostrelPlugin* control);
  ~TRpPlugInCommander() override;

  const TCommandTable& Commands() const override;
  static const TCommandTable& PlugInCommands();

  // Disables the control's window while the command runs and tells the page "exe" first.
  void Execute(vcl::TObject* sender, const std::string& command, std::string& result) override;
  bool IsCheckedByName(const std::string& name, const std::string& params) override;

  // ---- parts
  void SetProgress(core::Ref<TPluginProgress> progress);
  TPluginProgress* Progress() const { return progress_.get(); }
  server::TRpServer& Server() { return *server_; }
  ui::TAccelTable& AccelTable() { return *accelTable_; }
  core::TJobThread& JobThread() { return *jobThread_; }
  TVostrelPlugin* Control() const { return control_; }
  // The page-command callback (the control's FirePageCmdEvent).
  std::function<void(const std::string& text)> PageCommand;

  // The control's canClose: posts pending edits; without changes true; else asks
  // "数据已改变是否需要上报?" (Yes submits first, No closes, Cancel keeps the page).
  bool CloseQuestion();

  // The "exe" notice and boxes show passwords as "***".
  static std::string HidePasswords(const std::string& params);

  // ---- state of the start-up and task commands
  bool Changed = false;
  bool Loading = false;
  std::string TaskId, TaskPublishDate;
  int PackageSizeLimit = 10;
  bool NewTransferProtocol = false;
  double ServerVersion = 0;

 private:
  TVostrelPlugin* control_;
  core::Ref<TPluginProgress> progress_;
  std::unique_ptr<server::TRpServer> server_;
  std::unique_ptr<ui::TAccelTable> accelTable_;
  std::unique_ptr<core::TJobThread> jobThread_;
};

}  // namespace tw::host
