#include "balance_runs.h"

#include <algorithm>

#include "random_ids.h"

namespace report_server {

std::string BalanceRuns::Start(const std::string& account, std::vector<std::string>* ended) {
  const std::string id = RandomGuid();
  std::lock_guard<std::mutex> lock(mutex_);
  std::deque<std::string>& held = runs_[account];
  while (held.size() >= kMaxPerAccount) {
    ended->push_back(held.front());
    owners_.erase(held.front());
    held.pop_front();
  }
  held.push_back(id);
  owners_[id] = account;
  return id;
}

bool BalanceRuns::Owns(const std::string& account, const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = owners_.find(id);
  return it != owners_.end() && it->second == account;
}

void BalanceRuns::End(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = owners_.find(id);
  if (it == owners_.end()) return;
  std::deque<std::string>& held = runs_[it->second];
  held.erase(std::remove(held.begin(), held.end(), id), held.end());
  if (held.empty()) runs_.erase(it->second);
  owners_.erase(it);
}

}  // namespace report_server
