#pragma once
// Repeated wrong passwords are slowed, per account name (whether the account exists or not, so
// that names cannot be told apart by it) and per client address. After a few free failures an
// attempt must wait, twice as long after every further failure, before its password is even
// checked; an attempt that comes too early is refused at once, and counts for nothing. An
// attempt counts as a failure from the moment it is admitted, so that many sent at once gain
// nothing; a right password takes it back and starts its account afresh.
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace report_server {

struct ThrottleLimits {
  int accountFailures = 5;   // free failures of one account name
  int addressFailures = 20;  // free failures from one address
  double firstWait = 1;      // seconds after the first failure past the free ones
  double longestWait = 300;
  double forgetAfter = 3600;  // a name or address without a failure this long starts afresh
  size_t maxRecords = 100000;  // names and addresses remembered, each
};

class LoginThrottle {
 public:
  // clock: seconds on a steady clock (tests pass their own); none: the monotonic clock.
  explicit LoginThrottle(const ThrottleLimits& limits, std::function<double()> clock = nullptr);
  // The seconds the attempt must still wait, 0 when its password may be checked now (it then
  // counts as a failure until Succeeded).
  double Admit(const std::string& account, const std::string& address);
  // The admitted attempt had the right password.
  void Succeeded(const std::string& account, const std::string& address);

 private:
  struct Record {
    int failures = 0;
    double last = 0;
  };
  using Records = std::map<std::string, Record>;
  double Wait(const Records& records, const std::string& key, int free, double now) const;
  void Count(Records& records, const std::string& key, double now);

  const ThrottleLimits limits_;
  const std::function<double()> clock_;
  std::mutex mutex_;
  Records accounts_, addresses_;
};

}  // namespace report_server
