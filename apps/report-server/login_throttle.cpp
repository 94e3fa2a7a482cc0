#include "login_throttle.h"

#include <algorithm>
#include <cmath>

#include "request_head.h"

namespace report_server {

LoginThrottle::LoginThrottle(const ThrottleLimits& limits, std::function<double()> clock)
    : limits_(limits),
      clock_(clock ? std::move(clock) : std::function<double()>([] { return MonotonicMs() / 1000.0; })) {}

double LoginThrottle::Wait(const Records& records, const std::string& key, int free, double now) const {
  auto it = records.find(key);
  if (it == records.end() || it->second.failures < free || now - it->second.last >= limits_.forgetAfter) return 0;
  const double wait =
      std::min(limits_.longestWait, limits_.firstWait * std::ldexp(1.0, std::min(it->second.failures - free, 30)));
  return std::max(0.0, it->second.last + wait - now);
}

void LoginThrottle::Count(Records& records, const std::string& key, double now) {
  auto it = records.find(key);
  if (it == records.end()) {
    // Full: what has been quiet long enough goes, else the record quiet longest.
    if (records.size() >= limits_.maxRecords) {
      std::erase_if(records, [&](const auto& r) { return now - r.second.last >= limits_.forgetAfter; });
      if (records.size() >= limits_.maxRecords)
        records.erase(std::min_element(records.begin(), records.end(),
                                       [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
    }
    it = records.emplace(key, Record{}).first;
  } else if (now - it->second.last >= limits_.forgetAfter) {
    it->second.failures = 0;
  }
  ++it->second.failures;
  it->second.last = now;
}

double LoginThrottle::Admit(const std::string& account, const std::string& address) {
  const double now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  const double wait = std::max(Wait(accounts_, account, limits_.accountFailures, now),
                               Wait(addresses_, address, limits_.addressFailures, now));
  if (wait > 0) return wait;
  Count(accounts_, account, now);
  Count(addresses_, address, now);
  return 0;
}

void LoginThrottle::Succeeded(const std::string& account, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  accounts_.erase(account);
  auto it = addresses_.find(address);
  if (it != addresses_.end() && --it->second.failures <= 0) addresses_.erase(it);
}

}  // namespace report_server
