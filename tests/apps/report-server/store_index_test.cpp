// The index of received packages: by task, data set, unit and period.
#include <sqlite3.h>

#include <filesystem>

#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"
#include "store.h"

namespace report_server::testing {
namespace {

std::string Package(const std::string& unit, const std::string& bbq, const std::string& body) {
  return "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nuserid=" + unit + "\r\nbbq=" + bbq +
         "\r\n</head>\r\n" + body;
}

class StoreIndexTest : public ReportServerTest {};

TEST_F(StoreIndexTest, TheLatestPackageOfAUnitPeriodAndDataSetIsFound) {
  Store store(serverRoot());
  store.Receive("data", "t1", "main", "u1", "a.NDT", Package("0101", "202601", "first"));
  store.Receive("data", "t1", "main", "u1", "b.NDT", Package("0101", "202602", "february"));
  store.Receive("data", "t1", "other", "u1", "c.NDT", Package("0101", "202601", "other set"));
  store.Receive("data", "t1", "main", "u2", "d.NDT", Package("0102", "202601", "second unit"));
  store.Receive("data", "t1", "main", "u1", "e.NDT", Package("0101", "202601", "again"));
  store.Receive("data", "t2", "main", "u1", "f.NDT", Package("0101", "202601", "other task"));
  struct Case {
    std::string task, dataset, unit, bbq;
    std::string body;  // "" when none is found
  } cases[] = {
      {"t1", "main", "0101", "202601", "again"},     {"t1", "main", "0101", "202601--", "again"},
      {"t1", "main", "0101", "202602", "february"},  {"t1", "other", "0101", "202601", "other set"},
      {"t1", "main", "0102", "202601", "second unit"}, {"t1", "", "0101", "202601", "again"},
      {"t1", "main", "0103", "202601", ""},          {"t3", "main", "0101", "202601", ""},
      {"t2", "main", "", "", "other task"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task + "/" + c.dataset + "/" + c.unit + "/" + c.bbq);
    std::optional<std::string> path = store.LatestPackage(c.task, c.dataset, c.unit, c.bbq);
    ASSERT_EQ(path.has_value(), !c.body.empty());
    if (path) {
      const std::string bytes = ReadFile(*path);
      EXPECT_EQ(bytes.substr(bytes.find("</head>\r\n") + 9), c.body);
    }
  }
}

// An index written by an older server gains the new columns and keeps its uploads.
TEST_F(StoreIndexTest, AnOlderIndexIsCarriedOver) {
  std::filesystem::create_directories(serverRoot());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((serverRoot() + "/index.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE received(seq INTEGER PRIMARY KEY, kind TEXT, taskid TEXT,"
                         " userid TEXT, name TEXT, file TEXT, time INTEGER);"
                         "INSERT INTO received VALUES(1, 'data', 't1', 'u1', 'old.NDT', 'received/1-old.NDT', 0);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Store store(serverRoot());
  EXPECT_EQ(store.ReceivedCount(), 1);
  EXPECT_EQ(store.LatestPackage("t1", "", "", ""), (std::filesystem::path(serverRoot()) / "received/1-old.NDT").string());
  store.Receive("data", "t1", "main", "u1", "new.NDT", Package("0101", "202601", "new"));
  EXPECT_EQ(store.ReceivedCount(), 2);
  EXPECT_TRUE(store.LatestPackage("t1", "main", "0101", "202601"));
}

}  // namespace
}  // namespace report_server::testing
