#pragma once
// The tasks installed on this computer, one registry key per task under HKEY_LOCAL_MACHINE
// "SOFTWARE\Brelkin\Tallyweir\TaskLists". Keys are named by the local time of their creation
// as 17 digits (yyyymmddhhnnsszzz); keys of an older scheme, named "Task...", are renamed once
// per process. Reading the list never creates a key.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::model {

// The values of one task's key ("Caption", "FileName", "Guid", "MainVersion",
// "SecondVersion"); a missing value reads as ''.
struct TTaskEntry {
  std::string caption;
  std::string fileName;
  std::string guid;
  std::string mainVersion;
  std::string secondVersion;
};

class TTaskRegMgr {
 public:
  static constexpr std::string_view kListKey = "SOFTWARE\\Brelkin\\Tallyweir\\TaskLists";

  // Renames keys of the older scheme (MigrateOldKeys).
  TTaskRegMgr();
  ~TTaskRegMgr();
  TTaskRegMgr(const TTaskRegMgr&) = delete;
  TTaskRegMgr& operator=(const TTaskRegMgr&) = delete;

  // Reloads the list and answers its size.
  int Count();
  // The entry (nullptr outside 0..Count-1); loads the list once when it never was.
  const TTaskEntry* GetEntry(int i);
  // False (and *entry untouched) outside the list.
  bool CopyEntry(int i, TTaskEntry* entry);
  // After a reload: the first entry whose "Guid" and "MainVersion" equal the given ones when a
  // guid is given, else whose "FileName" equals fileName in any letter case; -1 when none.
  int IndexOf(std::string_view guid, std::string_view mainVersion, std::string_view fileName);
  int IndexOfTask(std::string_view guid, std::string_view mainVersion);
  // The sub-key name of an entry; '' outside the list.
  std::string KeyName(int i) const;

  // Entries in reverse order of the registry's key enumeration.
  void Load();
  // When the first key's name begins with "Task", moves every key to a 17-digit time name:
  // the new key is written before the old one is deleted.
  void MigrateOldKeys();
  // Writes the five values under the key path (below HKEY_LOCAL_MACHINE), creating it.
  static void WriteEntry(const TTaskEntry& entry, std::string_view keyPath);
  // Reads the five values of a key path; missing values are ''.
  static TTaskEntry ReadEntry(std::string_view keyPath);

 private:
  struct Item {
    std::string key;
    TTaskEntry entry;
  };
  std::vector<Item> items_;
  bool loaded_ = false;
};

// The one manager of the process, made on first use.
TTaskRegMgr& GetTaskRegMgr();

}  // namespace tw::model
