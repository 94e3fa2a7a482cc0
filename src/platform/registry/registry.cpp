/*
 * Provides the Windows registry calls on top of an SQLite file in the root folder. Keys are rows
 * that point to their parent's id, with the root keys under parent 0, and values hang on a key's
 * id. The public functions hold one mutex while they work; most open the store, then resolve a
 * handle or walk a path. Those that write do so in a transaction that is rolled back on an early
 * return. Handles live only in memory and are tied to the store file they were opened on.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/text/win_path.h"

namespace reg {
namespace {

// Names are stored twice: as written, for enumeration, and folded, for lookup. The constraints on
// fold keep names that differ only in case from coexisting. BLOB columns hold the bytes
// unconverted. The integer primary key is SQLite's rowid, which AddChild relies on to learn the
// new id.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name BLOB NOT NULL,"
    " fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold));";

// The path ties a handle to its store, since the same id in another file would be a different key.
struct OpenKey {
  std::string dbPath;
  int64_t id;
  bool writable;
};

// Guards the four variables below; the helpers in this namespace expect the caller to hold it.
std::mutex g_mutex;
sqlite3* g_db = nullptr;
std::string g_dbPath;
std::map<HKEY, OpenKey> g_handles;
HKEY g_nextHandle = 1;

std::string StorePath() { return text::RootFolder() + "/registry.db"; }

std::string Fold(std::string_view name) { return text::AnsiUpperCase(name); }

// Also serves as the test for a root key: null means that the handle has to be looked up in
// g_handles.
const char* RootName(HKEY key) {
  switch (key) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    default: return nullptr;
  }
}

// A prepared statement released on scope exit.
class Statement {
 public:
  // A failed prepare leaves stmt_ null, which Step reports as SQLITE_ERROR, so callers need to
  // check only there.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers bind temporaries such as Fold(name),
    // which are gone before Step runs.
    sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string Blob(int col) {
    const void* p = sqlite3_column_blob(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    // SQLite returns a null pointer for an empty blob; that becomes an empty string.
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(const char* sql) { return sqlite3_exec(g_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Opens the store of the current root folder. Without create, a missing file is no store.
bool OpenStore(bool create) {
  std::string path = StorePath();
  // The root folder can change during a run. The store is then closed and reopened at the new
  // path, and handles of the old one stop resolving.
  if (g_db && g_dbPath == path) return true;
  if (g_db) {
    sqlite3_close(g_db);
    g_db = nullptr;
    g_dbPath.clear();
  }
  struct stat st;
  // Keeps plain reads from creating a store; callers treat this as a registry without content.
  if (!create && ::stat(path.c_str(), &st) != 0) return false;
  if (create) {
    ::mkdir(text::RootFolder().c_str(), 0700);
    // Settings may hold private values: the file is the user's own.
    int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
  }
  sqlite3* db = nullptr;
  // SQLITE_OPEN_CREATE is left out, so the file comes only from the open call above, with its 0600
  // mode.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails, and it must be closed as
    // well.
    sqlite3_close(db);
    return false;
  }
  // Waits up to five seconds for another process's lock. Set before the schema runs, which may
  // already need one.
  sqlite3_busy_timeout(db, 5000);
  // Exec works on g_db, so it is set before the schema and taken back if that fails.
  g_db = db;
  g_dbPath = path;
  if (!Exec(kSchema)) {
    sqlite3_close(g_db);
    g_db = nullptr;
    g_dbPath.clear();
    return false;
  }
  return true;
}

// One write transaction; rolled back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at once, so no other process can write between a lookup and the
  // insert that depends on it.
  Transaction() { ok_ = Exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (ok_ && !done_) Exec("ROLLBACK");
  }
  bool ok() const { return ok_; }
  bool Commit() {
    // Set before the attempt, so that the destructor does not roll back a second time after a
    // failed commit.
    done_ = true;
    if (Exec("COMMIT")) return true;
    Exec("ROLLBACK");
    return false;
  }

 private:
  bool ok_ = false;
  bool done_ = false;
};

// Yields nothing both for a missing child and for a failed query.
std::optional<int64_t> FindChild(int64_t parent, std::string_view name) {
  Statement s(g_db, "SELECT id FROM keys WHERE parent=? AND fold=?");
  s.Bind(1, parent).Bind(2, Fold(name));
  if (s.Step() == SQLITE_ROW) return s.Int(0);
  return std::nullopt;
}

std::optional<int64_t> AddChild(int64_t parent, std::string_view name) {
  Statement s(g_db, "INSERT INTO keys(parent, name, fold) VALUES(?,?,?)");
  s.Bind(1, parent).Bind(2, name).Bind(3, Fold(name));
  if (s.Step() != SQLITE_DONE) return std::nullopt;
  return sqlite3_last_insert_rowid(g_db);
}

bool KeyExists(int64_t id) {
  Statement s(g_db, "SELECT 1 FROM keys WHERE id=?");
  s.Bind(1, id);
  return s.Step() == SQLITE_ROW;
}

// Key path components, split at "\" outside double-byte characters; empty ones dropped.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < path.size();) {
    // The second byte of a GBK character can be 0x5C, the backslash's own code, so the scan moves
    // by whole characters. The path "\Software\\App\" gives "Software" and "App".
    size_t n = text::CharLengthAt(path, i);
    if (n == 1 && path[i] == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.append(path.substr(i, n));
    }
    i += n;
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The key a handle stands for. A root key's row is made only when create is set.
int Resolve(HKEY handle, bool create, int64_t* id, bool* writable) {
  // Root keys need no opening and are writable; they are stored as children of parent 0.
  if (const char* root = RootName(handle)) {
    *writable = true;
    if (auto found = FindChild(0, root)) {
      *id = *found;
      return ERROR_SUCCESS;
    }
    // Enumeration and RegQueryInfoKey turn this result into an empty key when the handle is a
    // root.
    if (!create) return ERROR_FILE_NOT_FOUND;
    auto made = AddChild(0, root);
    if (!made) return ERROR_CANTWRITE;
    *id = *made;
    return ERROR_SUCCESS;
  }
  auto it = g_handles.find(handle);
  // A handle made while another store was open is refused, though its entry stays until it is
  // closed.
  if (it == g_handles.end() || it->second.dbPath != g_dbPath) return ERROR_INVALID_HANDLE;
  // The row may have been deleted since the handle was opened, even by another process.
  if (!KeyExists(it->second.id)) return ERROR_KEY_DELETED;
  *id = it->second.id;
  *writable = it->second.writable;
  return ERROR_SUCCESS;
}

// Walks subKey below the handle's key, creating missing keys when create is set.
int Walk(HKEY parent, std::string_view subKey, bool create, int64_t* id, bool* writable) {
  // An empty subKey has no components, so the result is the handle's own key.
  int rc = Resolve(parent, create, id, writable);
  if (rc != ERROR_SUCCESS) return rc;
  for (const std::string& part : Components(subKey)) {
    if (auto child = FindChild(*id, part)) {
      *id = *child;
    } else if (!create) {
      return ERROR_FILE_NOT_FOUND;
    } else if (!*writable) {
      // Existing keys can be walked through a read-only handle; only adding one needs write
      // access.
      return ERROR_ACCESS_DENIED;
    } else if (auto made = AddChild(*id, part)) {
      *id = *made;
    } else {
      return ERROR_CANTWRITE;
    }
  }
  return ERROR_SUCCESS;
}

HKEY NewHandle(int64_t id, bool writable) {
  HKEY h = g_nextHandle++;
  // Starts over at 1 before reaching the root keys' values, so that RootName can tell the two
  // kinds apart.
  if (g_nextHandle >= HKEY_CLASSES_ROOT) g_nextHandle = 1;
  g_handles[h] = OpenKey{g_dbPath, id, writable};
  return h;
}

int EnumNames(HKEY key, uint32_t index, std::string* name, const char* sql) {
  // Without a store a root key is simply empty, while no other handle can be valid.
  if (!OpenStore(false)) return RootName(key) ? ERROR_NO_MORE_ITEMS : ERROR_INVALID_HANDLE;
  int64_t id;
  bool writable;
  int rc = Resolve(key, false, &id, &writable);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_NO_MORE_ITEMS;  // a root without content
  if (rc != ERROR_SUCCESS) return rc;
  Statement s(g_db, sql);
  // The index is an offset into the names sorted by fold, queried afresh on each call. With A, B
  // and C, deleting A after reading index 0 makes index 1 answer C, so deleting while counting up
  // skips names.
  s.Bind(1, id).Bind(2, static_cast<int64_t>(index));
  if (s.Step() != SQLITE_ROW) return ERROR_NO_MORE_ITEMS;
  if (name) *name = s.Blob(0);
  return ERROR_SUCCESS;
}

}  // namespace

int RegCreateKeyEx(HKEY parent, std::string_view subKey, HKEY* result) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!OpenStore(true)) return ERROR_CANTWRITE;
  Transaction tx;
  if (!tx.ok()) return ERROR_CANTWRITE;
  int64_t id;
  bool writable;
  int rc = Walk(parent, subKey, true, &id, &writable);
  if (rc != ERROR_SUCCESS) return rc;
  // Walk checks access only when it adds a key, so a path that already exists is caught here.
  if (!writable) return ERROR_ACCESS_DENIED;
  // The handle is made only after the commit, so it cannot refer to a key that was rolled back.
  if (!tx.Commit()) return ERROR_CANTWRITE;
  *result = NewHandle(id, true);
  return ERROR_SUCCESS;
}

int RegOpenKeyEx(HKEY parent, std::string_view subKey, uint32_t access, HKEY* result) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!OpenStore(false)) return RootName(parent) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
  int64_t id;
  bool writable;
  int rc = Walk(parent, subKey, false, &id, &writable);
  if (rc != ERROR_SUCCESS) return rc;
  // Any access bit outside KEY_READ asks for writing, which a key opened for reading cannot pass
  // on to its subkeys.
  bool wantWrite = (access & ~KEY_READ) != 0;
  if (wantWrite && !writable) return ERROR_ACCESS_DENIED;
  *result = NewHandle(id, wantWrite);
  return ERROR_SUCCESS;
}

int RegCloseKey(HKEY key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Root keys have no entry to release, so closing one succeeds without effect.
  if (RootName(key)) return ERROR_SUCCESS;
  // Closing the same handle twice gives ERROR_INVALID_HANDLE the second time. The database stays
  // open.
  return g_handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int RegSetValueEx(HKEY key, std::string_view name, uint32_t type, const void* data,
                  uint32_t size) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!data && size) return ERROR_INVALID_PARAMETER;
  if (!OpenStore(true)) return ERROR_CANTWRITE;
  Transaction tx;
  if (!tx.ok()) return ERROR_CANTWRITE;
  int64_t id;
  bool writable;
  // With create set, writing a value directly under a root key makes the root's row first.
  int rc = Resolve(key, true, &id, &writable);
  if (rc != ERROR_SUCCESS) return rc;
  if (!writable) return ERROR_ACCESS_DENIED;
  // REPLACE acts on the (key, fold) primary key: setting "PATH" over "Path" leaves one value,
  // spelled "PATH".
  Statement s(g_db, "INSERT OR REPLACE INTO vals(key, name, fold, type, data) VALUES(?,?,?,?,?)");
  s.Bind(1, id).Bind(2, name).Bind(3, Fold(name)).Bind(4, static_cast<int64_t>(type));
  s.Bind(5, std::string_view(static_cast<const char*>(data), size));
  // The commit runs only if the insert succeeded; otherwise the transaction's destructor undoes
  // it.
  if (s.Step() != SQLITE_DONE || !tx.Commit()) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

int RegQueryValueEx(HKEY key, std::string_view name, uint32_t* type, std::string* data) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenStore(false)) return RootName(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
  int64_t id;
  bool writable;
  int rc = Resolve(key, false, &id, &writable);
  if (rc != ERROR_SUCCESS) return rc;
  Statement s(g_db, "SELECT type, data FROM vals WHERE key=? AND fold=?");
  s.Bind(1, id).Bind(2, Fold(name));
  if (s.Step() != SQLITE_ROW) return ERROR_FILE_NOT_FOUND;
  // Both outputs are optional and are written only when the value exists.
  if (type) *type = static_cast<uint32_t>(s.Int(0));
  if (data) *data = s.Blob(1);
  return ERROR_SUCCESS;
}

int RegQueryInfoKey(HKEY key, uint32_t* subKeys, uint32_t* maxSubKeyLength, uint32_t* values,
                    uint32_t* maxValueNameLength) {
  std::lock_guard<std::mutex> lock(g_mutex);
  uint32_t counts[4] = {0, 0, 0, 0};
  if (OpenStore(false)) {
    int64_t id;
    bool writable;
    int rc = Resolve(key, false, &id, &writable);
    // A root key without a row is not an error here; its counts stay zero.
    if (rc != ERROR_SUCCESS && !(rc == ERROR_FILE_NOT_FOUND && RootName(key))) return rc;
    if (rc == ERROR_SUCCESS) {
      // The names are blobs, so length counts bytes: two double-byte characters count as 4.
      // Without rows max is NULL, which coalesce turns into 0.
      Statement k(g_db, "SELECT count(*), coalesce(max(length(name)),0) FROM keys WHERE parent=?");
      k.Bind(1, id);
      if (k.Step() == SQLITE_ROW) {
        counts[0] = static_cast<uint32_t>(k.Int(0));
        counts[1] = static_cast<uint32_t>(k.Int(1));
      }
      Statement v(g_db, "SELECT count(*), coalesce(max(length(name)),0) FROM vals WHERE key=?");
      v.Bind(1, id);
      if (v.Step() == SQLITE_ROW) {
        counts[2] = static_cast<uint32_t>(v.Int(0));
        counts[3] = static_cast<uint32_t>(v.Int(1));
      }
    }
  } else if (!RootName(key)) {
    return ERROR_INVALID_HANDLE;
  }
  // Callers may pass null for what they do not need; nothing is written on an error.
  if (subKeys) *subKeys = counts[0];
  if (maxSubKeyLength) *maxSubKeyLength = counts[1];
  if (values) *values = counts[2];
  if (maxValueNameLength) *maxValueNameLength = counts[3];
  return ERROR_SUCCESS;
}

int RegEnumKeyEx(HKEY key, uint32_t index, std::string* name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return EnumNames(key, index, name,
                   "SELECT name FROM keys WHERE parent=? ORDER BY fold LIMIT 1 OFFSET ?");
}

int RegEnumValue(HKEY key, uint32_t index, std::string* name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return EnumNames(key, index, name,
                   "SELECT name FROM vals WHERE key=? ORDER BY fold LIMIT 1 OFFSET ?");
}

int RegDeleteKey(HKEY parent, std::string_view subKey) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An empty path would walk to the parent handle's own key and delete that.
  if (Components(subKey).empty()) return ERROR_INVALID_PARAMETER;
  if (!OpenStore(false)) return RootName(parent) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
  Transaction tx;
  if (!tx.ok()) return ERROR_CANTWRITE;
  int64_t id;
  bool writable;
  int rc = Walk(parent, subKey, false, &id, &writable);
  if (rc != ERROR_SUCCESS) return rc;
  if (!writable) return ERROR_ACCESS_DENIED;
  Statement children(g_db, "SELECT 1 FROM keys WHERE parent=? LIMIT 1");
  children.Bind(1, id);
  // A key with subkeys is refused, so a tree has to be deleted from the leaves up. Returning here
  // finalizes the statement before the transaction rolls back, as locals are destroyed in reverse
  // order.
  if (children.Step() == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  // The schema has no cascade, so the values are deleted explicitly, in the same transaction as
  // the key.
  Statement dv(g_db, "DELETE FROM vals WHERE key=?");
  dv.Bind(1, id);
  Statement dk(g_db, "DELETE FROM keys WHERE id=?");
  dk.Bind(1, id);
  if (dv.Step() != SQLITE_DONE || dk.Step() != SQLITE_DONE || !tx.Commit())
    return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

int RegDeleteValue(HKEY key, std::string_view name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenStore(false)) return RootName(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
  Transaction tx;
  if (!tx.ok()) return ERROR_CANTWRITE;
  int64_t id;
  bool writable;
  int rc = Resolve(key, false, &id, &writable);
  if (rc != ERROR_SUCCESS) return rc;
  if (!writable) return ERROR_ACCESS_DENIED;
  Statement s(g_db, "DELETE FROM vals WHERE key=? AND fold=?");
  s.Bind(1, id).Bind(2, Fold(name));
  if (s.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
  // The delete succeeds even when nothing matches; the number of changed rows reveals a missing
  // value.
  if (sqlite3_changes(g_db) == 0) return ERROR_FILE_NOT_FOUND;
  return tx.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

int OpenHandleCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Counts handles not yet closed, including those that belong to a store no longer open.
  return static_cast<int>(g_handles.size());
}

}  // namespace reg
