// The open time a client sends ("date": the server's own "yyyy-mm-dd hh:mm:ss"): data changed
// at or after it are downloaded. A malformed time counts as no time at all (everything the
// server holds is newer), never as another day. An upload is judged by the package its client
// saw, never by the time.
#include <gtest/gtest.h>

#include <string>

#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

class OpenTimeTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    tw::testing::ServerLaunch launch;
    launch.timeZone = "Asia/Shanghai";
    Start(launch);
    client = NewClient();
    Login(*client);
    ASSERT_EQ(ResultOf(Upload("first", {})), "OK");
  }
  std::string Upload(const std::string& body, const std::map<std::string, std::string>& seen) {
    const FilePart pkg{"pkg", "U1.NDT", "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n" + body};
    std::map<std::string, std::string> fields{{"taskid", "t1"}};
    fields.insert(seen.begin(), seen.end());
    return client->Post("client/uploaddata.jsp", fields, &pkg);
  }
  std::unique_ptr<HttpClient> client;
};

TEST_F(OpenTimeTest, AMalformedOpenTimeIsNoTimeAtAll) {
  struct Case {
    const char* date;
    bool downloaded;  // the unit's package comes
  } cases[] = {
      {"", true},
      {"2000-01-01 00:00:00", true},
      {"1899-12-30 00:00:00", true},
      {"2999-12-31 23:59:59", false},
      {"2026-12-99 99:99:99", true},
      {"2026-13-01 00:00:00", true},
      {"2026-02-30 12:00:00", true},
      {"2026-12-15 24:00:00", true},
      {"12026-01-01 00:00:00", true},
      {"2999-12-31 23:59:59 and more", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const std::string reply = client->Post(
        "client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}, {"date", c.date}});
    EXPECT_EQ(ResultOf(reply), c.downloaded ? "OK" : "FAIL") << MessageOf(reply);
    if (!*c.date) continue;
    // An upload built on a package the server does not hold is refused whatever its open time.
    const std::string uploaded = Upload(std::string("from ") + c.date, {{"date", c.date}, {"seenmd5", "0123"}});
    EXPECT_EQ(ResultOf(uploaded), "FAIL") << MessageOf(uploaded);
  }
}

// A client that names the package it saw ("seenmd5") is sent the unit's data only when they are
// another package, whatever open time it tells: the check before a submission downloads
// nothing while the unit holds what the client saw, and a time far ahead hides nothing.
TEST_F(OpenTimeTest, ADownloadNamingThePackageSeenAnswersOnlyAnotherOne) {
  const std::string first = "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\nfirst";
  struct Case {
    const char* path;
    std::string seen;
    const char* date;
    bool downloaded;
  } cases[] = {
      {"client/downloaddata.jsp", Md5(first), "", false},
      {"client/downloaddata.jsp", Md5(first), "1899-12-30 00:00:00", false},
      {"client/downloaddata.jsp", "0123", "2999-12-31 23:59:59", true},
      {"client/downloaddata.do", Md5(first), "1899-12-30 00:00:00", false},
      {"client/downloaddata.do", "0123", "2999-12-31 23:59:59", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.seen + " " + c.date);
    const std::string reply = client->Post(c.path, {{"act", "download"}, {"taskid", "t1"}, {"userid", "U1"},
                                                    {"bbq", "202601"}, {"date", c.date}, {"seenmd5", c.seen}});
    EXPECT_EQ(ResultOf(reply), c.downloaded ? "OK" : "FAIL") << MessageOf(reply);
    EXPECT_EQ(reply.find(first) != std::string::npos, c.downloaded);
  }
}

}  // namespace
}  // namespace report_server::testing
