// Writes that fail on a real file system limit (RLIMIT_FSIZE, with writes past it failing as on
// a full disk): the old file stays, nothing half-written is left, and the client is told.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

using tw::testing::ReportServerProcess;

class WriteFailureTest : public ReportServerTest {
 protected:
  std::string Upload(HttpClient& client, const std::string& name, const std::string& bytes) {
    FilePart pkg{"pkg", name, bytes};
    return client.Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg);
  }
  int IndexedUploads() {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2((serverRoot() + "/index.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM received", -1, &s, nullptr);
      if (s && sqlite3_step(s) == SQLITE_ROW) count = sqlite3_column_int(s, 0);
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
  }
};

TEST_F(WriteFailureTest, AnAccountThatCannotBeWrittenKeepsTheOldOne) {
  const std::string file = serverRoot() + "/accounts/u1.txt";
  const std::string before = ReadFile(file);
  ASSERT_GT(before.size(), 64u);
  auto outcome = ReportServerProcess::Run(
      {"--root", serverRoot(), "--add-user", "u1", "--password", "-", "--name", "Bob"}, "other\n", 32);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("cannot write"), std::string::npos) << outcome.err;
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(FilesIn("accounts"), std::vector<std::string>{"u1.txt"});
}

TEST_F(WriteFailureTest, AnUploadThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
  Start({{}, 256 * 1024});
  auto client = NewClient();
  Login(*client);
  EXPECT_EQ(MessageOf(Upload(*client, "small.NDT", std::string(1000, 's'))), "上报成功!");
  const std::string reply = Upload(*client, "large.NDT", std::string(300 * 1024, 'l'));
  EXPECT_EQ(ResultOf(reply), "FAIL");
  EXPECT_EQ(MessageOf(reply), "服务器保存数据失败!");
  EXPECT_EQ(FilesIn("received"), std::vector<std::string>{"1-small.NDT"});
  EXPECT_EQ(ReadFile(serverRoot() + "/received/1-small.NDT"), std::string(1000, 's'));
  client.reset();  // a kept-alive connection would hold the stopping server
  server->Stop();
  EXPECT_EQ(IndexedUploads(), 1);
}

// The index cannot grow past the limit: the upload whose index row cannot be written fails and
// keeps no file; every upload answered as a success is indexed.
TEST_F(WriteFailureTest, AnUploadTheIndexCannotTakeIsAnErrorAndLeavesNothing) {
  // The index and its write-ahead log as a start leaves them, a few rows more allowed.
  Start();
  long indexSize = 0;
  for (const char* file : {"/index.db", "/index.db-wal"})
    indexSize = std::max(indexSize, static_cast<long>(std::filesystem::file_size(serverRoot() + file)));
  server->Stop();
  Start({{}, indexSize + 16384});
  auto client = NewClient();
  Login(*client);
  int succeeded = 0, failed = 0;
  // Long names fill the index's pages after a few uploads.
  const std::string longName(200, 'n');
  for (int i = 0; i < 400 && failed == 0; ++i) {
    const std::string reply = Upload(*client, std::to_string(i) + longName + ".NDT", "data");
    if (MessageOf(reply) == "上报成功!") ++succeeded;
    else if (MessageOf(reply) == "服务器保存数据失败!") ++failed;
    else ADD_FAILURE() << reply;
  }
  client.reset();
  server->Stop();
  EXPECT_EQ(failed, 1) << succeeded;
  EXPECT_EQ(static_cast<int>(FilesIn("received").size()), succeeded);
  EXPECT_EQ(IndexedUploads(), succeeded);
}

}  // namespace
}  // namespace report_server::testing
