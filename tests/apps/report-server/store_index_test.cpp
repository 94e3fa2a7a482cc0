// The index of received packages: by task, data set, unit and period.
#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"
#include "store.h"

namespace report_server::testing {
namespace {

std::string Package(const std::string& unit, const std::string& bbq, const std::string& body) {
  return "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nuserid=" + unit + "\r\nbbq=" + bbq +
         "\r\n</head>\r\n" + body;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class StoreIndexTest : public ReportServerTest {};

// The unit an upload is checked for is the unit the store records, read from the whole head: a
// head padded so that its userid runs past its first 4096 bytes names the whole unit.
TEST(PackageHead, TheUnitIsReadFromTheWholeHead) {
  const std::string before = "<head>\r\npad=";
  std::string package = before + std::string(4085 - before.size(), 'x') + "\r\nuserid=1100000001\r\n</head>\r\n";
  EXPECT_EQ(PackageHeadUnit(package), "1100000001");
  EXPECT_EQ(PackageHeadUnit("<head>\r\nuserid=U1\r\n</head>\r\n"), "U1");
}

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
  std::filesystem::create_directories(serverRoot() + "/received");
  std::ofstream(serverRoot() + "/received/1-old.NDT", std::ios::binary) << "old";
  Store store(serverRoot());
  EXPECT_EQ(store.ReceivedCount(), 1);
  EXPECT_EQ(store.LatestPackage("t1", "", "", ""), (std::filesystem::path(serverRoot()) / "received/1-old.NDT").string());
  store.Receive("data", "t1", "main", "u1", "new.NDT", Package("0101", "202601", "new"));
  EXPECT_EQ(store.ReceivedCount(), 2);
  EXPECT_TRUE(store.LatestPackage("t1", "main", "0101", "202601"));
}

// The packages an index of the last server recorded without an identity have one from the start
// on, and uploads over them are judged by it.
TEST_F(StoreIndexTest, PackagesRecordedWithoutAnIdentityGetOne) {
  const std::string held = Package("0101", "202601", "held");
  std::filesystem::create_directories(serverRoot() + "/received");
  std::ofstream(serverRoot() + "/received/1-held.NDT", std::ios::binary) << held;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((serverRoot() + "/index.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE received(seq INTEGER PRIMARY KEY, kind TEXT, taskid TEXT, userid TEXT,"
                         " name TEXT, file TEXT, time INTEGER, dataset TEXT DEFAULT '', bbq TEXT DEFAULT '',"
                         " unit TEXT DEFAULT '');"
                         "INSERT INTO received VALUES(1, 'data', 't1', 'u1', 'held.NDT', 'received/1-held.NDT', 0,"
                         " 'main', '202601', '0101');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Store store(serverRoot());
  std::string identity;
  ASSERT_TRUE(store.LatestPackage("t1", "main", "0101", "202601", LLONG_MIN, &identity));
  EXPECT_TRUE(SameIdentity(identity, Md5(held)));
  EXPECT_THROW(store.Receive("data", "t1", "main", "u1", "a.NDT", Package("0101", "202601", "a"), {true, "0123"}),
               StaleUpload);
  store.Receive("data", "t1", "main", "u1", "b.NDT", Package("0101", "202601", "b"), {true, Md5(held)});
  EXPECT_EQ(store.ReceivedCount(), 2);
}

// An upload that tells what its client saw is judged against the unit's latest package in the
// same step as it is stored, by the package's identity only: one built on another package is
// refused, the very package sent again is recognised and kept once, an upload that tells
// nothing is taken as before.
TEST_F(StoreIndexTest, AnUploadIsJudgedByWhatItsClientSaw) {
  Store store(serverRoot());
  const std::string p0 = Package("0101", "202601", "p0"), p1 = Package("0101", "202601", "p1"),
                    p2 = Package("0101", "202601", "p2"), p3 = Package("0101", "202601", "p3");
  auto seen = [](const std::string& digest) { return SeenData{true, digest}; };
  struct Case {
    const char* name;
    std::string unit, bytes;
    SeenData seen;
    enum { kStored, kHeld, kRefused } outcome;
  } cases[] = {
      {"the first package, nothing told", "0101", p0, {}, Case::kStored},
      {"built on the latest package", "0101", p1, seen(Md5(p0)), Case::kStored},
      {"built on an older package", "0101", p2, seen(Md5(p0)), Case::kRefused},
      {"built on nothing while the unit has data", "0101", p2, seen(""), Case::kRefused},
      {"built on the latest package, told in small letters", "0101", p2, seen(LowerCase(Md5(p1))), Case::kStored},
      {"the latest package sent again", "0101", p2, seen(Md5(p0)), Case::kHeld},
      {"told nothing (an older client)", "0101", p3, {}, Case::kStored},
      {"a unit the server holds nothing of", "0102", Package("0102", "202601", "q0"), seen(""), Case::kStored},
  };
  int stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Taken taken;
    if (c.outcome == Case::kRefused) {
      EXPECT_THROW(store.Receive("data", "t1", "main", "u1", "x.NDT", c.bytes, c.seen, &taken), StaleUpload);
    } else {
      store.Receive("data", "t1", "main", "u1", "x.NDT", c.bytes, c.seen, &taken);
      if (c.outcome == Case::kStored) ++stored;
      EXPECT_EQ(taken.alreadyHeld, c.outcome == Case::kHeld);
      EXPECT_EQ(ReadFile(std::filesystem::path(serverRoot()) / taken.path), c.bytes);
    }
    EXPECT_EQ(store.ReceivedCount(), stored);
    EXPECT_EQ(ReadFile(*store.LatestPackage("t1", "main", c.unit, "202601")),
              c.outcome == Case::kRefused ? p1 : c.bytes);
  }
  // Joined parts that are the latest package already are not kept twice, nor left behind.
  const std::string joined = serverRoot() + "/joined.NDT";
  std::ofstream(joined, std::ios::binary) << p3;
  Taken taken;
  store.ReceiveFile("data", "t1", "main", "u1", "y.NDT", joined, seen(""), &taken);
  EXPECT_TRUE(taken.alreadyHeld);
  EXPECT_EQ(store.ReceivedCount(), stored);
  EXPECT_FALSE(std::filesystem::exists(joined));
}

// With the index lost, the received packages are indexed again from their receipts and heads:
// each unit, period and data set is served its latest package, and an upload built on another
// is still refused. A package of an older server (no receipt) takes its task from its head; one
// an earlier start set aside comes back; one that names no unit stays aside.
TEST_F(StoreIndexTest, ALostIndexIsRebuiltFromTheReceivedPackages) {
  const std::string head = "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nguid={T}\r\nmajorVersion=2\r\n";
  const std::string p1 = Package("0101", "202601", "p1"), p2 = Package("0101", "202601", "p2"),
                    swph = Package("0101", "202601", "swph"), old = head + "userid=0102\r\nbbq=202601\r\n</head>\r\nold",
                    aside = head + "userid=0103\r\nbbq=202601\r\n</head>\r\naside";
  {
    Store store(serverRoot());
    store.Receive("data", "t1", "main", "u1", "a.NDT", p1);
    store.Receive("data", "t1", "SWPH", "u1", "b.NDT", swph);
    store.Receive("data", "t1", "main", "u1", "c.NDT", p2);
  }
  std::filesystem::remove(serverRoot() + "/index.db");
  std::ofstream(serverRoot() + "/received/7-old.NDT", std::ios::binary) << old;
  std::filesystem::create_directories(serverRoot() + "/received/unrecorded");
  std::ofstream(serverRoot() + "/received/unrecorded/8-aside.NDT", std::ios::binary) << aside;
  std::ofstream(serverRoot() + "/received/unrecorded/9-none.NDT", std::ios::binary) << "no head";
  Store store(serverRoot());
  EXPECT_EQ(store.ReceivedCount(), 5);
  struct Case {
    std::string task, dataset, unit, bytes;
  } cases[] = {{"t1", "main", "0101", p2}, {"t1", "SWPH", "0101", swph}, {"{T}.2", "", "0102", old},
               {"{T}.2", "main", "0103", aside}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task + "/" + c.dataset + "/" + c.unit);
    std::string identity;
    std::optional<std::string> path = store.LatestPackage(c.task, c.dataset, c.unit, "202601", LLONG_MIN, &identity);
    ASSERT_TRUE(path);
    EXPECT_EQ(ReadFile(*path), c.bytes);
    EXPECT_TRUE(SameIdentity(identity, Md5(c.bytes)));
  }
  EXPECT_THROW(store.Receive("data", "t1", "main", "u1", "d.NDT", Package("0101", "202601", "d"), {true, Md5(p1)}),
               StaleUpload);
  Taken taken;
  store.Receive("data", "t1", "main", "u1", "d.NDT", Package("0101", "202601", "d"), {true, Md5(p2)}, &taken);
  EXPECT_EQ(taken.path, "received/10-d.NDT");
  EXPECT_EQ(FilesIn("received/unrecorded"), std::vector<std::string>{"9-none.NDT"});
}

// A package whose receipt is damaged (emptied by a power cut, or naming other bytes) is indexed
// again from its head, as a package without a receipt is: it is not set aside.
TEST_F(StoreIndexTest, APackageWhoseReceiptIsDamagedIsIndexedFromItsHead) {
  const std::string head = "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nguid={T}\r\nmajorVersion=2\r\n";
  const std::string emptied = head + "userid=0102\r\nbbq=202601\r\n</head>\r\nemptied",
                    other = head + "userid=0103\r\nbbq=202601\r\n</head>\r\nother";
  {
    Store store(serverRoot());
    store.Receive("data", "t1", "main", "u1", "a.NDT", Package("0101", "202601", "p1"));
    store.Receive("data", "t1", "main", "u2", "b.NDT", emptied);
    store.Receive("data", "t1", "main", "u2", "c.NDT", other);
  }
  std::filesystem::remove(serverRoot() + "/index.db");
  std::ofstream(serverRoot() + "/receipts/2.txt", std::ios::binary | std::ios::trunc).flush();
  std::ofstream(serverRoot() + "/receipts/3.txt", std::ios::binary | std::ios::trunc) << "taskid=t1\r\nmd5=0123\r\n";
  Store store(serverRoot());
  EXPECT_EQ(ReadFile(*store.LatestPackage("{T}.2", "", "0102", "202601", LLONG_MIN)), emptied);
  EXPECT_EQ(ReadFile(*store.LatestPackage("{T}.2", "", "0103", "202601", LLONG_MIN)), other);
  EXPECT_TRUE(store.LatestPackage("t1", "main", "0101", "202601", LLONG_MIN));
  EXPECT_EQ(FilesIn("received/unrecorded"), std::vector<std::string>{});
}

// An index that lost records (an older copy put back, or a rebuild stopped halfway) has them
// again from the packages, the last one too: a file under its own name is whole and may have
// been answered OK. One whose bytes are not those its receipt names is set aside, not indexed
// under the receipt's task.
TEST_F(StoreIndexTest, RecordsAnIndexLostAreTakenBackFromThePackages) {
  const std::string p1 = Package("0101", "202601", "p1"), p2 = Package("0101", "202601", "p2"),
                    p3 = Package("0101", "202601", "p3"), q1 = Package("0102", "202601", "q1");
  {
    Store store(serverRoot());
    store.Receive("data", "t1", "SWPH", "u1", "a.NDT", p1);
  }
  std::filesystem::copy_file(serverRoot() + "/index.db", serverRoot() + "/index.old");
  {
    Store store(serverRoot());
    store.Receive("data", "t1", "SWPH", "u1", "b.NDT", p2);
    store.Receive("data", "t1", "SWPH", "u2", "c.NDT", q1);
    store.Receive("data", "t1", "SWPH", "u1", "d.NDT", p3);
  }
  std::filesystem::rename(serverRoot() + "/index.old", serverRoot() + "/index.db");
  std::ofstream(serverRoot() + "/received/3-c.NDT", std::ios::binary | std::ios::trunc) << Package("0102", "202601", "q?");
  Store store(serverRoot());
  EXPECT_EQ(store.ReceivedCount(), 3);
  EXPECT_EQ(ReadFile(*store.LatestPackage("t1", "SWPH", "0101", "202601")), p3);
  EXPECT_FALSE(store.LatestPackage("t1", "SWPH", "0102", "202601"));
  EXPECT_EQ(FilesIn("received"), (std::vector<std::string>{"1-a.NDT", "2-b.NDT", "4-d.NDT", "unrecorded"}));
  EXPECT_EQ(FilesIn("received/unrecorded"), std::vector<std::string>{"3-c.NDT"});
  Taken taken;
  store.Receive("data", "t1", "SWPH", "u1", "e.NDT", p3, {true, Md5(p2)}, &taken);
  EXPECT_TRUE(taken.alreadyHeld);
}

// A row whose package is gone from the disk goes at the next start, while the packages that start
// indexes again keep the rows it gives them.
TEST_F(StoreIndexTest, ARowWhosePackageIsGoneGoesAtTheStart) {
  const std::string p1 = Package("0101", "202601", "p1"), p2 = Package("0101", "202601", "p2"),
                    q1 = Package("0102", "202601", "q1");
  {
    Store store(serverRoot());
    store.Receive("data", "t1", "main", "u1", "a.NDT", p1);
    store.Receive("data", "t1", "main", "u1", "b.NDT", q1);
  }
  std::filesystem::copy_file(serverRoot() + "/index.db", serverRoot() + "/index.old");
  {
    Store store(serverRoot());
    store.Receive("data", "t1", "main", "u1", "c.NDT", p2);
  }
  std::filesystem::rename(serverRoot() + "/index.old", serverRoot() + "/index.db");
  std::filesystem::remove(serverRoot() + "/received/2-b.NDT");
  Store store(serverRoot());
  EXPECT_EQ(store.ReceivedCount(), 2);
  EXPECT_FALSE(store.LatestPackage("t1", "main", "0102", "202601"));
  EXPECT_EQ(ReadFile(*store.LatestPackage("t1", "main", "0101", "202601")), p2);
}

// Packages an older server kept under names without a number come back after the numbered ones
// whatever order the folder lists them in: each takes a number past theirs, and none takes the
// number of a numbered package, which would then be set aside.
TEST_F(StoreIndexTest, PackagesWithoutANumberAreIndexedAfterTheNumberedOnes) {
  const std::string head = "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nguid={T}\r\nmajorVersion=2\r\n";
  {
    Store store(serverRoot());
    for (const char* name : {"a.NDT", "b.NDT", "c.NDT", "d.NDT"})
      store.Receive("data", "t1", "main", "u1", name, Package("0101", "202601", name));
  }
  std::filesystem::remove(serverRoot() + "/index.db");
  for (const char* name : {"old1.NDT", "old2.NDT", "old3.NDT", "old4.NDT"})
    std::ofstream(serverRoot() + "/received/" + name, std::ios::binary) << head << "userid=" << name << "\r\n</head>\r\n";
  Store store(serverRoot());
  EXPECT_EQ(store.ReceivedCount(), 8);
  EXPECT_FALSE(std::filesystem::exists(serverRoot() + "/received/unrecorded"));
  EXPECT_EQ(ReadFile(*store.LatestPackage("t1", "main", "0101", "202601")), Package("0101", "202601", "d.NDT"));
  for (const char* name : {"old1.NDT", "old2.NDT", "old3.NDT", "old4.NDT"}) EXPECT_TRUE(store.LatestPackage("{T}.2", "", name, ""));
  Taken taken;
  store.Receive("data", "t1", "main", "u1", "e.NDT", Package("0101", "202601", "e"), {}, &taken);
  EXPECT_EQ(taken.path, "received/9-e.NDT");
}

}  // namespace
}  // namespace report_server::testing
