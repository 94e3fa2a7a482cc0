#include "login_throttle.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "random_ids.h"
#include "request_head.h"

namespace report_server {

LoginThrottle::Table::Table(size_t records) : slots_(std::max<size_t>(1, (records + kSlots - 1) / kSlots) * kSlots) {}

LoginThrottle::Record* LoginThrottle::Table::Find(uint64_t key) {
  const size_t first = key % (slots_.size() / kSlots) * kSlots;
  for (size_t i = first; i < first + kSlots; ++i)
    if (slots_[i].key == key) return &slots_[i];
  return nullptr;
}

LoginThrottle::Record& LoginThrottle::Table::Take(uint64_t key, double now, double forgetAfter) {
  if (Record* held = Find(key)) return *held;
  const size_t first = key % (slots_.size() / kSlots) * kSlots;
  // The worth of keeping a record: none for a free slot or one long quiet; most for one an
  // attempt in flight needs; else its failures.
  auto worth = [&](const Record& r) -> long long {
    if (r.key == 0) return -2;
    if (r.inFlight > 0) return LLONG_MAX;
    if (now - r.last >= forgetAfter) return -1;
    return r.failures;
  };
  Record* victim = &slots_[first];
  for (size_t i = first + 1; i < first + kSlots; ++i) {
    Record& r = slots_[i];
    const long long a = worth(r), b = worth(*victim);
    if (a < b || (a == b && r.last < victim->last)) victim = &r;
  }
  *victim = Record{};
  victim->key = key;
  return *victim;
}

LoginThrottle::LoginThrottle(const ThrottleLimits& limits, std::function<double()> clock)
    : limits_(limits),
      clock_(clock ? std::move(clock) : std::function<double()>([] { return MonotonicMs() / 1000.0; })),
      secret_(RandomHex(16)),
      pairs_(limits.maxRecords),
      accounts_(limits.maxRecords) {}

uint64_t LoginThrottle::Key(const std::string& name, const std::string& address) const {
  // Keyed, so that no one can choose names that meet in one bucket; the address after a byte
  // no name holds ("" for the name's own record).
  const std::string text = secret_ + name + '\0' + address;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  uint64_t key = 0;
  std::memcpy(&key, digest, sizeof key);
  return key ? key : 1;
}

void LoginThrottle::Age(Record& pair, Record& account, double now) const {
  if (pair.failures > 0 && now - pair.last >= limits_.forgetAfter) pair.failures = 0;
  if (account.failures > 0 && now - account.since >= 3600) account.failures = 0;
}

bool LoginThrottle::Known(uint64_t accountKey, uint64_t pairKey) const {
  const auto it = known_.find(accountKey);
  return it != known_.end() && std::any_of(it->second.begin(), it->second.end(),
                                           [&](const KnownAddress& k) { return k.pairKey == pairKey; });
}

void LoginThrottle::Remember(uint64_t accountKey, uint64_t pairKey, double now) {
  std::vector<KnownAddress>& addresses = known_[accountKey];
  for (KnownAddress& k : addresses)
    if (k.pairKey == pairKey) {
      k.lastUsed = now;
      return;
    }
  if (addresses.size() < std::max<size_t>(1, limits_.knownPerName)) {
    addresses.push_back({pairKey, now});
    return;
  }
  *std::min_element(addresses.begin(), addresses.end(), [](const KnownAddress& a, const KnownAddress& b) {
    return a.lastUsed < b.lastUsed;
  }) = {pairKey, now};
}

double LoginThrottle::PairWait(const Record& pair, double now) const {
  if (pair.failures < limits_.freeFailures) return 0;
  const double wait =
      std::min(limits_.longestWait, limits_.firstWait * std::ldexp(1.0, std::min(pair.failures - limits_.freeFailures, 30)));
  return std::max(0.0, pair.last + wait - now);
}

double LoginThrottle::Admit(const std::string& name, const std::string& address) {
  const uint64_t pairKey = Key(name, address), accountKey = Key(name, {});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits_.longestQueue);
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    const double now = clock_();
    Record& pair = pairs_.Take(pairKey, now, limits_.forgetAfter);
    Record& account = accounts_.Take(accountKey, now, limits_.forgetAfter);
    Age(pair, account, now);
    if (const double wait = PairWait(pair, now); wait > 0) return wait;
    const bool spent = account.failures >= limits_.accountFailuresPerHour;
    if (spent && !(Known(accountKey, pairKey) && pair.failures < limits_.freeFailures)) return std::max(1.0, account.since + 3600 - now);
    // Attempts ahead that could spend what is left are judged first.
    const bool crowded = (pair.inFlight > 0 && pair.failures + pair.inFlight >= limits_.freeFailures) ||
                         (!spent && account.inFlight > 0 &&
                          account.failures + account.inFlight >= limits_.accountFailuresPerHour);
    if (!crowded) {
      ++pair.inFlight;
      ++account.inFlight;
      return 0;
    }
    if (judged_.wait_until(lock, deadline) == std::cv_status::timeout) return limits_.firstWait;
  }
}

void LoginThrottle::Failed(const std::string& name, const std::string& address) {
  const uint64_t pairKey = Key(name, address), accountKey = Key(name, {});
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = clock_();
    Record& pair = pairs_.Take(pairKey, now, limits_.forgetAfter);
    Record& account = accounts_.Take(accountKey, now, limits_.forgetAfter);
    Age(pair, account, now);
    pair.inFlight = std::max(0, pair.inFlight - 1);
    account.inFlight = std::max(0, account.inFlight - 1);
    ++pair.failures;
    pair.last = now;
    if (account.failures++ == 0) account.since = now;
    account.last = now;
  }
  judged_.notify_all();
}

void LoginThrottle::Succeeded(const std::string& name, const std::string& address) {
  const uint64_t pairKey = Key(name, address), accountKey = Key(name, {});
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = clock_();
    Record& pair = pairs_.Take(pairKey, now, limits_.forgetAfter);
    pair.inFlight = std::max(0, pair.inFlight - 1);
    pair.failures = 0;
    Remember(accountKey, pairKey, now);
    if (Record* account = accounts_.Find(accountKey)) account->inFlight = std::max(0, account->inFlight - 1);
  }
  judged_.notify_all();
}

}  // namespace report_server
