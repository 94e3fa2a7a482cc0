// The ODBC back end: the connection string goes to the driver manager unchanged.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>

#include "platform/db/backends.h"
#include "platform/text/encoding.h"

namespace db::detail {
namespace {

// The diagnostic text of a handle, for the error a failed call raises.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string message;
  SQLCHAR state[6] = {}, text[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // Diagnostic records are numbered from 1. Several are joined by line breaks, each as its state
  // in brackets and its text.
  for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length) == SQL_SUCCESS; ++i) {
    if (!message.empty()) message += "\r\n";
    message += "[" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(text);
  }
  // A handle without records still gives a message, so the Error is not empty.
  return text::Utf8ToGbk(message.empty() ? "ODBC call failed" : message);
}

// SQL_NO_DATA passes as success: a command that changed no row is no failure. A caller for whom it
// means the end, such as the fetch loop in Query, must test for it before calling this.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA) throw Error(Diagnostics(type, handle));
}

// The answer also decides how Cell converts a column's text. Date and time types appear under two
// codes each, since ODBC 2 and ODBC 3 number them differently.
int TypeOfSql(SQLSMALLINT type, SQLULEN size, int* outSize) {
  *outSize = static_cast<int>(size);
  switch (type) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_WCHAR: case SQL_WVARCHAR: return kFtString;
    case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: return kFtMemo;
    case SQL_SMALLINT: case SQL_TINYINT: return kFtSmallint;
    case SQL_INTEGER: return kFtInteger;
    case SQL_BIGINT: return kFtLargeint;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL: return kFtFloat;
    case SQL_TYPE_DATE: case SQL_DATE: return kFtDate;
    case SQL_TYPE_TIME: case SQL_TIME: return kFtTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return kFtDateTime;
    case SQL_BIT: return kFtBoolean;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return kFtBlob;
    default: return kFtUnknown;
  }
}

// Owns one environment and one connection handle for its whole life, while each command gets a
// Statement of its own. Texts are turned into UTF-8 on the way in and GBK on the way out; only the
// connection string is passed as it came.
class OdbcConnection : public Connection {
 public:
  explicit OdbcConnection(std::string_view connectionString) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // The version must be set before a connection handle is allocated from the environment; the
    // driver manager refuses the allocation otherwise.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    const std::string s(connectionString);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog for missing settings; the call
    // fails instead.
    const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())),
                                          SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      // The message must be read before Free, which releases the handle that holds it. Free is
      // called by hand because a constructor that throws does not run its destructor.
      const std::string message = Diagnostics(SQL_HANDLE_DBC, dbc_);
      Free();
      throw Error(message);
    }
    connected_ = true;
  }
  ~OdbcConnection() override { Free(); }

  int Execute(std::string_view sql, const std::vector<Value>& params) override {
    Statement st(*this);
    st.Run(sql, params);
    SQLLEN count = 0;
    SQLRowCount(st.handle, &count);
    // A driver that cannot tell the number of rows reports -1, which is answered as 0.
    return count < 0 ? 0 : static_cast<int>(count);
  }

  ResultSet Query(std::string_view sql, const std::vector<Value>& params) override {
    Statement st(*this);
    st.Run(sql, params);
    ResultSet result;
    SQLSMALLINT count = 0;
    SQLNumResultCols(st.handle, &count);
    // ODBC counts columns from 1 and result.columns from 0, hence the i - 1 in the fetch loop
    // below.
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
      SQLCHAR name[256] = {};
      SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      st.Check(SQLDescribeCol(st.handle, i, name, sizeof name, &nameLength, &type, &size, &digits, &nullable));
      Column column;
      column.name = text::Utf8ToGbk(reinterpret_cast<char*>(name));
      column.type = TypeOfSql(type, size, &column.size);
      column.table = Attribute(st.handle, i, SQL_DESC_BASE_TABLE_NAME);
      column.baseColumn = Attribute(st.handle, i, SQL_DESC_BASE_COLUMN_NAME);
      // Some drivers name the base table but not the base column; the result's own column name
      // then stands in for it.
      if (column.baseColumn.empty() && !column.table.empty()) column.baseColumn = column.name;
      result.columns.push_back(std::move(column));
    }
    for (;;) {
      const SQLRETURN rc = SQLFetch(st.handle);
      if (rc == SQL_NO_DATA) break;
      st.Check(rc);
      std::vector<Value> row;
      // Cells are read from left to right, since many drivers let SQLGetData only move forward
      // within a row.
      for (SQLUSMALLINT i = 1; i <= count; ++i) row.push_back(st.Cell(i, result.columns[i - 1].type));
      result.rows.push_back(std::move(row));
    }
    return result;
  }

  void BeginTransaction() override {
    // ODBC has no call that begins a transaction: with autocommit off, the next statement opens
    // one, and it lasts until EndTransaction.
    Check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0), SQL_HANDLE_DBC,
          dbc_);
  }
  void Commit() override { EndTransaction(SQL_COMMIT); }
  void Rollback() override { EndTransaction(SQL_ROLLBACK); }

  std::vector<std::string> PrimaryKey(const std::string& table) override {
    Statement st(*this);
    const std::string utf8 = text::GbkToUtf8(table);
    st.Check(SQLPrimaryKeys(st.handle, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>(utf8.c_str())),
                            SQL_NTS));
    std::vector<std::pair<int, std::string>> columns;
    while (SQLFetch(st.handle) == SQL_SUCCESS) {
      // In the result of SQLPrimaryKeys, column 4 is the column's name and column 5 its place in
      // the key, counted from 1. The place goes first in the pair so that the sort puts the names
      // in key order.
      const Value name = st.Cell(4, kFtString), seq = st.Cell(5, kFtInteger);
      columns.emplace_back(static_cast<int>(seq.integer), name.text);
    }
    std::sort(columns.begin(), columns.end());
    std::vector<std::string> key;
    for (auto& c : columns) key.push_back(std::move(c.second));
    return key;
  }
  bool HasRowId() const override { return false; }

  std::string Version() override {
    SQLCHAR name[128] = {}, version[128] = {};
    SQLSMALLINT length = 0;
    SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &length);
    SQLGetInfo(dbc_, SQL_DBMS_VER, version, sizeof version, &length);
    return text::Utf8ToGbk(std::string(reinterpret_cast<char*>(name)) + " " + reinterpret_cast<char*>(version));
  }
  // Takes effect from the next command on, as a Statement reads the value when it is constructed.
  void SetTimeout(int seconds) override { timeout_ = seconds; }

 private:
  // Holds one statement handle with the parameter buffers bound to it, and frees the handle when
  // the calling method returns or throws.
  struct Statement {
    explicit Statement(OdbcConnection& c) : owner(c) {
      // The qualified name is needed because the member Check hides the outer one. A failed
      // allocation leaves no statement handle to ask, so the connection is asked for the message.
      detail::Check(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc_, &handle), SQL_HANDLE_DBC, c.dbc_);
      if (c.timeout_ > 0)
        SQLSetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(c.timeout_)), 0);
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void Check(SQLRETURN rc) const { detail::Check(rc, SQL_HANDLE_STMT, handle); }

    void Run(std::string_view sql, const std::vector<Value>& params) {
      const std::string utf8 = text::GbkToUtf8(sql);
      Check(SQLPrepare(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(utf8.c_str())), SQL_NTS));
      SQLSMALLINT count = 0;
      SQLNumParams(handle, &count);
      if (count != static_cast<SQLSMALLINT>(params.size()))
        throw Error("The command takes " + std::to_string(count) + " parameters, " + std::to_string(params.size()) +
                    " were given");
      // SQLBindParameter stores addresses, and the driver reads them only at SQLExecute. Both
      // vectors therefore get their full size before the loop, as growing them later would move
      // the elements, and they are members so that they outlive it.
      bound.resize(params.size());
      lengths.resize(params.size());
      for (size_t i = 0; i < params.size(); ++i) {
        const Value& v = params[i];
        // Numbers travel as text too, and sqlType tells the driver what they are: the integer 5
        // goes as "5" with SQL_BIGINT. A null has empty text and is marked by its length entry
        // alone.
        bound[i] = v.kind == Value::Kind::kText ? text::GbkToUtf8(v.text) : v.AsText();
        lengths[i] = v.IsNull() ? SQL_NULL_DATA : static_cast<SQLLEN>(bound[i].size());
        const SQLSMALLINT sqlType = v.kind == Value::Kind::kInteger ? SQL_BIGINT
                                    : v.kind == Value::Kind::kFloat ? SQL_DOUBLE
                                                                    : SQL_VARCHAR;
        // The column size is one more than the text's length, so that an empty text does not
        // declare a size of 0, which drivers may refuse. The true length is in lengths[i].
        Check(SQLBindParameter(handle, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, sqlType,
                               bound[i].size() + 1, 0, bound[i].data(), static_cast<SQLLEN>(bound[i].size()),
                               &lengths[i]));
      }
      const SQLRETURN rc = SQLExecute(handle);
      if (rc != SQL_NO_DATA) Check(rc);
    }

    // A column of the current row: read as text, then as the column's kind.
    Value Cell(SQLUSMALLINT column, int type) {
      std::string bytes;
      char buffer[4096];
      SQLLEN indicator = 0;
      // A long value arrives in pieces. For 10000 bytes the first two calls give 4095 each, the
      // buffer's last byte being the terminator, and the third gives the remaining 1810 with
      // SQL_SUCCESS, which ends the loop.
      for (;;) {
        const SQLRETURN rc = SQLGetData(handle, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        Check(rc);
        // Must come before the length is worked out: the null mark is negative and would become a
        // huge size_t.
        if (indicator == SQL_NULL_DATA) return Value::Null();
        // The indicator tells what was left before this call, not what was delivered, so a value
        // at or above the buffer's size means a full piece. At 4096 one byte is still to come; at
        // 4095 everything fitted.
        const size_t got = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer)
                               ? sizeof buffer - 1
                               : static_cast<size_t>(indicator);
        bytes.append(buffer, got);
        if (rc == SQL_SUCCESS) break;
      }
      // Conversion waits until the pieces are joined, as a cut can fall inside a number or a UTF-8
      // character.
      switch (type) {
        case kFtSmallint: case kFtInteger: case kFtLargeint: case kFtBoolean:
          return Value::Int(std::strtoll(bytes.c_str(), nullptr, 10));
        case kFtFloat:
          return Value::Real(std::strtod(bytes.c_str(), nullptr));
        case kFtBlob:
          return Value::Text(bytes);
        default:
          return Value::Text(text::Utf8ToGbk(bytes));
      }
    }

    OdbcConnection& owner;
    SQLHSTMT handle = SQL_NULL_HSTMT;
    std::vector<std::string> bound;
    std::vector<SQLLEN> lengths;
  };

  // A driver that does not support the attribute gives '' rather than an error, so Query still
  // returns its rows.
  static std::string Attribute(SQLHSTMT st, SQLUSMALLINT column, SQLUSMALLINT field) {
    SQLCHAR value[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(st, column, field, value, sizeof value, &length, nullptr))) return "";
    return text::Utf8ToGbk(reinterpret_cast<char*>(value));
  }

  void EndTransaction(SQLSMALLINT kind) {
    // The transaction must end before autocommit is switched on, because switching it on commits
    // whatever is open. If the commit fails, Check throws first and autocommit stays off, so
    // Rollback can still be called.
    Check(SQLEndTran(SQL_HANDLE_DBC, dbc_, kind), SQL_HANDLE_DBC, dbc_);
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  }

  // The order is fixed: disconnect, then free the connection, then the environment it was
  // allocated from. Clearing the members makes a second call do nothing.
  void Free() {
    if (connected_) SQLDisconnect(dbc_);
    connected_ = false;
    if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = nullptr;
    env_ = nullptr;
  }

  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  bool connected_ = false;
  int timeout_ = 0;
};

}  // namespace

// Asks no gate itself: Connect has done so before it gets here.
std::unique_ptr<Connection> OpenOdbc(std::string_view connectionString) {
  return std::make_unique<OdbcConnection>(connectionString);
}

}  // namespace db::detail
