#include "login_throttle.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>

#include "random_ids.h"
#include "request_head.h"
#include "server_files.h"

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

LoginThrottle::LoginThrottle(const ThrottleLimits& limits, std::function<double()> clock, std::string knownFile)
    : limits_(limits),
      clock_(clock ? std::move(clock) : std::function<double()>([] { return MonotonicMs() / 1000.0; })),
      knownFile_(std::move(knownFile)),
      pairs_(limits.maxRecords),
      accounts_(limits.maxRecords) {
  keepKnown_ = !knownFile_.empty() && Load();
  if (secret_.empty()) secret_ = RandomHex(16);
}

namespace {

constexpr std::string_view kKnownHead = "tallyweir known addresses 1";

std::optional<uint64_t> HexKey(std::string_view text) {
  uint64_t key = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key, 16);
  if (error != std::errc() || end != text.data() + text.size() || key == 0) return std::nullopt;
  return key;
}

}  // namespace

bool LoginThrottle::Load() {
  std::optional<std::string> text;
  try {
    text = ReadFileIfThere(knownFile_);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "known addresses cannot be read, none taken as known: %s\n", e.what());
    return false;
  }
  if (!text) return true;
  std::istringstream lines(*text);
  std::string head, secret;
  if (!std::getline(lines, head) || head != kKnownHead || !std::getline(lines, secret) || secret.size() != 32 ||
      secret.find_first_not_of("0123456789abcdef") != std::string::npos) {
    std::fprintf(stderr, "known addresses are damaged, none taken as known: %s\n", knownFile_.c_str());
    return true;
  }
  secret_ = secret;
  // Oldest use first: each line's use is later than the one before, all before now.
  std::vector<std::pair<uint64_t, uint64_t>> pairs;
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::optional<uint64_t> account = HexKey(std::string_view(line).substr(0, space));
    const std::optional<uint64_t> pair = HexKey(std::string_view(line).substr(space + 1));
    if (account && pair) pairs.emplace_back(*account, *pair);
  }
  const double now = clock_();
  for (size_t i = 0; i < pairs.size(); ++i)
    Remember(pairs[i].first, pairs[i].second, now - static_cast<double>(pairs.size() - i) * 1e-6);
  return true;
}

std::string LoginThrottle::KnownText() const {
  struct Line {
    double used;
    uint64_t account, pair;
  };
  std::vector<Line> all;
  for (const auto& [account, addresses] : known_)
    for (const KnownAddress& k : addresses) all.push_back({k.lastUsed, account, k.pairKey});
  std::sort(all.begin(), all.end(), [](const Line& a, const Line& b) { return a.used < b.used; });
  std::string text = std::string(kKnownHead) + "\n" + secret_ + "\n";
  char line[64];
  for (const Line& l : all) {
    std::snprintf(line, sizeof line, "%016llx %016llx\n", static_cast<unsigned long long>(l.account),
                  static_cast<unsigned long long>(l.pair));
    text += line;
  }
  return text;
}

void LoginThrottle::Save(std::string text, unsigned long long generation) {
  std::lock_guard<std::mutex> lock(saving_);
  if (generation <= savedGeneration_) return;  // a later state went to the disk already
  try {
    WriteFileAtomic(knownFile_, text);
    savedGeneration_ = generation;
  } catch (const std::exception& e) {
    // Kept in memory; the next new known address tries the file again.
    std::fprintf(stderr, "known addresses not kept: %s\n", e.what());
  }
}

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

bool LoginThrottle::Remember(uint64_t accountKey, uint64_t pairKey, double now) {
  std::vector<KnownAddress>& addresses = known_[accountKey];
  for (KnownAddress& k : addresses)
    if (k.pairKey == pairKey) {
      k.lastUsed = now;
      return false;
    }
  if (addresses.size() < std::max<size_t>(1, limits_.knownPerName)) {
    addresses.push_back({pairKey, now});
    return true;
  }
  *std::min_element(addresses.begin(), addresses.end(), [](const KnownAddress& a, const KnownAddress& b) {
    return a.lastUsed < b.lastUsed;
  }) = {pairKey, now};
  return true;
}

double LoginThrottle::PairWait(const Record& pair, double now, int freeFailures) const {
  if (pair.failures < freeFailures) return 0;
  const double wait =
      std::min(limits_.longestWait, limits_.firstWait * std::ldexp(1.0, std::min(pair.failures - freeFailures, 30)));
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
    // A known address is held back by its own failures only; past the hourly bound an address
    // the name never logged in from has one free failure left.
    const bool known = Known(accountKey, pairKey);
    const bool spent = !known && account.failures >= limits_.accountFailuresPerHour;
    const int freeFailures = spent ? std::min(1, limits_.freeFailures) : limits_.freeFailures;
    if (const double wait = PairWait(pair, now, freeFailures); wait > 0) return wait;
    // Attempts ahead that could spend what is left are judged first.
    const bool crowded = (pair.inFlight > 0 && pair.failures + pair.inFlight >= freeFailures) ||
                         (!known && !spent && account.inFlight > 0 &&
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
    if (!Known(accountKey, pairKey)) {
      if (account.failures++ == 0) account.since = now;
      account.last = now;
    }
  }
  judged_.notify_all();
}

void LoginThrottle::Succeeded(const std::string& name, const std::string& address) {
  const uint64_t pairKey = Key(name, address), accountKey = Key(name, {});
  std::string known;
  unsigned long long generation = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = clock_();
    Record& pair = pairs_.Take(pairKey, now, limits_.forgetAfter);
    pair.inFlight = std::max(0, pair.inFlight - 1);
    pair.failures = 0;
    if (Remember(accountKey, pairKey, now) && keepKnown_) {
      known = KnownText();
      generation = ++knownGeneration_;
    }
    if (Record* account = accounts_.Find(accountKey)) account->inFlight = std::max(0, account->inFlight - 1);
  }
  judged_.notify_all();
  // On the disk before her answer leaves: a restart right after it knows her address.
  if (generation) Save(std::move(known), generation);
}

}  // namespace report_server
