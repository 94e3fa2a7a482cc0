/*
 * Gives the values pool its view of the commander and a way back to the interface thread. Most
 * answers are read from the commander at the time of the call, so the commander must outlive the
 * host. Posted work is queued under a mutex and announced by a message to a hidden window, whose
 * WndProc runs it on the thread that owns the window. Background work that needs its own
 * connection gets a new TRpServer filled from the commander's.
 */
#include "host/commander/values_pool_host.h"

#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "core/job_thread.h"
#include "host/commander/plugin_commander.h"
#include "model/defs/task_vocabulary.h"
#include "model/task/task.h"
#include "platform/win/constants.h"
#include "platform/win/messages.h"
#include "server/rp_server.h"
#include "server/values/value_commands.h"
#include "server/values/values_pool_host.h"
#include "ui/window.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

constexpr win::UINT kRunPosted = 0x8000 + 0x51;  // an application message

// A hidden window whose message runs the work that other threads posted.
class TPostedWork : public ui::TWindow {
 public:
  TPostedWork() : TWindow(nullptr, 0, win::WS_POPUP) {}
  ~TPostedWork() override {
    // Work still queued when the window goes is dropped without being run.
    std::lock_guard<std::mutex> lock(mutex_);
    work_.clear();
  }
  void Post(std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_.push_back(std::move(work));
    }
    // Each Post sends a message, but one message may run several queued items; a later one then
    // finds the queue empty and does nothing.
    win::PostMessage(Handle(), kRunPosted, 0, 0);
  }
  void WndProc(ui::TMessage& m) override {
    if (m.Msg != kRunPosted) {
      TWindow::WndProc(m);
      return;
    }
    std::deque<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The queue is swapped out so that the work runs without the lock. An item may then call
      // Post itself without blocking on the mutex, and its new work waits for the next message.
      work.swap(work_);
    }
    for (auto& w : work) w();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
};

class TValuesPoolHost : public server::IValuesPoolHost {
 public:
  explicit TValuesPoolHost(TRpPlugInCommander& c) : c_(c), posted_(ui::TWindow::Make<TPostedWork>()) {}

  bool IsLoading() override { return c_.Loading; }
  std::string TaskId() override {
    model::TTask* task = c_.Task();
    return task ? task->GetTaskId() : c_.TaskId;
  }
  double ServerVersion() override { return c_.ServerVersion; }
  bool NewTransferProtocol() override { return c_.NewTransferProtocol; }
  std::string ExecuteCommand(const std::string& command) override {
    std::string result;
    c_.Execute(nullptr, command, result);
    return result;
  }
  server::TRpServer* Server() override { return &c_.Server(); }
  // The address and secure flag go first: changing them resets what follows.
  std::unique_ptr<server::TRpServer> CloneServer() override {
    server::TRpServer& s = c_.Server();
    auto copy = std::make_unique<server::TRpServer>();
    copy->SetServerUrl(s.ServerUrl());
    copy->SetSecure(s.Secure());
    copy->SetProxyHost(s.ProxyHost());
    copy->SetProxyPort(s.ProxyPort());
    copy->SetProxyUser(s.ProxyUser());
    copy->SetProxyPassword(s.ProxyPassword());
    copy->SetTaskId(s.TaskId());
    // The account comes from the commander, while the remaining login information is taken over
    // from its server object.
    copy->SetLoginAccount(c_.LoginId, c_.LoginPassword);
    copy->TakeLoginInformation(s);
    copy->SetDatasetName(s.DatasetName());
    copy->SetCurrentUnit(s.CurrentUnitId(), s.CurrentUnitType(), "", "");
    copy->SetDownloadSourcePath(s.DownloadSourcePath());
    return copy;
  }
  std::string DatasetName() override { return c_.Workspace() ? c_.Workspace()->DataSetName() : std::string(); }
  bool DataLoaded() override { return c_.DataLoaded; }
  model::TTask* OpenTask() override { return c_.Task(); }
  void DownloadCachedData(server::TRpServer& server, const server::TBbhDownLoadDataParam& param) override {
    server::DownloadUnitsBatch(server, param);
  }
  void DownloadCellFile(server::TRpServer& server, const model::TDownCellFileParam& param) override {
    server::DownloadCellFileData(server, param);
  }
  // Callers share this one live set, so a key added by one is seen by the next.
  std::set<std::string>& CellFileKeys() override { return keys_; }
  // DetachFromTask replaces the job thread, so it is asked for on each call and not stored here.
  core::TJobThread& JobThread() override { return c_.JobThread(); }
  void PostToUiThread(std::function<void()> work) override { posted_->Post(std::move(work)); }

 private:
  TRpPlugInCommander& c_;
  std::set<std::string> keys_;
  std::unique_ptr<TPostedWork> posted_;
};

}  // namespace

std::unique_ptr<server::IValuesPoolHost> MakeValuesPoolHost(TRpPlugInCommander& commander) {
  return std::make_unique<TValuesPoolHost>(commander);
}

}  // namespace tw::host
