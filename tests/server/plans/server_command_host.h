#pragma once
// The host's side of the plans' commands over a server client: "QS" and "listserverData" ask
// the server (TRpServer::Query), "getobjinfo" says whether the server is a new one. Every
// command is kept for the test.
#include <string>
#include <vector>

#include "model/task/task.h"
#include "server/rp_server.h"

namespace tw::server::testing {

class ServerCommandHost : public model::ITaskCommandHost {
 public:
  explicit ServerCommandHost(TRpServer& server) : server_(server) {}
  std::string Execute(const std::string& command) override {
    commands.push_back(command);
    if (command.rfind("getobjinfo ", 0) == 0) return newServer ? "true" : "false";
    try {
      return server_.Query(command.substr(command.find(' ') + 1), true);
    } catch (const std::exception& e) {
      return std::string("EXCEPTION ") + e.what();
    }
  }
  bool newServer = false;
  std::vector<std::string> commands;

 private:
  TRpServer& server_;
};

}  // namespace tw::server::testing
