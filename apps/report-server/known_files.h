#pragma once
// Small files of the server's folder read once while they stay the same: a unit list asked at
// every task list, a task package's digest. A file is known by its identity: its device and
// inode, its size, and its change and write times to the nanosecond. A time stands in for the
// bytes only once it is settled: a write in place sets the times as it starts, before its bytes
// land, and the clock the times are taken from ticks coarsely, so that two writes close together
// may leave the same times at the same size. A file whose change time is within the last
// seconds is read again at every ask until it is older; the change time is the system's own
// (no program sets it back, as one may set the written time).
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

struct stat;

namespace report_server {

// A file that is there, or may be, and cannot be looked at or read (an error of the disk, no
// descriptor left): nothing of it can be told now, and another try may.
struct UnreadableFile : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether the times of a file or folder, as stat gave them now, are settled: they stand for what
// it holds until they change.
bool TimesSettled(const struct stat& st);

class KnownFiles {
 public:
  // What a file's bytes are made into (its bytes, or their digest), given the file's path; it
  // throws UnreadableFile when they cannot be read.
  using Making = std::function<std::string(const std::string&)>;
  // The files below the folder root (which is there by the first ask); keeps at most mostBytes
  // of what it made (the oldest kept go first), each making at most a 64th of it.
  KnownFiles(std::string root, size_t mostBytes) : root_(std::move(root)), mostBytes_(mostBytes) {}
  ~KnownFiles();
  KnownFiles(const KnownFiles&) = delete;
  KnownFiles& operator=(const KnownFiles&) = delete;

  // What making answers for the regular file at relative (below the root) as it is now, made
  // again only when the file changed or its times are not settled; nothing when no regular file
  // is there. kind tells makings of one file apart. Throws UnreadableFile.
  std::optional<std::string> Made(const std::string& relative, const std::string& kind, const Making& making);
  // The bytes of the file; nothing when there is none.
  std::optional<std::string> Bytes(const std::string& relative);
  // Whether a regular file is there; throws UnreadableFile when that cannot be told.
  bool IsFile(const std::string& relative);

 private:
  struct Stamp {
    unsigned long long device = 0, inode = 0;
    long long size = 0, written = 0, changed = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Known {
    Stamp stamp;
    std::string made;
    std::list<std::string>::iterator age;
  };
  // The regular file's stamp; nothing when there is none. Throws UnreadableFile.
  std::optional<Stamp> StampOf(const std::string& relative);
  // The root folder, opened once: each look walks from there, not from the system's root.
  int Base();
  void Keep(const std::string& key, const Stamp& stamp, std::string made);

  const std::string root_;
  const size_t mostBytes_;
  std::once_flag opened_;
  int base_ = -1;
  std::mutex mutex_;
  std::map<std::string, Known> known_;
  std::list<std::string> ages_;  // the keys, the oldest first
  size_t bytes_ = 0;
};

}  // namespace report_server
