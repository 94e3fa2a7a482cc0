#pragma once
// Where each unit and period stands with the server, as this program knows it: the digest of the
// package its figures were built on (the base of a merge), and the packages it sent whose answer
// never came (the server may hold them; they are then its own, not another person's). One record
// for every task, unit and period, in the plug-in folder's "seen" sub-folder ("standing"), read at
// a program's first use and changed only by what truly changes it: a download that replaced the
// figures, a confirmed submission, a merge, a package sent. It is written whole before the
// request that depends on it: a temporary file synced, renamed into place, the folder synced; a
// record that does not read back whole (its closing digest) counts as holding nothing, so a base
// it named is unknown, never guessed.
//
// Programs sharing the folder share the record: each writes only the units it changed, and each
// unit keeps its last few bases and the one its last writer stands on, so a base another program
// of the account still stands on is not let go under it.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tw::host {

class TUnitStanding {
 public:
  // The digest the unit's figures were built on in this program; "" when unknown.
  std::string Base(const std::string& task, const std::string& bbq, const std::string& id,
                   const std::string& type);
  TUnitStanding() = default;
  // What was not yet written goes to the disk.
  ~TUnitStanding();
  TUnitStanding(const TUnitStanding&) = delete;
  TUnitStanding& operator=(const TUnitStanding&) = delete;

  // The unit's figures now stand on digest ("": unknown); the record on disk gets it with the
  // next Flush, before any request that depends on it.
  bool SetBase(const std::string& task, const std::string& bbq, const std::string& id, const std::string& type,
               const std::string& digest);
  // The units changed since the last write, written whole; false when the record could not be
  // written (this program still knows them; a later start does not).
  bool Flush();
  // A package of the unit goes to the server: should its answer be lost, the server's holding it
  // is this program's own doing, also after a start. Written before the package goes.
  bool AddPending(const std::string& task, const std::string& bbq, const std::string& id, const std::string& type,
                  const std::string& digest);
  bool IsPending(const std::string& task, const std::string& bbq, const std::string& id, const std::string& type,
                 const std::string& digest);
  // The server confirmed a package of the unit: its earlier ones are settled (written now, or
  // with the unit's next change when write is false).
  bool Settle(const std::string& task, const std::string& bbq, const std::string& id, const std::string& type,
              bool write = true);

  // Every digest the record on disk names (what any program sharing the folder stands on or
  // sent), with this program's own; false when the record does not read whole (nothing may then
  // be let go by it).
  bool NamedDigests(std::set<std::string>* digests);

 private:
  struct TUnit {
    std::vector<std::string> bases;  // the current first, then earlier ones other programs may still hold
    std::set<std::string> pending;
  };
  using TRecord = std::map<std::string, TUnit>;
  static std::string Key(const std::string& task, const std::string& bbq, const std::string& id,
                         const std::string& type);
  void Load();
  // Reads the record on disk into record; false when it is there but not whole.
  static bool ReadDisk(TRecord* record);
  // The unit of key and those not yet written, as this program has them, into the disk's record,
  // written whole.
  bool Write(const std::string& key);

  bool loaded_ = false;
  TRecord mine_;
  std::set<std::string> unwritten_;  // changed in memory, the disk's record not yet
};

class TRpPlugInCommander;

// The head value (kBuiltOnKey) of a package made while the unit's base was unknown: loaded again,
// the figures stand on nothing this program can name.
inline constexpr const char* kBuiltOnUnknown = "unknown";

// The digest the control's figures of the unit were built on: what it saw of the unit in this
// run, else the record's; "" when unknown.
std::string SeenBase(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type);

// The unit's figures now stand on the package of mark (a SeenDataMark of the unit; "" or a mark
// without digest: unknown), packageFile holding it ("" when none is at hand): its copy is kept
// first, then the record names it (on disk with the next FlushStanding), so the record never
// names a copy not written.
void NoteSeen(TRpPlugInCommander& c, const std::string& bbq, const std::string& id, const std::string& type,
              const std::string& mark, const std::string& packageFile);

// Before a request to the server that depends on what the units stand on: the record written
// whole (a failure is logged; the request still goes, this program knowing it).
void FlushStanding(TRpPlugInCommander& c);

// The folder of the base copies and the record ("…\plugin\seen\", a system path).
std::string SeenFolder();

// Writes bytes to the file at a local path whole: a temporary beside it, synced, renamed over
// it, the folder synced (unless syncFolder is false: a later write in the folder syncs it). False
// (errno kept) at the first call that fails; the file is then either as before or whole.
bool WriteWhole(const std::string& localPath, const std::string& bytes, bool syncFolder = true);

}  // namespace tw::host
