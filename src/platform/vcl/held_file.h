#pragma once
// THeldFile: a file this process holds a lock on. No other holder, in this process or another,
// can take it while it is held, and the system lets it go when the process ends, however it
// ends: whoever can take it knows that its writer is gone. On a disk that refuses locks (some
// network mounts) a lock file beside it, "<file>.lock", made exclusively and naming its process,
// holds it instead: it goes when the file is let go, and one left by a process that ended holds
// nothing (one made on another machine holds until that machine lets it go). Paths are system
// paths.
#include <string>
#include <string_view>

namespace vcl {

class THeldFile {
 public:
  THeldFile() = default;
  // Lets go of the file (it stays where it is).
  ~THeldFile();
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;

  // Copies source into a new file named target that appears there whole, its bytes on the disk,
  // and already held: nobody sees it half written or unheld. Made without a name and linked into
  // place, or, on a disk without such files or links, written under a hidden name and renamed.
  // False, with nothing made and errno telling why, when it cannot be made (EEXIST: target
  // exists; it is never replaced).
  bool CreateCopy(std::string_view source, std::string_view target);
  // Takes an existing file that nobody holds; false when another holds it or it is gone, or when
  // it is a copy under its hidden name whose maker lives (held or about to be).
  bool Take(std::string_view file);
  // Gives the held file a second name in a folder of the same disk (on a disk without links, a
  // copy of it under that name); false when it cannot (errno EEXIST: the name is taken; no file
  // is ever replaced).
  bool AddName(std::string_view name) const;
  // Moves the held file to another name of the same disk, still held; false as AddName.
  bool MoveTo(std::string_view target);
  // Removes the held file's name (it stays held until let go), unless the name is another file's
  // now; true when the held file no longer has it. The folder is synced unless syncFolder is
  // false (a removal a power cut may undo harms nothing).
  bool Remove(bool syncFolder = true);
  // Empties a file this holder made (CreateCopy), for a disk that cannot remove or rename it.
  bool Empty();
  // Whether the file at path is the held file (under any of its names, or the copy AddName made
  // on a disk without links: the same bytes).
  bool IsSameFile(std::string_view path) const;
  void Release();
  // Whether file is what a holder that ended left beside the files it made, holding nothing: a
  // lock file (or one with no holder named in it), or a copy half written under its hidden name.
  // Judged by its name alone: only a lock file may be removed on this judgement (it cannot be
  // held itself); any other file is taken first and judged by HoldsLeftBehind.
  static bool IsLeftBehind(std::string_view file);
  // Whether the file may be one HoldsLeftBehind tells, by a look at it unheld (a hidden name, an
  // empty file, a placeholder): only such a file is worth taking to judge.
  static bool MayBeLeftBehind(std::string_view file);
  // Whether the held file, as it was taken, holds nothing another program may need: a copy half
  // written under the hidden name of a holder that ended, an empty file, or the placeholder that
  // took a name for a copy on a disk without links, its maker ended. Taken, it cannot be a file
  // a living holder still writes or names. A file under a hidden name is judged by its name's
  // tag alone: its living maker may not have locked it yet.
  bool HoldsLeftBehind() const;
  // Whether the held file holds bytes of its own: not empty, not a placeholder.
  bool HoldsFigures() const;

  bool Held() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_, lockFile_;
};

}  // namespace vcl
