#include "host/standing/unit_standing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/local_files.h"
#include "core/logger.h"
#include "core/md5.h"
#include "core/plugin_folder.h"
#include "core/progress.h"
#include "host/commander/plugin_commander.h"
#include "host/standing/seen_packages.h"
#include "host/standing/seen_server_data.h"
#include "platform/text/disk_errors.h"
#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_calls.h"
#include "platform/vcl/disk_sync.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/holder_tag.h"
#include "server/rp_server.h"

namespace tw::host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstLinePrefix = "tallyweir unit standing ";
constexpr const char* kFirstLine = "tallyweir unit standing 2\n";
// The record of the version before (one line a task, unit and period: its bases, the first the
// one its figures stood on, and its sends), of no server or account.
constexpr const char* kEarlierFirstLine = "tallyweir unit standing 1\n";
constexpr const char* kLastLine = "end ";
constexpr const char* kUnknown = "?";
constexpr const char* kClaimExtension = ".claim";
// How many times (5 ms apart) a program tries for another program's hold of the lock to end: each
// change is a few writes, so 10 seconds mean a holder that does not let go.
constexpr int kLockTries = 2000;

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

// A field as the record holds it: a tab, a line end or "%" in an address or an account would
// otherwise end the field.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\t' || ch == '\n' || ch == '\r' || ch == '%') {
      static const char* const kHex = "0123456789ABCDEF";
      out += '%';
      out += kHex[(static_cast<unsigned char>(ch) >> 4) & 15];
      out += kHex[static_cast<unsigned char>(ch) & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string LocalSeen() { return text::LocalPath(SeenFolder()); }
std::string RecordPath() { return LocalSeen() + "standing"; }
std::string ClaimsFolder() { return LocalSeen() + "claims/"; }

// The process's hold of the lock: one descriptor whoever nests.
struct TLockState {
  std::recursive_mutex guard;
  std::string path;
  int depth = 0, fd = -1, error = 0;
  bool waitedInVain = false;  // the last try for the lock ran out of time
};
TLockState& LockState() {
  static TLockState state;
  return state;
}

// Whether the open file is the one at the path now. Asked only where a write depends on what was
// read under the lock (the record's naming, copies let go) and after a wait: a lock file that
// left its path keeps nobody out.
bool IsAtPath(int fd, const std::string& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// What shows a wait for the lock, and the thread it shows on.
std::atomic<TLockWaitView> lockWaitView{nullptr};
std::thread::id lockWaitThread;

// Shown once the wait lasted more than a moment, until the lock is had, given up or the wait
// stopped: a hold of a moment (this program's own other thread, say) shows nothing and works
// no messages.
class TToldWait {
 public:
  // Whether to wait on: false once she stopped the wait.
  bool Waiting() {
    const TLockWaitView view = lockWaitView.load();
    if (!view || std::this_thread::get_id() != lockWaitThread || ++tries_ < kShownAfterTries) return true;
    if (!shown_) view(TLockWait::kBegins);
    shown_ = true;
    return view(TLockWait::kGoesOn);
  }
  ~TToldWait() {
    if (shown_) lockWaitView.load()(TLockWait::kEnds);
  }

 private:
  static constexpr int kShownAfterTries = 60;  // about 0.3 s of tries 5 ms apart
  int tries_ = 0;
  bool shown_ = false;
};

// This program's number among the controls of its process.
std::atomic<int> nextProgram{0};

// How long the claim of a program this one cannot judge (of another machine or process number
// space) is kept unchanged: a program that stood on the same bases so long has its merge told
// that its base is unknown, rather than the folder keeping copies for it for good.
constexpr time_t kForeignClaimDays = 30;

// Whether the claim at path, of a holder this program cannot judge, was not written for
// kForeignClaimDays: it then goes. Either is said in the log, once a claim a process.
bool ForeignClaimLetGo(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const bool old = ::time(nullptr) - st.st_mtime > kForeignClaimDays * 24 * 60 * 60;
  static std::mutex guard;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> hold(guard);
  if (old || told.insert(path).second)
    core::GetLogger()->WriteEntry(std::string(old ? "无法判断是否仍在运行的程序已" + std::to_string(kForeignClaimDays) +
                                                        "天未更新数据包使用记录，不再为它保留副本:"
                                                  : "无法判断是否仍在运行的程序的数据包使用记录，副本保留至它" +
                                                        std::to_string(kForeignClaimDays) + "天未更新:") +
                                  path);
  return old;
}

}  // namespace

std::string SeenFolder() { return core::GetPluginFolder() + "seen\\"; }

void SetLockWaitView(TLockWaitView view) {
  lockWaitThread = std::this_thread::get_id();
  lockWaitView = view;
}

bool WriteWhole(const std::string& localPath, const std::string& bytes, bool syncFolder, bool syncFile,
                bool (*mayName)()) {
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
  whole = whole && (!syncFile || vcl::SyncOpenFile(fd)) && (!mayName || mayName());
  const int error = errno;
  ::close(fd);
  if (whole && disk.Rename(temp.c_str(), localPath.c_str(), 0) == 0) return !syncFolder || vcl::SyncFolderOf(localPath);
  const int kept = whole ? errno : error;
  disk.Unlink(temp.c_str());
  errno = kept;
  return false;
}

bool ListFolder(const std::string& localFolder, std::vector<std::string>* names) {
  if (vcl::DiskCalls().ListFolder(localFolder.c_str(), names) == 0) return true;
  return errno == ENOENT;
}

TSeenLock::TSeenLock() {
  TLockState& state = LockState();
  state.guard.lock();
  if (state.depth++ > 0) return;
  state.error = 0;
  // The program's own file: never a task script's to be asked about.
  reach::OwnWork ownWork;
  try {
    const std::string folder = LocalSeen();
    const std::string path = folder + "lock";
    if (!reach::MayWrite(path)) {
      state.error = EACCES;
      return;
    }
    vcl::TDiskCalls& disk = vcl::DiskCalls();
    auto open = [&] {
      int fd = disk.Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0 && errno == ENOENT && core::local::MakeDirs(folder.substr(0, folder.size() - 1)))
        fd = disk.Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      return fd;
    };
    // Never as if it worked: a file system without locks, or a holder that does not let go,
    // leaves it not held. After one wait in vain, a holder that still does not let go is not
    // waited for again until the lock was had: her requests do not wait one after another.
    const int tries = state.waitedInVain ? 1 : kLockTries;
    TToldWait told;
    for (int tried = 0; state.fd < 0 && state.error == 0; ++tried) {
      const int fd = open();
      if (fd < 0) {
        state.error = errno;
        break;
      }
      for (;; ++tried) {
        if (disk.Lock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
          state.error = errno;
          break;
        }
        if (tried >= tries) {
          state.error = EWOULDBLOCK;
          break;
        }
        if (!told.Waiting()) {
          state.error = ECANCELED;
          break;
        }
        ::usleep(5000);
      }
      // A file removed (a clean-up) or replaced while this program waited is locked by nobody
      // else: only the file at the path now keeps other programs out. Had at once, it is checked
      // where a write depends on it (StillHeld).
      if (state.error == 0 && (tried == 0 || IsAtPath(fd, path))) {
        state.fd = fd;
        state.path = path;
      }
      else ::close(fd);
      if (state.error == 0 && state.fd < 0 && tried >= tries) state.error = EWOULDBLOCK;
    }
    state.waitedInVain = state.error == EWOULDBLOCK;
  } catch (const std::exception&) {
    state.error = EIO;
  }
}

TSeenLock::~TSeenLock() {
  TLockState& state = LockState();
  if (--state.depth == 0 && state.fd >= 0) {
    ::close(state.fd);  // the hold goes with the descriptor
    state.fd = -1;
  }
  state.guard.unlock();
}

bool TSeenLock::Held() const {
  const TLockState& state = LockState();
  if (state.fd >= 0) return true;
  errno = state.error ? state.error : ENOLCK;
  return false;
}

bool TSeenLock::StillHeld() {
  const TLockState& state = LockState();
  // A lock file removed (a clean-up) since it was locked keeps nobody out any more.
  if (state.fd >= 0 && IsAtPath(state.fd, state.path)) return true;
  errno = state.fd >= 0 ? ESTALE : state.error ? state.error : ENOLCK;
  return false;
}

TUnitStanding::TUnitStanding() = default;

TUnitStanding::~TUnitStanding() {
  Flush();
  if (claim_.empty()) return;
  reach::OwnWork ownWork;
  try {
    if (reach::MayWrite(claim_)) vcl::DiskCalls().Unlink(claim_.c_str());
  } catch (const std::exception&) {
  }
}

std::string TUnitStanding::Key(const TStandingUnit& unit) {
  return Escaped(unit.server) + "\t" + Escaped(unit.account) + "\t" + EarlierKey(unit);
}

std::string TUnitStanding::EarlierKey(const TStandingUnit& unit) {
  return Escaped(unit.task) + "\t" + Escaped(unit.bbq) + "\t" + Escaped(unit.id) + "\t" + Escaped(unit.type);
}

// The record of the version before, read into this one's form: the base each unit's figures stood
// on, of no server or account, which the first program of this version to open the unit takes as
// its own. Its sends and earlier bases are of programs that ended with it.
bool TUnitStanding::ReadEarlier(const std::string& text, TRecord* record) {
  const size_t last = text.rfind(kLastLine);
  if (last == std::string::npos || text.back() != '\n' ||
      text.substr(last + 4, text.size() - last - 5) != Md5Hex(text.substr(0, last)))
    return false;
  for (const std::string& line : Split(text.substr(std::string_view(kEarlierFirstLine).size(),
                                                   last - std::string_view(kEarlierFirstLine).size()),
                                       '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() != 6) continue;
    const std::string base = Split(fields[4], ' ')[0];
    if (!base.empty()) record->earlier[fields[0] + "\t" + fields[1] + "\t" + fields[2] + "\t" + fields[3]] = base;
  }
  return true;
}

TUnitStanding::TRead TUnitStanding::ReadDisk(TRecord* record) {
  *record = {};
  std::string path;
  try {
    path = RecordPath();
  } catch (const std::exception&) {
    return TRead::Unreadable;
  }
  if (::access(path.c_str(), F_OK) != 0) return errno == ENOENT ? TRead::Whole : TRead::Unreadable;
  std::string text;
  if (!vcl::TryReadFileBytes(text::SystemPath(path), &text)) return TRead::Unreadable;
  if (text.starts_with(kEarlierFirstLine)) return ReadEarlier(text, record) ? TRead::Whole : TRead::Torn;
  // A later version's record holds what this one cannot read: it is never written over.
  if (text.starts_with(kFirstLinePrefix) && !text.starts_with(kFirstLine)) {
    const size_t end = text.find('\n');
    if (end != std::string::npos && end > std::string_view(kFirstLinePrefix).size()) return TRead::OtherVersion;
  }
  const size_t last = text.rfind(kLastLine);
  if (!text.starts_with(kFirstLine) || last == std::string::npos || text.back() != '\n' ||
      text.substr(last + 4, text.size() - last - 5) != Md5Hex(text.substr(0, last)))
    return TRead::Torn;
  for (const std::string& line : Split(text.substr(0, last), '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() == 8 && fields[0] == "B") {
      std::string key = fields[1];
      for (size_t i = 2; i < 7; ++i) key += "\t" + fields[i];
      record->bases[key] = fields[7];
    } else if (fields.size() == 2 && fields[0] == "C") {
      record->taken.insert(fields[1]);
    } else if (fields.size() == 6 && fields[0] == "E") {
      record->earlier[fields[1] + "\t" + fields[2] + "\t" + fields[3] + "\t" + fields[4]] = fields[5];
    }
  }
  return TRead::Whole;
}

std::string TUnitStanding::Recorded(const TRecord& record, const TStandingUnit& unit) {
  const auto named = record.bases.find(Key(unit));
  if (named != record.bases.end()) return named->second == kUnknown ? "" : named->second;
  // The same server known before by its address alone (a server that said who it is only
  // later, or the last version of this program), else the version before's base of the unit:
  // taken into this server's entry with the next Flush.
  TStandingUnit byAddress = unit;
  byAddress.server = unit.address;
  const auto addressed = unit.address.empty() ? record.bases.end() : record.bases.find(Key(byAddress));
  if (addressed != record.bases.end() && addressed->second != kUnknown) {
    unwritten_.insert(Key(unit));
    return addressed->second;
  }
  const auto earlier = record.earlier.find(EarlierKey(unit));
  if (addressed != record.bases.end() || earlier == record.earlier.end()) return "";
  unwritten_.insert(Key(unit));
  carried_.insert(earlier->first);
  return earlier->second;
}

std::string TUnitStanding::Base(const TStandingUnit& unit) {
  const std::string key = Key(unit);
  if (const auto own = bases_.find(key); own != bases_.end()) return own->second;
  reach::OwnWork ownWork;
  // Read afresh at each unit's first use: another program may have moved the unit since this one
  // started. Read and claimed under one hold of the lock, so that no copy goes between them.
  TSeenLock lock;
  if (!lock.Held()) return "";
  TRecord record;
  // A record that does not read whole leaves every unit's base unknown.
  if (ReadDisk(&record) != TRead::Whole) return "";
  const std::string base = Recorded(record, unit);
  if (base.empty()) return "";
  // The figures shown stand on it now: claimed, so that no other program lets its copy go; a
  // claim that could not be written leaves them on nothing known.
  bases_[key] = base;
  if (WriteClaim()) return base;
  bases_.erase(key);
  unwritten_.erase(key);
  carried_.erase(EarlierKey(unit));
  return "";
}

bool TUnitStanding::SetBase(const TStandingUnit& unit, const std::string& digest) {
  reach::OwnWork ownWork;
  const std::string key = Key(unit);
  const auto own = bases_.find(key);
  if (own != bases_.end() && own->second == digest) return true;
  bases_[key] = digest;
  unwritten_.insert(key);
  // Written again before each later request (Flush) until it goes.
  return WriteClaim();
}

std::string TUnitStanding::ClaimText() const {
  std::set<std::string> digests;
  for (const auto& [key, digest] : bases_)
    if (!digest.empty()) digests.insert(digest);
  std::string text;
  for (const std::string& digest : digests) text += digest + "\n";
  return text;
}

bool TUnitStanding::ClaimWritten() const { return ClaimText() == claimed_; }

bool TUnitStanding::WriteClaim() {
  const std::string text = ClaimText();
  if (text == claimed_) return true;
  int error = EIO;
  try {
    // Written only under the lock (a program letting copies go reads it only under the lock),
    // and whole: a failed write leaves the claim before it, never one that names less.
    TSeenLock lock;
    if (lock.Held()) {
      if (claim_.empty()) {
        const std::string folder = ClaimsFolder();
        core::local::MakeDirs(folder.substr(0, folder.size() - 1));
        claim_ = folder + vcl::OwnedTempTag() + "." + std::to_string(nextProgram++) + kClaimExtension;
      }
      // No sync: a power cut ends every program, and their claims with them. A second try for a
      // disk that failed once.
      for (int tries = 0; tries < 2; ++tries)
        if (WriteWhole(claim_, text, false, false)) {
          claimed_ = text;
          return true;
        }
    }
    error = errno;
  } catch (const std::exception&) {
  }
  core::GetLogger()->WriteEntry(std::string(kClaimNotSaved) + ":" + text::DiskFailureReason(error) + " " + claim_);
  errno = error;
  return false;
}

bool TUnitStanding::Flush() {
  if (unwritten_.empty() && taken_.empty() && ClaimWritten()) return true;
  reach::OwnWork ownWork;
  TSeenLock lock;
  // A claim that did not go before goes now, before the request that depends on it.
  if (!WriteClaim() || !lock.Held()) return false;
  if (unwritten_.empty() && taken_.empty()) return true;
  std::string seen;
  try {
    seen = LocalSeen();
  } catch (const std::exception&) {
    errno = EIO;
    return false;
  }
  TRecord record;
  // What cannot be read is never written over: the entries of other programs and accounts stay.
  switch (ReadDisk(&record)) {
    case TRead::Unreadable:
      errno = EIO;
      return false;
    case TRead::OtherVersion:
      errno = EPROTO;
      return false;
    default:
      break;
  }
  // A base whose copy is not there (it went while the claim on it could not be written) is named
  // unknown: a later merge says so, never stands on a copy that is gone. The claim was written
  // above under this lock, so a copy there now stays.
  for (const std::string& key : unwritten_) {
    const std::string& base = bases_[key];
    const bool there = !base.empty() && HasSeenCopy(seen, base);
    if (!base.empty() && !there)
      core::GetLogger()->WriteEntry("看到的数据包副本已不在本地，合并基准记为未知:" + base);
    record.bases[key] = there ? base : kUnknown;
  }
  for (const std::string& key : carried_) record.earlier.erase(key);
  record.taken.insert(taken_.begin(), taken_.end());
  // A taken copy the upload list no longer has is named no more: the record follows the copies.
  if (!record.taken.empty()) {
    std::error_code ignored;
    const std::string upload = text::LocalPath(core::GetPluginFolder() + "upload\\");
    for (auto name = record.taken.begin(); name != record.taken.end();)
      name = fs::exists(upload + *name, ignored) ? std::next(name) : record.taken.erase(name);
  }
  std::string text = kFirstLine;
  for (const auto& [key, base] : record.bases) text += "B\t" + key + "\t" + base + "\n";
  for (const std::string& name : record.taken) text += "C\t" + name + "\n";
  for (const auto& [key, base] : record.earlier) text += "E\t" + key + "\t" + base + "\n";
  text += kLastLine + Md5Hex(text) + "\n";
  try {
    // Read, changed and written under one lock that still keeps the others out when the record
    // takes its name: a lock file that left its path meanwhile let another program write.
    if (!WriteWhole(seen + "standing", text, true, true, &TSeenLock::StillHeld)) return false;
  } catch (const std::exception&) {
    errno = EIO;
    return false;
  }
  unwritten_.clear();
  taken_.clear();
  carried_.clear();
  return true;
}

void TUnitStanding::Sent(const TStandingUnit& unit, const std::string& digest) {
  if (!digest.empty()) sent_[Key(unit)].insert(text::AnsiLowerCase(digest));
}

bool TUnitStanding::IsOwn(const TStandingUnit& unit, const std::string& digest) const {
  const auto sent = sent_.find(Key(unit));
  return !digest.empty() && sent != sent_.end() && sent->second.count(text::AnsiLowerCase(digest)) > 0;
}

void TUnitStanding::HoldsBackUpCopy(const TStandingUnit& unit, const std::string& path) {
  if (path.empty()) return;
  try {
    // By its name as the upload list's folder shows it.
    copies_[Key(unit)].insert(fs::path(text::LocalPath(path)).filename().string());
  } catch (const std::exception&) {
  }
}

void TUnitStanding::FiguresReplaced(const TStandingUnit& unit) {
  sent_.erase(Key(unit));
  copies_.erase(Key(unit));
}

void TUnitStanding::Confirmed(const TStandingUnit& unit) {
  const std::string key = Key(unit);
  sent_.erase(key);
  const auto held = copies_.find(key);
  if (held == copies_.end()) return;
  taken_.insert(held->second.begin(), held->second.end());
  copies_.erase(held);
}

bool TUnitStanding::Named(std::set<std::string>* digests, std::set<std::string>* takenCopies) {
  TRecord record;
  const bool whole = ReadDisk(&record) == TRead::Whole;
  for (const auto& [key, base] : record.bases)
    if (base != kUnknown) digests->insert(base);
  for (const auto& [key, base] : record.earlier) digests->insert(base);
  takenCopies->insert(record.taken.begin(), record.taken.end());
  takenCopies->insert(taken_.begin(), taken_.end());
  for (const auto& [key, digest] : bases_)
    if (!digest.empty()) digests->insert(digest);
  // Every living program's claim; those of programs that ended go. A folder that cannot be
  // listed, or a claim that cannot be read, may name anything.
  const std::string folder = ClaimsFolder();
  std::vector<std::string> names;
  if (!ListFolder(folder, &names)) return false;
  for (const std::string& name : names) {
    const std::string path = folder + name;
    if (!name.ends_with(kClaimExtension)) {
      if (vcl::IsBesideFileOfEndedProcess(name) && reach::MayWrite(path)) vcl::DiskCalls().Unlink(path.c_str());
      continue;
    }
    const size_t dot = name.find('.');
    bool judged = true;
    if (vcl::TagOfEndedProcess(name.substr(0, dot), 0, &judged) || (!judged && ForeignClaimLetGo(path))) {
      if (reach::MayWrite(path)) vcl::DiskCalls().Unlink(path.c_str());
      continue;
    }
    std::string text;
    if (!vcl::TryReadFileBytes(text::SystemPath(path), &text)) return false;
    for (const std::string& digest : Split(text, '\n'))
      if (!digest.empty()) digests->insert(digest);
  }
  return whole;
}

TStandingUnit UnitOf(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type) {
  return {c.Server().ServerKey(), c.Server().UserId(), c.TaskId, bbq, id, type, c.Server().AddressKey()};
}

bool FlushStanding(TRpPlugInCommander& c) {
  if (c.Standing.Flush()) return true;
  // She stopped the wait for another program's hold of the record: what needed it does not go.
  if (errno == ECANCELED) throw core::ECancelException();
  const std::string reason = text::DiskFailureReason(errno);
  c.StandingNotSaved = std::string(c.Standing.ClaimWritten() ? kStandingNotSaved : kClaimNotSaved) + ":" + reason;
  core::GetLogger()->WriteEntry(c.StandingNotSaved);
  return false;
}

std::string SeenBase(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type) {
  const std::string seen = SeenDigest(c.ServerDataSeen, bbq, id, type);
  // A mark of the unit without a digest is an unknown base, not a call for the record's.
  if (!seen.empty() || (!c.ServerDataSeen.empty() && c.ServerDataSeen == UnitDataMark(bbq, id, type, ""))) return seen;
  return c.Standing.Base(UnitOf(c, bbq, id, type));
}

void NoteSeen(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type,
              const std::string& mark, const std::string& packageFile, bool syncedCopy) {
  const std::string digest = SeenDigest(mark, bbq, id, type);
  c.ServerDataSeen = mark.empty() ? UnitDataMark(bbq, id, type, "") : mark;
  reach::OwnWork ownWork;
  // The copy and this program's claim on it under one hold of the lock: no program lets the copy
  // go between them.
  TSeenLock lock;
  if (!digest.empty() && !packageFile.empty()) KeepSeenPackage(c.ServerDataSeen, packageFile, &c.Standing, syncedCopy);
  if (c.Standing.SetBase(UnitOf(c, bbq, id, type), digest)) return;
  // Told with the outcome: until the claim is written, another program may let the copy go.
  c.StandingNotSaved = std::string(kClaimNotSaved) + ":" + text::DiskFailureReason(errno);
}

}  // namespace tw::host
