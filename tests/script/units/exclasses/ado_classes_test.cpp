// The database classes of "ExClasses": one task script against SQLite, embedded and through
// the ODBC driver manager with the SQLite ODBC driver (registered in a test-local
// odbcinst.ini), giving the same output; write-back rules, freeing and data-set edge cases.
#include "script/units/exclasses/exclasses_unit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/text/win_path.h"
#include "support/temp_root.h"
#include "../unit_script.h"

namespace tw::script {
namespace {

using testing::NotesOf;
using testing::RunUnitScript;
using Notes = std::vector<std::string>;

// This is the library path of 64-bit Debian-style systems. It is written into odbcinst.ini and
// also decides whether the ODBC half of the task test runs or is skipped.
constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class AdoClassesTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // The driver manager reads its drivers from the test's own folder.
    std::ofstream(root() + "/odbcinst.ini") << "[TestSQLite3]\nDriver=" << kSqliteOdbcDriver << "\n";
    // unixODBC takes ODBCSYSINI as the folder that holds odbcinst.ini, so the variable must be set
    // before a test opens its first ODBC connection.
    setenv("ODBCSYSINI", root().c_str(), 1);
    // ODBCINI names the file of data sources. None is written here, because the connection strings
    // name a driver directly; pointing it into the root keeps the user's own data sources out of
    // the test.
    setenv("ODBCINI", (root() + "/odbc.ini").c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so without this later tests would look for
    // drivers in this test's folder.
    unsetenv("ODBCSYSINI");
    unsetenv("ODBCINI");
    TempRootTest::TearDown();
  }
  // The path is a Windows one that is mapped below the root, so its folder has to be made through
  // text::LocalPath first.
  std::string SqliteString() const { return "Provider=SQLite;Data Source=c:\\data\\units.db"; }
  // The driver name must match the section name in the odbcinst.ini written by SetUp. The ODBC
  // driver opens the file itself, so it gets a real path. The file differs from the embedded one,
  // so CREATE TABLE starts from an empty database in both runs.
  std::string OdbcString() const { return "Driver=TestSQLite3;Database=" + root() + "/units_odbc.db"; }
};

// A task script: a table made, rows put in by a committed transaction and one rolled back,
// read back in every way, a row edited, one inserted and one deleted.
std::string TaskScript(const std::string& connection) {
  // Quotes are halved twice: the script's ''O''''Hare'' is 'O''Hare' in SQL and O'Hare in the row.
  // The field object f is fetched once before the loop and follows the current row. Two Next calls
  // after First put GetHTMLCombo on the third row, and its single option is that row's id. Last
  // then reaches id 3, since id 4 was rolled back, and Delete removes it. The second GetDataset
  // reads the table afresh, so its rows show what Post and Delete really wrote.
  return "var c: TADOConnection; d: TADODataSet; f: TDBField; s: string;\n"
         "begin\n"
         "  c := TADOConnection.create('" + connection + "');\n"
         "  c.ExecuteSQL('CREATE TABLE units (id INTEGER PRIMARY KEY, code VARCHAR(10), name TEXT, amount REAL, born DATETIME)');\n"
         "  c.BeginTrans;\n"
         "  c.ExecuteSQL('INSERT INTO units VALUES (1, ''001'', ''北京'', 1.5, ''2024-03-01 08:30:00'')');\n"
         "  c.ExecuteSQL('INSERT INTO units VALUES (2, ''002'', ''上海'', 2, NULL)');\n"
         "  c.ExecuteSQL('INSERT INTO units VALUES (3, ''003'', ''O''''Hare'', 3.25, NULL)');\n"
         "  c.CommitTrans;\n"
         "  c.BeginTrans; c.ExecuteSQL('INSERT INTO units VALUES (4, ''004'', ''gone'', 0, NULL)'); c.RollbackTrans;\n"
         "  d := c.GetDataset('SELECT id, code, name, amount, born FROM units ORDER BY id');\n"
         "  Note(IntToStr(d.RecordCount) + ' records, ' + IntToStr(d.FieldCount) + ' fields');\n"
         "  f := d.FieldByName('code');\n"
         "  Note(f.FieldName + ' ' + IntToStr(f.DataType) + ' ' + IntToStr(d.GetField(2).DataType) + ' ' +\n"
         "    IntToStr(d.GetField(3).DataType) + ' ' + IntToStr(d.GetField(4).DataType) + ' ' + IntToStr(d.GetField(0).DataType));\n"
         "  d.First;\n"
         "  while not d.Eof do begin\n"
         "    s := d.GetFieldAsString(0) + '|' + d.GetFieldAsString('name') + '|' + f.AsString + '|' +\n"
         "      FloatToStr(d.GetFieldAsFloat(3)) + '|' + IntToStr(d.GetFieldAsInteger('id')) + '|' +\n"
         "      BoolToStr(d.GetFieldIsNull('born'), True);\n"
         "    if not d.GetFieldIsNull(4) then s := s + '|' + FormatDateTime('yyyy-mm-dd hh:nn', d.GetFieldAsDateTime(4));\n"
         "    Note(s);\n"
         "    d.Next;\n"
         "  end;\n"
         "  d.First; d.Next; d.Next;\n"
         "  Note(d.GetHTMLCombo('3'));\n"
         "  d.First; d.Edit; d.SetFieldAsString('name', '广州'); d.FieldByName('amount').AsFloat := 9.5; d.Post;\n"
         "  d.Last; d.Delete;\n"
         "  d.Insert; d.SetFieldAsInteger(0, 7); d.SetFieldAsString(1, '007'); d.SetFieldAsVariant('name', Null); d.Post;\n"
         "  d := c.GetDataset('SELECT id, code, name, amount FROM units ORDER BY id');\n"
         "  while not d.Eof do begin\n"
         "    Note(d.GetFieldAsString(0) + ' ' + d.GetFieldAsString(1) + ' ' + d.GetFieldAsString(2) + ' ' + d.GetFieldAsString(3));\n"
         "    d.Next;\n"
         "  end;\n"
         "  c.free;\n"
         "end.";
}

TEST_F(AdoClassesTest, TaskScriptGivesTheSameOutputEmbeddedAndThroughOdbc) {
  std::filesystem::create_directories(text::LocalPath("c:\\data"));
  // The type numbers follow the order of the calls: code 1, name 16, amount 6, born 11, id 3. Row
  // 2 has no date part because born is null there. In the last line the name set to Null and the
  // amount never set both read as empty text, which leaves two trailing spaces.
  const Notes expected{"3 records, 5 fields",
                       "code 1 16 6 11 3",
                       "1|北京|001|1.5|1|False|2024-03-01 08:30",
                       "2|上海|002|2|2|True",
                       "3|O'Hare|003|3.25|3|True",
                       "<OPTION SELECTED>3</OPTION>",
                       "1 001 广州 9.5",
                       "2 002 上海 2",
                       "7 007  "};
  EXPECT_EQ(NotesOf(TaskScript(SqliteString())), expected);
  // The check stands after the embedded run, so that half is tested even on a system without the
  // driver.
  if (!std::filesystem::exists(kSqliteOdbcDriver)) GTEST_SKIP() << "no SQLite ODBC driver";
  EXPECT_EQ(NotesOf(TaskScript(OdbcString())), expected);
}

TEST_F(AdoClassesTest, EdgeCasesOfDataSetsAndConnections) {
  std::filesystem::create_directories(text::LocalPath("c:\\data"));
  // Every case starts with this text, which makes one row in each of t and u. It must contain the
  // path of SqliteString unchanged, because the loop below searches for that path and replaces it.
  const std::string open = "c := TADOConnection.create('" + SqliteString() + "');\n"
                           "c.ExecuteSQL('CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)');\n"
                           "c.ExecuteSQL('CREATE TABLE u (k INTEGER PRIMARY KEY, w TEXT)');\n"
                           "c.ExecuteSQL('INSERT INTO t VALUES (1, ''a'')'); c.ExecuteSQL('INSERT INTO u VALUES (1, ''b'')');\n";
  // In the case with a column named "2", position 2 is x with 5 and the name '2' is k with 1,
  // giving "51". In the case of freed objects the message tells who freed them: an object the
  // script freed itself raises "Object already destroyed", while a field or data set that went
  // with its owner raises "The native object of this ... has been freed". In the last case State
  // is 0 while closed and 1 while open.
  struct Case {
    const char* body;
    Notes notes;
  } cases[] = {
      // An empty data set: First answers True, Eof is True, Last answers False.
      {"d := c.GetDataset('SELECT * FROM t WHERE k > 5'); Note(BoolToStr(d.First, True) + BoolToStr(d.Eof, True) + BoolToStr(d.Last, True));",
       {"TrueTrueFalse"}},
      // A number chooses a position, a text a name.
      {"d := c.GetDataset('SELECT k AS \"2\", v, 5 AS x FROM t'); Note(d.GetFieldAsString(2) + d.GetFieldAsString('2'));", {"51"}},
      {"d := c.GetDataset('SELECT * FROM t'); try d.GetFieldAsString(True); except on E: Exception do Note(E.Message); end;",
       {"'True' is not a valid integer value"}},
      {"d := c.GetDataset('SELECT * FROM t'); try d.FieldByName('zz'); except on E: Exception do Note(E.Message); end;\n"
       "try d.GetField(9); except on E: Exception do Note(E.Message); end;",
       {"Field 'zz' not found", "List index out of bounds (9)"}},
      // A join cannot be written back.
      {"d := c.GetDataset('SELECT t.k, v, w FROM t JOIN u ON t.k = u.k'); d.Edit; d.SetFieldAsString('v', 'z');\n"
       "try d.Post; except on E: Exception do Note(E.Message); end;",
       {"The data set reads more than one table and cannot write its rows back"}},
      // Writing needs the key; editing needs Edit.
      {"d := c.GetDataset('SELECT v FROM t'); d.Edit; d.SetFieldAsString('v', 'z');\n"
       "try d.Post; except on E: Exception do Note(E.Message); end;\n"
       "d.Cancel; try d.SetFieldAsString('v', 'y'); except on E: Exception do Note(E.Message); end;",
       {"The data set does not hold the key column \"k\" of \"t\"", "Dataset not in edit or insert mode"}},
      // SetField copies the given field's value; SetConnection takes only a connection.
      {"d := c.GetDataset('SELECT k, v FROM t'); e := c.GetDataset('SELECT k, w FROM u'); d.Edit; d.SetField(1, e.GetField(1)); d.Post;\n"
       "Note(c.GetDataset('SELECT v FROM t').GetFieldAsString(0));\n"
       "try d.SetConnection(nil); except on E: Exception do Note(E.Message); end;\n"
       "try d.SetConnection(e); except on E: Exception do Note(E.Message); end;",
       {"b", "SetConnection needs a TADOConnection object", "SetConnection needs a TADOConnection object"}},
      // A data set made by a script, connected and opened by hand; the values a script writes are parameters.
      {"d := TADODataSet.create; d.SetConnection(c); d.SetSQL('SELECT k, v FROM t'); d.Open; Note(IntToStr(c.DatasetCount));\n"
       "d.Insert; d.SetFieldAsInteger('k', 2); d.SetFieldAsString('v', 'x''); DROP TABLE t; --'); d.Post;\n"
       "Note(c.GetDataset('SELECT v FROM t WHERE k = 2').GetFieldAsString(0)); Note(d.GetSQL);",
       {"1", "x'); DROP TABLE t; --", "SELECT k, v FROM t"}},
      // Freed objects: free twice is harmless, use raises, fields go with their data set.
      {"d := c.GetDataset('SELECT * FROM t'); g := d.GetField(0); Note(IntToStr(c.DatasetCount)); d.free;\n"
       "Note(IntToStr(c.DatasetCount)); try d.free; except on E: Exception do Note(E.Message); end;\n"
       "try Note(g.AsString); except on E: Exception do Note(E.Message); end;\n"
       "d := c.GetDataset('SELECT * FROM t'); c.free;\n"
       "try d.First; except on E: Exception do Note(E.Message); end;\n"
       "try c.Open; except on E: Exception do Note(E.Message); end;",
       {"1", "0", "Object already destroyed", "The native object of this TDBField has been freed",
        "The native object of this TADODataSet has been freed", "Object already destroyed"}},
      // An empty connection string stays closed until one is set and opened.
      {"n := TADOConnection.create(''); Note(IntToStr(n.State));\n"
       "try n.ExecuteSQL('SELECT 1'); except on E: Exception do Note(E.Message); end;\n"
       "n.ConnectionString := 'Provider=SQLite;Data Source=c:\\data\\other.db'; n.Open;\n"
       "Note(IntToStr(n.State) + ' ' + Copy(n.Version, 1, 7)); n.Close; Note(IntToStr(n.State));",
       {"0", "Operation is not allowed when the object is closed", "1 SQLite ", "0"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own folder and database, since the CREATE TABLE statements would fail on
    // a second run against the same file.
    const std::string folder = "c:\\data\\case" + std::to_string(++n);
    std::filesystem::create_directories(text::LocalPath(folder));
    std::string prelude = open;
    prelude.replace(prelude.find("c:\\data\\units.db"), 16, folder + "\\t.db");
    // The variables are declared once for all cases, so a new case can use only these names or
    // must extend the list.
    EXPECT_EQ(NotesOf("var c, n: TADOConnection; d, e: TADODataSet; g: TDBField;\nbegin\n" + prelude + c.body + "\nend."),
              c.notes)
        << c.body;
  }
}

TEST_F(AdoClassesTest, ConnectionErrorsReachTheScript) {
  std::filesystem::create_directories(text::LocalPath("c:\\data"));
  // RunUnitScript is used here because its result also holds the messages, which are printed if
  // the notes differ. The first two connections fail inside create. The third spells the provider
  // in lower case and still opens, so the name is matched without regard to case. The ODBC text
  // comes from the driver manager, before any driver is loaded, so this test does not need the
  // SQLite ODBC driver.
  auto run = RunUnitScript("var c: TADOConnection; begin\n"
                           "try c := TADOConnection.create('Driver=NoSuchDriver;Database=x'); except on E: Exception do Note('odbc: ' + E.Message); end;\n"
                           "try c := TADOConnection.create('Provider=SQLite'); except on E: Exception do Note(E.Message); end;\n"
                           "c := TADOConnection.create('Provider=sqlite;Data Source=c:\\data\\ok.db');\n"
                           "try c.ExecuteSQL('SELEC nonsense'); except on E: Exception do Note(E.Message); end;\n"
                           "Note(c.GetDataset('SELECT 41 + 1 AS n').GetFieldAsString('n'));\n"
                           "end.");
  // The failed statement leaves the connection usable.
  EXPECT_EQ(run.notes, (Notes{"odbc: [01000] [unixODBC][Driver Manager]Can't open lib 'NoSuchDriver' : file not found",
                              "The connection string names no \"Data Source\"", "near \"SELEC\": syntax error", "42"}))
      << run.messages;
}

}  // namespace
}  // namespace tw::script
