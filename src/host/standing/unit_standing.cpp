#include "host/standing/unit_standing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "core/local_files.h"
#include "core/logger.h"
#include "core/md5.h"
#include "host/commander/plugin_commander.h"
#include "host/standing/seen_packages.h"
#include "host/standing/seen_server_data.h"
#include "core/plugin_folder.h"
#include "core/work_folders.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_calls.h"
#include "platform/vcl/disk_sync.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/holder_tag.h"

namespace tw::host {
namespace {

constexpr const char* kFirstLine = "tallyweir unit standing 1\n";
constexpr const char* kLastLine = "end ";
// A unit keeps this many bases: its current one and those programs of the account still on an
// earlier one may merge against.
constexpr size_t kBasesKept = 3;

std::string Md5Hex(const std::string& text) {
  core::Md5Digest digest;
  core::Md5OfText(text, digest);
  return core::MD5DigestToHex(digest);
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(by, from)) != std::string::npos; from = at + 1) parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

std::string RecordPath() { return text::LocalPath(SeenFolder() + "standing"); }

}  // namespace

std::string SeenFolder() { return core::GetPluginFolder() + "seen\\"; }

bool WriteWhole(const std::string& localPath, const std::string& bytes, bool syncFolder) {
  if (!reach::MayWrite(localPath)) {
    errno = EACCES;
    return false;
  }
  vcl::TDiskCalls& disk = vcl::DiskCalls();
  // A temporary a killed write leaves is told by its tag and let go by a later start.
  const size_t slash = localPath.rfind('/') + 1;
  const std::string temp =
      localPath.substr(0, slash) + "." + localPath.substr(slash) + "." + vcl::OwnedTempTag() + ".tmp";
  const int fd = disk.Open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool whole = true;
  for (size_t done = 0; whole && done < bytes.size();) {
    const ssize_t n = disk.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) whole = false;
    else done += static_cast<size_t>(n);
  }
  whole = whole && vcl::SyncOpenFile(fd);
  const int error = errno;
  ::close(fd);
  if (whole && disk.Rename(temp.c_str(), localPath.c_str(), 0) == 0) return !syncFolder || vcl::SyncFolderOf(localPath);
  const int kept = whole ? errno : error;
  disk.Unlink(temp.c_str());
  errno = kept;
  return false;
}

std::string TUnitStanding::Key(const std::string& task, const std::string& bbq, const std::string& id,
                               const std::string& type) {
  return task + "\t" + bbq + "\t" + id + "\t" + type;
}

bool TUnitStanding::ReadDisk(TRecord* record) {
  record->clear();
  std::string path;
  try {
    path = RecordPath();
  } catch (const std::exception&) {
    return false;
  }
  if (::access(path.c_str(), F_OK) != 0) return errno == ENOENT;
  std::string text;
  if (!vcl::TryReadFileBytes(text::SystemPath(path), &text)) return false;
  const size_t last = text.rfind(kLastLine);
  if (!text.starts_with(kFirstLine) || last == std::string::npos || text.back() != '\n' ||
      text.substr(last + 4, text.size() - last - 5) != Md5Hex(text.substr(0, last)))
    return false;
  for (const std::string& line : Split(text.substr(0, last), '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() != 6) continue;
    TUnit& unit = (*record)[fields[0] + "\t" + fields[1] + "\t" + fields[2] + "\t" + fields[3]];
    for (const std::string& base : Split(fields[4], ' ')) unit.bases.push_back(base);
    for (const std::string& pending : Split(fields[5], ' '))
      if (!pending.empty()) unit.pending.insert(pending);
  }
  return true;
}

void TUnitStanding::Load() {
  if (loaded_) return;
  loaded_ = true;
  // A record that does not read whole leaves every unit's base unknown.
  ReadDisk(&mine_);
}

TUnitStanding::~TUnitStanding() { Flush(); }

bool TUnitStanding::Flush() { return unwritten_.empty() || Write(""); }

bool TUnitStanding::Write(const std::string& key) {
  TRecord disk;
  ReadDisk(&disk);
  std::set<std::string> keys = unwritten_;
  if (!key.empty()) keys.insert(key);
  for (const std::string& name : keys) {
    const auto own = mine_.find(name);
    if (own == mine_.end()) {
      disk.erase(name);
      continue;
    }
    // The base the unit's last writer stands on stays named: that program (or another of the
    // account that saw what it saw) may still merge against it, however long ago this one
    // changed the unit.
    TUnit unit = own->second;
    const auto theirs = disk.find(name);
    if (theirs != disk.end())
      for (const std::string& base : theirs->second.bases)
        if (!base.empty() && std::find(unit.bases.begin(), unit.bases.end(), base) == unit.bases.end() &&
            (unit.bases.size() < kBasesKept || base == theirs->second.bases.front()))
          unit.bases.push_back(base);
    disk[name] = std::move(unit);
  }
  std::string text = kFirstLine;
  for (const auto& [name, unit] : disk) {
    std::string bases, pending;
    for (const std::string& base : unit.bases) bases += (bases.empty() ? "" : " ") + base;
    for (const std::string& sent : unit.pending) pending += (pending.empty() ? "" : " ") + sent;
    text += name + "\t" + bases + "\t" + pending + "\n";
  }
  text += kLastLine + Md5Hex(text) + "\n";
  try {
    const std::string path = RecordPath();
    core::local::MakeDirs(path.substr(0, path.rfind('/')));
    if (!WriteWhole(path, text)) return false;
  } catch (const std::exception&) {
    return false;
  }
  unwritten_.clear();
  return true;
}

std::string TUnitStanding::Base(const std::string& task, const std::string& bbq, const std::string& id,
                                const std::string& type) {
  Load();
  const auto unit = mine_.find(Key(task, bbq, id, type));
  return unit == mine_.end() || unit->second.bases.empty() ? "" : unit->second.bases.front();
}

bool TUnitStanding::SetBase(const std::string& task, const std::string& bbq, const std::string& id,
                            const std::string& type, const std::string& digest) {
  Load();
  const std::string key = Key(task, bbq, id, type);
  TUnit& unit = mine_[key];
  if (!unit.bases.empty() && unit.bases.front() == digest) return true;
  // An unknown base is kept as such ("" first), the earlier ones after it.
  std::vector<std::string> bases{digest};
  for (const std::string& base : unit.bases)
    if (base != digest && !base.empty() && bases.size() < kBasesKept) bases.push_back(base);
  unit.bases = std::move(bases);
  unwritten_.insert(key);
  return true;
}

bool TUnitStanding::AddPending(const std::string& task, const std::string& bbq, const std::string& id,
                               const std::string& type, const std::string& digest) {
  Load();
  if (digest.empty()) return true;
  const std::string key = Key(task, bbq, id, type);
  if (!mine_[key].pending.insert(digest).second) return true;
  return Write(key);
}

bool TUnitStanding::IsPending(const std::string& task, const std::string& bbq, const std::string& id,
                              const std::string& type, const std::string& digest) {
  Load();
  const auto unit = mine_.find(Key(task, bbq, id, type));
  return !digest.empty() && unit != mine_.end() && unit->second.pending.count(digest) > 0;
}

bool TUnitStanding::Settle(const std::string& task, const std::string& bbq, const std::string& id,
                           const std::string& type, bool write) {
  Load();
  const std::string key = Key(task, bbq, id, type);
  const auto unit = mine_.find(key);
  if (unit == mine_.end() || unit->second.pending.empty()) return true;
  unit->second.pending.clear();
  if (!write) unwritten_.insert(key);
  return !write || Write(key);
}

bool TUnitStanding::NamedDigests(std::set<std::string>* digests) {
  Load();
  TRecord disk;
  const bool whole = ReadDisk(&disk);
  for (const TRecord* record : {&disk, &mine_})
    for (const auto& [key, unit] : *record) {
      for (const std::string& base : unit.bases)
        if (!base.empty()) digests->insert(base);
      digests->insert(unit.pending.begin(), unit.pending.end());
    }
  return whole;
}

void FlushStanding(TRpPlugInCommander& c) {
  if (!c.Standing.Flush()) core::GetLogger()->WriteEntry("单位与服务器数据的对应记录没有保存到本地");
}

std::string SeenBase(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type) {
  const std::string seen = SeenDigest(c.ServerDataSeen, bbq, id, type);
  // A mark of the unit without a digest is an unknown base, not a call for the record's.
  if (!seen.empty() || (!c.ServerDataSeen.empty() && c.ServerDataSeen == UnitDataMark(bbq, id, type, ""))) return seen;
  return c.Standing.Base(c.TaskId, bbq, id, type);
}

void NoteSeen(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type,
              const std::string& mark, const std::string& packageFile) {
  const std::string digest = SeenDigest(mark, bbq, id, type);
  c.ServerDataSeen = mark.empty() ? UnitDataMark(bbq, id, type, "") : mark;
  if (!digest.empty() && !packageFile.empty()) KeepSeenPackage(c.ServerDataSeen, packageFile, &c.Standing);
  c.Standing.SetBase(c.TaskId, bbq, id, type, digest);
}

}  // namespace tw::host
