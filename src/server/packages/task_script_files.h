#pragma once
// The script files of a task as its folder held them at one moment (when the task's scripts were
// first used): the script folder itself and the folders in it are held then, no file read; each
// file is read when a script first needs it and its bytes kept from then on, so a file never used
// is never kept. A folder whose files were replaced, added or removed since that moment gives no
// file not read yet, nor does a folder held no more (the task folder replaced, or removed). Each
// file's digest is handed to the checker when first read, and a refused file gives no script
// either, so that what runs is what the user's leave and the publication's record were judged
// by, whatever is written into the folder meanwhile (a publication installed under the open
// task, a script of the task itself).
#include <sys/types.h>
#include <time.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tw::server {

class TTaskScriptFiles {
 public:
  // Judges a file by its name (as in Digests, encoded) and the digest of its bytes (encoded)
  // when they are first read: false refuses it.
  using Checker = std::function<bool(const std::string& name, const std::string& digest)>;

  // The script folder (system path) as it is now; nothing is read yet.
  static std::shared_ptr<TTaskScriptFiles> Hold(const std::string& scriptFolder);
  TTaskScriptFiles() = default;
  ~TTaskScriptFiles();
  TTaskScriptFiles(const TTaskScriptFiles&) = delete;
  TTaskScriptFiles& operator=(const TTaskScriptFiles&) = delete;

  void SetChecker(Checker checker);
  // Each file's name relative to the folder as it is now (encoded), in the order of Digests.
  std::vector<std::string> Names();
  // Each file as its name relative to the folder and the digest of its bytes, in the order of
  // the names: one text that differs whenever a script file is changed, added or removed. A file
  // read already gives the digest of what was read; the others are read for it, and not kept. A
  // link gives "link <target>", a file that cannot be read "unreadable".
  std::string Digests();
  // The text of the file of that relative name ("event\onOpenTask.spt", GBK, "\" between
  // folders): the name as written first, else in any case, as the folder's files are found. A
  // link gives an empty text. False when no file has the name, when its folder changed since it
  // was held, or when the file was refused.
  bool Find(const std::string& name, std::string& script);

 private:
  struct Held {
    ino_t node = 0;
    timespec changed{};
  };
  struct Script {
    bool given = false;
    std::string digest, bytes;
  };
  // The file's digest, its bytes in *bytes when given; "unreadable" when it cannot be read.
  static std::string ReadAt(int folder, const std::string& name, std::string* bytes);
  template <class F>
  void Walk(int folder, const std::string& relative, F&& each);

  int folder_ = -1;
  // The folders directly in the script folder, by their names on the disk.
  std::map<std::string, Held> folders_;
  // The files read, by their names on the disk (UTF-8, "\" between folders); the names asked
  // for (upper-case GBK) and the file each found.
  std::map<std::string, Script> read_;
  std::map<std::string, std::string> asked_;
  Checker checker_;
  // Held through the checker, which may ask for the digests.
  std::recursive_mutex mutex_;
};

}  // namespace tw::server
