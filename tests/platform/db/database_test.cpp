// The database layer: connection strings, declared types, quoting, parameters bound in order
// (never pasted into the text), record sets with their base tables, transactions and keys.
#include "platform/db/database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/backends.h"
#include "platform/text/win_path.h"
#include "support/temp_root.h"

namespace db {
namespace {

// Tests the layer in two independent steps: first the helpers that need no connection, then one
// SQLite database taken through tables, parameters, a rollback and key lookup. The second test is
// a sequence on a single connection, so its row counts depend on the inserts and the rollback
// before them. The temp root gives each test its own folder for files.
class DatabaseTest : public tw::testing::TempRootTest {};

TEST_F(DatabaseTest, ConnectionStringsAndNames) {
  EXPECT_TRUE(NamesSqlite("provider=SQLite;Data Source=x.db"));
  EXPECT_TRUE(NamesSqlite("Data Source=x.db; Provider = \"System.Data.SQLite\""));
  // Only the Provider key counts; a Driver that names SQLite does not.
  EXPECT_FALSE(NamesSqlite("Driver=SQLite3;Database=x.db"));
  EXPECT_FALSE(NamesSqlite("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"));
  // The key matches despite its case and the blanks around the equals sign; the quotes go, the
  // blank inside them stays.
  EXPECT_EQ(detail::ConnectionValue("Provider=a; data source = 'c:\\a b.db' ;x=1", "Data Source"), "c:\\a b.db");
  EXPECT_EQ(detail::ConnectionValue("Provider=a", "Data Source"), "");
  EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
  // A char without a length gets 255, while DECIMAL(10,2) reports its precision 10 and drops the
  // scale.
  struct Case {
    const char* declared;
    int type;
    int size;
  } cases[] = {{"VARCHAR(20)", kFtString, 20}, {"char", kFtString, 255},     {"INTEGER", kFtInteger, 0},
               {"BIGINT", kFtLargeint, 0},     {"smallint", kFtSmallint, 0}, {"TEXT", kFtMemo, 0},
               {"REAL", kFtFloat, 0},          {"DECIMAL(10,2)", kFtFloat, 10}, {"DATETIME", kFtDateTime, 0},
               {"DATE", kFtDate, 0},           {"BOOLEAN", kFtBoolean, 0},   {"BLOB", kFtBlob, 0},
               {"", kFtUnknown, 0}};
  for (const Case& c : cases) {
    // Starting at -1 proves that the size is written even for types without one, which report 0.
    int size = -1;
    EXPECT_EQ(detail::TypeOfDeclared(c.declared, &size), c.type) << c.declared;
    EXPECT_EQ(size, c.size) << c.declared;
  }
  EXPECT_EQ(Value::Real(0.1).AsText(), "0.1");
  EXPECT_EQ(Value::Int(-7).AsText(), "-7");
  EXPECT_EQ(Value::Null().AsText(), "");
}

TEST_F(DatabaseTest, SqliteQueriesParametersTransactionsAndKeys) {
  std::filesystem::create_directories(root() + "/c");
  std::unique_ptr<Connection> c = Connect("Provider=SQLite;Data Source=c:\\base.db");
  c->Execute("CREATE TABLE t (k INTEGER PRIMARY KEY, name VARCHAR(8), v REAL); CREATE TABLE n (a TEXT)");
  // The result is the number of rows changed.
  EXPECT_EQ(c->Execute("INSERT INTO t (k, name, v) VALUES (?, ?, ?)", {Value::Int(1), Value::Text("名称"), Value::Real(2.5)}), 1);
  // A parameter is a value, never SQL.
  c->Execute("INSERT INTO t (k, name) VALUES (?, ?)", {Value::Int(2), Value::Text("x'); DROP TABLE t; --")});
  c->BeginTransaction();
  c->Execute("INSERT INTO t (k) VALUES (3)");
  c->Rollback();
  ResultSet r = c->Query("SELECT k, name, v, k * 2 AS twice FROM t WHERE k >= ? ORDER BY k", {Value::Int(1)});
  // Row 3 was rolled back, so only keys 1 and 2 remain.
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][1], Value::Text("名称"));
  EXPECT_EQ(r.rows[1][1].text, "x'); DROP TABLE t; --");
  // The second insert left v out, so it reads as null, not as zero.
  EXPECT_TRUE(r.rows[1][2].IsNull());
  EXPECT_EQ(r.columns[1].table, "t");
  EXPECT_EQ(r.columns[1].type, kFtString);
  EXPECT_EQ(r.columns[1].size, 8);
  // A computed column has no base table, yet it still gets a type.
  EXPECT_EQ(r.columns[3].table, "");
  EXPECT_EQ(r.columns[3].type, kFtInteger);
  EXPECT_EQ(c->PrimaryKey("t"), std::vector<std::string>{"k"});
  EXPECT_TRUE(c->PrimaryKey("n").empty());
  // A placeholder without a value is an error, not a silent null.
  EXPECT_THROW(c->Query("SELECT * FROM t WHERE k = ?", {}), Error);
  EXPECT_THROW(c->Execute("NOT SQL"), Error);
  // SQLite can create a missing file but not a missing folder, and the failure already shows in
  // Connect.
  EXPECT_THROW(Connect("Provider=SQLite;Data Source=c:\\no\\such\\folder\\x.db"), Error);
}

}  // namespace
}  // namespace db
