#pragma once
// Outside databases for scripts: a connection from a connection string, commands and queries
// with "?" parameters bound in order, transactions, and record sets read whole into memory.
// A connection string whose "Provider" names SQLite opens its "Data Source" file (a system
// path, mapped under the root folder) with the embedded library, hardened as for untrusted
// files and commands (no extension, no tokenizer addresses, a schema that runs no function with
// effects, no writing of the schema by hand, the limits below);
// every other string goes to the ODBC driver manager unchanged: under a script's guard that is
// starting a program (reach::MayRun of the string without its password), as the driver loads
// the files, traces and extensions it names. Texts are GBK on this side and UTF-8 in the
// database.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// The bounds of an embedded database's connection: a text or blob value, a command's text, the
// columns of a table or result, the depth of an expression.
inline constexpr int kSqliteMaxValueBytes = 100'000'000;
inline constexpr int kSqliteMaxCommandBytes = 1'000'000;
inline constexpr int kSqliteMaxColumns = 2000;
inline constexpr int kSqliteMaxExpressionDepth = 100;

// Every failure of a database: the message is the driver's (GBK).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  ~Error() override;
};

struct Value {
  enum class Kind : uint8_t { kNull, kInteger, kFloat, kText };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string text;  // GBK (a blob's bytes as they are)

  static Value Null() { return {}; }
  static Value Int(int64_t v) { return {Kind::kInteger, v, 0, {}}; }
  static Value Real(double v) { return {Kind::kFloat, 0, v, {}}; }
  static Value Text(std::string v) { return {Kind::kText, 0, 0, std::move(v)}; }
  bool IsNull() const { return kind == Kind::kNull; }
  // A number as decimal text (a float in its shortest exact form), '' for null.
  std::string AsText() const;
  bool operator==(const Value&) const = default;
};

// Field type ordinals as scripts know them.
enum FieldType : int {
  kFtUnknown = 0,
  kFtString = 1,
  kFtSmallint = 2,
  kFtInteger = 3,
  kFtBoolean = 5,
  kFtFloat = 6,
  kFtDate = 9,
  kFtTime = 10,
  kFtDateTime = 11,
  kFtBlob = 15,
  kFtMemo = 16,
  kFtLargeint = 25
};

struct Column {
  std::string name;        // as the query names it
  int type = kFtUnknown;   // FieldType
  int size = 0;            // characters of a string column, bytes of others
  std::string table;       // the base table it was read from ('' for an expression)
  std::string baseColumn;  // its name in that table
};

struct ResultSet {
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
};

class Connection {
 public:
  virtual ~Connection();
  // Runs a command that returns no records; answers the rows it changed.
  virtual int Execute(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  virtual ResultSet Query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  virtual void BeginTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // The primary-key columns of a table, in key order; empty when it has none.
  virtual std::vector<std::string> PrimaryKey(const std::string& table) = 0;
  // Whether rows of a table can be found by "rowid" (the column may then be selected).
  virtual bool HasRowId() const = 0;
  virtual std::string Version() = 0;
  // Seconds a command may take (0: no limit).
  virtual void SetTimeout(int seconds) = 0;
};

// Opens a connection; raises Error with the driver's message when it cannot be opened.
std::unique_ptr<Connection> Connect(std::string_view connectionString);
// True when the string's "Provider" names SQLite (keys and the name without regard to case).
bool NamesSqlite(std::string_view connectionString);
// The file a SQLite connection string opens (system path); '' for another provider and
// ":memory:" for a database in memory.
std::string SqliteSource(std::string_view connectionString);
// The driver an ODBC connection string loads by its path ("Driver=/opt/x.so"); '' for a driver
// the system's configuration names and for SQLite.
std::string OdbcDriverFile(std::string_view connectionString);
// A name quoted for SQL as an identifier ("a""b").
std::string QuoteIdentifier(std::string_view name);

}  // namespace db
