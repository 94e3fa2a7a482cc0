// A package larger than the server reads whole has its head read as the client's loader reads
// it, streamed from the file: a key line that only starts like the closing line, a line cut by
// any block the file is read in, and the server's own key all count as the loader counts them,
// and that one reading files the package, under its unit and without the server's key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "core/key_value.h"
#include "package_head.h"
#include "server/packages/data_package_format.h"
#include "server_files.h"
#include "store.h"

namespace report_server::testing {
namespace {

namespace fs = std::filesystem;

// The parts of each upload, by the upload's number.
std::string LargeJoinedGuid(int number) { return "{31111111-2222-3333-4444-55555555550" + std::to_string(number) + "}"; }
const std::string kForeignIdentity(32, 'f');

// A head whose line `line` (without its line end) ends at byte `at` of the package: a pad line
// before it takes up the bytes between; eol ends each line.
std::string HeadWithLineEndingAt(const std::string& before, const std::string& line, size_t at, const std::string& after,
                                 const std::string& eol = "\r\n") {
  std::string head = "<head>" + eol + "ID=" + std::string(tw::server::kDataPackageId) + eol + "version=3.0" + eol +
                     "format=txt" + eol + "bbq=202601" + eol + before;
  const size_t padded = at - line.size() - head.size() - eol.size();
  head += "pad=" + std::string(padded - 4, 'p') + eol + line;
  return head + eol + after + "</head>" + eol;
}

// The crafted head of the upload: a key line "</head>=x" within the first block, "userid=<unit>"
// straddling byte 4,096 (its last character past it) and the server's key after it.
std::string CraftedHead(const std::string& unit) {
  return HeadWithLineEndingAt("</head>=x\r\n", "userid=" + unit, kPackageHeadBytes + 1,
                              "latestmd5=" + kForeignIdentity + "\r\n");
}

// Each crafted head, read by FileHead from a file larger than the head (the way the server reads
// a package too large to read whole) and by the client's loader from the whole bytes: the same
// key lines, the same unit, the body starting at the same byte.
TEST(LargePackageHeads, TheFileHeadReadsAsTheClientsLoader) {
  const std::string body = "<data>\r\n<user id=U10 bbq=202601>\r\n" + std::string(20000, 'd') + "\r\n</user>\r\n</data>\r\n";
  const std::string latest = "latestmd5=" + kForeignIdentity + "\r\n";
  struct Case {
    const char* what;
    std::string head;
  } cases[] = {
      {"a key line </head>=x, the unit across the first block", CraftedHead("U10")},
      {"the same with LF line ends",
       HeadWithLineEndingAt("</head>=x\n", "userid=U10", kPackageHeadBytes + 1, "latestmd5=" + kForeignIdentity + "\n", "\n")},
      {"</head> ending the first block, its line going on",
       HeadWithLineEndingAt("", "</head>=x", kPackageHeadBytes + 2, "userid=U10\r\n")},
      {"the closing line ending the first block", HeadWithLineEndingAt("userid=U10\r\n", "x=1", kPackageHeadBytes - 11, "")},
      {"lines that only look like the closing one, a head past 64 KB",
       HeadWithLineEndingAt(" </head>\r\n</head>x\r\n</head>\r\r\n</HEAD>\r\n", "userid=U10", 70000, latest)},
      {"a head of several blocks, the unit across the third", HeadWithLineEndingAt("</head>=\r\n", "userid=U10", 3 * kPackageHeadBytes + 2, latest)},
  };
  const std::string path = ::testing::TempDir() + "/large-head.NDT";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.head + body;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    tw::server::TPackageText text(bytes);
    tw::server::TDataPackageHead loaded;
    tw::server::ReadPackageHead(text, &loaded);
    ASSERT_TRUE(loaded.valid);
    bool closed = false;
    const std::string head = FileHead(path, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(head.size(), text.Position());
    const std::string keys = PackageHeadKeys(head);
    EXPECT_EQ(keys, loaded.text);
    EXPECT_EQ(HeadKey(keys, "userid"), loaded.userid);
    EXPECT_EQ(loaded.userid, "U10");
    std::string latestLoaded;
    tw::core::loadValue(loaded.text, tw::server::kLatestPackageKey, &latestLoaded);
    EXPECT_EQ(HeadKey(keys, tw::server::kLatestPackageKey), latestLoaded);
    // Read whole, the same bytes give the same reading.
    EXPECT_EQ(PackageHeadKeys(bytes), keys);
  }
}

// Through the server: an account that reports for U10 (a10) sends a package of 70 MB in parts
// of 5 MB, joins it and takes it through the submit job. It is filed under U10 alone, whatever
// unit the head's first block seems to name (U1 is b1's; U2 nobody's), and kept without the
// server's key: b1 is not kept out of U1.
class LargePackageHeadsTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    for (const char* id : {"a10", "b1"})
      tw::testing::ReportServerProcess::AddUser(serverRoot(), id, std::string("pw-") + id, id);
    WriteLocal("server/units/t1/a10.txt", "U10\tTen\t0\t\r\nU20\tTwenty\t0\t\r\nU2\tTwo\t0\t\r\n");
    WriteLocal("server/units/t1/b1.txt", "U1\tOne\t0\t\r\n");
    Start();
  }
  std::unique_ptr<HttpClient> LoginAs(const std::string& id) {
    auto client = NewClient();
    EXPECT_EQ(ResultOf(client->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})), "OK");
    return client;
  }
  static std::string Has(HttpClient& client, const std::string& unit) {
    return ResultOf(client.Post("client/downloaddata.do",
                                {{"act", "hasbbhdata"}, {"taskid", "t1"}, {"bbh", unit}, {"bbq", "202601"}}));
  }
};

TEST_F(LargePackageHeadsTest, AJoinedPackageOver64MBIsFiledByItsWholeHead) {
  auto a10 = LoginAs("a10");
  auto b1 = LoginAs("b1");
  struct Case {
    const char* unit;
    const char* seemingly;  // the unit the head's first block names
    HttpClient* seemingOwner;
  } cases[] = {{"U10", "U1", b1.get()}, {"U20", "U2", a10.get()}};
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    const std::string guid = LargeJoinedGuid(++number);
    const std::string head = CraftedHead(c.unit);
    ASSERT_NE(head.find(std::string("userid=") + c.seemingly), std::string::npos);
    std::string package = head + "<data>\r\n<user id=" + c.unit + " bbq=202601>\r\n";
    const std::string line = "0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9\r\n";
    package.reserve(70u << 20);
    while (package.size() < (70u << 20)) package += line;
    package += "</user>\r\n</data>\r\n";
    const int total = 14;  // parts of 5 MB
    for (int i = 0; i < total; ++i) SendPart(*a10, guid, i, total, package);
    package.clear();
    package.shrink_to_fit();
    ASSERT_NE(a10->Post("client/uploadfile.do", {{"act", "query"}, {"guid", guid}}).find("COMBINED"), std::string::npos);
    const std::string taken =
        a10->Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"pkgguid", guid}});
    EXPECT_EQ(ResultOf(taken), "OK") << taken;
    EXPECT_NE(taken.find("msg=数据已收到"), std::string::npos) << taken;
    EXPECT_EQ(Has(*a10, c.unit), "OK");
    EXPECT_EQ(Has(*c.seemingOwner, c.seemingly), "FAIL");
    // Kept without the server's key, every other line of its head as it came.
    for (const std::string& name : FilesIn("received")) {
      if (name.find(".NDT") == std::string::npos) continue;
      bool closed = false;
      const std::string kept = FileHead(serverRoot() + "/received/" + name, &closed);
      EXPECT_TRUE(closed);
      EXPECT_EQ(kept.find("latestmd5"), std::string::npos) << name;
      EXPECT_NE(kept.find("</head>=x\r\n"), std::string::npos) << name;
    }
  }
  // b1 still reports for U1: its upload is its own, not refused as built on another's.
  const FilePart pkg{"pkg", "U1.NDT", "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U1 bbq=202601>\r\nb1\r\n</user>\r\n</data>\r\n"};
  EXPECT_EQ(ResultOf(b1->Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)), "OK");
  EXPECT_EQ(Has(*b1, "U1"), "OK");
}

}  // namespace
}  // namespace report_server::testing
