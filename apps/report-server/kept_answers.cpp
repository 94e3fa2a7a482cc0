/*
 * Holds answers in one queue per owner, ordered by when each thing was last answered. Keep moves a
 * thing to the back and trims the front, while Find leaves the order alone. Each method takes
 * mutex_ itself, so callers need no lock.
 */
#include "kept_answers.h"

#include <algorithm>

namespace report_server {

void KeptAnswers::Keep(const std::string& owner, const std::string& thing, const std::string& request,
                       std::string answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::deque<Answered>& held = owners_[owner];
  auto it = std::find_if(held.begin(), held.end(), [&](const Answered& kept) { return kept.thing == thing; });
  Answered answered{thing, {}};
  if (it != held.end()) {
    // The thing leaves the queue with its other answers before the trimming, so answering it again
    // pushes nothing out. With room for two, A and B held, keeping A gives B, A; then keeping C
    // drops B.
    answered = std::move(*it);
    held.erase(it);
  }
  answered.answers[request] = std::move(answer);
  while (!held.empty() && held.size() >= perOwner_) held.pop_front();
  held.push_back(std::move(answered));
}

std::optional<std::string> KeptAnswers::Find(const std::string& owner, const std::string& thing,
                                             const std::string& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto held = owners_.find(owner);
  if (held == owners_.end()) return std::nullopt;
  for (const Answered& kept : held->second) {
    if (kept.thing != thing) continue;
    auto answer = kept.answers.find(request);
    if (answer == kept.answers.end()) return std::nullopt;
    return answer->second;
  }
  return std::nullopt;
}

void KeptAnswers::Forget(const std::string& owner, const std::string& thing) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto held = owners_.find(owner);
  if (held == owners_.end()) return;
  std::erase_if(held->second, [&](const Answered& kept) { return kept.thing == thing; });
  // An owner without things takes no entry in the map.
  if (held->second.empty()) owners_.erase(held);
}

}  // namespace report_server
