// A package answered OK is never lost: not to an older index put back, not to a rebuild of a lost
// index killed at any of its file calls or stopped by a full disk, not to a power cut right after
// the answer. The answer goes out only once the package, its name in received/ and its index row
// are on the disk.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"
#include "support/small_disk.h"

namespace report_server::testing {
namespace {

namespace fs = std::filesystem;

std::string UnitPackage(const std::string& unit, const std::string& body) {
  return "<head>\r\nuserid=" + unit + "\r\nbbq=202601\r\n</head>\r\n" + body;
}

// One call a preloaded program made, as its log tells it.
struct LoggedCall {
  int number = 0;
  std::string what, path, from;  // from: where a rename came from
};

std::vector<LoggedCall> LoggedCalls(const std::string& logFile) {
  std::vector<LoggedCall> calls;
  std::istringstream in(ReadFile(logFile));
  for (std::string line; std::getline(in, line);) {
    LoggedCall call;
    std::istringstream fields(line);
    fields >> call.number >> call.what;
    std::getline(fields >> std::ws, call.path);
    if (call.what == "from" && !calls.empty()) calls.back().from = call.path;
    else calls.push_back(call);
  }
  return calls;
}

fs::path CanonicalPath(const fs::path& path) { return fs::weakly_canonical(path); }

class PackageKeepingTest : public ReportServerTest {
 protected:
  std::string Upload(HttpClient& client, const std::string& name, const std::string& bytes) {
    const FilePart pkg{"pkg", name, bytes};
    return MessageOf(client.Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg));
  }
  // Uploads each package in turn, every one answered OK, on a server of its own.
  void UploadAll(const std::vector<std::pair<std::string, std::string>>& packages) {
    Start();
    auto client = NewClient();
    Login(*client);
    for (const auto& [name, bytes] : packages) ASSERT_EQ(Upload(*client, name, bytes), "上报成功!") << name;
    client.reset();
    server->Stop();
  }
  // Starts the server as it is and expects each unit served its latest package and the files in
  // received/ all kept.
  void ExpectAllServed(const std::map<std::string, std::string>& latest, const std::vector<std::string>& files) {
    Start();
    auto client = NewClient();
    Login(*client);
    for (const auto& [unit, bytes] : latest) {
      const std::string reply = client->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", unit}});
      EXPECT_NE(reply.find(bytes.substr(bytes.find("</head>"))), std::string::npos) << unit << ": " << reply;
    }
    EXPECT_EQ(FilesIn("received"), files);
    client.reset();
    server->Stop();
  }
  // Lays the server's folder anew from a copy.
  void Restore(const std::string& copy) {
    fs::remove_all(serverRoot());
    fs::copy(copy, serverRoot(), fs::copy_options::recursive);
  }

  const std::string p1 = UnitPackage("U1", "p1"), p2 = UnitPackage("U1", "p2"), p3 = UnitPackage("U1", "p3"),
                    q1 = UnitPackage("U2", "q1");
  const std::vector<std::string> allFiles{"1-a.NDT", "2-b.NDT", "3-c.NDT", "4-d.NDT"};
};

// An index copied before the last uploads and put back (a file-level backup copies index.db
// before received/), and one emptied ("rm index.db; touch index.db"): every package comes back.
TEST_F(PackageKeepingTest, AnOlderOrEmptiedIndexLosesNoPackageAnsweredOK) {
  const std::string index = serverRoot() + "/index.db";
  struct Case {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"an older index put back", [&] { fs::copy_file(root() + "/index.older", index, fs::copy_options::overwrite_existing); }},
      {"an emptied index", [&] { std::ofstream(index, std::ios::trunc).flush(); }},
  };
  const std::string fresh = root() + "/fresh";
  fs::copy(serverRoot(), fresh, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restore(fresh);
    UploadAll({{"a.NDT", p1}, {"b.NDT", q1}});
    fs::copy_file(index, root() + "/index.older", fs::copy_options::overwrite_existing);
    UploadAll({{"c.NDT", p2}, {"d.NDT", p3}});
    c.damage();
    ExpectAllServed({{"U1", p3}, {"U2", q1}}, allFiles);
    // Once more: the index the start rebuilt is whole.
    ExpectAllServed({{"U1", p3}, {"U2", q1}}, allFiles);
  }
}

// The rebuild of a lost index killed before each of its file calls (writes, renames, removals,
// flushes), and stopped by a full disk at each size of room it could have: the next start serves
// every package.
TEST_F(PackageKeepingTest, ARebuildKilledAtEveryFileCallOrOnAFullDiskLosesNoPackage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  UploadAll({{"a.NDT", p1}, {"b.NDT", p2}, {"c.NDT", q1}, {"d.NDT", p3}});
  fs::remove(serverRoot() + "/index.db");
  const std::string lost = root() + "/lost";
  fs::copy(serverRoot(), lost, fs::copy_options::recursive);
  int points = 0;
  for (int at = 1; at < 100; ++at) {
    SCOPED_TRACE("killed at call " + std::to_string(at));
    Restore(lost);
    const std::string log = root() + "/calls" + std::to_string(at) + ".txt";
    try {
      Start({{"--test-switches"}, 0, {},
             {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "index.db"}, {"TW_KILL_AT", std::to_string(at)},
              {"TW_KILL_SYNC", "1"}, {"TW_KILL_LOG", log}}});
      server->Stop();
    } catch (const std::runtime_error&) {
      // killed before it listened
    }
    server.reset();
    const std::vector<LoggedCall> calls = LoggedCalls(log);
    if (calls.empty() || calls.back().number < at) break;  // the start and stop ran whole
    ++points;
    ExpectAllServed({{"U1", p3}, {"U2", q1}}, allFiles);
  }
  EXPECT_GE(points, 5);

  bool refused = false;
  for (int spareKiB = 0; spareKiB <= 256; spareKiB += 16) {
    SCOPED_TRACE("room for " + std::to_string(spareKiB) + " KiB");
    Restore(lost);
    tw::testing::SmallDisk disk(serverRoot(), 1024);
    TW_SKIP_WITHOUT_DISK(disk);
    disk.Fill();
    const std::string filler = serverRoot() + "/.filler";
    fs::resize_file(filler, fs::file_size(filler) - std::min<uintmax_t>(fs::file_size(filler), spareKiB * 1024));
    bool started = true;
    try {
      Start();
      server->Stop();
    } catch (const std::runtime_error& e) {
      started = false;
      refused = refused || std::string(e.what()).find("database or disk is full") != std::string::npos;
    }
    fs::remove(filler);
    ExpectAllServed({{"U1", p3}, {"U2", q1}}, allFiles);
    if (started) break;
  }
  EXPECT_TRUE(refused) << "no start was stopped by the full disk";
}

// What a power cut right after the answer undoes, staged: the server is killed once its client
// heard OK, then every rename and removal whose folder was not flushed after it is undone and
// every file written and never flushed loses its bytes. The packages answered OK are served.
TEST_F(PackageKeepingTest, APowerCutAfterTheAnswerLosesNoPackage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  UploadAll({{"a.NDT", p1}});
  const std::string log = root() + "/calls.txt", keep = root() + "/removed";
  fs::create_directories(keep);
  Start({{"--test-switches"}, 0, {},
         {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_SYNC", "1"}, {"TW_KILL_KEEP", keep}, {"TW_KILL_LOG", log}}});
  {
    auto client = NewClient();
    Login(*client);
    ASSERT_EQ(Upload(*client, "b.NDT", q1), "上报成功!");
    ASSERT_EQ(Upload(*client, "c.NDT", p2), "上报成功!");
  }
  kill(server->pid(), SIGKILL);
  server->Stop();
  const std::vector<LoggedCall> calls = LoggedCalls(log);
  auto flushedAfter = [&](size_t i, const fs::path& path) {
    return std::any_of(calls.begin() + static_cast<long>(i) + 1, calls.end(), [&](const LoggedCall& later) {
      return later.what == "fsync" && CanonicalPath(later.path) == CanonicalPath(path);
    });
  };
  for (size_t i = calls.size(); i-- > 0;) {
    const LoggedCall& call = calls[i];
    std::error_code ignored;
    if (call.what == "rename" && !flushedAfter(i, fs::path(call.path).parent_path()) && fs::exists(call.path))
      fs::rename(call.path, call.from, ignored);
    if (call.what == "unlink" && !flushedAfter(i, fs::path(call.path).parent_path()))
      fs::rename(keep + "/" + std::to_string(call.number), call.path, ignored);
    if (call.what == "write" && !flushedAfter(i, call.path) && fs::exists(call.path)) fs::resize_file(call.path, 0);
  }
  ExpectAllServed({{"U1", p2}, {"U2", q1}}, {"1-a.NDT", "2-b.NDT", "3-c.NDT"});
  // The receipts were on the disk before the answers: with the index lost as well, every package
  // is indexed again from its receipt (the heads name no task).
  for (const char* file : {"/index.db", "/index.db-wal", "/index.db-shm"}) fs::remove(serverRoot() + file);
  ExpectAllServed({{"U1", p2}, {"U2", q1}}, {"1-a.NDT", "2-b.NDT", "3-c.NDT"});
}

// A commit of the index that fails at the flush of its write-ahead log (a disk error, a full
// disk) may be whole in the log: a server killed before its next write would have the row back
// at its start. The upload is answered as failed, so the server writes over it at once and takes
// back what the row would name: after the start the unit is served its earlier package, and the
// client's retry is answered OK and served.
TEST_F(PackageKeepingTest, ACommitThatFailsLeavesNothingItsRowWouldName) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  UploadAll({{"a.NDT", p1}});
  const std::string before = root() + "/before", log = root() + "/calls.txt";
  fs::copy(serverRoot(), before, fs::copy_options::recursive);
  const std::map<std::string, std::string> counted{
      {"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "receipts/"}, {"TW_KILL_SYNC", "1"}};
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(counted.begin(), counted.end());
    return tw::testing::ServerLaunch{{"--test-switches"}, 0, {}, more};
  };
  Start(with({{"TW_KILL_LOG", log}}));
  {
    auto client = NewClient();
    Login(*client);
    ASSERT_EQ(Upload(*client, "b.NDT", p2), "上报成功!");
  }
  server->Stop();
  const std::vector<LoggedCall> calls = LoggedCalls(log);
  const auto commit = std::find_if(calls.begin(), calls.end(), [](const LoggedCall& c) {
    return c.what == "fsync" && c.path.ends_with("/index.db-wal");
  });
  ASSERT_NE(commit, calls.end()) << ReadFile(log);
  for (const int error : {EIO, ENOSPC}) {
    SCOPED_TRACE(error);
    Restore(before);
    Start(with({{"TW_FAIL_AT", std::to_string(commit->number)}, {"TW_FAIL_ERROR", std::to_string(error)}}));
    {
      auto client = NewClient();
      Login(*client);
      EXPECT_EQ(Upload(*client, "b.NDT", p2), "服务器保存数据失败!");
    }
    kill(server->pid(), SIGKILL);
    server->Stop();
    EXPECT_EQ(FilesIn("received"), (std::vector<std::string>{"1-a.NDT"}));
    EXPECT_EQ(FilesIn("receipts"), (std::vector<std::string>{"1.txt"}));
    ExpectAllServed({{"U1", p1}}, {"1-a.NDT"});
    Start();
    auto client = NewClient();
    Login(*client);
    EXPECT_EQ(Upload(*client, "b.NDT", p2), "上报成功!");
    client.reset();
    server->Stop();
    ExpectAllServed({{"U1", p2}}, {"1-a.NDT", "2-b.NDT"});
  }
}

// A head a loader reads (lines ended by LF alone, "UserID" for "userid") names its unit to the
// server as well: the package is served as the unit's, before and after the index is lost. A
// receipt damaged since leaves the package indexed from its head, as one without a receipt is.
TEST_F(PackageKeepingTest, APackageIsIndexedByTheUnitItsHeadNamesToALoader) {
  WriteLocal("server/tasks/G-1.2/task.txt", "caption=Monthly\r\nguid=G-1\r\nmajorVersion=2\r\n");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "G-1.2", "u1", {"U1", "U2", "U3"});
  const std::string task = "ID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nguid=G-1\r\nmajorVersion=2\r\n";
  struct Case {
    const char* name;
    std::string unit, bytes;
  } cases[] = {
      {"LF line ends", "U1", "<head>\nguid=G-1\nmajorVersion=2\nuserid=U1\nbbq=202601\n</head>\nlf"},
      {"UserID", "U2", "<head>\r\n" + task + "UserID=U2\r\nbbq=202601\r\n</head>\r\nupper"},
      {"a receipt damaged since", "U3", "<head>\r\n" + task + "userid=U3\r\nbbq=202601\r\n</head>\r\ndamaged"},
  };
  Start();
  {
    auto client = NewClient();
    Login(*client, "G-1.2");
    for (const Case& c : cases) {
      const FilePart pkg{"pkg", "a.NDT", c.bytes};
      EXPECT_EQ(MessageOf(client->Post("client/uploaddata.jsp", {{"taskid", "G-1.2"}}, &pkg)), "上报成功!") << c.name;
    }
  }
  server->Stop();
  auto expectServed = [&](const char* when) {
    SCOPED_TRACE(when);
    Start();
    auto client = NewClient();
    Login(*client, "G-1.2");
    for (const Case& c : cases) {
      const std::string reply = client->Post("client/downloaddata.jsp", {{"taskid", "G-1.2"}, {"userid", c.unit}});
      EXPECT_NE(reply.find(c.bytes), std::string::npos) << c.name << ": " << reply;
    }
    client.reset();
    server->Stop();
  };
  expectServed("as uploaded");
  std::ofstream(serverRoot() + "/receipts/3.txt", std::ios::trunc).flush();
  for (const char* file : {"/index.db", "/index.db-wal", "/index.db-shm"}) fs::remove(serverRoot() + file);
  expectServed("the index lost");
  EXPECT_EQ(FilesIn("received"), (std::vector<std::string>{"1-a.NDT", "2-a.NDT", "3-a.NDT"}));
}

// The order of an upload's calls: the package flushed, renamed into received/, the folder
// flushed, the index's log flushed; the answer after all of them.
TEST_F(PackageKeepingTest, TheAnswerGoesOutOnceThePackageItsNameAndItsRowAreOnTheDisk) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::string log = root() + "/calls.txt";
  Start({{"--test-switches"}, 0, {},
         {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_SYNC", "1"}, {"TW_KILL_LOG", log}}});
  auto client = NewClient();
  Login(*client);
  ASSERT_EQ(Upload(*client, "a.NDT", p1), "上报成功!");
  client.reset();
  server->Stop();
  const std::vector<LoggedCall> calls = LoggedCalls(log);
  const std::string received = CanonicalPath(serverRoot() + "/received").string();
  // The first call from one on that is what is looked for.
  auto first = [&](long from, const std::function<bool(const LoggedCall&)>& is) {
    return std::find_if(calls.begin() + std::min<long>(from, static_cast<long>(calls.size())), calls.end(), is) -
           calls.begin();
  };
  const long written = first(0, [&](const LoggedCall& c) {
    return c.what == "write" && c.path.find("/received/.a.NDT.") != std::string::npos;
  });
  ASSERT_LT(written, static_cast<long>(calls.size())) << ReadFile(log);
  const long flushed = first(written, [&](const LoggedCall& c) { return c.what == "fsync" && c.path == calls[written].path; });
  const long renamed = first(written, [&](const LoggedCall& c) {
    return c.what == "rename" && CanonicalPath(c.path) == received + "/1-a.NDT";
  });
  const long folder = first(renamed, [&](const LoggedCall& c) { return c.what == "fsync" && c.path == received; });
  const long row = first(folder, [&](const LoggedCall& c) { return c.what == "fsync" && c.path.ends_with("/index.db-wal"); });
  const long answer = first(written, [&](const LoggedCall& c) { return c.what == "send"; });
  ASSERT_LT(answer, static_cast<long>(calls.size())) << ReadFile(log);
  EXPECT_LT(written, flushed) << ReadFile(log);
  EXPECT_LT(flushed, renamed) << ReadFile(log);
  EXPECT_LT(renamed, folder) << ReadFile(log);
  EXPECT_LT(folder, row) << ReadFile(log);
  EXPECT_LT(row, answer) << ReadFile(log);
}

}  // namespace
}  // namespace report_server::testing
