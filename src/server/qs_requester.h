#pragma once
// The report server as the requester of a task's data-fetch cache: the cache's "QS " commands
// run as queries of TRpServer, so the task's QS values come from the server it is logged in to.
#include <string>

#include "core/commander.h"

namespace tw::server {

class TRpServer;

class TRpServerQsRequester : public core::ICommander {
 public:
  explicit TRpServerQsRequester(TRpServer& server) : server_(&server) {}
  // Kept by its creator: the count is not used.
  int AddRef() override { return 1; }
  int Release() override { return 1; }

  // "QS " + path and query: the reply's payload. A failed request raises its message (the
  // cache shows it once and keeps empty values); any other command answers "".
  void Execute(vcl::TObject* sender, const std::string& command, std::string& result) override;
  bool GetCommandState(vcl::TObject*, const std::string& command) override;
  bool IsCommandVisible(vcl::TObject*, const std::string& command) override;
  bool IsCommandChecked(vcl::TObject*, const std::string&) override { return false; }

 private:
  TRpServer* server_;
};

}  // namespace tw::server
