#pragma once
// Server jobs that clients poll (a submitted package being taken in): each has an id the
// client names and counts the queries it was asked. A job that ended keeps its last answer, so
// that the query sent again when that answer was lost is answered the same.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "reply_pairs.h"

namespace report_server {

class Jobs {
 public:
  struct State {
    int queries = 0;   // 1 at the first query
    Pairs data;  // what the job was started with
    std::optional<std::string> answer;  // the reply it ended with
  };
  // A new job; answers its id.
  std::string Start(Pairs data = {});
  // Counts one more query of the job and answers its state; nothing for an unknown id.
  std::optional<State> Query(const std::string& id);
  // The job ends with the reply answer, which each later query of it gets again.
  void Finish(const std::string& id, const std::string& answer);

 private:
  static constexpr size_t kMaxJobs = 1000;
  std::mutex mutex_;
  std::map<std::string, State> jobs_;
};

}  // namespace report_server
