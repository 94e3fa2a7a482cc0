#pragma once
// The data locks of "client/lockdata.jsp": units of a task's period that one session holds. A
// lock with children covers every unit whose code begins with its code; a lock of no unit
// covers the whole period. Kept in memory: a restart frees every lock, a logout the session's,
// and a session that idled out or was pushed out holds none.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace report_server {

class DataLocks {
 public:
  // Locks the units (none: the period) for the session. "" when done; otherwise the refusal,
  // naming what another session holds, and nothing changes.
  std::string Lock(const std::string& session, const std::string& task, const std::string& bbq,
                   const std::vector<std::string>& units, bool children);
  // Frees the session's locks that overlap the units (none: all its locks of the period). ""
  // when done; the refusal when the session holds none of them and another session does.
  std::string Unlock(const std::string& session, const std::string& task, const std::string& bbq,
                     const std::vector<std::string>& units);
  // Frees every lock of the sessions (they ended).
  void Release(const std::vector<std::string>& sessions);
  // Frees every lock of a session that no longer lives.
  void ReleaseEnded(const std::function<bool(const std::string& session)>& alive);

 private:
  struct Entry {
    std::string session, task, bbq, unit;
    bool children = false;
  };
  static bool Overlap(const Entry& a, const Entry& b);
  // The first lock of another session that overlaps the wanted one; nullptr when none.
  const Entry* HeldByOther(const Entry& wanted) const;

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

// The unit codes of a "bbhs" field: items separated by "," or ";", blanks trimmed, empty
// items left out.
std::vector<std::string> SplitUnitList(const std::string& bbhs);

}  // namespace report_server
