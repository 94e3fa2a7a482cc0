/*
 * Keeps an in-memory list of the installed tasks read from the registry and looks tasks up in it.
 * The constructor first moves old key names to time names; the list itself is filled later, by
 * Load. Count and IndexOf reload on every call, while GetEntry loads only if nothing was loaded
 * before and KeyName never loads. An index is therefore good only until the next reload. ReadEntry
 * and WriteEntry share the same five value names, which lets the migration copy a key by chaining
 * them.
 */
#include "model/defs/task_reg_mgr.h"

#include <cstdio>

#include "core/datetime.h"
#include "core/reg_functions.h"
#include "platform/registry/registry.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

using reg::HKEY_LOCAL_MACHINE;

std::string SubKey(std::string_view name) {
  return std::string(TTaskRegMgr::kListKey) + "\\" + std::string(name);
}

// Opens for reading only, so the probe cannot create the key it asks about; the handle of a
// successful open must be closed.
bool KeyExists(const std::string& path) {
  reg::HKEY key = 0;
  if (reg::RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, reg::KEY_READ, &key) != reg::ERROR_SUCCESS) {
    return false;
  }
  reg::RegCloseKey(key);
  return true;
}

// "yyyymmddhhnnsszzz" of a local time.
std::string TimeKeyName(core::TDateTime time) {
  int y, mo, d, h, mi, s, ms;
  core::DecodeDateTime(time, &y, &mo, &d, &h, &mi, &s, &ms);
  char name[32];
  // Zero-filled fixed widths make names of four-digit years sort by time: 5 March 2024,
  // 07:08:09.012 gives "20240305070809012".
  std::snprintf(name, sizeof name, "%.4d%.2d%.2d%.2d%.2d%.2d%.3d", y, mo, d, h, mi, s, ms);
  return name;
}

// A key path of the current time that no key has yet: later milliseconds are taken while the
// name is in use.
std::string FreshTimeKey() {
  core::TDateTime time = core::Now();
  for (;;) {
    std::string path = SubKey(TimeKeyName(time));
    if (!KeyExists(path)) return path;
    // One day is 1.0 in a TDateTime, so this adds one millisecond. Several keys made within the
    // same millisecond thus get different names.
    time += 1.0 / core::kMSecsPerDay;
  }
}

}  // namespace

TTaskRegMgr::TTaskRegMgr() { MigrateOldKeys(); }
TTaskRegMgr::~TTaskRegMgr() = default;

TTaskEntry TTaskRegMgr::ReadEntry(std::string_view keyPath) {
  TTaskEntry e;
  e.caption = core::RegReadString(HKEY_LOCAL_MACHINE, keyPath, "Caption");
  e.fileName = core::RegReadString(HKEY_LOCAL_MACHINE, keyPath, "FileName");
  e.guid = core::RegReadString(HKEY_LOCAL_MACHINE, keyPath, "Guid");
  e.mainVersion = core::RegReadString(HKEY_LOCAL_MACHINE, keyPath, "MainVersion");
  e.secondVersion = core::RegReadString(HKEY_LOCAL_MACHINE, keyPath, "SecondVersion");
  return e;
}

void TTaskRegMgr::WriteEntry(const TTaskEntry& e, std::string_view keyPath) {
  core::RegWriteString(HKEY_LOCAL_MACHINE, keyPath, "Caption", e.caption);
  core::RegWriteString(HKEY_LOCAL_MACHINE, keyPath, "FileName", e.fileName);
  core::RegWriteString(HKEY_LOCAL_MACHINE, keyPath, "Guid", e.guid);
  core::RegWriteString(HKEY_LOCAL_MACHINE, keyPath, "MainVersion", e.mainVersion);
  core::RegWriteString(HKEY_LOCAL_MACHINE, keyPath, "SecondVersion", e.secondVersion);
}

void TTaskRegMgr::Load() {
  // Frees the old entries, so a pointer from GetEntry must not be used after Load, Count or
  // IndexOf; CopyEntry gives a copy that outlives the reload.
  items_.clear();
  const std::vector<std::string> names = core::RegGetKeyNames(HKEY_LOCAL_MACHINE, kListKey);
  // Walks backwards, so the key enumerated last becomes entry 0.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    items_.push_back({*it, ReadEntry(SubKey(*it))});
  }
  loaded_ = true;
}

void TTaskRegMgr::MigrateOldKeys() {
  const std::vector<std::string> names = core::RegGetKeyNames(HKEY_LOCAL_MACHINE, kListKey);
  // Only the first name decides, and rfind with position 0 matches nothing but a prefix. After a
  // full migration the first name begins with a digit, so later runs stop here.
  if (names.empty() || names.front().rfind("Task", 0) != 0) return;
  // The names were collected before the loop, so keys written during it are not visited. Each copy
  // must exist before the next FreshTimeKey call, which finds a free name by looking at the
  // existing keys.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const std::string oldPath = SubKey(*it);
    const std::string newPath = FreshTimeKey();
    WriteEntry(ReadEntry(oldPath), newPath);
    // Never two keys for one task: when the old key stays, the copy goes.
    if (!core::RegDeleteAKey(HKEY_LOCAL_MACHINE, oldPath)) {
      core::RegDeleteAKey(HKEY_LOCAL_MACHINE, newPath);
    }
  }
}

int TTaskRegMgr::Count() {
  Load();
  return static_cast<int>(items_.size());
}

const TTaskEntry* TTaskRegMgr::GetEntry(int i) {
  if (!loaded_) Load();
  return i >= 0 && i < static_cast<int>(items_.size()) ? &items_[i].entry : nullptr;
}

bool TTaskRegMgr::CopyEntry(int i, TTaskEntry* entry) {
  const TTaskEntry* e = GetEntry(i);
  if (!e || !entry) return false;
  *entry = *e;
  return true;
}

std::string TTaskRegMgr::KeyName(int i) const {
  return i >= 0 && i < static_cast<int>(items_.size()) ? items_[i].key : "";
}

int TTaskRegMgr::IndexOf(std::string_view guid, std::string_view mainVersion,
                         std::string_view fileName) {
  // Count reloads, so the answer is an index into the current list and items_ can be read directly
  // below.
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    const TTaskEntry& e = items_[i].entry;
    // With a guid, both guid and version must match exactly, letter case included, and fileName is
    // ignored; the file name counts only when guid is empty.
    if (guid.empty() ? text::AnsiSameText(e.fileName, fileName)
                     : e.guid == guid && e.mainVersion == mainVersion) {
      return i;
    }
  }
  return -1;
}

int TTaskRegMgr::IndexOfTask(std::string_view guid, std::string_view mainVersion) {
  return IndexOf(guid, mainVersion, "");
}

TTaskRegMgr& GetTaskRegMgr() {
  // Built on the first call, which is also when the constructor's migration runs.
  static TTaskRegMgr mgr;
  return mgr;
}

}  // namespace tw::model
