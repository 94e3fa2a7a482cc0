#pragma once
// The logged-in sessions of the report server, by the id its cookie carries. A session that has
// not been used for the idle time expires; at most a bound number are kept (a new login drops
// the one used longest ago).
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace report_server {

struct Session {
  std::string userId, taskId, group;
};

class Sessions {
 public:
  // clock: seconds on a steady clock (tests pass their own); none: the monotonic clock.
  Sessions(int idleSeconds, size_t maxSessions, std::function<double()> clock = nullptr);
  // A new session; answers its id (32 hexadecimal digits).
  std::string Open(const Session& session);
  // The first live session among the ids; its idle time starts again.
  std::optional<Session> Find(const std::vector<std::string>& ids);
  void Close(const std::vector<std::string>& ids);
  size_t Count();

 private:
  struct Entry {
    Session session;
    double lastUse;
  };
  void DropExpired(double now);

  const double idleSeconds_;
  const size_t maxSessions_;
  const std::function<double()> clock_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace report_server
