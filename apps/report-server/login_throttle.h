#pragma once
// Repeated wrong passwords are slowed per account name and client: failures under one name
// never hold back another name (so names that are no account cost a real account nothing).
// After a few free failures an attempt of the name from the client must wait, twice as long
// after every further failure and never longer than the longest wait (a short one), before its
// password is even checked; one that comes too early is refused at once and counts for nothing.
// A right password starts the client afresh and makes its address known for the name.
//
// A client is known by a device token (DeviceTokens) the server gave it after a right password
// of the name: its attempts are slowed by the token's own failures only, whatever others send
// at its address or any, so the owner at her own device is heard at once. A token that failed
// tokenFailures times is locked on its own until its failures are forgotten (it counts as none).
//
// A client without a token is known by its address, and such failures are bounded for the name
// as a whole, whatever the number of addresses: at most accountFailuresPerHour an hour from
// addresses the name never logged in from, and as many again from the ones it did (so strangers
// elsewhere keep no client of a known address out, nor one at a known address all the others).
// Past the bound every such attempt of the name waits until the hour is over, at any address.
// Known addresses are kept in a file of the server's folder (keyed hashes, never the names or
// addresses themselves), so that they outlast a restart; the key of the hashes is kept in a file
// of its own, so that the hashes alone tell nothing. A file that cannot be read, or is of a later
// version, leaves every address unknown (each still heard, slowed as above) and is never written
// over; one of the version before is carried over.
//
// Attempts in flight (admitted, their password not yet checked) are not failures: one that
// could spend the last free failure of its client or name waits until those ahead of it are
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
  int freeFailures = 5;      // free failures of a name from one client (token or address)
  double firstWait = 1;      // seconds after the first failure past the free ones
  double longestWait = 60;
  double forgetAfter = 3600;  // failures this old are forgotten
  int accountFailuresPerHour = 100;  // of a name from clients without a token, known or not
  int tokenFailures = 10;             // failures that lock a device token
  size_t maxRecords = 100000;  // records of names with addresses, with tokens, and of names
  size_t knownPerName = 64;    // known addresses kept per name
  double longestQueue = 20;    // seconds an attempt waits for those in flight ahead of it
};

class LoginThrottle {
 public:
  // What Admit made of an attempt; handed back to Failed or Succeeded once it is judged.
  struct Attempt {
    double wait = 0;  // the seconds it must still wait; 0: its password may be checked now
    uint64_t account = 0, address = 0;  // the keys of the name and of the name at the address
    uint64_t client = 0;  // the key of the record that slows its client: the token's, else the address's
    uint64_t bound = 0;   // the key of the name's bound it spends; 0 for a token
  };
  // clock: seconds on a steady clock (tests pass their own); none: the monotonic clock.
  // knownFile: where known addresses are kept across restarts (and knownFile + "_key" the key of
  // their hashes); none: in memory only.
  explicit LoginThrottle(const ThrottleLimits& limits, std::function<double()> clock = nullptr,
                         std::string knownFile = {});
  // token: the id of a device token the server signed for the name (DeviceTokens::Check), empty
  // when none came. An attempt whose wait is 0 is in flight until Failed or Succeeded.
  Attempt Admit(const std::string& name, const std::string& address, const std::string& token = {});
  void Failed(const Attempt& attempt);
  void Succeeded(const Attempt& attempt);

 private:
  struct Record {
    uint64_t key = 0;  // 0: a free slot
    int failures = 0;
    int inFlight = 0;
    double last = 0;     // the latest failure
    double since = 0;    // the start of the hour counted (bounds of names)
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
  // The record that slows the attempt's client, and the name's bound it spends (none for a
  // token), failures older than they count forgotten.
  Record& Client(const Attempt& attempt, double now);
  Record* Bound(const Attempt& attempt, double now);
  // The attempt of a device token, unless the token is locked (then none is made).
  bool AdmitToken(Attempt& attempt, const std::string& name, const std::string& token, double now);
  // Whether a right password of the name came from the address (its pair key).
  bool Known(uint64_t accountKey, uint64_t pairKey) const;
  // Whether the address is new for the name.
  bool Remember(uint64_t accountKey, uint64_t pairKey, double now);
  // The wait the client's failures impose now, past the free ones.
  double ClientWait(const Record& client, double now) const;
  // Known addresses from the file, and the key they were made with; false when they are not to
  // be written (the file cannot be read, is of a later version, or their key is not kept).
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
  Table pairs_, tokens_, accounts_;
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
