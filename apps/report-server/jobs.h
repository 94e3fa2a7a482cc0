#pragma once
// Server jobs that clients poll (a submitted package being taken in): each has an id the
// client names and counts the queries it was asked.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace report_server {

class Jobs {
 public:
  // A new job; answers its id.
  std::string Start();
  // Counts one more query of the job and answers the count (1 for the first); nothing for an
  // unknown id.
  std::optional<int> Query(const std::string& id);
  void Finish(const std::string& id);

 private:
  static constexpr size_t kMaxJobs = 1000;
  std::mutex mutex_;
  std::map<std::string, int> queries_;
};

}  // namespace report_server
