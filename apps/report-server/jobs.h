#pragma once
// Server jobs that clients poll (a submitted package being taken in, a download being packed):
// each belongs to the account that started it, has an id its client names and counts the queries
// it was asked. A job still going is never dropped for others: only when its client left it (not
// asked for a sweep's age, or the account's oldest of kMaxGoingPerAccount going). A job that
// ended keeps its last answer among the account's last kKeptPerAccount ended jobs, so that the
// query sent again when that answer was lost is answered the same.
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "kept_answers.h"
#include "reply_pairs.h"

namespace report_server {

class Jobs {
 public:
  static constexpr size_t kKeptPerAccount = 64;
  static constexpr size_t kMaxGoingPerAccount = 1000;
  struct State {
    int queries = 0;   // 1 at the first query
    Pairs data;  // what the job was started with
    std::optional<std::string> answer;  // the reply it ended with
  };
  // A new job of the account; answers its id.
  std::string Start(const std::string& account, Pairs data = {});
  // Counts one more query of the account's job and answers its state; nothing for an id that
  // names no job of the account.
  std::optional<State> Query(const std::string& account, const std::string& id);
  // The account's job ends with the reply answer, which each later query of it gets again.
  void Finish(const std::string& account, const std::string& id, const std::string& answer);
  // Drops the jobs still going that nobody asked about since the moment (server clock seconds):
  // their clients are gone. Answers how many.
  int DropUnaskedSince(long long moment);

 private:
  struct Going {
    std::string account;
    int queries = 0;
    Pairs data;
    long long asked = 0;  // when it started or was last asked about
  };
  // Drops a going job; the caller holds the lock.
  void DropGoing(std::map<std::string, Going>::iterator job);

  std::mutex mutex_;
  std::map<std::string, Going> going_;
  std::map<std::string, std::deque<std::string>> goingOf_;  // account -> its going jobs, oldest first
  KeptAnswers ended_{kKeptPerAccount};
};

}  // namespace report_server
