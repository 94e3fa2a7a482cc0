#include "sessions.h"

#include <time.h>

#include <algorithm>

#include "random_ids.h"

namespace report_server {
namespace {

double MonotonicSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

Sessions::Sessions(int idleSeconds, size_t maxSessions, std::function<double()> clock)
    : idleSeconds_(idleSeconds > 0 ? idleSeconds : 1),
      maxSessions_(maxSessions ? maxSessions : 1),
      clock_(clock ? std::move(clock) : std::function<double()>(MonotonicSeconds)) {}

void Sessions::DropExpired(double now) {
  for (auto it = entries_.begin(); it != entries_.end();)
    it = now - it->second.lastUse > idleSeconds_ ? entries_.erase(it) : std::next(it);
}

std::string Sessions::Open(const Session& session) {
  const double now = clock_();
  std::string id = RandomHex(16);
  std::lock_guard<std::mutex> lock(mutex_);
  DropExpired(now);
  while (entries_.size() >= maxSessions_) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    entries_.erase(oldest);
  }
  entries_[id] = Entry{session, now};
  return id;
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
    it->second.lastUse = now;
    return it->second.session;
  }
  return std::nullopt;
}

void Sessions::Close(const std::vector<std::string>& ids) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& id : ids) entries_.erase(id);
}

size_t Sessions::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  DropExpired(clock_());
  return entries_.size();
}

}  // namespace report_server
