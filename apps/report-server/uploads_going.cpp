/*
 * Keeps a count of running uploads per account, guarded by one mutex. An entry exists only while
 * its count is above zero, so WaitSettled need only look for the key, and an End that lowers a
 * count wakes the waiters.
 */
#include "uploads_going.h"

#include <utility>

namespace report_server {

void UploadsGoing::Begin(const std::string& account) {
  if (account.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  ++going_[account];
}

void UploadsGoing::End(const std::string& account) {
  if (account.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = going_.find(account);
    if (it == going_.end()) return;
    if (--it->second <= 0) going_.erase(it);
  }
  ended_.notify_all();
}

bool UploadsGoing::WaitSettled(const std::string& account, int ms, const std::function<bool()>& stopping) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Short waits, so that a stopping server is noticed.
  for (int waited = 0; going_.count(account) && waited < ms && !stopping(); waited += 50)
    ended_.wait_for(lock, std::chrono::milliseconds(50));
  return going_.count(account) == 0;
}

UploadsGoing::Guard::Guard(UploadsGoing& going, std::string account) : going_(going), account_(std::move(account)) {
  going_.Begin(account_);
}

void UploadsGoing::Guard::End() {
  if (account_.empty()) return;
  // Emptying account_ here makes a second End, such as the destructor's after an explicit one, do
  // nothing.
  going_.End(std::exchange(account_, std::string()));
}

}  // namespace report_server
