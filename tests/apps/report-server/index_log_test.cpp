// The index's write-ahead log is copied back into the index while the server runs: a server taking
// uploads for months keeps a log of bounded size, and the index file is what grows.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

namespace fs = std::filesystem;

// The index's log never gets past this: a thousand pages before each copy, and a commit's own
// (without the copies some 17 kB an upload stay).
constexpr std::uintmax_t kMostLogBytes = 6u << 20;

std::uintmax_t SizeOf(const fs::path& file) {
  std::error_code missing;
  const std::uintmax_t size = fs::file_size(file, missing);
  return missing ? 0 : size;
}

class IndexLogTest : public ReportServerTest {
 protected:
  std::string Upload(HttpClient& client, const std::string& unit, const std::string& body, const std::string& seen) {
    const std::string bytes = "<head>\r\nuserid=" + unit + "\r\nbbq=202601\r\n</head>\r\n" + body;
    const FilePart pkg{"pkg", unit + ".NDT", bytes};
    return MessageOf(client.Post("client/uploaddata.jsp", {{"taskid", "t1"}, {"seenmd5", seen}}, &pkg));
  }
};

// Two accounts upload their units' data round after round while one reads the other's unit and
// a package built on data it had not seen is refused between them: the log stays within its
// bound the whole time, the index grows, and each unit is answered its latest package.
TEST_F(IndexLogTest, TheLogStaysBoundedWhileUploadsComeAndTheIndexGrows) {
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "secret2", "Bob");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U2"});
  Start();
  auto alice = NewClient(), bob = NewClient();
  Login(*alice);
  bob->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "secret2"}, {"taskid", "t1"}});
  const fs::path index = fs::path(serverRoot()) / "index.db", log = fs::path(serverRoot()) / "index.db-wal";
  const std::uintmax_t indexAtStart = SizeOf(index);
  std::string aliceSeen, bobSeen;
  std::uintmax_t largestLog = 0;
  const int rounds = 300;
  for (int round = 1; round <= rounds; ++round) {
    const std::string body = "round " + std::to_string(round);
    ASSERT_EQ(Upload(*alice, "U1", "alice " + body, aliceSeen), "上报成功!") << round;
    aliceSeen = Md5("<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\nalice " + body);
    ASSERT_EQ(Upload(*bob, "U2", "bob " + body, bobSeen), "上报成功!") << round;
    bobSeen = Md5("<head>\r\nuserid=U2\r\nbbq=202601\r\n</head>\r\nbob " + body);
    if (round % 10 == 0) {
      EXPECT_EQ(Upload(*bob, "U2", "stale " + body, aliceSeen),
                "在您填报数据期间已有其他人填报了该户数据，请选择合适的处理策略后再上报")
          << round;
      const std::string reply = alice->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U2"}});
      EXPECT_NE(reply.find("bob " + body), std::string::npos) << round;
      largestLog = std::max(largestLog, SizeOf(log));
    }
  }
  EXPECT_LE(largestLog, kMostLogBytes);
  EXPECT_LE(SizeOf(log), kMostLogBytes);
  EXPECT_GT(SizeOf(index), indexAtStart + (64u << 10));
  struct Latest {
    HttpClient& client;
    std::string unit, body;
  } latest[] = {{*alice, "U1", "alice round "}, {*bob, "U2", "bob round "}};
  for (const Latest& l : latest) {
    const std::string reply = l.client.Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", l.unit}});
    EXPECT_NE(reply.find(l.body + std::to_string(rounds)), std::string::npos) << l.unit;
  }
}

}  // namespace
}  // namespace report_server::testing
