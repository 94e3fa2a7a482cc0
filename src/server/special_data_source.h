#pragma once
// The report server as the source of a task's special data: the query service "client/qset.do"
// asked through TRpServer, and the task operation that loads the special data of a unit.
#include <string>

#include "model/task/data/special_data.h"

namespace tw::model {
class TTask;
}

namespace tw::server {

class TRpServer;

class TRpServerSpecialData : public model::ISpecialDataSource {
 public:
  explicit TRpServerSpecialData(TRpServer& server) : server_(&server) {}
  // QueryServerObject into a temporary file that is deleted again; the server's failures
  // (not logged in, no answer, a non-OK result, no payload) raise with their message.
  bool Get(const std::string& path, std::string& payload) override;

 private:
  TRpServer* server_;
};

// Loads the special data of the unit into the reports the task's list names. False when the
// task has no list; a failed request raises its reason after every other report was asked.
bool LoadSpecialData(TRpServer& server, model::TTask& task, const std::string& bbq,
                     const std::string& type_, const std::string& id);

}  // namespace tw::server
