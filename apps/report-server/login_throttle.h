#pragma once
// Repeated wrong passwords are slowed per account name and client address together: failures
// from one address never hold the name back at another, and failures under one name never hold
// back another name (so names that are no account cost a real account nothing). After a few
// free failures an attempt of the name from the address must wait, twice as long after every
// further failure and never longer than the longest wait (a short one), before its password is
// even checked; one that comes too early is refused at once and counts for nothing. A right
// password starts the name afresh at that address and makes the address known for the name.
//
// Besides, a name fails at most accountFailuresPerHour times an hour from addresses it never
// logged in from; past that, each such address has one free failure left, then waits as above:
// strangers from many addresses gain few guesses, and never lock the owner out anywhere for
// longer than the longest wait. Failures at a known address are slowed by their own count only
// and spend nothing of the hourly bound, so a colleague behind the owner's router who keeps
// failing her password holds her back at most the longest wait at a time. Known addresses are
// kept in a file of the server's folder (keyed hashes, never the names or addresses
// themselves), so that they outlast a restart; a file that cannot be read leaves every address
// unknown (each still heard, slowed as above) and is never written over.
//
// Attempts in flight (admitted, their password not yet checked) are not failures: one that
// could spend the last free failure of its name and address waits until those ahead of it are
// judged, so that many sent at once gain nothing and right passwords sent at once are all heard.
//
// Failures are kept by keyed hashes in tables of a fixed size allocated once; each lookup
// touches one bucket of a few slots. A full bucket gives up its record of least worth: one
// quiet for the forgetting time, else the one with the fewest failures that no attempt in
// flight needs. Known addresses are kept apart, per name, and never given up for another
// name's sake: only a right password makes one, so there are at most knownPerName for each
// account; past that a name's new known address takes the place of its longest unused.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace report_server {

struct ThrottleLimits {
  int freeFailures = 5;      // free failures of a name from one address
  double firstWait = 1;      // seconds after the first failure past the free ones
  double longestWait = 60;
  double forgetAfter = 3600;  // failures this old are forgotten
  int accountFailuresPerHour = 100;
  size_t maxRecords = 100000;  // records of names with addresses, and of names
  size_t knownPerName = 64;    // known addresses kept per name
  double longestQueue = 20;    // seconds an attempt waits for those in flight ahead of it
};

class LoginThrottle {
 public:
  // clock: seconds on a steady clock (tests pass their own); none: the monotonic clock.
  // knownFile: where known addresses are kept across restarts; none: in memory only.
  explicit LoginThrottle(const ThrottleLimits& limits, std::function<double()> clock = nullptr,
                         std::string knownFile = {});
  // The seconds the attempt must still wait, 0 when its password may be checked now; an
  // admitted attempt is in flight until Failed or Succeeded.
  double Admit(const std::string& name, const std::string& address);
  void Failed(const std::string& name, const std::string& address);
  void Succeeded(const std::string& name, const std::string& address);

 private:
  struct Record {
    uint64_t key = 0;  // 0: a free slot
    int failures = 0;
    int inFlight = 0;
    double last = 0;     // the latest failure
    double since = 0;    // the start of the hour counted (name records)
  };
  class Table {
   public:
    explicit Table(size_t records);
    // The record of the key, taken (a record of least worth given up) when there is none.
    Record& Take(uint64_t key, double now, double forgetAfter);
    // The record of the key; nullptr when there is none.
    Record* Find(uint64_t key);

   private:
    static constexpr size_t kSlots = 8;  // per bucket
    std::vector<Record> slots_;
  };
  uint64_t Key(const std::string& name, const std::string& address) const;
  // Forgets what is older than the forgetting time.
  void Age(Record& pair, Record& account, double now) const;
  // Whether a right password of the name came from the address (its pair key).
  bool Known(uint64_t accountKey, uint64_t pairKey) const;
  // Whether the address is new for the name.
  bool Remember(uint64_t accountKey, uint64_t pairKey, double now);
  // The wait the pair's failures impose now, past so many free ones.
  double PairWait(const Record& pair, double now, int freeFailures) const;
  // Known addresses from the file, and the secret their keys were made with; false when it
  // cannot be read (it is then never written).
  bool Load();
  // Writes the known addresses (as they were at the generation) to the file, unless a later
  // generation is there already.
  void Save(std::string text, unsigned long long generation);
  // The file's text of the known addresses now.
  std::string KnownText() const;

  const ThrottleLimits limits_;
  const std::function<double()> clock_;
  const std::string knownFile_;
  bool keepKnown_ = false;
  std::string secret_;
  std::mutex mutex_;
  std::condition_variable judged_;
  Table pairs_, accounts_;
  struct KnownAddress {
    uint64_t pairKey;
    double lastUsed;
  };
  std::unordered_map<uint64_t, std::vector<KnownAddress>> known_;  // by account key
  unsigned long long knownGeneration_ = 0;
  std::mutex saving_;
  unsigned long long savedGeneration_ = 0;
};

}  // namespace report_server
