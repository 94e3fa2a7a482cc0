#pragma once
// The report server's files under its root folder, with an SQLite index beside them:
//   accounts/<id>.txt   key=value lines: name, title, department, tp, salt, hash (a line
//                       "password=..." is replaced by salt and hash when the server starts or
//                       first reads it); read at every use, so a change counts at once
//   tasks/<id>/task.txt key=value lines of the task list, tasks/<id>/package the task package
//   codes/<name>.txt    one code group as the client downloads it
//   cellvalues/<task>.txt  values for cell-value requests: lines "request line" TAB "value"
//   servervalues/<task>.txt, sumchild/<task>.txt, xxb/<task>.txt  answers of the server-value,
//                       child-sum and information-table queries, lines "question" TAB "answer"
//   units/<task>/<user id>.txt  the units a user reports for in a task, one a line: id, name,
//                       type and parent id, TAB between them
//   lockinfo/<task>.txt, lockstatus/<task>.txt  a unit's lock information and lock status, the
//                       same way ("bbq;unit id;unit type" TAB text)
//   logininfs/<user id>.txt  a user's login information, lines "name" TAB "value"
//   qset/<task>/<source>.txt  the table of one data source of the query service (qset.h)
//   listdata/<task>/<report>.txt  a report's rows for other tasks' plans, laid out the same way
//   qsdata/<task>/<name>config.txt, qsdata/<task>/<name>.<data set>.NDT  a configured data
//                       fetch: its configuration and one data package per data set
//   cellfiles/<task>/<report>/<field>/<bbq>_<unit id>_<unit type>  a large cell file
//   uploads/<guid>/     parts of a package or cell file being sent (part_uploads.h)
//   received/           files that clients uploaded, indexed by task, data set, unit and period
//   receipts/<number>.txt  key=value lines of the upload received as received/<number>-<name>:
//                       what its package head does not tell (kind, task, data set, submitter,
//                       name, time) and its identity; on the disk before its package is
//   index.db            the index (with its write-ahead log index.db-wal), rebuilt from the files
//                       at every start (received packages from their receipts and heads when
//                       the index lost them, rows whose package is gone dropped); it knows which
//                       reports each package carries, and which package is the newest of its
//                       unit to carry each report
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "known_files.h"
#include "package_head.h"
#include "received_package.h"

struct sqlite3;
struct sqlite3_stmt;

namespace report_server {

struct Account {
  std::string id, name, title, department, tp;
  std::string credential;  // changes whenever the password does
};

// What a client saw of a unit's data when it built the package it uploads: the identity of the
// unit's stored package it saw ("" when it saw none). An upload that tells nothing of what it
// saw is not judged (older clients).
struct SeenData {
  bool given = false;
  std::string digest;
  // The publication of the task it was built on: the MD5 of its task package ("" when the upload
  // does not say).
  std::string publication{};
};

// An upload refused because it was built on another publication of its task than the one
// listed when it would be stored.
struct OtherPublication : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A task whose files are there, or may be, and cannot be looked at or read: nothing of it (that
// it exists, its publication, who reaches it) can be told now, and another try may.
struct UnreadableTask : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An upload refused because the store holds data of its unit that the client had not seen.
struct StaleUpload : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An upload whose storing failed while what it wrote could not be taken back: the server may
// serve it after a start.
struct UnsettledUpload : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How an upload was taken in.
struct Taken {
  std::string path;          // the package under the root
  bool alreadyHeld = false;  // the very package was the unit's latest already: nothing stored
  long long time = 0;        // when the package was received
};

// A stored package a unit's latest figures are gathered from.
struct Carrier {
  std::string path;                  // the package
  std::vector<std::string> reports;  // the reports it is the newest package of its unit to carry
  bool read = false;                 // its reports were read when it was stored (else it is
                                     // no package the server reads: answered as it is)
};

struct TaskEntry {
  std::string id;
  std::map<std::string, std::string> fields;  // the key=value lines of task.txt (as last read)
  // Why its file cannot be looked at now; empty when it can. Said only to whoever reaches it.
  std::string unreadable;
};

class Store {
 public:
  // Opens the root (creating its folders) and rebuilds the index; throws std::runtime_error.
  explicit Store(const std::string& root);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Writes an account file with a salted hash of the password; answers true when it replaced
  // an account of that id. Throws std::runtime_error (the old file stays) when it cannot.
  static bool AddAccount(const std::string& root, const std::string& id,
                         const std::string& password, const std::string& name);

  std::optional<Account> CheckPassword(const std::string& id, const std::string& password);
  std::optional<Account> FindAccount(const std::string& id);
  // The account's credential as its file holds it now; "" when there is no such account.
  // Throws std::runtime_error when its file cannot be read (as do the other account reads).
  std::string Credential(const std::string& id);
  // The published tasks, by id. A task published while the server runs is offered at once: the
  // folder's listing is read again when the folder changed, a task's file when it changed.
  // Throws UnreadableTask when the folder cannot be looked at; a task whose file cannot be is
  // listed with why (TaskEntry::unreadable) and what was read of it last.
  std::shared_ptr<const std::vector<TaskEntry>> Tasks();
  // The publication of the task listed now: the MD5 (hex) of its package as it lies on the
  // disk at the call; "" for a task not listed or without a package. Worked out again only when
  // the package file changed (KnownFiles). Throws UnreadableTask when the task or its package
  // cannot be looked at or read.
  std::string PublishedPackage(const std::string& taskId);
  // The same for a task Tasks() has just listed, not asked about again: the MD5 of its package,
  // "" without one.
  std::string PackageDigest(const std::string& taskId);
  // Whether the task is published (its task.txt is there); throws UnreadableTask when that
  // cannot be told.
  bool HasTask(const std::string& taskId);
  // The task package's bytes; nothing when the task or its package is missing.
  std::optional<std::string> TaskPackage(const std::string& taskId);
  std::vector<std::string> CodeGroups();
  std::optional<std::string> CodeGroup(const std::string& name);
  // The values stored for cell-value requests of a task by request line, read from its file in
  // one go (the first line of a request wins); empty when there are none.
  std::map<std::string, std::string> CellValues(const std::string& taskId);
  // The same for the answers of one kind of question ("servervalues", "sumchild", "xxb",
  // "logininfs") kept under a task id (a user id for "logininfs").
  std::map<std::string, std::string> Answers(const std::string& kind, const std::string& id);
  // The table of a query-service data source of a task; nothing when there is none.
  std::optional<std::string> QueryTable(const std::string& taskId, const std::string& source);
  // A file kept as <folder>/<task>/<name>; nothing when there is none or a name is no plain
  // path component.
  std::optional<std::string> TaskFile(const std::string& folder, const std::string& taskId,
                                      const std::string& name);
  // A table kept as <folder>/<task>/<name>.txt ("units", "qset", "listdata"); nothing when there
  // is none. Read again only when the file changed (KnownFiles); throws UnreadableTask when it
  // cannot be looked at or read.
  std::optional<std::string> Table(const std::string& folder, const std::string& taskId,
                                   const std::string& name);
  // The path of the large file of a cell field of a unit's record; nothing when there is none.
  std::optional<std::string> CellFilePath(const std::string& taskId, const std::string& report,
                                      const std::string& field, const std::string& bbq,
                                      const std::string& unitId, const std::string& unitType);
  // Keeps the large file of a cell field of a unit's record (replacing an older one); false for
  // names that are no plain path components, a record of no unit or a task there is not. Throws
  // std::runtime_error when it cannot write.
  bool SaveCellFile(const std::string& taskId, const std::string& report, const std::string& field,
                    const std::string& bbq, const std::string& unitId, const std::string& unitType,
                    const std::string& bytes);
  // Stores an uploaded file and indexes it; answers its path under the root.
  // The index keeps its task, data set, submitter, the unit ("userid") and period ("bbq") its
  // package head names, and its identity: the MD5 of its bytes, made once before the store is
  // locked. A data package judged by what its client saw is refused (StaleUpload) when the
  // unit's latest package is not the one it saw; one that is the unit's latest package byte
  // for byte, or a package of the unit built over the same package seen (the same upload sent
  // again after another's), is not stored again (taken says so). No time is compared. An upload
  // that names the publication of its task it was built on is refused (OtherPublication) unless
  // the task's list names that publication then, nothing of it stored. The judgements and the
  // storing are one step for concurrent uploads. A failure leaves nothing a start would serve;
  // where what was written cannot be taken back, it raises UnsettledUpload. A data package is read as ReadReceivedPackage
  // reads it, and refused (PackageRefused) as it refuses it.
  std::string Receive(const std::string& kind, const std::string& taskId,
                      const std::string& dataset, const std::string& userId,
                      const std::string& fileName, const std::string& bytes,
                      const SeenData& seen = {}, Taken* taken = nullptr);
  // As Receive, for a data package read where it arrived: its kept bytes, head, reports and
  // identity are those of the reading.
  std::string Receive(const std::string& taskId, const std::string& dataset, const std::string& userId,
                      const std::string& fileName, const ReceivedPackage& package, const SeenData& seen = {},
                      Taken* taken = nullptr);
  // As Receive, for a file already under the root (a joined package), which is moved into
  // received/ instead of being copied (or removed when the store does not keep it).
  std::string ReceiveFile(const std::string& kind, const std::string& taskId,
                          const std::string& dataset, const std::string& userId,
                          const std::string& fileName, const std::string& path,
                          const SeenData& seen = {}, Taken* taken = nullptr);
  int ReceivedCount();
  // The path of the latest data package received for the task, data set, unit and period (each
  // but the task may be empty: any; "main" is also the unnamed data set; a period padded with "-"
  // counts without) at the second since or later; nothing when there is none. identity, when
  // given, receives the package's identity.
  std::optional<std::string> LatestPackage(const std::string& taskId, const std::string& dataset,
                                           const std::string& unitId, const std::string& bbq,
                                           long long since = LLONG_MIN, std::string* identity = nullptr);
  // The same for the latest package of any of the units; nothing when none is given (unless
  // anyUnit: of any unit at all).
  std::optional<std::string> LatestPackageOf(const std::string& taskId, const std::string& dataset,
                                             const std::vector<std::string>& units, const std::string& bbq,
                                             long long since = LLONG_MIN, std::string* identity = nullptr,
                                             bool anyUnit = false);
  // Whether the store holds a data package of the task, data set, unit and period with that
  // identity (its bytes on the disk), whatever came after it.
  bool HoldsPackage(const std::string& taskId, const std::string& dataset, const std::string& unit,
                    const std::string& bbq, const std::string& identity);
  // The packages a download of the task, data set, unit and period of the package at path (a path
  // LatestPackage answers) reads: that package first, then each other that is the newest of them
  // to carry a report, newest first. Empty when the index holds no such package.
  std::vector<Carrier> PackagesToGather(const std::string& path);

 private:
  // Whether the file below the root holds bytes of that identity (false when it cannot be read).
  bool OnDisk(const std::string& file, const std::string& identity) const;
  void Reindex();
  // The key=value lines of the account's file, a clear password hashed first; nothing when there
  // is no such account.
  std::optional<std::map<std::string, std::string>> AccountFields(const std::string& id);
  // Moves the file at source (under the root, on the disk) into received/ with its receipt and
  // indexes it; it returns once the receipt, the package, their names and its row are on the
  // disk. The source goes whatever comes of it: a file the index cannot take is removed again,
  // unless the index's commit failed (then the row may stand: the files stay, and the start
  // settles it). keys: the key lines of its head (PackageHeadKeys); identity: the MD5 of the
  // whole file (hex); reports: those it carries (nothing: it is no package the server reads).
  std::string Keep(const std::string& kind, const std::string& taskId, const std::string& dataset,
                   const std::string& userId, const std::string& fileName, const std::string& keys,
                   const std::string& identity, const std::optional<std::vector<std::string>>& reports,
                   const SeenData& seen, Taken* taken, const std::filesystem::path& source);
  struct Held {
    std::string file;  // under the root
    long long time = 0;
    std::string identity;
  };
  // The latest data package of the units (nullptr: of any unit) at the second since or later;
  // the caller holds the lock.
  static std::optional<Held> Latest(sqlite3* db, const std::string& taskId, const std::string& dataset,
                                    const std::vector<std::string>* units, const std::string& bbq, long long since);
  // The newest data package of the unit with that identity that was built over the package
  // seen (an upload taken whose reply was lost), its bytes on the disk; the caller holds the lock.
  std::optional<Held> HeldBefore(const std::string& taskId, const std::string& dataset, const std::string& unit,
                                 const std::string& bbq, const std::string& identity, const std::string& seen);
  // A connection of its own for queries, so that no read waits for another or for a write (the
  // index's write-ahead log lets them go side by side); given back when done.
  sqlite3* TakeReader();
  void GiveBack(sqlite3* reader);
  // A reader taken for one scope, given back when it ends.
  struct BorrowedReader {
    explicit BorrowedReader(Store& s) : store(s), reader(s.TakeReader()) {}
    ~BorrowedReader() { store.GiveBack(reader); }
    BorrowedReader(const BorrowedReader&) = delete;
    BorrowedReader& operator=(const BorrowedReader&) = delete;
    Store& store;
    sqlite3* const reader;
  };
  // Records the reports of the package numbered seq (and, when markRead, its reportsread column:
  // 1 read, 2 no package the server reads); the caller holds the lock or the start.
  void RecordReports(const std::string& seq, const std::optional<std::vector<std::string>>& reports,
                     bool markRead = true);
  void Exec(const char* sql);
  // The number the next upload takes (never one given before); the caller holds the lock.
  std::string NextNumber();
  // Whether the index's own connection sees the row of that number; nullopt when it cannot tell.
  std::optional<bool> Committed(const std::string& seq);
  // After a commit that failed: a commit of no rows, written in the log where the failed one's
  // frames lie, so that those never stand at a start; false when it failed as well.
  bool CommitOverFailedOne();
  // The statement of the index's own connection for that SQL (a literal), prepared once and kept
  // until the store closes; the caller holds the lock or the start.
  sqlite3_stmt* Prepared(const char* sql);
  void ForgetPrepared();
  // What a server killed while taking in a package left in received/: the half-written file of
  // a write beside (a hidden name) goes. Every other package the index lacks (all of them when
  // it was lost, those past an older copy put back) is indexed again from its receipt (when its
  // bytes are those the receipt names) or its head, in the order of their numbers (those without
  // one last, past them); one that names no unit or task, or whose
  // bytes its receipt does not name, is set aside in received/unrecorded/, and packages set
  // aside there by an earlier start come back once they can be indexed. No later upload takes
  // the number a file carried. A package is never removed. Answers the files the index held
  // before the sweep.
  std::set<std::string> SweepReceived();
  // Indexes the package at received/<name> again; false when it cannot tell its unit and task.
  bool Recover(const std::filesystem::path& file);
  // Fills the identity of data packages an older server recorded without one.
  void FillIdentities();
  // Rows whose package is no longer on the disk go (each download of the unit would fail on
  // them); a package whose presence cannot be told keeps its row. Only the rows of the files
  // indexedBefore (those the sweep did not index) are looked at.
  void DropRowsWithoutFiles(const std::set<std::string>& indexedBefore);
  // Reads the reports of the packages recorded without them, and makes the table of the newest
  // package to carry each report of each unit anew.
  void FillReports();

  std::string root_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  // Credentials by account, with the identity of the file they were read from: a file replaced
  // is read again.
  struct KnownCredential {
    unsigned long long device = 0, inode = 0;
    long long changed = 0;
    std::string credential;
  };
  std::mutex accountsMutex_;
  std::map<std::string, KnownCredential> credentials_;
  // The tasks as last read: the identity of tasks/ then, and by each name in it the identity
  // of its task.txt (none when it had none) with its fields.
  struct FileStamp {
    unsigned long long device = 0, inode = 0;
    long long changed = 0, size = -1;
    bool settled = false;  // its times stand for what it holds (KnownFiles)
    bool operator==(const FileStamp&) const = default;
  };
  struct KnownTask {
    std::optional<FileStamp> stamp;
    std::map<std::string, std::string> fields;
    std::string unreadable;
  };
  std::mutex tasksMutex_;
  std::optional<FileStamp> tasksFolder_;
  std::map<std::string, KnownTask> tasks_;
  std::shared_ptr<const std::vector<TaskEntry>> tasksList_;  // what the last call answered
  // The tables asked for and the digests of the task packages, as last read.
  KnownFiles files_;
  // The highest upload number a file in received/ had at start, or an upload took since: a
  // number is never given twice, not even one whose row's commit failed.
  long long lastNumberOnDisk_ = 0;
  std::mutex readersMutex_;
  std::vector<sqlite3*> readers_;
  std::map<const char*, sqlite3_stmt*> prepared_;
};

// The first bytes of a file through its package head, read as PackageHeadKeys reads a head
// (PackageHeadEnd): the bytes up to and with its "</head>" line, read a block at a time and
// never the rest of the file; *closed (when given) says whether that line came. A head not
// closed gives what was read: all of a smaller file, about kLongestPackageHead of a larger one.
// "" when it cannot be read.
std::string FileHead(const std::string& path, bool* closed = nullptr);

// The identity of a package's bytes: their MD5, in lower-case hex.
std::string Md5OfBytes(std::string_view bytes);

// True when two package identities (MD5 in hex, in either case) are the same.
bool SameIdentity(const std::string& a, const std::string& b);

// Creates the root folder when it is missing and makes it its owner's only (0700).
void MakeRoot(const std::string& root);

// True for a name that may become one path component (no separators, no "." or "..").
bool IsSafeName(const std::string& name);

}  // namespace report_server
