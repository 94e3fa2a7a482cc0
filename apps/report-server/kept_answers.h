#pragma once
// Answers the server keeps for requests a client may send again when their reply was lost (the
// end of a job, of a balance run, the join and the taking of a package sent in parts). They are
// kept per owner (an account) by the thing they answer, which holds the answers of its requests
// by name: an owner keeps its kMax things answered most recently, a further one dropping its
// oldest, so that no account's answers push out another's and a thing's second answer takes no
// second place. What is still going is kept by its caller, never here: nothing going is dropped.
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace report_server {

// The request of a thing that answers nothing but its end (a job, a balance run).
inline constexpr const char* kEndAnswer = "end";

class KeptAnswers {
 public:
  explicit KeptAnswers(size_t perOwner) : perOwner_(perOwner) {}
  // Keeps the answer of the thing's request (replacing one kept for that request); the thing
  // becomes the owner's newest.
  void Keep(const std::string& owner, const std::string& thing, const std::string& request, std::string answer);
  // The answer kept for the owner's thing's request; nothing when none is.
  std::optional<std::string> Find(const std::string& owner, const std::string& thing, const std::string& request);
  // Drops everything kept for the owner's thing.
  void Forget(const std::string& owner, const std::string& thing);

 private:
  struct Answered {
    std::string thing;
    std::map<std::string, std::string> answers;  // request -> answer
  };
  const size_t perOwner_;
  std::mutex mutex_;
  std::map<std::string, std::deque<Answered>> owners_;  // owner -> its things, oldest first
};

}  // namespace report_server
