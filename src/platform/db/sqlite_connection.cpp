// The embedded back end: one SQLite database file.
#include <sqlite3.h>

#include <initializer_list>
#include <string_view>

#include "platform/db/backends.h"
#include "platform/text/encoding.h"
#include "platform/text/reach_gate.h"

namespace db::detail {
namespace {

// Every file the engine opens or removes by name (the database, its journals, a database a
// command attaches or vacuums into) passes the reach gate; its nameless temporary files pass.
int GatedOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
  const bool writes = (flags & (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) != 0;
  if (name && !(writes ? reach::MayWrite(name) : reach::MayRead(name))) {
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  return base->xOpen(base, name, file, flags, outFlags);
}

int GatedDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
  if (!reach::MayWrite(name)) return SQLITE_IOERR_DELETE;
  return base->xDelete(base, name, syncDir);
}

// A name read as an address ("file:...") may choose another file layer by its query, past the
// gate; this library reads addresses whatever the flags of the opening say.
bool IsAddress(std::string_view name) { return name.size() >= 5 && sqlite3_strnicmp(name.data(), "file:", 5) == 0; }

// What a command may reach is only the database it was opened on: a database a task opens, and
// the commands it runs, are untrusted input. Refused: an attached database (its name may be an
// expression the gate never sees, or an address choosing another file layer), a vacuum into
// another file (an attachment inside), the folder of every connection's temporary files, the
// memory limits every connection of the program shares, the settings that undo the connection's
// guards (the schema's trust, its writing by hand, the check of its pages, mapping the file into
// memory), the function that answers and takes addresses of tokenizers' code, and loading code.
// A plain vacuum attaches a nameless temporary database, which stays.
int RefuseOtherReach(void*, int action, const char* first, const char* second, const char*, const char*) {
  auto named = [](const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (name && sqlite3_stricmp(name, n) == 0) return true;
    return false;
  };
  switch (action) {
    case SQLITE_ATTACH: return first && !*first ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION: return named(second, {"fts3_tokenizer", "load_extension"}) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
      if (named(first, {"temp_store_directory", "data_store_directory"})) return SQLITE_DENY;
      // Reading these tells nothing; setting them is refused.
      if (second && named(first, {"hard_heap_limit", "soft_heap_limit", "trusted_schema", "writable_schema",
                                  "cell_size_check", "mmap_size"}))
        return SQLITE_DENY;
      return SQLITE_OK;
    default: return SQLITE_OK;
  }
}

// The connection's guards against a database file or a command made to harm: no writing of the
// schema or pages by hand, functions with effects run from the schema (views, triggers) refused,
// no tokenizer addresses, no extensions, pages checked as read, and bounds on a value's and a
// command's length, a table's columns, an expression's depth and the databases attached (one,
// for the nameless one a plain vacuum attaches).
void Harden(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kSqliteMaxValueBytes);
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kSqliteMaxCommandBytes);
  sqlite3_limit(db, SQLITE_LIMIT_COLUMN, kSqliteMaxColumns);
  sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, kSqliteMaxExpressionDepth);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 1);
  sqlite3_set_authorizer(db, RefuseOtherReach, nullptr);
}

const char* GatedVfs() {
  static const char* const name = [] {
    static sqlite3_vfs gated = *sqlite3_vfs_find(nullptr);
    gated.pAppData = sqlite3_vfs_find(nullptr);
    gated.zName = "tw-reach-gated";
    gated.pNext = nullptr;
    gated.xOpen = GatedOpen;
    gated.xDelete = GatedDelete;
    sqlite3_vfs_register(&gated, 0);
    return gated.zName;
  }();
  return name;
}

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) {
    if (IsAddress(path)) throw Error("拒绝访问:" + path);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, GatedVfs());
    if (rc != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw Error(text::Utf8ToGbk(message));
    }
    Harden(db_);
  }
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  int Execute(std::string_view sql, const std::vector<Value>& params) override {
    const std::string utf8 = text::GbkToUtf8(sql);
    const char* rest = utf8.c_str();
    int changed = 0;
    // A command text may hold several statements; parameters go to the first.
    bool first = true;
    while (rest && *rest) {
      Statement st(*this, rest, &rest);
      if (!st.stmt) continue;  // blanks or a comment
      if (first) st.Bind(params);
      first = false;
      while (st.Step()) {
      }
      changed = sqlite3_changes(db_);
    }
    return changed;
  }

  ResultSet Query(std::string_view sql, const std::vector<Value>& params) override {
    const std::string utf8 = text::GbkToUtf8(sql);
    const char* rest = nullptr;
    Statement st(*this, utf8.c_str(), &rest);
    ResultSet result;
    if (!st.stmt) return result;
    st.Bind(params);
    const int count = sqlite3_column_count(st.stmt);
    for (int i = 0; i < count; ++i) {
      Column column;
      column.name = text::Utf8ToGbk(Text(sqlite3_column_name(st.stmt, i)));
      column.table = text::Utf8ToGbk(Text(sqlite3_column_table_name(st.stmt, i)));
      column.baseColumn = text::Utf8ToGbk(Text(sqlite3_column_origin_name(st.stmt, i)));
      column.type = TypeOfDeclared(Text(sqlite3_column_decltype(st.stmt, i)), &column.size);
      result.columns.push_back(std::move(column));
    }
    while (st.Step()) {
      std::vector<Value> row;
      for (int i = 0; i < count; ++i) row.push_back(ValueAt(st.stmt, i));
      result.rows.push_back(std::move(row));
    }
    // An expression column takes its type from the values it holds.
    for (int i = 0; i < count; ++i) {
      Column& column = result.columns[i];
      if (column.type != kFtUnknown) continue;
      for (const auto& row : result.rows) {
        if (row[i].IsNull()) continue;
        column.type = row[i].kind == Value::Kind::kInteger ? kFtInteger
                      : row[i].kind == Value::Kind::kFloat ? kFtFloat
                                                           : kFtString;
        break;
      }
      if (column.type == kFtString || column.type == kFtUnknown) {
        column.type = kFtString;
        column.size = 255;
      }
    }
    return result;
  }

  void BeginTransaction() override { Execute("BEGIN", {}); }
  void Commit() override { Execute("COMMIT", {}); }
  void Rollback() override { Execute("ROLLBACK", {}); }

  std::vector<std::string> PrimaryKey(const std::string& table) override {
    ResultSet info = Query("SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", {Value::Text(table)});
    std::vector<std::string> key;
    for (const auto& row : info.rows) key.push_back(row[0].text);
    return key;
  }
  bool HasRowId() const override { return true; }
  std::string Version() override { return std::string("SQLite ") + sqlite3_libversion(); }
  void SetTimeout(int seconds) override { sqlite3_busy_timeout(db_, seconds > 0 ? seconds * 1000 : 0); }

 private:
  // One prepared statement, finalized with the object.
  struct Statement {
    Statement(SqliteConnection& c, const char* sql, const char** tail) : owner(c) {
      if (sqlite3_prepare_v2(c.db_, sql, -1, &stmt, tail) != SQLITE_OK) c.Raise();
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void Bind(const std::vector<Value>& params) {
      const int count = sqlite3_bind_parameter_count(stmt);
      if (static_cast<int>(params.size()) != count)
        throw Error("The command takes " + std::to_string(count) + " parameters, " + std::to_string(params.size()) +
                    " were given");
      for (int i = 0; i < count; ++i) {
        const Value& v = params[i];
        int rc = SQLITE_OK;
        switch (v.kind) {
          case Value::Kind::kNull: rc = sqlite3_bind_null(stmt, i + 1); break;
          case Value::Kind::kInteger: rc = sqlite3_bind_int64(stmt, i + 1, v.integer); break;
          case Value::Kind::kFloat: rc = sqlite3_bind_double(stmt, i + 1, v.real); break;
          case Value::Kind::kText: {
            const std::string utf8 = text::GbkToUtf8(v.text);
            rc = sqlite3_bind_text(stmt, i + 1, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            break;
          }
        }
        if (rc != SQLITE_OK) owner.Raise();
      }
    }
    bool Step() {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) return true;
      if (rc != SQLITE_DONE) owner.Raise();
      return false;
    }
    SqliteConnection& owner;
    sqlite3_stmt* stmt = nullptr;
  };

  [[noreturn]] void Raise() { throw Error(text::Utf8ToGbk(sqlite3_errmsg(db_))); }
  static std::string Text(const char* s) { return s ? s : ""; }
  static Value ValueAt(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER: return Value::Int(sqlite3_column_int64(stmt, i));
      case SQLITE_FLOAT: return Value::Real(sqlite3_column_double(stmt, i));
      case SQLITE_NULL: return Value::Null();
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return Value::Text(std::string(bytes ? bytes : "", sqlite3_column_bytes(stmt, i)));
      }
      default: {
        const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return Value::Text(text::Utf8ToGbk(std::string_view(utf8 ? utf8 : "", sqlite3_column_bytes(stmt, i))));
      }
    }
  }

  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& localPath) { return std::make_unique<SqliteConnection>(localPath); }

}  // namespace db::detail
