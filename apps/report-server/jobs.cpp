#include "jobs.h"

#include "random_ids.h"

namespace report_server {

std::string Jobs::Start(Pairs data) {
  const std::string id = RandomGuid();
  std::lock_guard<std::mutex> lock(mutex_);
  // Jobs nobody asks about any more must not pile up.
  if (jobs_.size() >= kMaxJobs) jobs_.erase(jobs_.begin());
  jobs_[id] = State{0, std::move(data), std::nullopt};
  return id;
}

std::optional<Jobs::State> Jobs::Query(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = jobs_.find(id);
  if (it == jobs_.end()) return std::nullopt;
  if (!it->second.answer) ++it->second.queries;
  return it->second;
}

void Jobs::Finish(const std::string& id, const std::string& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = jobs_.find(id);
  if (it != jobs_.end()) it->second.answer = answer;
}

}  // namespace report_server
