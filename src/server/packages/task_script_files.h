#pragma once
// The script files of a task as its folder held them at one moment (when the task's scripts were
// first used): the names and identities of its files are taken then, and each file's bytes when a
// script first needs them, kept from then on; a file never used is never kept. A file replaced,
// added or removed since that moment is not one the folder held: it gives no script. Each file's
// digest is handed to the checker when first read, and a refused file gives no script either, so
// that what runs is what the user's leave and the publication's record were judged by, whatever
// is written into the folder meanwhile (a publication installed under the open task, a script
// of the task itself).
#include <sys/types.h>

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

  // Every file below the script folder (system path) as it is now; nothing is read yet. A link
  // is kept as the name it leads to and gives no text; a file that cannot be read gives none.
  static std::shared_ptr<TTaskScriptFiles> Hold(const std::string& scriptFolder);
  void SetChecker(Checker checker);
  // Each file's name relative to the folder (encoded), in the order of Digests.
  std::vector<std::string> Names() const;
  // Each file as its name relative to the folder and the digest of its bytes, in the order of
  // the names: one text that differs whenever a script file is changed, added or removed. Files
  // not read yet are read for it, and not kept.
  std::string Digests();
  // The text of the file of that relative name ("event\onOpenTask.spt", GBK, "\" between
  // folders): the name as written first, else in any case, as the folder's files are found.
  // False when no file has the name, or the file is not the one held, or it was refused.
  bool Find(const std::string& name, std::string& script);

 private:
  struct File {
    std::string local;   // the path on the disk
    dev_t device = 0;    // the file's identity when held
    ino_t node = 0;
    std::string link;    // for a link: "link <target>"
    bool read = false;   // its bytes were read and judged
    bool given = false;  // it gives a script: the bytes are kept
    std::string digest;  // of the bytes read: 32 hex digits, "link <target>" or "unreadable"
    std::string bytes;
  };
  // Reads the file's bytes if it is still the one held; its digest either way.
  static std::string ReadHeld(const File& file, std::string* bytes);
  // By the name as on the disk (UTF-8, "\" between folders).
  using Files = std::map<std::string, File>;
  Files::iterator Named(const std::string& name);

  Files files_;
  Checker checker_;
  // Upper-case GBK names, made when a name is first not found as written.
  std::map<std::string, std::string> upper_;
  // Held through the checker, which may ask for the digests.
  std::recursive_mutex mutex_;
};

}  // namespace tw::server
