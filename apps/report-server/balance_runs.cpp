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
    answers_.erase(held.front());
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
  answers_.erase(id);
  owners_.erase(it);
}

void BalanceRuns::Answered(const std::string& id, std::string reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (owners_.count(id)) answers_[id] = std::move(reply);
}

std::optional<std::string> BalanceRuns::AnswerOf(const std::string& account, const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto owner = owners_.find(id);
  auto answer = answers_.find(id);
  if (owner == owners_.end() || owner->second != account || answer == answers_.end()) return std::nullopt;
  return answer->second;
}

}  // namespace report_server
