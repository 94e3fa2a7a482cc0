/*
 * Holds the sessions in one map behind one mutex, each with the clock reading of its last use.
 * Open drops the expired ones, makes room under the account's bound and then under the total, and
 * only then adds its entry. Find renews the last use, while Alive only compares it. No timer runs
 * here: an expired session stays in the map until a later call removes it, so Find and Alive check
 * the age themselves.
 */
#include "sessions.h"

#include <time.h>

#include <algorithm>

#include "random_ids.h"

namespace report_server {
namespace {

// Not the wall clock: setting the system's time neither ends sessions nor prolongs them.
double MonotonicSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

// Bounds of 0 become 1: with 0 the loops in Open would never end, as an empty map still meets the
// bound.
Sessions::Sessions(int idleSeconds, size_t maxSessions, size_t maxPerAccount, std::function<double()> clock)
    : idleSeconds_(idleSeconds > 0 ? idleSeconds : 1),
      maxSessions_(maxSessions ? maxSessions : 1),
      maxPerAccount_(maxPerAccount ? maxPerAccount : 1),
      clock_(clock ? std::move(clock) : std::function<double()>(MonotonicSeconds)) {}

// The caller holds mutex_, as for DropLeastUsed. A session idle for exactly idleSeconds_ still
// lives, as in Find and Alive.
void Sessions::DropExpired(double now) {
  for (auto it = entries_.begin(); it != entries_.end();)
    it = now - it->second.lastUse > idleSeconds_ ? entries_.erase(it) : std::next(it);
}

void Sessions::DropLeastUsed(const std::function<bool(const std::string& userId)>& among,
                             std::map<std::string, size_t>& held) {
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (among(it->second.session.userId) && (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse))
      oldest = it;
  if (oldest == entries_.end()) return;
  // Counted off before the erase, since the account's name is read from the entry. The loops in
  // Open need this count to fall.
  --held[oldest->second.session.userId];
  entries_.erase(oldest);
}

std::string Sessions::Open(const Session& session) {
  const double now = clock_();
  std::string id = RandomHex(16);
  std::lock_guard<std::mutex> lock(mutex_);
  DropExpired(now);
  std::map<std::string, size_t> held;
  for (const auto& [key, entry] : entries_) ++held[entry.session.userId];
  while (held[session.userId] >= maxPerAccount_)
    DropLeastUsed([&](const std::string& userId) { return userId == session.userId; }, held);
  while (entries_.size() >= maxSessions_) {
    // The opening account counts with the session it opens: among accounts that hold as many
    // it gives up its own, never another's.
    const size_t opening = held[session.userId] + 1;
    size_t most = 0;
    for (const auto& [userId, count] : held) most = std::max(most, count);
    // With four allowed in all and A and B holding two each, A's next login counts 3 against 2 and
    // drops A's own oldest. A new account C counts 1 and has none to give, so the oldest of A's
    // and B's goes.
    if (opening > 1 && opening >= most)
      DropLeastUsed([&](const std::string& userId) { return userId == session.userId; }, held);
    else
      DropLeastUsed([&](const std::string& userId) { return held[userId] == most; }, held);
  }
  entries_[id] = Entry{session, now};
  return id;
}

bool Sessions::Alive(const std::string& id) {
  const double now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(id);
  return it != entries_.end() && now - it->second.lastUse <= idleSeconds_;
}

std::optional<Session> Sessions::Find(const std::vector<std::string>& ids) {
  const double now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& id : ids) {
    auto it = entries_.find(id);
    if (it == entries_.end()) continue;
    if (now - it->second.lastUse > idleSeconds_) {
      entries_.erase(it);
      continue;
    }
    // The ids are tried in the order given, and only the first live one is renewed.
    it->second.lastUse = now;
    return it->second.session;
  }
  return std::nullopt;
}

void Sessions::Close(const std::vector<std::string>& ids) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& id : ids) entries_.erase(id);
}

void Sessions::CloseStale(const std::string& userId, const std::string& credential) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [&](const auto& entry) {
    return entry.second.session.userId == userId && entry.second.session.credential != credential;
  });
}

size_t Sessions::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Expired entries go first, so that only live sessions are counted.
  DropExpired(clock_());
  return entries_.size();
}

}  // namespace report_server
