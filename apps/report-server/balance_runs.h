#pragma once
// The rounding-balance runs the server keeps (balance/process-<id>.NDT), by the account that
// started each: only it may ask about or cancel its run, and each account keeps at most
// kMaxPerAccount runs, a further one ending its oldest. A run that answered its end keeps that
// answer until it is ended so (the query sent again when the answer was lost gets it again).
// Runs are known while the server runs: after a restart their files are leftovers.
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace report_server {

class BalanceRuns {
 public:
  static constexpr size_t kMaxPerAccount = 4;
  // A new run of the account; answers its id and fills ended with the ids of the account's runs
  // it ends (their files are the caller's to remove).
  std::string Start(const std::string& account, std::vector<std::string>* ended);
  // True when the run is the account's.
  bool Owns(const std::string& account, const std::string& id);
  void End(const std::string& id);
  // The run answered its end with this reply.
  void Answered(const std::string& id, std::string reply);
  // The reply the account's run ended with; nothing when it has not ended or is not its.
  std::optional<std::string> AnswerOf(const std::string& account, const std::string& id);

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> owners_;            // run id -> account
  std::map<std::string, std::deque<std::string>> runs_;  // account -> its run ids, oldest first
  std::map<std::string, std::string> answers_;           // run id -> the reply it ended with
};

}  // namespace report_server
