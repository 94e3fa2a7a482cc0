#pragma once
// The rounding-balance runs the server keeps (balance/process-<id>.NDT), by the account that
// started each: only it may ask about or cancel its run. A run going (started, its end not yet
// answered) is never ended by another run: an account has at most kMaxGoingPerAccount going, a
// further one is refused, and a run nobody asked about for a sweep's age is left by its client.
// A run that answered its end keeps that answer among the account's last kKeptPerAccount
// answered runs (the query sent again when the answer was lost gets it again).
// Runs are known while the server runs: after a restart their files are leftovers.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kept_answers.h"

namespace report_server {

class BalanceRuns {
 public:
  static constexpr size_t kMaxGoingPerAccount = 16;
  static constexpr size_t kKeptPerAccount = 4;
  // A new run of the account; answers its id, nothing when the account has as many going as it may.
  std::optional<std::string> Start(const std::string& account);
  // True when the run is the account's and going.
  bool Owns(const std::string& account, const std::string& id);
  // The run ended without an answer to keep.
  void End(const std::string& id);
  // The run answered its end with this reply.
  void Answered(const std::string& id, std::string reply);
  // The reply the account's run ended with; nothing when it has not ended or is not its.
  std::optional<std::string> AnswerOf(const std::string& account, const std::string& id);
  // Ends the going runs started before the moment (server clock seconds): their clients are gone.
  // Answers their ids (their files are the caller's to remove).
  std::vector<std::string> EndStartedBefore(long long moment);

 private:
  struct Going {
    std::string account;
    long long started = 0;
  };
  // The going runs of the account; the caller holds the lock.
  size_t GoingOf(const std::string& account) const;

  std::mutex mutex_;
  std::map<std::string, Going> going_;  // run id -> its account and start
  KeptAnswers answered_{kKeptPerAccount};
};

}  // namespace report_server
