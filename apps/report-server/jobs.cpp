/*
 * Tracks polled jobs from Start through Query to Finish, which moves a job's answer from the going
 * ones to ended_. The two maps of going jobs change together under mutex_, so each id in an
 * account's queue has its entry in going_.
 */
#include "jobs.h"

#include <algorithm>

#include "random_ids.h"
#include "server_clock.h"

namespace report_server {
std::string Jobs::Start(const std::string& account, Pairs data) {
  const std::string id = RandomGuid();
  std::lock_guard<std::mutex> lock(mutex_);
  // An account with this many jobs going has left its oldest: no client polls that many at once.
  for (auto held = goingOf_.find(account); held != goingOf_.end() && held->second.size() >= kMaxGoingPerAccount;
       held = goingOf_.find(account))
    DropGoing(going_.find(held->second.front()));
  going_[id] = Going{account, 0, std::move(data), ServerNow()};
  goingOf_[account].push_back(id);
  return id;
}

std::optional<Jobs::State> Jobs::Query(const std::string& account, const std::string& id) {
  {
    // This lock ends before ended_ is searched. Finish holds it across both of its steps, so a
    // query that no longer finds the job going finds its answer already kept.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = going_.find(id);
    if (it != going_.end()) {
      if (it->second.account != account) return std::nullopt;
      ++it->second.queries;
      it->second.asked = ServerNow();
      return State{it->second.queries, it->second.data, std::nullopt};
    }
  }
  std::optional<std::string> answer = ended_.Find(account, id, kEndAnswer);
  if (!answer) return std::nullopt;
  return State{0, {}, std::move(answer)};
}

void Jobs::Finish(const std::string& account, const std::string& id, const std::string& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = going_.find(id);
  // A job dropped earlier, or another account's, leaves no answer behind.
  if (it == going_.end() || it->second.account != account) return;
  DropGoing(it);
  ended_.Keep(account, id, kEndAnswer, answer);
}

int Jobs::DropUnaskedSince(long long moment) {
  std::lock_guard<std::mutex> lock(mutex_);
  int dropped = 0;
  for (auto it = going_.begin(); it != going_.end();) {
    // Taken first because DropGoing invalidates the iterator of the job it erases; other map
    // iterators stay valid.
    auto next = std::next(it);
    if (it->second.asked < moment) {
      DropGoing(it);
      ++dropped;
    }
    it = next;
  }
  return dropped;
}

void Jobs::DropGoing(std::map<std::string, Going>::iterator job) {
  auto held = goingOf_.find(job->second.account);
  if (held != goingOf_.end()) {
    std::erase(held->second, job->first);
    if (held->second.empty()) goingOf_.erase(held);
  }
  // Erased last: the account and id used above live in this entry.
  going_.erase(job);
}

}  // namespace report_server
