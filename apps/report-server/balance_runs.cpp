/*
 * Going runs live in one map, from which both ownership and the limit per account are read. A run
 * leaves it through End, through Answered, which moves its reply to the kept answers, or through
 * the sweep, and so frees its account's place.
 */
#include "balance_runs.h"

#include <algorithm>

#include "random_ids.h"
#include "server_clock.h"

namespace report_server {
std::optional<std::string> BalanceRuns::Start(const std::string& account) {
  const std::string id = RandomGuid();
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted under the lock that also covers the insert: with 15 going, two starts at once cannot
  // both take the last place.
  if (GoingOf(account) >= kMaxGoingPerAccount) return std::nullopt;
  going_[id] = Going{account, ServerNow()};
  return id;
}

bool BalanceRuns::Owns(const std::string& account, const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = going_.find(id);
  return it != going_.end() && it->second.account == account;
}

void BalanceRuns::End(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  going_.erase(id);
}

void BalanceRuns::Answered(const std::string& id, std::string reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = going_.find(id);
  // A run already ended has no account left to keep the reply under, so the reply is dropped.
  if (it == going_.end()) return;
  // Kept before the erase, which destroys the account text read here.
  answered_.Keep(it->second.account, id, kEndAnswer, std::move(reply));
  going_.erase(it);
}

std::optional<std::string> BalanceRuns::AnswerOf(const std::string& account, const std::string& id) {
  return answered_.Find(account, id, kEndAnswer);
}

std::vector<std::string> BalanceRuns::EndStartedBefore(long long moment) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> ended;
  std::erase_if(going_, [&](const auto& run) {
    if (run.second.started >= moment) return false;
    ended.push_back(run.first);
    return true;
  });
  return ended;
}

size_t BalanceRuns::GoingOf(const std::string& account) const {
  return static_cast<size_t>(
      std::count_if(going_.begin(), going_.end(), [&](const auto& run) { return run.second.account == account; }));
}

}  // namespace report_server
