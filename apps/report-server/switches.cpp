/*
 * Keeps one set of switches per path: Set merges changes into it and For hands out a copy.
 * TakeDrop uses up a count that Set stored and may turn on hold, which later For calls then show.
 * One mutex guards the map throughout.
 */
#include "switches.h"

namespace report_server {

void Switches::Set(const std::string& path, const std::map<std::string, std::string>& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The key's presence decides, so even clear=false erases the entry, and other fields of the call
  // are ignored.
  if (fields.count("clear")) {
    byPath_.erase(path);
    return;
  }
  // Creates a default entry on first use; later calls change only the keys they name.
  Switch& s = byPath_[path];
  for (const auto& [key, value] : fields) {
    if (key == "status") s.status = std::stoi(value);
    else if (key == "html") s.html = value == "true";
    else if (key == "malformed") s.malformed = value;
    else if (key == "slow") s.slowMs = std::stoi(value);
    else if (key == "hold") s.hold = value == "true";
    else if (key == "holdafter") s.holdAfter = value == "true";
    else if (key == "busy") s.busy = value == "true";
    else if (key == "deflate") s.deflate = value == "on" || value == "true";
    else if (key == "auth") s.auth = value;
    else if (key == "nolength") s.noLength = value == "true";
    else if (key == "redirect") s.redirect = value;
    else if (key == "lose") s.lose = std::stoi(value);
    else if (key == "join") s.join = value;
    else if (key == "partlimit") s.partLimit = value;
    else if (key == "submit") s.submitEnd = value;
    else if (key == "emptypackage") s.emptyPackage = value == "true";
    else if (key == "shortparts") s.shortParts = value == "true";
    else if (key == "pairs") s.pairs = value;
    else if (key == "drop") s.drop = std::stoi(value);
    else if (key == "holdafterdrop") s.holdAfterDrop = value == "true";
    else if (key == "dropact") s.dropAct = value;
    else if (key == "older") s.older = value == "true";
  }
}

bool Switches::TakeDrop(const std::string& path, const std::string& act) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = byPath_.find(path);
  if (it == byPath_.end() || it->second.drop <= 0) return false;
  // Another act returns before the decrement, so with drop=2 it leaves both for the matching act.
  if (!it->second.dropAct.empty() && it->second.dropAct != act) return false;
  --it->second.drop;
  // Set from the first drop taken, not the last.
  if (it->second.holdAfterDrop) it->second.hold = true;
  return true;
}

Switch Switches::For(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = byPath_.find(path);
  // Returned by value, so callers read it without the lock.
  return it == byPath_.end() ? Switch{} : it->second;
}

}  // namespace report_server
