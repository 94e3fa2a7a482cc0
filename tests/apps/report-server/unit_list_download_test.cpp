// Unit-list downloads ("downtype" = "bbhparam"): a unit named twice, too many units and a merged
// package past its bound are refused before the packages are read, and nothing stays held.
#include <gtest/gtest.h>

#include <string>

#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

// A unit's package of about size bytes, as a client submits it.
std::string Package(const std::string& unit, size_t size) {
  std::string package = "<head>\r\nuserid=" + unit + "\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=" + unit +
                        ">\r\n<report name=A type=basic>\r\n";
  while (package.size() < size) package += "1234.5,-7,\"a,b\",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
  return package + "</report>\r\n</user>\r\n</data>\r\n";
}

class UnitListDownloadTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    Start({{"--test-switches", "--max-merged", "150000"}});
    client = NewClient();
    Login(*client);
    for (const char* unit : {"U1", "U2", "U3"}) {
      const FilePart pkg{"pkg", std::string(unit) + ".NDT", Package(unit, 64 << 10)};
      ASSERT_EQ(ResultOf(client->Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)), "OK");
    }
  }
  std::string Download(const std::string& units) {
    return client->Post("client/downloaddata.do",
                        {{"act", "download"}, {"taskid", "t1"}, {"downtype", "bbhparam"}, {"params", units}});
  }
  std::unique_ptr<HttpClient> client;
};

TEST_F(UnitListDownloadTest, RepeatsTooManyUnitsAndTooLargeAPackageAreRefusedUnread) {
  std::string repeated, many;
  for (int i = 0; i < 2000; ++i) repeated += "U1,0\r\n";
  std::vector<std::string> units{"U1", "U2", "U3"};
  for (int i = 0; i <= 1000; ++i) {
    many += "N" + std::to_string(i) + ",0\r\n";
    units.push_back("N" + std::to_string(i));
  }
  // Units the account reaches, one more than are merged.
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u1", units);
  struct Case {
    const char* name;
    std::string units, result, message;
  } cases[] = {
      {"one unit 2,000 times", repeated, "FAIL", "msg=单位重复:U1"},
      {"1,001 units", many, "FAIL", "msg=单位过多!"},
      {"three packages past 150,000 bytes", "U1,0\r\nU2,0\r\nU3,0", "FAIL", "msg=合并的数据过大!"},
      {"two packages", "U1,0\r\nU2,0", "OK", "status=OK"},
  };
  const long peakBefore = ServerKiB("VmHWM"), residentBefore = ServerKiB("VmRSS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reply = Download(c.units);
    EXPECT_EQ(ResultOf(reply), c.result);
    EXPECT_EQ(MessageOf(reply).substr(0, c.message.size()), c.message) << MessageOf(reply);
  }
  // The most the server ever held grew by about the one merged package it sent.
  if (!kMemoryFiguresHold) return;
  EXPECT_LT(ServerKiB("VmHWM") - peakBefore, 4096) << "KiB";
  EXPECT_LT(ServerKiB("VmRSS") - residentBefore, 2048) << "KiB";
}

}  // namespace
}  // namespace report_server::testing
