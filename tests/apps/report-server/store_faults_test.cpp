// The store's rule over every call it makes while it takes uploads and answers downloads: the
// server killed before each call, or the disk failing from each call on with an I/O error or as
// full. Then, with the server started again: no upload answered OK is missing from what its unit
// is served, no index row names a file that is not there, and no answer (before or after) carries
// a unit the account does not reach.
#include <signal.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/report-server/figure_packages.h"
#include "apps/report-server/report_server_fixture.h"
#include "package_records.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

namespace fs = std::filesystem;

// The number and kind of each call the preloaded library logged.
std::vector<std::pair<int, std::string>> Calls(const std::string& logFile) {
  std::vector<std::pair<int, std::string>> calls;
  std::istringstream in(ReadFile(logFile));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::pair<int, std::string> call;
    fields >> call.first >> call.second;
    std::string path;
    std::getline(fields >> std::ws, path);
    if (call.second != "from") calls.push_back({call.first, call.second + " " + path});
  }
  return calls;
}

class StoreFaultsTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    for (const char* id : {"alice", "bob", "carol"})
      tw::testing::ReportServerProcess::AddUser(serverRoot(), id, std::string("pw-") + id, id);
    WriteLocal("server/units/t1/alice.txt", "U1\tOne\t0\t\r\n");
    WriteLocal("server/units/t1/bob.txt", "U2\tTwo\t0\t\r\n");
    WriteLocal("server/units/t1/carol.txt", "G01\tGroup\t9\t\r\nU1\tOne\t0\tG01\r\nU2\tTwo\t0\tG01\r\n");
  }
  std::unique_ptr<HttpClient> LoginAs(const std::string& id) {
    auto client = NewClient();
    client->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}});
    return client;
  }
  static std::string Upload(HttpClient& client, const std::string& package, const std::string& seen) {
    const FilePart pkg{"pkg", "a.NDT", package};
    return ResultOf(client.Post("client/uploaddata.jsp", {{"taskid", "t1"}, {"seenmd5", seen}}, &pkg));
  }
  // The unit's figures as the account is answered, checked to carry no other unit; "" when the
  // download failed.
  std::string Download(HttpClient& client, const std::string& unit, bool job) {
    const std::string reply =
        job ? client.Post("client/downloaddata.do", {{"act", "download"}, {"taskid", "t1"}, {"users", unit + ",0"}})
            : client.Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", unit}});
    const std::string package = PackageOf(reply);
    for (const std::string& carried : package.empty() ? std::vector<std::string>() : PackageUnits(package)) {
      EXPECT_EQ(carried, unit) << package;
    }
    return package;
  }
  // Every index row names a file on the disk (the index read as the next start reads it).
  void ExpectNoRowWithoutItsFile() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((serverRoot() + "/index.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT file FROM received", -1, &s, nullptr), SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW) {
      const std::string file = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      EXPECT_TRUE(fs::exists(serverRoot() + "/" + file)) << file;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
  // alice submits U1's staff numbers, bob U2's; each downloads its unit. Answers whether each
  // upload was answered OK.
  std::pair<bool, bool> Submissions() {
    auto alice = LoginAs("alice"), bob = LoginAs("bob");
    const bool a = Upload(*alice, a1, Md5(c0)) == "OK";
    const bool b = Upload(*bob, b1, Md5(b0)) == "OK";
    Download(*alice, "U1", false);
    Download(*bob, "U2", true);
    return {a, b};
  }
  // The launch with the library that logs the server's calls and fails or ends one of them, as
  // the given environment says; the calls synced.
  static tw::testing::ServerLaunch Preloaded(std::map<std::string, std::string> more) {
    more.insert({{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_SYNC", "1"}});
    return tw::testing::ServerLaunch{{"--test-switches"}, 0, {}, more};
  }
  // carol's package stored, the server stopped and its folder kept at `seeded` to start from again.
  void SeedCarolsPackage(const std::string& seeded) {
    Start();
    ASSERT_EQ(Upload(*LoginAs("carol"), c0, ""), "OK");
    server->Stop();
    fs::copy(serverRoot(), seeded, fs::copy_options::recursive);
  }

  // carol's package under U1 carries U2's records as well.
  const std::string c0 = Head("U1", "txt") + Body({{"U1", {Info("One"), Balance("1101")}}, {"U2", {Info("Two"), Balance("2202")}}});
  const std::string b0 = Plain("U2", {Info("Two"), Balance("2200")});
  const std::string a1 = Plain("U1", {Staff("1111,\r\n")});
  const std::string b1 = Plain("U2", {Staff("2222,\r\n")});
};

TEST_F(StoreFaultsTest, NoOKWithoutThePackageServedNoRowWithoutItsFileNoUnitUnreached) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  Start();
  {
    auto carol = LoginAs("carol");
    ASSERT_EQ(Upload(*carol, c0, ""), "OK");
    ASSERT_EQ(Upload(*carol, b0, ""), "OK");
  }
  server->Stop();
  const std::string seeded = root() + "/seeded", log = root() + "/calls.txt";
  fs::copy(serverRoot(), seeded, fs::copy_options::recursive);
  auto restore = [&] {
    fs::remove_all(serverRoot());
    fs::copy(seeded, serverRoot(), fs::copy_options::recursive);
  };
  // The calls of the submissions, counted from the start.
  Start(Preloaded({{"TW_KILL_LOG", log}}));
  ASSERT_EQ(Submissions(), std::make_pair(true, true));
  kill(server->pid(), SIGKILL);
  server->Stop();
  const auto calls = Calls(log);
  const auto first = std::find_if(calls.begin(), calls.end(), [](const auto& c) {
    return c.second.find("/received/.") != std::string::npos;
  });
  ASSERT_NE(first, calls.end()) << ReadFile(log);
  struct Mode {
    const char* name;
    std::string variable;
    int error;
  } modes[] = {{"killed", "TW_KILL_AT", 0}, {"I/O error", "TW_FAIL_FROM", EIO}, {"full disk", "TW_FAIL_FROM", ENOSPC}};
  int points = 0;
  for (const Mode& mode : modes) {
    for (auto call = first; call != calls.end(); ++call) {
      const bool network = call->second.starts_with("send") || call->second.starts_with("receive") ||
                           call->second.starts_with("connect");
      if (mode.error && network) continue;  // the disk fails from the next file call on
      SCOPED_TRACE(std::string(mode.name) + " at " + std::to_string(call->first) + " " + call->second);
      restore();
      std::map<std::string, std::string> fault{{mode.variable, std::to_string(call->first)}};
      if (mode.error) fault["TW_FAIL_ERROR"] = std::to_string(mode.error);
      Start(Preloaded(fault));
      const auto [a, b] = Submissions();
      kill(server->pid(), SIGKILL);
      server->Stop();
      ExpectNoRowWithoutItsFile();
      Start();
      {
        auto alice = LoginAs("alice"), bob = LoginAs("bob");
        const std::string u1 = Download(*alice, "U1", false), u2 = Download(*bob, "U2", true);
        EXPECT_NE(u1.find("1101,"), std::string::npos) << u1;
        EXPECT_NE(u2.find("2200,"), std::string::npos) << u2;
        if (a) {
          EXPECT_NE(u1.find("1111,"), std::string::npos) << u1;
        }
        if (b) {
          EXPECT_NE(u2.find("2222,"), std::string::npos) << u2;
        }
      }
      server->Stop();
      ++points;
    }
  }
  EXPECT_GE(points, 20);
}

// The disk full at one call of an upload's commit, each call in turn (the flush of the index's
// log among them): an upload answered as not saved is never served after a start, whether the
// index is there or rebuilt from the received files; one answered OK always is.
TEST_F(StoreFaultsTest, AnUploadAnsweredNotSavedIsNeverServedAfterAStartWithOrWithoutTheIndex) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::string seeded = root() + "/seeded", failed = root() + "/failed", log = root() + "/calls.txt";
  ASSERT_NO_FATAL_FAILURE(SeedCarolsPackage(seeded));
  auto restore = [&](const std::string& from) {
    fs::remove_all(serverRoot());
    fs::copy(from, serverRoot(), fs::copy_options::recursive);
  };
  // alice's package through the submit job, as the client sends it.
  auto submit = [&] {
    const FilePart fn{"fn", "a.NDT", a1};
    return LoginAs("alice")->Post("client/uploaddata.do",
                                  {{"act", "upload"}, {"taskid", "t1"}, {"seenmd5", Md5(c0)}}, &fn);
  };
  Start(Preloaded({{"TW_KILL_LOG", log}}));
  ASSERT_EQ(ResultOf(submit()), "OK");
  server->Stop();
  std::vector<std::pair<int, std::string>> commit;
  bool inUpload = false;
  for (const auto& call : Calls(log)) {
    inUpload = inUpload || call.second.find("/received/.") != std::string::npos;
    if (inUpload && !call.second.starts_with("send") && !call.second.starts_with("receive") &&
        !call.second.starts_with("connect"))
      commit.push_back(call);
  }
  ASSERT_GE(commit.size(), 8u) << ReadFile(log);
  int refused = 0;
  bool flushedLog = false;
  for (const auto& [n, call] : commit) {
    SCOPED_TRACE("disk full at call " + std::to_string(n) + " " + call);
    restore(seeded);
    Start(Preloaded({{"TW_FAIL_AT", std::to_string(n)}, {"TW_FAIL_ERROR", std::to_string(ENOSPC)}}));
    const std::string reply = submit();
    server->Stop();
    fs::remove_all(failed);
    fs::copy(serverRoot(), failed, fs::copy_options::recursive);
    const bool ok = ResultOf(reply) == "OK", unsettled = reply.find("无法确定数据是否已经保存") != std::string::npos;
    if (!ok) ++refused;
    // The commit's flush of the index's log failed (the first of the upload; a later one copies
    // the log back): the commit may be whole in the log, yet the server settles it and answers
    // plainly.
    if (call.starts_with("fsync") && call.ends_with("/index.db-wal") && !flushedLog) {
      flushedLog = true;
      EXPECT_NE(reply.find("服务器保存数据失败!"), std::string::npos) << MessageOf(reply);
    }
    for (const bool withIndex : {true, false}) {
      SCOPED_TRACE(withIndex ? "with the index" : "without the index");
      restore(failed);
      if (!withIndex)
        for (const char* file : {"index.db", "index.db-wal", "index.db-shm"}) fs::remove(serverRoot() + "/" + file);
      Start();
      const std::string u1 = Download(*LoginAs("alice"), "U1", true);
      server->Stop();
      EXPECT_NE(u1.find("1101,"), std::string::npos) << u1;
      if (ok) {
        EXPECT_NE(u1.find("1111,"), std::string::npos) << u1;
      } else if (!unsettled) {
        EXPECT_EQ(u1.find("1111,"), std::string::npos) << MessageOf(reply) << "\n" << u1;
      }
    }
  }
  EXPECT_GE(refused, 3);
  EXPECT_TRUE(flushedLog);
}

// The disk gone bad from the flush of the receipts' folder on, before the commit: the commit
// fails, and the package, moved under its name, cannot be removed again, so a start serves it.
// The upload is answered as one the server may have saved, never plainly as not saved.
TEST_F(StoreFaultsTest, AnUploadWhosePackageCannotBeRemovedAgainIsAnsweredAsPerhapsSaved) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::string seeded = root() + "/seeded", log = root() + "/calls.txt";
  ASSERT_NO_FATAL_FAILURE(SeedCarolsPackage(seeded));
  // Counted on a copy of the seeded folder, as the run that fails starts on one: the same calls.
  fs::remove_all(serverRoot());
  fs::copy(seeded, serverRoot(), fs::copy_options::recursive);
  Start(Preloaded({{"TW_KILL_LOG", log}}));
  ASSERT_EQ(Upload(*LoginAs("alice"), a1, Md5(c0)), "OK");
  server->Stop();
  int failFrom = 0;
  bool inUpload = false;
  for (const auto& [n, call] : Calls(log)) {
    inUpload = inUpload || call.find("/received/.") != std::string::npos;
    if (inUpload && !failFrom && call.starts_with("fsync") && call.ends_with("/receipts")) failFrom = n;
  }
  ASSERT_GT(failFrom, 0) << ReadFile(log);
  fs::remove_all(serverRoot());
  fs::copy(seeded, serverRoot(), fs::copy_options::recursive);
  Start(Preloaded({{"TW_FAIL_FROM", std::to_string(failFrom)}, {"TW_FAIL_ERROR", std::to_string(EIO)}}));
  const FilePart pkg{"pkg", "a.NDT", a1};
  const std::string reply = LoginAs("alice")->Post("client/uploaddata.jsp", {{"taskid", "t1"}, {"seenmd5", Md5(c0)}}, &pkg);
  kill(server->pid(), SIGKILL);
  server->Stop();
  EXPECT_NE(ResultOf(reply), "OK");
  EXPECT_NE(MessageOf(reply).find("无法确定数据是否已经保存"), std::string::npos) << MessageOf(reply);
  Start();
  EXPECT_NE(Download(*LoginAs("alice"), "U1", true).find("1111,"), std::string::npos);
}

}  // namespace
}  // namespace report_server::testing
