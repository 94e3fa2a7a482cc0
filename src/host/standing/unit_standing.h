#pragma once
// Where each unit and period stands with the server: the one owner every road asks what a unit's
// figures stand on (the digest of the package they were built on, the base of a merge), whose a
// send is (a package the server may hold is this program's own only for the server and account
// that sent it, and only for figures built on it), and whether a base copy may go.
//
// Programs, accounts and servers share the plug-in folder's "seen" sub-folder:
// - The record ("standing") names, for each server, account, task, unit and period, the base its
//   last writer's figures stood on ("?" when unknown, which survives every write), and the
//   back-up copies whose figures the server has since taken (their bases matter no more). It is
//   changed only read-change-write under the folder's lock ("lock"), written whole: a temporary
//   file synced, renamed into place, the folder synced; a record that does not read back whole
//   (its closing digest) counts as holding nothing, so a base it named is unknown, never guessed.
// - Each running program keeps a claim ("claims/<tag>.<n>.claim", its process tag naming it) on
//   every base its figures stand on, written before those figures are shown; a program that ended
//   stands on nothing, and its claim goes.
// - A base copy goes only while the lock is held and neither the record, nor a living program's
//   claim, nor a back-up copy in the upload list whose figures the server has not taken names it.
// Where the lock cannot be had (a file system without locks, or a holder that does not let go),
// the record is not written (the caller tells the person) and no copy goes.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tw::host {

// A unit and period of a task, as the server and account a program works for know it. server:
// what the server says it is where it says so, else its address; address: its address.
struct TStandingUnit {
  std::string server, account, task, bbq, id, type, address{};
};

// The folder's lock, held for the scope (by this process once, however deeply nested).
class TSeenLock {
 public:
  TSeenLock();
  ~TSeenLock();
  TSeenLock(const TSeenLock&) = delete;
  TSeenLock& operator=(const TSeenLock&) = delete;
  // False when it could not be had (errno kept): nothing may then be let go or written by it.
  bool Held() const;
  // Whether the lock file held is still the one at its path (else ESTALE): asked before a write
  // that depends on what was read under the lock. One that left its path keeps nobody out.
  static bool StillHeld();
};

// What shows that a program waits for another's hold of the lock (set once at the start; the
// program's progress window), on the thread that set it: told as the wait begins, between its
// tries (it then works the windows' messages and answers false once she stopped the wait) and as
// it ends. A stopped wait leaves the lock not held, with ECANCELED.
enum class TLockWait { kBegins, kGoesOn, kEnds };
using TLockWaitView = bool (*)(TLockWait step);
void SetLockWaitView(TLockWaitView view);

class TUnitStanding {
 public:
  TUnitStanding();
  // What was not yet written goes to the disk; the claim goes.
  ~TUnitStanding();
  TUnitStanding(const TUnitStanding&) = delete;
  TUnitStanding& operator=(const TUnitStanding&) = delete;

  // The digest the unit's figures are built on in this program ("" when unknown): what it saw in
  // this run, else what the record says the unit's server and account last stood on, which this
  // program then claims as its own base.
  std::string Base(const TStandingUnit& unit);
  // The unit's figures now stand on digest ("": unknown): this program's claim names it before
  // this returns (the copy kept before by KeepSeenPackage); the record gets it with the next Flush,
  // before any request that depends on it.
  // False when the claim could not be written (errno kept): the unit's base is then unknown.
  bool SetBase(const TStandingUnit& unit, const std::string& digest);
  // The units changed since the last write, written whole under the lock; false (errno kept) when
  // the record could not be written (this program still knows them; a later start does not). A
  // record that cannot be read (EIO), or that a later version wrote (EPROTO), is never written
  // over; the version before's is carried into this one's form. A base whose copy is not there
  // is written as unknown.
  bool Flush();

  // Whether the claim on disk names every base this program stands on (else it is written again
  // at the next Flush).
  bool ClaimWritten() const;

  // A package of the unit went without an answer, or its figures were loaded from a package this
  // machine made (a back-up copy): should the server hold it, that is this program's doing.
  void Sent(const TStandingUnit& unit, const std::string& digest);
  bool IsOwn(const TStandingUnit& unit, const std::string& digest) const;
  // A back-up copy of the unit whose figures this program holds (made by its failed submission,
  // or loaded): the server taking its figures later settles the copy's base.
  void HoldsBackUpCopy(const TStandingUnit& unit, const std::string& path);
  // The unit's figures were replaced (a download, a unit added anew): no earlier send or back-up
  // copy is what they are.
  void FiguresReplaced(const TStandingUnit& unit);
  // The server confirmed a package of the unit built from the figures this program holds: its
  // sends are settled, and the back-up copies it held count as taken (with the next Flush).
  void Confirmed(const TStandingUnit& unit);

  // Every digest a base copy must be kept for (the record, every living program's claim, this
  // program's own), and the names of the back-up copies whose figures the server took; false
  // when the record does not read whole (nothing may then be let go by it). Called with the lock
  // held; claims of programs that ended go.
  bool Named(std::set<std::string>* digests, std::set<std::string>* takenCopies);

 private:
  struct TRecord {
    std::map<std::string, std::string> bases;    // by Key; "?" unknown
    std::set<std::string> taken;                 // back-up copies' file names
    std::map<std::string, std::string> earlier;  // by EarlierKey: the version before's bases
  };
  static std::string Key(const TStandingUnit& unit);
  // The unit of its task, without server and account, as the version before knew it.
  static std::string EarlierKey(const TStandingUnit& unit);
  // How the record on disk read: whole (or not there; the version before's read into this one's
  // form), cut short, not readable, of a later version.
  enum class TRead { Whole, Torn, Unreadable, OtherVersion };
  static TRead ReadDisk(TRecord* record);
  static bool ReadEarlier(const std::string& text, TRecord* record);
  // The base the record names for the unit ("" unknown): its own entry, else the one of its
  // server's address, else the version before's, either taken into its own with the next Flush.
  std::string Recorded(const TRecord& record, const TStandingUnit& unit);
  // This program's claim on the bases it stands on, written whole under the lock; false (errno
  // kept, logged) when it could not be: the claim on disk is then the one before.
  bool WriteClaim();
  std::string ClaimText() const;

  std::map<std::string, std::string> bases_;   // this program's, "" unknown
  std::set<std::string> unwritten_;            // changed in memory, the record not yet
  std::map<std::string, std::set<std::string>> sent_;
  std::map<std::string, std::set<std::string>> copies_;  // back-up copies held, by unit
  std::set<std::string> taken_;                // taken copies the record does not name yet
  std::set<std::string> carried_;              // the version before's entries taken as this one's
  std::string claim_;                          // the claim's path ("" before the first)
  std::string claimed_;                        // what the claim on disk names
};

class TRpPlugInCommander;

// The head value (kBuiltOnKey) of a package made while the unit's base was unknown: loaded again,
// the figures stand on nothing this program can name.
inline constexpr const char* kBuiltOnUnknown = "unknown";

// What the person reads (with the outcome) when the record could not be written.
inline constexpr const char* kStandingNotSaved = "单位与服务器数据的对应记录没有保存到本地";
// What she reads when the claim on the base her figures stand on could not be written: their base
// is then unknown.
inline constexpr const char* kClaimNotSaved = "看到的数据包的使用记录没有保存到本地";

// The unit of the control's task for the server and account it works for now.
TStandingUnit UnitOf(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type);

// The digest the control's figures of the unit were built on: what it saw of the unit in this
// run, else the record's; "" when unknown.
std::string SeenBase(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type);

// The unit's figures now stand on the package of mark (a SeenDataMark of the unit; "" or a mark
// without digest: unknown), packageFile holding it ("" when none is at hand): its copy is kept
// first, then this program claims it, so a base is on disk and claimed before the figures built
// on it are shown. syncedCopy: packageFile is a synced copy on the plug-in folder's disk, which
// may serve as the base copy itself.
void NoteSeen(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type,
              const std::string& mark, const std::string& packageFile, bool syncedCopy = false);

// Before a request to the server that depends on what the units stand on: the record written
// whole. A failure is logged and kept in the control (StandingNotSaved) for the outcome's message;
// the request still goes, this program knowing it. A wait for another program's hold that she
// stopped raises a cancel: the request does not go.
bool FlushStanding(TRpPlugInCommander& c);

// The folder of the base copies and the record ("…\plugin\seen\", a system path).
std::string SeenFolder();

// Writes bytes to the file at a local path whole: a temporary beside it, synced (unless syncFile
// is false), renamed over it, the folder synced (unless syncFolder is false: a later write in the
// folder syncs it). False (errno kept) at the first call that fails; the file is then either as
// before or whole.
// mayName, when given, is asked last before the rename (false: nothing is named, errno its own).
bool WriteWhole(const std::string& localPath, const std::string& bytes, bool syncFolder = true, bool syncFile = true,
                bool (*mayName)() = nullptr);

// The names in the folder at a local path: true with every name, or with none when the folder is
// not there; false (errno kept) when what it holds cannot be known (it cannot be listed whole).
bool ListFolder(const std::string& localFolder, std::vector<std::string>* names);

}  // namespace tw::host
