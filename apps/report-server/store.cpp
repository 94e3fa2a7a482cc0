#include "store.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>

#include "cell_file_names.h"
#include "package_reports.h"
#include "received_package.h"
#include "random_ids.h"
#include "server_clock.h"
#include "server_files.h"

namespace report_server {
namespace fs = std::filesystem;
namespace {

std::map<std::string, std::string> ParseLines(const std::string& text) {
  std::map<std::string, std::string> m;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return m;
}

std::string JoinLines(const std::map<std::string, std::string>& m) {
  std::string s;
  for (const auto& [k, v] : m) s += k + "=" + v + "\r\n";
  return s;
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

std::string HashPassword(const std::string& password, const std::string& salt) {
  unsigned char out[32];
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()),
                    static_cast<int>(salt.size()), 10000, EVP_sha256(), sizeof out, out);
  return Hex(out, sizeof out);
}

std::string NewSalt() { return RandomHex(16); }

// Replaces a clear password by salt and hash.
void HashClearPassword(std::map<std::string, std::string>* m) {
  auto it = m->find("password");
  if (it == m->end()) return;
  std::string salt = NewSalt();
  (*m)["salt"] = salt;
  (*m)["hash"] = HashPassword(it->second, salt);
  m->erase("password");
}

// A prepared statement whose every step is checked: an SQLite failure throws.
struct Statement {
  sqlite3* db;
  sqlite3_stmt* s = nullptr;
  bool kept = false;  // one the store keeps prepared: only reset when done
  Statement(sqlite3* database, const char* sql) : db(database) {
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) Fail();
  }
  Statement(sqlite3* database, sqlite3_stmt* prepared) : db(database), s(prepared), kept(true) {}
  ~Statement() {
    if (!kept) {
      sqlite3_finalize(s);
      return;
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  [[noreturn]] void Fail() { throw std::runtime_error(std::string("index: ") + sqlite3_errmsg(db)); }
  Statement& Bind(int i, const std::string& v) {
    if (sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK) Fail();
    return *this;
  }
  // True while a row is there; false when done.
  bool Step() {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  // A statement that answers no rows.
  void Run() {
    if (Step()) throw std::runtime_error("index: unexpected row");
  }
  std::string Text(int col) {
    const unsigned char* t = sqlite3_column_text(s, col);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, col)) : "";
  }
};

// A period without the "-" that pads it to eight characters.
std::string PeriodOf(std::string bbq) {
  while (!bbq.empty() && bbq.back() == '-') bbq.pop_back();
  return bbq;
}

// The two columns of every row a query answers.
std::vector<std::pair<std::string, std::string>> RowsOf(sqlite3* db, const char* sql) {
  std::vector<std::pair<std::string, std::string>> rows;
  Statement s(db, sql);
  while (s.Step()) rows.emplace_back(s.Text(0), s.Text(1));
  return rows;
}

// The MD5 of bytes, in lower-case hex.
std::string Md5Hex(const std::function<bool(EVP_MD_CTX*)>& feed) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 || !feed(context.get()) ||
      EVP_DigestFinal_ex(context.get(), out, &size) != 1)
    throw std::runtime_error("cannot make a digest");
  return Hex(out, size);
}

std::string Md5OfFile(const fs::path& path) {
  return Md5Hex([&](EVP_MD_CTX* c) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> block(1 << 16);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
      if (EVP_DigestUpdate(c, block.data(), static_cast<size_t>(in.gcount())) != 1) return false;
    return in.eof();
  });
}

}  // namespace

std::string Md5OfBytes(std::string_view bytes) {
  return Md5Hex([&](EVP_MD_CTX* c) { return EVP_DigestUpdate(c, bytes.data(), bytes.size()) == 1; });
}

bool SameIdentity(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void MakeRoot(const std::string& root) {
  fs::create_directories(root);
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace);
}

bool IsSafeName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos;
}

Store::Store(const std::string& root) : root_(root), files_(root, 16 << 20) {
  MakeRoot(root_);
  for (const char* sub : {"accounts", "tasks", "codes", "received", "receipts"})
    fs::create_directories(fs::path(root_) / sub);
  if (sqlite3_open((fs::path(root_) / "index.db").c_str(), &db_) != SQLITE_OK) {
    sqlite3_close(db_);
    throw std::runtime_error("cannot open the index");
  }
  try {
    // What the server keeps is its own only, whatever the umask made of it (the index's
    // write-ahead log takes the index's mode).
    fs::permissions(fs::path(root_) / "index.db", fs::perms::owner_read | fs::perms::owner_write);
    // A row is on the disk when its commit returns: the write-ahead log is flushed at every
    // commit (and where no such log can be kept, the journal's folder after its removal).
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=EXTRA");
    // Every commit past a thousand pages of log copies them back into the index; a log that
    // grew past its bound while readers held it back is cut down once it is copied.
    Exec("PRAGMA wal_autocheckpoint=1000");
    Exec("PRAGMA journal_size_limit=8388608");
    // The start's rebuild is one step: one stopped halfway leaves the index as it was.
    Exec("BEGIN IMMEDIATE");
    Reindex();
    FillIdentities();
    const std::set<std::string> indexedBefore = SweepReceived();
    DropRowsWithoutFiles(indexedBefore);
    FillReports();
    Exec("COMMIT");
  } catch (...) {
    ForgetPrepared();
    sqlite3_close_v2(db_);  // rolls back what was begun
    db_ = nullptr;
    throw;
  }
}

namespace {

// The number a received file's name starts with ("<number>-<name>"); 0 when it has none.
long long ReceivedNumber(const std::string& name) {
  long long number = 0;
  for (size_t i = 0; i < name.size() && i < 18 && name[i] >= '0' && name[i] <= '9'; ++i)
    number = number * 10 + (name[i] - '0');
  return number;
}

}  // namespace

std::set<std::string> Store::SweepReceived() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::set<std::string> recorded;
  {
    Statement s(db_, "SELECT file FROM received");
    while (s.Step()) recorded.insert(s.Text(0));
  }
  const fs::path received = fs::path(root_) / "received", aside = received / "unrecorded";
  // By number, those without one (0) last.
  std::vector<std::pair<unsigned long long, fs::path>> unrecorded;
  for (const auto& entry : fs::directory_iterator(received)) {
    const std::string name = entry.path().filename().string();
    if (recorded.count("received/" + name) || !entry.is_regular_file()) continue;
    std::error_code ignored;
    if (name[0] == '.') {
      if (fs::remove(entry.path(), ignored))
        std::fprintf(stderr, "removed %s, left by a server that stopped while taking it in\n", name.c_str());
      continue;
    }
    const long long number = ReceivedNumber(name);
    lastNumberOnDisk_ = std::max(lastNumberOnDisk_, number);
    unrecorded.emplace_back(number > 0 ? static_cast<unsigned long long>(number) : ULLONG_MAX, entry.path());
  }
  // A file under its own name is whole (written beside and renamed, or joined and moved), and
  // may have been answered OK: an index that lacks it (put back from a copy, or rebuilt by a
  // start that stopped halfway) lost it. A sender whose upload was never answered sends the same
  // bytes again and is told the server holds them. They go in by their numbers (the index's
  // tables then grow at their ends), those without one last, so that the number each of them
  // takes is past those of the files in received/.
  std::sort(unrecorded.begin(), unrecorded.end());
  for (const auto& [number, file] : unrecorded) {
    if (Recover(file)) continue;
    // A file that names no unit of a task serves nobody: set aside where no later start sweeps it.
    std::error_code ignored;
    fs::create_directories(aside, ignored);
    fs::rename(file, aside / file.filename(), ignored);
  }
  if (!fs::is_directory(aside)) return recorded;
  for (const auto& entry : fs::directory_iterator(aside)) {
    const std::string name = entry.path().filename().string();
    const fs::path back = received / name;
    std::error_code ignored;
    if (!entry.is_regular_file() || name[0] == '.' || fs::exists(back) || recorded.count("received/" + name)) continue;
    lastNumberOnDisk_ = std::max(lastNumberOnDisk_, ReceivedNumber(name));
    fs::rename(entry.path(), back, ignored);
    if (!ignored && !Recover(back)) fs::rename(back, entry.path(), ignored);
  }
  return recorded;
}

bool Store::Recover(const fs::path& file) {
  const std::string name = file.filename().string();
  const long long number = ReceivedNumber(name);
  const fs::path receiptFile = fs::path(root_) / "receipts" / (std::to_string(number) + ".txt");
  std::map<std::string, std::string> receipt;
  // Read no further than its head and structure reach, its identity made as it streams: a start
  // holds no package whole.
  PackageOutline outline;
  std::string identity, whole;
  try {
    outline = FilePackageOutline(file.string(), &whole);
    identity = whole.empty() ? Md5OfFile(file) : Md5OfBytes(whole);
  } catch (const std::exception& e) {
    // Set aside, it comes back at a start that can read it.
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return false;
  }
  bool receipted = false;
  try {
    if (number > 0) {
      const std::optional<std::string> text = ReadFileIfThere(receiptFile);
      receipted = text.has_value();
      if (text) receipt = ParseLines(*text);
    }
  } catch (const std::exception& e) {
    // One that is there but cannot be read counts as damaged.
    std::error_code absent;
    receipted = fs::exists(receiptFile, absent);
    std::fprintf(stderr, "%s\n", e.what());
  }
  const std::string& keys = outline.headKeys;
  const std::string unit = HeadKey(keys, "userid");
  // A receipt that tells no task, or names other bytes, was damaged (or is another file's): the
  // package is indexed from its head, as one an older server kept without a receipt.
  if (receipted && (receipt["taskid"].empty() || (!receipt["md5"].empty() && !SameIdentity(receipt["md5"], identity)))) {
    std::fprintf(stderr, "the receipt of %s is damaged: indexed from its head\n", name.c_str());
    receipt.clear();
  }
  std::string task = receipt["taskid"];
  if (task.empty()) {
    // The task id a client uses is the guid and the major version its package head carries.
    task = HeadKey(keys, "guid");
    const std::string major = HeadKey(keys, "majorVersion");
    if (!task.empty() && !major.empty()) task += "." + major;
    // Without a receipt only a head that names a unit tells a package.
    if (unit.empty()) task.clear();
  }
  if (task.empty()) return false;
  std::string time = receipt["time"];
  if (time.empty()) {
    struct stat st {};
    time = std::to_string(::stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : 0);
  }
  const std::string dash = name.substr(name.find('-') == std::string::npos ? 0 : name.find('-') + 1);
  const std::string kind = receipt.count("kind") ? receipt["kind"] : "data";
  // Its reports are read before its row is written, which tells whether they were.
  std::optional<std::vector<std::string>> reports;
  if (kind == "data") {
    std::error_code unknown;
    const bool readable = whole.empty() ? fs::file_size(file, unknown) <= kReportsReadBytes && !unknown
                                        : whole.size() <= kReportsReadBytes;
    if (readable) reports = std::move(outline.reports);
  }
  Statement s(db_, Prepared("INSERT INTO received(seq, kind, taskid, userid, name, file, time, dataset, bbq, unit, md5,"
                            " seen, reportsread) VALUES(NULLIF(CAST(?1 AS INTEGER), 0),?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,"
                            "?12,?13)"));
  s.Bind(1, std::to_string(number)).Bind(2, kind).Bind(3, task)
      .Bind(4, receipt["userid"]).Bind(5, receipt.count("name") ? receipt["name"] : dash).Bind(6, "received/" + name)
      .Bind(7, time).Bind(8, receipt["dataset"]).Bind(9, PeriodOf(HeadKey(keys, "bbq"))).Bind(10, unit)
      .Bind(11, identity);
  if (receipt.count("seen")) s.Bind(12, receipt["seen"]);
  s.Bind(13, kind != "data" ? "0" : reports ? "1" : "2");
  try {
    s.Run();
  } catch (const std::exception& e) {
    // Only a record the index refuses (its number taken) is this file's fault; an index that
    // cannot be written (a full disk) stops the start, every file staying where it is.
    if (sqlite3_errcode(db_) != SQLITE_CONSTRAINT) throw;
    std::fprintf(stderr, "%s not indexed again: %s\n", name.c_str(), e.what());
    return false;
  }
  if (kind == "data") RecordReports(std::to_string(sqlite3_last_insert_rowid(db_)), reports, false);
  std::fprintf(stderr, "indexed %s again from its package head\n", name.c_str());
  return true;
}

void Store::RecordReports(const std::string& seq, const std::optional<std::vector<std::string>>& reports,
                          bool markRead) {
  // Statements kept prepared: a start records many packages.
  for (const std::string& report : reports ? *reports : std::vector<std::string>()) {
    Statement s(db_, Prepared("INSERT OR IGNORE INTO carried(seq, report) VALUES(?1, ?2)"));
    s.Bind(1, seq).Bind(2, report);
    s.Run();
  }
  if (!markRead) return;
  Statement s(db_, Prepared("UPDATE received SET reportsread = ?2 WHERE seq = ?1"));
  s.Bind(1, seq).Bind(2, reports ? "1" : "2");
  s.Run();
}

void Store::DropRowsWithoutFiles(const std::set<std::string>& indexedBefore) {
  for (const auto& [seq, file] : RowsOf(db_, "SELECT seq, file FROM received")) {
    // A row the sweep wrote names a package it has just read where it lies.
    if (!indexedBefore.count(file)) continue;
    std::error_code unknown;
    if (fs::exists(fs::path(root_) / file, unknown) || unknown) continue;
    Statement s(db_, "DELETE FROM received WHERE seq = ?1");
    s.Bind(1, seq);
    s.Run();
    std::fprintf(stderr, "the row of %s went: its package is not on the disk\n", file.c_str());
  }
  Exec("DELETE FROM carried WHERE seq NOT IN (SELECT seq FROM received)");
}

void Store::FillReports() {
  for (const auto& [seq, file] : RowsOf(db_, "SELECT seq, file FROM received WHERE kind = 'data' AND reportsread = 0")) {
    const fs::path path = fs::path(root_) / file;
    std::optional<std::vector<std::string>> reports;
    try {
      std::error_code unknown;
      if (fs::file_size(path, unknown) <= kReportsReadBytes && !unknown) reports = FilePackageOutline(path.string()).reports;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());  // read at a later start
      continue;
    }
    RecordReports(seq, reports);
  }
  // The unnamed data set and "main" are one.
  Exec("DELETE FROM newest;"
       "INSERT INTO newest(taskid, dataset, unit, bbq, report, seq)"
       " SELECT r.taskid, CASE WHEN r.dataset = 'main' THEN '' ELSE r.dataset END, r.unit, r.bbq, c.report, MAX(r.seq)"
       " FROM received r JOIN carried c ON c.seq = r.seq WHERE r.kind = 'data' GROUP BY 1, 2, 3, 4, 5");
}

void Store::FillIdentities() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [seq, file] : RowsOf(db_, "SELECT seq, file FROM received WHERE kind = 'data' AND md5 = ''")) {
    std::string identity;
    try {
      identity = Md5OfFile(fs::path(root_) / file);
    } catch (const std::exception&) {
      continue;  // a file gone: nothing to compare with
    }
    Statement s(db_, "UPDATE received SET md5 = ?1 WHERE seq = ?2");
    s.Bind(1, identity).Bind(2, seq);
    s.Run();
  }
}

Store::~Store() {
  for (sqlite3* reader : readers_) sqlite3_close(reader);
  ForgetPrepared();
  sqlite3_close(db_);
}

sqlite3* Store::TakeReader() {
  {
    std::lock_guard<std::mutex> lock(readersMutex_);
    if (!readers_.empty()) {
      sqlite3* reader = readers_.back();
      readers_.pop_back();
      return reader;
    }
  }
  sqlite3* reader = nullptr;
  if (sqlite3_open_v2((fs::path(root_) / "index.db").c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(reader, "PRAGMA query_only=1", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(reader);
    throw std::runtime_error("cannot open the index");
  }
  sqlite3_busy_timeout(reader, 10000);
  return reader;
}

void Store::GiveBack(sqlite3* reader) {
  std::lock_guard<std::mutex> lock(readersMutex_);
  readers_.push_back(reader);
}

sqlite3_stmt* Store::Prepared(const char* sql) {
  auto it = prepared_.find(sql);
  if (it != prepared_.end()) return it->second;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("index: ") + sqlite3_errmsg(db_));
  prepared_.emplace(sql, s);
  return s;
}

void Store::ForgetPrepared() {
  for (const auto& [sql, s] : prepared_) sqlite3_finalize(s);
  prepared_.clear();
}

void Store::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string text = error ? error : "sqlite error";
    sqlite3_free(error);
    throw std::runtime_error(text);
  }
}

bool Store::CommitOverFailedOne() {
  // A row written and removed again changes a page: the commit has frames of its own.
  if (sqlite3_exec(db_,
                   "BEGIN IMMEDIATE;"
                   "INSERT OR IGNORE INTO carried(seq, report) VALUES(-1, '');"
                   "DELETE FROM carried WHERE seq = -1;"
                   "COMMIT",
                   nullptr, nullptr, nullptr) == SQLITE_OK)
    return true;
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

std::optional<bool> Store::Committed(const std::string& seq) {
  try {
    Statement s(db_, "SELECT 1 FROM received WHERE seq = ?1");
    s.Bind(1, seq);
    return s.Step();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string Store::NextNumber() {
  Statement count(db_, "SELECT MAX(COALESCE(MAX(seq), 0), CAST(?1 AS INTEGER)) + 1 FROM received");
  count.Bind(1, std::to_string(lastNumberOnDisk_));
  if (!count.Step()) throw std::runtime_error("index: no sequence number");
  const std::string seq = count.Text(0);
  lastNumberOnDisk_ = std::atoll(seq.c_str());
  return seq;
}

bool Store::AddAccount(const std::string& root, const std::string& id,
                       const std::string& password, const std::string& name) {
  if (!IsSafeName(id)) throw std::runtime_error("bad account id");
  MakeRoot(root);
  fs::create_directories(fs::path(root) / "accounts");
  std::map<std::string, std::string> m{{"name", name}, {"password", password}};
  HashClearPassword(&m);
  const fs::path file = fs::path(root) / "accounts" / (id + ".txt");
  const bool replaced = fs::exists(file);
  WriteFileAtomic(file, JoinLines(m));
  return replaced;
}

void Store::Reindex() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Accounts and tasks are no longer indexed: an older index's copy of them goes.
  Exec("DROP TABLE IF EXISTS accounts; DROP TABLE IF EXISTS tasks;"
       "DROP TABLE IF EXISTS codegroups;"
       "CREATE TABLE codegroups(name TEXT PRIMARY KEY, file TEXT);"
       "CREATE TABLE IF NOT EXISTS received(seq INTEGER PRIMARY KEY, kind TEXT, taskid TEXT,"
       " userid TEXT, name TEXT, file TEXT, time INTEGER, dataset TEXT DEFAULT '',"
       " bbq TEXT DEFAULT '', unit TEXT DEFAULT '', md5 TEXT DEFAULT '');");
  // An index of an older server lacks the data set, period, unit and identity of its uploads.
  std::set<std::string> columns;
  {
    Statement info(db_, "PRAGMA table_info(received)");
    while (info.Step()) columns.insert(info.Text(1));
  }
  for (const char* column : {"dataset", "bbq", "unit", "md5"})
    if (!columns.count(column))
      Exec((std::string("ALTER TABLE received ADD COLUMN ") + column + " TEXT DEFAULT ''").c_str());
  // Which reports each package carries (reportsread: 0 not read yet, 1 read, 2 no package the
  // server reads), and the newest package of each unit to carry each report: a download reads
  // only those.
  if (!columns.count("reportsread")) Exec("ALTER TABLE received ADD COLUMN reportsread INTEGER DEFAULT 0");
  // The identity of the package its sender saw when it built a data package (NULL: not told), so
  // that the very upload sent again is known whatever came after it.
  if (!columns.count("seen")) Exec("ALTER TABLE received ADD COLUMN seen TEXT");
  Exec("CREATE INDEX IF NOT EXISTS received_by_record ON received(taskid, dataset, unit, bbq);"
       "CREATE INDEX IF NOT EXISTS received_by_file ON received(file);"
       "CREATE INDEX IF NOT EXISTS received_by_unit ON received(taskid, unit, bbq);"
       "CREATE TABLE IF NOT EXISTS carried(seq INTEGER, report TEXT, PRIMARY KEY(seq, report)) WITHOUT ROWID;"
       "CREATE TABLE IF NOT EXISTS newest(taskid TEXT, dataset TEXT, unit TEXT, bbq TEXT, report TEXT, seq INTEGER,"
       " PRIMARY KEY(taskid, dataset, unit, bbq, report)) WITHOUT ROWID;");
  // Accounts are read from their files at every use; a clear password is hashed now.
  for (const auto& entry : fs::directory_iterator(fs::path(root_) / "accounts"))
    if (entry.path().extension() == ".txt") AccountFields(entry.path().stem().string());
  for (const auto& entry : fs::directory_iterator(fs::path(root_) / "codes")) {
    if (entry.path().extension() != ".txt") continue;
    Statement s(db_, "INSERT OR REPLACE INTO codegroups VALUES(?,?)");
    s.Bind(1, entry.path().stem().string()).Bind(2, entry.path().string());
    s.Run();
  }
}

std::optional<std::map<std::string, std::string>> Store::AccountFields(const std::string& id) {
  if (!IsSafeName(id)) return std::nullopt;
  const fs::path file = fs::path(root_) / "accounts" / (id + ".txt");
  std::lock_guard<std::mutex> lock(accountsMutex_);
  // A file that cannot be read is no answer: neither a missing account nor one without a
  // password.
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) throw std::runtime_error("cannot read the account " + id + ": " + error.message());
  if (!fs::is_regular_file(status)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) throw std::runtime_error("cannot read the account " + id);
  auto m = ParseLines(text);
  if (m.count("password")) {
    HashClearPassword(&m);
    WriteFileAtomic(file, JoinLines(m));
  }
  return m;
}

std::optional<Account> Store::FindAccount(const std::string& id) {
  auto m = AccountFields(id);
  if (!m) return std::nullopt;
  return Account{id, (*m)["name"], (*m)["title"], (*m)["department"], (*m)["tp"], (*m)["salt"] + ":" + (*m)["hash"]};
}

std::string Store::Credential(const std::string& id) {
  if (!IsSafeName(id)) return {};
  struct stat st {};
  if (stat((fs::path(root_) / "accounts" / (id + ".txt")).c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    throw std::runtime_error("cannot read the account " + id + ": " + std::strerror(errno));
  }
  const long long changed = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  {
    std::lock_guard<std::mutex> lock(accountsMutex_);
    auto it = credentials_.find(id);
    if (it != credentials_.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
        it->second.changed == changed)
      return it->second.credential;
  }
  std::optional<Account> account = FindAccount(id);
  if (!account) return {};
  std::lock_guard<std::mutex> lock(accountsMutex_);
  credentials_[id] = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), changed,
                      account->credential};
  return account->credential;
}

std::optional<Account> Store::CheckPassword(const std::string& id, const std::string& password) {
  auto m = AccountFields(id);
  const std::string salt = m ? (*m)["salt"] : std::string(), hash = m ? (*m)["hash"] : std::string();
  // An unknown account (or one without a password) costs the same hashing as a wrong password:
  // the time of the answer does not tell which names exist.
  const bool known = !hash.empty();
  const std::string computed = HashPassword(password, known ? salt : std::string(32, '0'));
  if (!known || computed != hash) return std::nullopt;
  return Account{id, (*m)["name"], (*m)["title"], (*m)["department"], (*m)["tp"], salt + ":" + hash};
}

std::shared_ptr<const std::vector<TaskEntry>> Store::Tasks() {
  const fs::path folder = fs::path(root_) / "tasks";
  // What tells a file, or a folder, changed: where it lies, its size and when it was changed
  // last (a task is written anew under a fresh name and renamed into place), once those times
  // are settled (KnownFiles). Looked up from the folder.
  // One that cannot be looked at is not taken for one that is not there: nothing is listed.
  const auto stampOf = [&folder](int at, const char* path) -> std::optional<FileStamp> {
    struct stat st {};
    if (fstatat(at, path, &st, 0) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      throw UnreadableTask("cannot look at " + (folder / path).string() + ": " + std::strerror(errno));
    }
    return FileStamp{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                     static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec,
                     S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1, TimesSettled(st)};
  };
  std::lock_guard<std::mutex> lock(tasksMutex_);
  const int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct Close {
    int fd;
    ~Close() {
      if (fd >= 0) close(fd);
    }
  } closeFolder{at};
  // A task added or taken away changes the folder: only then is its listing read again.
  const std::optional<FileStamp> now = at < 0 ? std::nullopt : stampOf(at, ".");
  bool changed = !tasksList_;
  if (now != tasksFolder_ || !now || !now->settled) {
    std::map<std::string, KnownTask> listed;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string id = it->path().filename().string();
      if (!IsSafeName(id)) continue;
      auto known = tasks_.find(id);
      listed[id] = known == tasks_.end() ? KnownTask{} : std::move(known->second);
    }
    tasks_ = std::move(listed);
    tasksFolder_ = error ? std::nullopt : now;
    changed = true;
  }
  // A task's file written anew (published again, or published into a folder that was there) is
  // read again; the others are answered as they were read.
  std::string path;
  for (auto& [id, task] : tasks_) {
    path.assign(id).append("/task.txt");
    std::optional<FileStamp> stamp;
    try {
      stamp = at < 0 ? std::nullopt : stampOf(at, path.c_str());
    } catch (const UnreadableTask& e) {
      // One task that cannot be looked at is that task's: the others are listed as they are.
      if (task.unreadable != e.what()) task.unreadable = e.what(), changed = true;
      continue;
    }
    if (!task.unreadable.empty()) task.unreadable.clear(), changed = true;
    if (stamp && stamp->size < 0) stamp.reset();  // no file
    if (stamp == task.stamp && (!stamp || stamp->settled)) continue;
    task.fields = stamp ? ParseLines(ReadFile(folder / path)) : std::map<std::string, std::string>();
    task.stamp = stamp;
    changed = true;
  }
  if (changed) {
    auto list = std::make_shared<std::vector<TaskEntry>>();
    list->reserve(tasks_.size());
    for (const auto& [id, task] : tasks_)
      if (task.stamp || !task.unreadable.empty()) list->push_back({id, task.fields, task.unreadable});
    tasksList_ = std::move(list);
  }
  return tasksList_;
}

std::string Store::PublishedPackage(const std::string& taskId) { return HasTask(taskId) ? PackageDigest(taskId) : ""; }

std::string Store::PackageDigest(const std::string& taskId) {
  if (!IsSafeName(taskId)) return {};
  try {
    // Its digest is made again only when the package changed: a package put in place while it
    // was read is read again, and the digest is of one file.
    return files_
        .Made("tasks/" + taskId + "/package", "md5",
              [](const std::string& package) {
                try {
                  return Md5OfFile(package);
                } catch (const std::runtime_error& e) {
                  throw UnreadableFile(package + ": " + e.what());
                }
              })
        .value_or("");
  } catch (const UnreadableFile& e) {
    throw UnreadableTask(e.what());
  }
}

bool Store::HasTask(const std::string& taskId) {
  if (!IsSafeName(taskId)) return false;
  try {
    return files_.IsFile("tasks/" + taskId + "/task.txt");
  } catch (const UnreadableFile& e) {
    throw UnreadableTask(e.what());
  }
}

std::optional<std::string> Store::TaskPackage(const std::string& taskId) {
  if (!IsSafeName(taskId) || !HasTask(taskId)) return std::nullopt;
  fs::path p = fs::path(root_) / "tasks" / taskId / "package";
  if (!fs::exists(p)) return std::nullopt;
  return ReadFile(p);
}

std::vector<std::string> Store::CodeGroups() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  Statement s(db_, "SELECT name FROM codegroups ORDER BY name");
  while (s.Step()) names.push_back(s.Text(0));
  return names;
}

std::optional<std::string> Store::CodeGroup(const std::string& name) {
  std::string file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(db_, "SELECT file FROM codegroups WHERE name = ?");
    s.Bind(1, name);
    if (!s.Step()) return std::nullopt;
    file = s.Text(0);
  }
  return ReadFile(file);
}

std::map<std::string, std::string> Store::CellValues(const std::string& taskId) {
  return Answers("cellvalues", taskId);
}

std::map<std::string, std::string> Store::Answers(const std::string& kind, const std::string& id) {
  std::map<std::string, std::string> values;
  if (!IsSafeName(kind) || !IsSafeName(id)) return values;
  std::istringstream in(ReadFile(fs::path(root_) / kind / (id + ".txt")));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    if (tab != std::string::npos) values.emplace(line.substr(0, tab), line.substr(tab + 1));
  }
  return values;
}

std::optional<std::string> Store::QueryTable(const std::string& taskId,
                                             const std::string& source) {
  return Table("qset", taskId, source);
}

std::optional<std::string> Store::Table(const std::string& folder, const std::string& taskId,
                                        const std::string& name) {
  if (!IsSafeName(folder) || !IsSafeName(taskId) || !IsSafeName(name + ".txt")) return std::nullopt;
  try {
    return files_.Bytes(folder + "/" + taskId + "/" + name + ".txt");
  } catch (const UnreadableFile& e) {
    throw UnreadableTask(e.what());
  }
}

std::optional<std::string> Store::TaskFile(const std::string& folder, const std::string& taskId,
                                           const std::string& name) {
  if (!IsSafeName(folder) || !IsSafeName(taskId) || !IsSafeName(name)) return std::nullopt;
  fs::path p = fs::path(root_) / folder / taskId / name;
  if (!fs::is_regular_file(p)) return std::nullopt;
  return ReadFile(p);
}

namespace {

// Where the large file of a cell field of a unit's record lives (under its former name when
// former); nothing for a record of no unit, or a name that is no plain path component.
std::optional<fs::path> CellFileLocation(const std::string& root, const std::string& taskId,
                                         const std::string& report, const std::string& field,
                                         const std::string& bbq, const std::string& unitId,
                                         const std::string& unitType, bool former = false) {
  const std::optional<std::string> record =
      former ? FormerCellRecordName(bbq, unitId, unitType) : CellRecordName(bbq, unitId, unitType);
  if (unitId.empty() || !record) return std::nullopt;
  for (const std::string* name : {&taskId, &report, &field, &*record})
    if (!IsSafeName(*name)) return std::nullopt;
  return fs::path(root) / "cellfiles" / taskId / report / field / *record;
}

}  // namespace

std::optional<std::string> Store::CellFilePath(const std::string& taskId, const std::string& report,
                                           const std::string& field, const std::string& bbq,
                                           const std::string& unitId,
                                           const std::string& unitType) {
  // A file kept before under a name that is its record's alone is still read.
  for (const bool former : {false, true}) {
    std::optional<fs::path> p = CellFileLocation(root_, taskId, report, field, bbq, unitId, unitType, former);
    if (p && fs::is_regular_file(*p)) return p->string();
  }
  return std::nullopt;
}

bool Store::SaveCellFile(const std::string& taskId, const std::string& report,
                         const std::string& field, const std::string& bbq, const std::string& unitId,
                         const std::string& unitType, const std::string& bytes) {
  std::optional<fs::path> p = CellFileLocation(root_, taskId, report, field, bbq, unitId, unitType);
  // Folders are made only for a task there is.
  if (!p || !HasTask(taskId)) return false;
  fs::create_directories(p->parent_path());
  WriteFileAtomic(*p, bytes);
  // The record's file under its former name would be an older copy.
  if (std::optional<fs::path> former = CellFileLocation(root_, taskId, report, field, bbq, unitId, unitType, true)) {
    std::error_code ignored;
    fs::remove(*former, ignored);
  }
  return true;
}

std::string FileHead(const std::string& path, bool* closed) {
  std::ifstream in(path, std::ios::binary);
  std::string head;
  if (closed) *closed = false;
  // Read on until the head's closing line is in, as far as a head may go.
  for (size_t want = kPackageHeadBytes; in && head.size() <= kLongestPackageHead; want = head.size()) {
    const size_t had = head.size();
    head.resize(had + want);
    in.read(head.data() + had, static_cast<std::streamsize>(want));
    head.resize(had + static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (const std::optional<size_t> end = PackageHeadEnd(head, !in)) {
      if (*end == 0) return head;  // no head
      head.resize(*end);
      if (closed) *closed = true;
      return head;
    }
  }
  return head;
}

std::string Store::Receive(const std::string& kind, const std::string& taskId,
                           const std::string& dataset, const std::string& userId,
                           const std::string& fileName, const std::string& bytes,
                           const SeenData& seen, Taken* taken) {
  if (kind == "data") return Receive(taskId, dataset, userId, fileName, ReadReceivedPackage(bytes), seen, taken);
  const fs::path written = WriteFileBeside(fs::path(root_) / "received" / (IsSafeName(fileName) ? fileName : "upload"), bytes);
  return Keep(kind, taskId, dataset, userId, fileName, PackageHeadKeys(bytes), Md5OfBytes(bytes), std::nullopt, seen,
              taken, written);
}

std::string Store::Receive(const std::string& taskId, const std::string& dataset, const std::string& userId,
                           const std::string& fileName, const ReceivedPackage& package, const SeenData& seen,
                           Taken* taken) {
  // The bytes are on the disk (under a hidden name, which a start sweeps away) before the store
  // is locked: other uploads do not wait for them.
  const fs::path written =
      WriteFileBeside(fs::path(root_) / "received" / (IsSafeName(fileName) ? fileName : "upload"), package.Bytes());
  return Keep("data", taskId, dataset, userId, fileName, package.headKeys, package.identity, package.reports, seen,
              taken, written);
}

std::string Store::ReceiveFile(const std::string& kind, const std::string& taskId,
                               const std::string& dataset, const std::string& userId,
                               const std::string& fileName, const std::string& path,
                               const SeenData& seen, Taken* taken) {
  // Only a file is taken in: a folder moved into received/ would be indexed as a package.
  if (!fs::is_regular_file(path)) throw std::runtime_error("not a file: " + path);
  // What is not kept goes.
  struct DropUnkept {
    const std::string& path;
    bool handed = false;
    ~DropUnkept() {
      std::error_code ignored;
      if (!handed) fs::remove(path, ignored);
    }
  } drop{path};
  if (fs::file_size(path) <= kReportsReadBytes) {
    const std::string bytes = ReadFile(path);
    if (kind == "data") {
      const ReceivedPackage package = ReadReceivedPackage(bytes);
      if (package.stripped) return Receive(taskId, dataset, userId, fileName, package, seen, taken);
      drop.handed = true;
      return Keep(kind, taskId, dataset, userId, fileName, package.headKeys, package.identity, package.reports, seen,
                  taken, path);
    }
    drop.handed = true;
    return Keep(kind, taskId, dataset, userId, fileName, PackageHeadKeys(bytes), Md5OfBytes(bytes), std::nullopt, seen,
                taken, path);
  }
  // Larger than any package a download gathers from: its head is read as a loader reads it (the
  // file streamed, never held whole), and the file is kept as it is, or without the server's
  // head keys, written anew.
  bool closed = false;
  const std::string head = FileHead(path, &closed);
  if (kind == "data" && !closed && PackageHeadEnd(head, true) != 0u) throw std::runtime_error("a package head past its bound");
  std::optional<std::string> stripped = kind == "data" ? WithoutServerKeys(head) : std::nullopt;
  if (!stripped) {
    drop.handed = true;
    return Keep(kind, taskId, dataset, userId, fileName, PackageHeadKeys(head), Md5OfFile(path), std::nullopt, seen,
                taken, path);
  }
  const fs::path written = WriteFileBesideFrom(fs::path(root_) / "received" / (IsSafeName(fileName) ? fileName : "upload"),
                                               *stripped, path, head.size());
  return Keep(kind, taskId, dataset, userId, fileName, PackageHeadKeys(*stripped), Md5OfFile(written), std::nullopt,
              seen, taken, written);
}

std::string Store::Keep(const std::string& kind, const std::string& taskId,
                        const std::string& dataset, const std::string& userId,
                        const std::string& fileName, const std::string& keys,
                        const std::string& identity, const std::optional<std::vector<std::string>>& reports,
                        const SeenData& seen, Taken* taken, const std::filesystem::path& source) {
  // The source goes unless it was moved into received/ (never by its name afterwards: another
  // write may have taken that name again).
  bool moved = false;
  struct DropSource {
    const fs::path& source;
    const bool& moved;
    ~DropSource() {
      std::error_code ignored;
      if (!moved) fs::remove(source, ignored);
    }
  } dropSource{source, moved};
  // The unit and the period come from the package's head, read as a loader reads it.
  const std::string bbq = PeriodOf(HeadKey(keys, "bbq")), unit = HeadKey(keys, "userid");
  // The receipt is on the disk before the store is locked (under a hidden name, which a start
  // sweeps away); it takes the package's number once the package has one.
  const long long now = ServerNow();
  std::map<std::string, std::string> lines{{"kind", kind},         {"taskid", taskId},
                                           {"dataset", dataset},   {"userid", userId},
                                           {"name", fileName},     {"time", std::to_string(now)},
                                           {"md5", identity}};
  if (seen.given) lines["seen"] = seen.digest;
  // A value never adds a line of its own.
  for (auto& [key, value] : lines) std::replace_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
  const fs::path receiptWritten = WriteFileBeside(fs::path(root_) / "received" / "receipt", JoinLines(lines));
  bool receiptMoved = false;
  DropSource dropReceipt{receiptWritten, receiptMoved};
  std::lock_guard<std::mutex> lock(mutex_);
  // A data package is judged against the unit's latest one while no other upload can come
  // between: a package sent again is recognised as its sender's, one built on another package
  // than the latest is refused. Only what the store holds counts, never a time: clocks step,
  // zones change, and a package's own texts are its sender's.
  bool stale = false;
  if (kind == "data" && !unit.empty()) {
    const std::vector<std::string> units{unit};
    if (std::optional<Held> held = Latest(db_, taskId, dataset, &units, bbq, LLONG_MIN)) {
      // Held already only when its bytes are on the disk: a row may name a file a fault took.
      if (SameIdentity(held->identity, identity) && OnDisk(held->file, identity)) {
        if (taken) *taken = {held->file, true, held->time};
        return held->file;
      }
      if (seen.given && !SameIdentity(held->identity, seen.digest)) {
        // The very upload taken before (its reply lost), sent again after another's: the same
        // package built over the same one the client saw. It is its sender's, as it was taken.
        if (std::optional<Held> before = HeldBefore(taskId, dataset, unit, bbq, identity, seen.digest)) {
          if (taken) *taken = {before->file, true, before->time};
          return before->file;
        }
        stale = true;
      }
    }
  }
  // Judged against the task's list as it is while this upload is stored: a publication that
  // replaced the package's own before this step refuses it, one after it finds it stored. It is
  // said before any staleness: figures of another shape are not offered to be merged.
  if (!seen.publication.empty() && !SameIdentity(PublishedPackage(taskId), seen.publication))
    throw OtherPublication("built on the publication " + seen.publication + " of " + taskId);
  if (stale) throw StaleUpload("the unit's latest data are not those the client saw");
  // No statement stays open across the commit: one still reading keeps the commit's automatic
  // checkpoint from copying the log back, and the log would grow with every upload.
  const std::string seq = NextNumber();
  std::string safe = IsSafeName(fileName) ? fileName : "upload";
  std::string relative = "received/" + seq + "-" + safe;
  const fs::path file = fs::path(root_) / relative;
  // The receipt comes first: a package under its name can always be indexed again as it was.
  // Both names are on the disk before the row is written.
  const fs::path receipt = fs::path(root_) / "receipts" / (seq + ".txt");
  // Until the commit is asked for, a failure leaves no row that may stand: nothing is kept. A
  // package that cannot be taken away again stays under its name, and a start indexes it: the
  // upload is then answered as one the server may hold.
  auto unkeep = [&] {
    std::error_code stays, ignored;
    if (moved) fs::remove(file, stays);
    try {
      if (moved && !stays) SyncFolder(file.parent_path());
    } catch (const std::exception&) {
      stays = std::make_error_code(std::errc::io_error);
    }
    // The package staying, so does its receipt: a start indexes it as it was.
    if (stays) throw UnsettledUpload("index: " + relative + " could not be taken back; its file stays");
    if (receiptMoved) fs::remove(receipt, ignored);
  };
  try {
    fs::rename(receiptWritten, receipt);
    receiptMoved = true;
    fs::rename(source, file);
    moved = true;
    SyncFolder(receipt.parent_path());
    SyncFolder(file.parent_path());
    Exec("BEGIN IMMEDIATE");
  } catch (...) {
    unkeep();
    throw;
  }
  try {
    Statement s(db_, "INSERT INTO received(seq, kind, taskid, userid, name, file, time, dataset,"
                     " bbq, unit, md5, seen) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
    s.Bind(1, seq).Bind(2, kind).Bind(3, taskId).Bind(4, userId).Bind(5, fileName)
        .Bind(6, relative).Bind(7, std::to_string(now)).Bind(8, dataset)
        .Bind(9, bbq).Bind(10, unit).Bind(11, identity);
    if (seen.given) s.Bind(12, seen.digest);
    s.Run();
    if (kind == "data") {
      RecordReports(seq, reports);
      for (const std::string& report : reports ? *reports : std::vector<std::string>()) {
        Statement newest(db_, "INSERT INTO newest(taskid, dataset, unit, bbq, report, seq) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
                              " ON CONFLICT DO UPDATE SET seq = MAX(seq, excluded.seq)");
        newest.Bind(1, taskId).Bind(2, dataset == "main" ? std::string() : dataset).Bind(3, unit).Bind(4, bbq)
            .Bind(5, report).Bind(6, seq);
        newest.Run();
      }
    }
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    unkeep();
    throw;
  }
  // A commit that fails may still be whole in the write-ahead log (its frames written, their
  // flush to the disk failed) and stand at the next start. The upload is answered as not kept
  // only once it never can: the next commit, written over those frames, settles that, and then
  // nothing its row would have named stays (no start indexes the package again). Where that
  // cannot be done, the files stay with the row that may stand, and the answer says so.
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const int code = sqlite3_extended_errcode(db_);
    const std::string error = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Frames that could not be written (the last of them is the commit's) leave no row that may
    // stand.
    if (code == SQLITE_FULL || code == SQLITE_IOERR_WRITE) {
      unkeep();
      throw std::runtime_error("index: " + error);
    }
    const std::optional<bool> stands = Committed(seq);
    if (stands && *stands) {
      std::fprintf(stderr, "the commit of %s reported %s but stands\n", relative.c_str(), error.c_str());
    } else {
      std::error_code stays = stands && CommitOverFailedOne() ? std::error_code() : std::make_error_code(std::errc::io_error);
      if (!stays) fs::remove(file, stays);
      try {
        if (!stays) SyncFolder(file.parent_path());
      } catch (const std::exception&) {
        stays = std::make_error_code(std::errc::io_error);
      }
      if (stays) throw UnsettledUpload("index: the commit of " + relative + " failed (" + error + "); its file stays");
      // Its receipt alone serves nothing.
      std::error_code ignored;
      fs::remove(receipt, ignored);
      throw std::runtime_error("index: " + error);
    }
  }
  if (taken) *taken = {relative, false, now};
  return relative;
}

std::optional<std::string> Store::LatestPackage(const std::string& taskId, const std::string& dataset,
                                                const std::string& unitId, const std::string& bbq,
                                                long long since, std::string* identity) {
  const std::vector<std::string> unit{unitId};
  return LatestPackageOf(taskId, dataset, unitId.empty() ? std::vector<std::string>() : unit, bbq, since, identity,
                         unitId.empty());
}

std::optional<std::string> Store::LatestPackageOf(const std::string& taskId, const std::string& dataset,
                                                  const std::vector<std::string>& units, const std::string& bbq,
                                                  long long since, std::string* identity, bool anyUnit) {
  if (units.empty() && !anyUnit) return std::nullopt;
  sqlite3* reader = TakeReader();
  std::optional<Held> held;
  try {
    held = Latest(reader, taskId, dataset, anyUnit ? nullptr : &units, bbq, since);
  } catch (...) {
    GiveBack(reader);
    throw;
  }
  GiveBack(reader);
  if (!held) return std::nullopt;
  if (identity) *identity = held->identity;
  return (fs::path(root_) / held->file).string();
}

std::optional<Store::Held> Store::Latest(sqlite3* db, const std::string& taskId, const std::string& dataset,
                                         const std::vector<std::string>* units, const std::string& bbq,
                                         long long since) {
  std::string sql = "SELECT file, time, md5, seq FROM received WHERE kind = 'data' AND taskid = ?1"
                    " AND (?2 = '' OR dataset = ?2 OR (?2 = 'main' AND dataset = ''))"
                    " AND (?3 = '' OR bbq = ?3) AND time >= ?4";
  // With a unit and a period each unit's packages are walked newest first from its index (the
  // first one usually answers), however many packages the store holds.
  const bool perUnit = units && !PeriodOf(bbq).empty();
  if (perUnit) {
    sql += " AND unit = ?5 AND bbq = ?3";
  } else if (units) {
    sql += " AND unit IN (";
    for (size_t i = 0; i < units->size(); ++i) sql += (i ? ",?" : "?") + std::to_string(i + 5);
    sql += ")";
  }
  sql += " ORDER BY seq DESC LIMIT 1";
  std::optional<Held> latest;
  long long latestSeq = 0;
  for (size_t round = 0; round < (perUnit ? units->size() : 1); ++round) {
    Statement s(db, sql.c_str());
    s.Bind(1, taskId).Bind(2, dataset).Bind(3, PeriodOf(bbq)).Bind(4, std::to_string(since));
    if (perUnit) s.Bind(5, (*units)[round]);
    for (size_t i = 0; !perUnit && units && i < units->size(); ++i) s.Bind(static_cast<int>(i + 5), (*units)[i]);
    if (!s.Step()) continue;
    const long long seq = std::atoll(s.Text(3).c_str());
    if (latest && seq < latestSeq) continue;
    latest = Held{s.Text(0), std::atoll(s.Text(1).c_str()), s.Text(2)};
    latestSeq = seq;
  }
  return latest;
}

bool Store::OnDisk(const std::string& file, const std::string& identity) const {
  // A row may name a file a fault took, or one torn: held only when its bytes are whole there.
  try {
    return SameIdentity(Md5OfFile(fs::path(root_) / file), identity);
  } catch (const std::exception&) {
    return false;
  }
}

bool Store::HoldsPackage(const std::string& taskId, const std::string& dataset, const std::string& unit,
                         const std::string& bbq, const std::string& identity) {
  if (unit.empty() || identity.empty()) return false;
  const BorrowedReader borrowed(*this);
  sqlite3* reader = borrowed.reader;
  Statement s(reader, "SELECT file FROM received WHERE kind = 'data' AND taskid = ?1"
                      " AND (?2 = '' OR dataset = ?2 OR (?2 = 'main' AND dataset = '')) AND unit = ?3 AND (?4 = '' OR bbq = ?4)"
                      " AND md5 = ?5 COLLATE NOCASE ORDER BY seq DESC");
  s.Bind(1, taskId).Bind(2, dataset).Bind(3, unit).Bind(4, PeriodOf(bbq)).Bind(5, identity);
  while (s.Step())
    if (OnDisk(s.Text(0), identity)) return true;
  return false;
}

std::optional<Store::Held> Store::HeldBefore(const std::string& taskId, const std::string& dataset,
                                             const std::string& unit, const std::string& bbq,
                                             const std::string& identity, const std::string& seen) {
  Statement s(db_, "SELECT file, time, md5, seen FROM received WHERE kind = 'data' AND taskid = ?1"
                   " AND (?2 = '' OR dataset = ?2 OR (?2 = 'main' AND dataset = '')) AND unit = ?3 AND (?4 = '' OR bbq = ?4)"
                   " AND md5 = ?5 COLLATE NOCASE AND seen IS NOT NULL ORDER BY seq DESC");
  s.Bind(1, taskId).Bind(2, dataset).Bind(3, unit).Bind(4, bbq).Bind(5, identity);
  while (s.Step()) {
    if (SameIdentity(s.Text(3), seen) && OnDisk(s.Text(0), identity))
      return Held{s.Text(0), std::atoll(s.Text(1).c_str()), s.Text(2)};
  }
  return std::nullopt;
}

std::vector<Carrier> Store::PackagesToGather(const std::string& path) {
  const std::string file = fs::path(path).lexically_relative(root_).generic_string();
  const BorrowedReader borrowed(*this);
  sqlite3* reader = borrowed.reader;
  Statement latest(reader, "SELECT seq, taskid, CASE WHEN dataset = 'main' THEN '' ELSE dataset END, unit, bbq,"
                           " reportsread FROM received WHERE file = ?1 AND kind = 'data'");
  latest.Bind(1, file);
  if (!latest.Step()) return {};
  const std::string seq = latest.Text(0);
  std::vector<Carrier> carriers{{path, {}, latest.Text(5) == "1"}};
  Statement s(reader, "SELECT n.seq, n.report, r.file, r.reportsread FROM newest n JOIN received r ON r.seq = n.seq"
                      " WHERE n.taskid = ?1 AND n.dataset = ?2 AND n.unit = ?3 AND n.bbq = ?4 ORDER BY n.seq DESC");
  s.Bind(1, latest.Text(1)).Bind(2, latest.Text(2)).Bind(3, latest.Text(3)).Bind(4, latest.Text(4));
  std::string last;
  while (s.Step()) {
    const std::string carrier = s.Text(0);
    if (carrier == seq) {
      carriers.front().reports.push_back(s.Text(1));
      continue;
    }
    if (carrier != last) carriers.push_back({(fs::path(root_) / s.Text(2)).string(), {}, s.Text(3) == "1"});
    last = carrier;
    carriers.back().reports.push_back(s.Text(1));
  }
  return carriers;
}

int Store::ReceivedCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM received");
  if (!s.Step()) throw std::runtime_error("index: no count");
  return std::stoi(s.Text(0));
}

}  // namespace report_server
