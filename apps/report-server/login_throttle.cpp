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
#include "server_secrets.h"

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
      tokens_(limits.maxRecords),
      accounts_(limits.maxRecords) {
  keepKnown_ = !knownFile_.empty() && Load();
  if (secret_.empty()) secret_ = RandomHex(16);
}

namespace {

// The first line: these words and the version of the file.
constexpr std::string_view kKnownHead = "tallyweir known addresses ";
constexpr int kKnownVersion = 2;
// The version before kept the key of the hashes on the line after the first.
constexpr int kKeyInsideVersion = 1;
constexpr size_t kSecretDigits = 32;

std::optional<uint64_t> HexKey(std::string_view text) {
  uint64_t key = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key, 16);
  if (error != std::errc() || end != text.data() + text.size() || key == 0) return std::nullopt;
  return key;
}

// The version the first line names; 0 when it names none.
int KnownVersion(const std::string& head) {
  if (head.compare(0, kKnownHead.size(), kKnownHead) != 0) return 0;
  int version = 0;
  const char* digits = head.data() + kKnownHead.size();
  const auto [end, error] = std::from_chars(digits, head.data() + head.size(), version);
  return error == std::errc() && end == head.data() + head.size() && version > 0 ? version : 0;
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
  std::istringstream lines(text.value_or(std::string()));
  std::string head, insideKey;
  std::getline(lines, head);
  const int version = text ? KnownVersion(head) : kKnownVersion;
  if (version > kKnownVersion) {
    std::fprintf(stderr, "known addresses are of a later version (%d), kept as they are, none taken as known: %s\n",
                 version, knownFile_.c_str());
    return false;
  }
  bool damaged = version == 0 || (version == kKeyInsideVersion && !(std::getline(lines, insideKey) &&
                                                                    IsHexSecret(insideKey, kSecretDigits)));
  // The key beside the file, never in it: the file alone tells no one which addresses a name used.
  const KeptSecret key = KeepSecret(knownFile_ + "_key", kSecretDigits, insideKey);
  secret_ = key.hex;
  // Hashes made with a key for this run only would be worth nothing after it.
  if (!key.kept) return false;
  if (!damaged && version == kKeyInsideVersion && key.hex != insideKey) damaged = true;
  if (damaged) {
    std::fprintf(stderr, "known addresses are damaged, none taken as known: %s\n", knownFile_.c_str());
    return true;
  }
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
  if (version < kKnownVersion) {
    // Carried over at once: the key leaves the file.
    std::fprintf(stderr, "known addresses of version %d carried over: %s\n", version, knownFile_.c_str());
    Save(KnownText(), ++knownGeneration_);
  }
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
  std::string text = std::string(kKnownHead) + std::to_string(kKnownVersion) + "\n";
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

LoginThrottle::Record& LoginThrottle::Client(const Attempt& attempt, double now) {
  Record& client = (attempt.bound ? pairs_ : tokens_).Take(attempt.client, now, limits_.forgetAfter);
  if (client.failures > 0 && now - client.last >= limits_.forgetAfter) client.failures = 0;
  return client;
}

LoginThrottle::Record* LoginThrottle::Bound(const Attempt& attempt, double now) {
  if (!attempt.bound) return nullptr;
  Record& bound = accounts_.Take(attempt.bound, now, limits_.forgetAfter);
  if (bound.failures > 0 && now - bound.since >= 3600) bound.failures = 0;
  return &bound;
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

double LoginThrottle::ClientWait(const Record& client, double now) const {
  if (client.failures < limits_.freeFailures) return 0;
  const double wait = std::min(limits_.longestWait,
                               limits_.firstWait * std::ldexp(1.0, std::min(client.failures - limits_.freeFailures, 30)));
  return std::max(0.0, client.last + wait - now);
}

LoginThrottle::Attempt LoginThrottle::Admit(const std::string& name, const std::string& address,
                                            const std::string& token) {
  Attempt attempt;
  attempt.account = Key(name, {});
  attempt.address = Key(name, address);
  // No address holds "*": these keys meet no address's.
  const uint64_t tokenKey = token.empty() ? 0 : Key(name, "*token " + token);
  const uint64_t knownBound = Key(name, "*known");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits_.longestQueue);
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    const double now = clock_();
    // A token locked by its failures counts as none.
    const Record* held = tokenKey ? tokens_.Find(tokenKey) : nullptr;
    const bool locked = held && held->failures >= limits_.tokenFailures && now - held->last < limits_.forgetAfter;
    if (tokenKey && !locked) {
      attempt.client = tokenKey;
      attempt.bound = 0;
    } else {
      attempt.client = attempt.address;
      attempt.bound = Known(attempt.account, attempt.address) ? knownBound : attempt.account;
    }
    Record& client = Client(attempt, now);
    Record* bound = Bound(attempt, now);
    // Past the name's bound every attempt it covers waits out the hour, whatever its address.
    if (bound && bound->failures >= limits_.accountFailuresPerHour) {
      attempt.wait = bound->since + 3600 - now;
      return attempt;
    }
    if ((attempt.wait = ClientWait(client, now)) > 0) return attempt;
    // Attempts ahead that could spend what is left are judged first.
    const bool crowded = (client.inFlight > 0 && client.failures + client.inFlight >= limits_.freeFailures) ||
                         (bound && bound->inFlight > 0 &&
                          bound->failures + bound->inFlight >= limits_.accountFailuresPerHour);
    if (!crowded) {
      ++client.inFlight;
      if (bound) ++bound->inFlight;
      return attempt;
    }
    if (judged_.wait_until(lock, deadline) == std::cv_status::timeout) {
      attempt.wait = limits_.firstWait;
      return attempt;
    }
  }
}

void LoginThrottle::Failed(const Attempt& attempt) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = clock_();
    Record& client = Client(attempt, now);
    client.inFlight = std::max(0, client.inFlight - 1);
    ++client.failures;
    client.last = now;
    if (Record* bound = Bound(attempt, now)) {
      bound->inFlight = std::max(0, bound->inFlight - 1);
      if (bound->failures++ == 0) bound->since = now;
      bound->last = now;
    }
  }
  judged_.notify_all();
}

void LoginThrottle::Succeeded(const Attempt& attempt) {
  std::string known;
  unsigned long long generation = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = clock_();
    // Her client starts afresh: her token's, else her address's failures (a token's right
    // password leaves those of others at her address as they are).
    Record& client = Client(attempt, now);
    client.inFlight = std::max(0, client.inFlight - 1);
    client.failures = 0;
    if (Record* bound = Bound(attempt, now)) bound->inFlight = std::max(0, bound->inFlight - 1);
    if (Remember(attempt.account, attempt.address, now) && keepKnown_) {
      known = KnownText();
      generation = ++knownGeneration_;
    }
  }
  judged_.notify_all();
  // On the disk before her answer leaves: a restart right after it knows her address.
  if (generation) Save(std::move(known), generation);
}

}  // namespace report_server
