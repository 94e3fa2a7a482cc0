#include "jobs.h"

#include "random_ids.h"

namespace report_server {

std::string Jobs::Start() {
  const std::string id = RandomGuid();
  std::lock_guard<std::mutex> lock(mutex_);
  // Jobs nobody asks about any more must not pile up.
  if (queries_.size() >= kMaxJobs) queries_.erase(queries_.begin());
  queries_[id] = 0;
  return id;
}

std::optional<int> Jobs::Query(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = queries_.find(id);
  if (it == queries_.end()) return std::nullopt;
  return ++it->second;
}

void Jobs::Finish(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  queries_.erase(id);
}

}  // namespace report_server
