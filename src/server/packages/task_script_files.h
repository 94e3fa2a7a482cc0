#pragma once
// The script files of a task as read at one moment: the task's scripts run from these bytes for
// as long as the task is open, and their digests are what the user's leave and the publication's
// record are compared with, so that what runs is what was checked, whatever is written into the
// folder meanwhile (a publication installed under the open task, a script of the task itself).
#include <map>
#include <string>

namespace tw::server {

class TTaskScriptFiles {
 public:
  // Every file below the script folder (system path), each read whole. A link is kept as the
  // name it leads to and gives no text; a file that cannot be read gives none either.
  static TTaskScriptFiles Read(const std::string& scriptFolder);
  // Each file as its name relative to the folder and the digest of its bytes, in the order of
  // the names: one text that differs whenever a script file is changed, added or removed.
  std::string Digests() const;
  // The text of the file of that relative name ("event\onOpenTask.spt", GBK, "\" between
  // folders): the name as written first, else in any case, as the folder's files are found.
  // False when no file has the name.
  bool Find(const std::string& name, std::string& script) const;

 private:
  struct File {
    std::string digest;  // 32 hex digits, "link <target>" or "unreadable"
    std::string bytes;
  };
  // By the name as on the disk (UTF-8).
  std::map<std::string, File> files_;
};

}  // namespace tw::server
