#pragma once
// The data uploads each account has going: from the moment their request arrives until the
// store has taken or refused them. A client that lost its answer to an upload (it cancelled, or
// the connection ended) asks whether the server holds the package only once the server decided.
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace report_server {

class UploadsGoing {
 public:
  // Counts one upload of the account as going (an empty account: none) until End.
  void Begin(const std::string& account);
  void End(const std::string& account);
  // Waits at most ms, or until stopping() holds, for the account's going uploads to end;
  // answers whether none is going.
  bool WaitSettled(const std::string& account, int ms, const std::function<bool()>& stopping);

  // Counts one upload for as long as it lives.
  class Guard {
   public:
    Guard(UploadsGoing& going, std::string account);
    ~Guard() { End(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // The upload was acted on: what follows (a reply held back) is no more deciding.
    void End();

   private:
    UploadsGoing& going_;
    std::string account_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::map<std::string, int> going_;
};

}  // namespace report_server
