#pragma once
// The logged-in sessions of the report server, by the id its cookie carries. A session that has
// not been used for the idle time expires. At most a bound number are kept in all and per
// account: a new login past an account's bound drops that account's session used longest ago,
// and past the bound in all the one used longest ago of the account holding the most (the
// account logging in counted with its new session: on a tie it gives up its own), so that one
// account's many logins never push out another's session.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace report_server {

struct Session {
  std::string userId, taskId, group;
  std::string credential{};  // the account's credential at the login
};

class Sessions {
 public:
  // clock: seconds on a steady clock (tests pass their own); none: the monotonic clock.
  Sessions(int idleSeconds, size_t maxSessions, size_t maxPerAccount, std::function<double()> clock = nullptr);
  // A new session; answers its id (32 hexadecimal digits).
  std::string Open(const Session& session);
  // The first live session among the ids; its idle time starts again.
  std::optional<Session> Find(const std::vector<std::string>& ids);
  void Close(const std::vector<std::string>& ids);
  // Ends every session of the account opened under another credential (its password changed).
  void CloseStale(const std::string& userId, const std::string& credential);
  // True while the session lives; its idle time does not start again.
  bool Alive(const std::string& id);
  size_t Count();

 private:
  struct Entry {
    Session session;
    double lastUse;
  };
  void DropExpired(double now);
  // Drops the least recently used session of the accounts among says, counting it off held
  // (sessions by account).
  void DropLeastUsed(const std::function<bool(const std::string& userId)>& among, std::map<std::string, size_t>& held);

  const double idleSeconds_;
  const size_t maxSessions_, maxPerAccount_;
  const std::function<double()> clock_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace report_server
