/*
 * Keeps one flat list of lock entries and finds clashes by comparing a wanted entry with those of
 * other sessions. Locking tests the whole request before it writes, while unlocking and the two
 * releases erase matching entries. The public methods hold the one mutex for their whole run, and
 * HeldByOther relies on its caller holding it. An empty unit list becomes one entry with an empty
 * unit, which stands for the whole period.
 */
#include "data_locks.h"

#include <algorithm>

namespace report_server {
namespace {

// With children, "01" covers "0102" but not "02"; without, only "01" itself. A non-empty unit does
// not cover the empty one.
bool Covers(const std::string& unit, bool children, const std::string& other) {
  return unit.empty() || unit == other || (children && other.compare(0, unit.size(), unit) == 0);
}

std::vector<std::string> OrWholePeriod(const std::vector<std::string>& units) {
  return units.empty() ? std::vector<std::string>{""} : units;
}

}  // namespace

// Coverage is tried both ways, since either lock may be the wider: wanting "01" with children
// clashes with a held "0102".
bool DataLocks::Overlap(const Entry& a, const Entry& b) {
  if (a.task != b.task || a.bbq != b.bbq) return false;
  return Covers(a.unit, a.children, b.unit) || Covers(b.unit, b.children, a.unit);
}

// The pointer leads into entries_, so it is good only until the list changes or the mutex is
// released.
const DataLocks::Entry* DataLocks::HeldByOther(const Entry& wanted) const {
  for (const Entry& entry : entries_)
    if (entry.session != wanted.session && Overlap(entry, wanted)) return &entry;
  return nullptr;
}

std::string DataLocks::Lock(const std::string& session, const std::string& task, const std::string& bbq,
                            const std::vector<std::string>& units, bool children) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Entry> wanted;
  for (const std::string& unit : OrWholePeriod(units)) {
    Entry entry{session, task, bbq, unit, children};
    if (const Entry* held = HeldByOther(entry))
      return "数据已被其他用户锁定:" + bbq + (held->unit.empty() ? "" : " " + held->unit);
    wanted.push_back(entry);
  }
  for (const Entry& entry : wanted) {
    auto same = [&](const Entry& e) {
      return e.session == entry.session && e.task == entry.task && e.bbq == entry.bbq && e.unit == entry.unit;
    };
    auto it = std::find_if(entries_.begin(), entries_.end(), same);
    // A unit locked again, or listed twice, keeps one entry, and a later lock without children
    // does not narrow it.
    if (it == entries_.end()) entries_.push_back(entry);
    else it->children = it->children || entry.children;
  }
  return {};
}

std::string DataLocks::Unlock(const std::string& session, const std::string& task, const std::string& bbq,
                              const std::vector<std::string>& units) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Entry> wanted;
  for (const std::string& unit : OrWholePeriod(units)) wanted.push_back(Entry{session, task, bbq, unit, false});
  // An overlapping entry goes whole: unlocking "0102" also frees the session's lock on "01" with
  // children.
  auto mine = [&](const Entry& e) {
    return e.session == session &&
           std::any_of(wanted.begin(), wanted.end(), [&](const Entry& w) { return Overlap(e, w); });
  };
  // Only a session that holds none of them hears that another one does.
  if (std::none_of(entries_.begin(), entries_.end(), mine))
    for (const Entry& entry : wanted)
      if (const Entry* held = HeldByOther(entry))
        return "数据被其他用户锁定，不能解锁:" + bbq + (held->unit.empty() ? "" : " " + held->unit);
  std::erase_if(entries_, mine);
  return {};
}

void DataLocks::Release(const std::vector<std::string>& sessions) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) {
    return std::find(sessions.begin(), sessions.end(), e.session) != sessions.end();
  });
}

// The callback runs under the mutex, so it must not call back into this object.
void DataLocks::ReleaseEnded(const std::function<bool(const std::string& session)>& alive) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return !alive(e.session); });
}

std::vector<std::string> SplitUnitList(const std::string& bbhs) {
  std::vector<std::string> units;
  std::string item;
  auto flush = [&] {
    const size_t first = item.find_first_not_of(' ');
    if (first != std::string::npos) units.push_back(item.substr(first, item.find_last_not_of(' ') - first + 1));
    item.clear();
  };
  for (char ch : bbhs) {
    if (ch == ',' || ch == ';') flush();
    else item += ch;
  }
  // The last item has no separator after it: " 01,;02" gives "01" and "02".
  flush();
  return units;
}

}  // namespace report_server
