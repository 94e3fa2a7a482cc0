/*
 * Lets a test decide when the two sides of the pool's work run. Commands are executed at once in
 * the caller's thread and recorded in commands, while work for the UI thread is kept under a
 * mutex, since workers post it, until RunPosted is called. The public fields are the host's
 * answers to the pool's questions, so a test sets them before the pool or a job asks.
 */
#pragma once
// A small host for the values pool over a TRpServer: the pool's commands run on that server,
// posted UI work waits in a queue until the test runs it, the jobs get a worker of their own.
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/job_thread.h"
#include "server/rp_server.h"
#include "server/values/value_commands.h"
#include "server/values/values_pool_host.h"

namespace tw::server::testing {

class PoolTestHost : public IValuesPoolHost {
 public:
  explicit PoolTestHost(TRpServer& server) : server_(server) {}
  // Jobs can use the queue, its mutex and the key set, so the worker goes before those members.
  ~PoolTestHost() override { jobs_.reset(); }

  bool IsLoading() override { return loading; }
  std::string TaskId() override { return taskId; }
  double ServerVersion() override { return version; }
  bool NewTransferProtocol() override { return newProtocol; }
  std::string ExecuteCommand(const std::string& command) override {
    commands.push_back(command);
    // Splits at the first blank: "sumChild a b" gives the name sumChild and the items "a b".
    // Without a blank the whole text is the name and the items are empty.
    const size_t blank = command.find(' ');
    const std::string name = command.substr(0, blank);
    const std::string items = blank == std::string::npos ? "" : command.substr(blank + 1);
    try {
      if (name == "getServerValues") return GetServerValuesCommand(server_, items);
      if (name == "getLoginInfs") return GetLoginInfsCommand(server_, items);
      if (name == "sumChild") return SumChildCommand(server_, items);
    } catch (const std::exception& e) {
      return std::string("EXCEPTION ") + e.what();
    }
    return "EXCEPTION unknown command";
  }
  TRpServer* Server() override { return &server_; }
  std::unique_ptr<TRpServer> CloneServer() override {
    // A login of its own gives the copy a separate session, so a job need not share the test's
    // client.
    auto copy = std::make_unique<TRpServer>();
    copy->SetServerUrl(server_.ServerUrl());
    copy->LoginTask(loginTask, "u1", "secret", "");
    return copy;
  }
  std::string DatasetName() override { return dataset; }
  bool DataLoaded() override { return dataLoaded; }
  model::TTask* OpenTask() override { return task; }
  void DownloadCachedData(TRpServer& server, const TBbhDownLoadDataParam& param) override {
    DownloadUnitsBatch(server, param);
  }
  void DownloadCellFile(TRpServer& server, const model::TDownCellFileParam& param) override {
    DownloadCellFileData(server, param);
  }
  std::set<std::string>& CellFileKeys() override { return keys_; }
  core::TJobThread& JobThread() override {
    if (!jobs_) jobs_ = std::make_unique<core::TJobThread>(true, -1);
    return *jobs_;
  }
  void PostToUiThread(std::function<void()> work) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(work));
  }
  // Runs the posted work (the test's UI thread); answers how much ran.
  int RunPosted() {
    // The queue is emptied under the lock and run without it, so work may post more work without a
    // deadlock; that waits for the next call.
    std::vector<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work.swap(posted_);
    }
    for (auto& w : work) w();
    return static_cast<int>(work.size());
  }

  bool loading = true;
  bool dataLoaded = true;
  bool newProtocol = true;
  std::string taskId, dataset, loginTask = "t1";
  double version = 5;
  model::TTask* task = nullptr;
  std::vector<std::string> commands;

 private:
  TRpServer& server_;
  std::set<std::string> keys_;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  std::unique_ptr<core::TJobThread> jobs_;
};

}  // namespace tw::server::testing
