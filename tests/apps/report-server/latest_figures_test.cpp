// A unit's download answers the latest figures of every report the server holds for the unit and
// period: a client sends only the reports it changed, so each report comes from the newest
// package that carries it, on the single download, the download job and in a batch. The answer
// is one data package whose head names the unit's latest package, which an upload built over it
// names as the package it saw.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/report-server/figure_packages.h"
#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

class LatestFiguresTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    Start();
    client = NewClient();
    Login(*client);
  }
  std::string Upload(const std::string& package, const std::string& seen = {}) {
    const FilePart pkg{"pkg", "U.NDT", package};
    std::map<std::string, std::string> fields{{"taskid", "t1"}};
    if (!seen.empty()) fields["seenmd5"] = seen;
    return ResultOf(client->Post("client/uploaddata.jsp", fields, &pkg));
  }
  std::unique_ptr<HttpClient> client;
};

TEST_F(LatestFiguresTest, EveryReportComesFromTheNewestPackageThatCarriesIt) {
  // The month whole (compressed), then the staff numbers alone with the unit's details, twice;
  // another unit meanwhile.
  const std::string whole = Zipped("U1", {Info("Dongfang"), Balance("150000"), Staff("86,\r\n")});
  const std::string staff = Plain("U1", {Info("Dongfang Co"), Staff("87,\r\n")});
  const std::string again = Plain("U1", {Info("Dongfang Ltd"), Staff("88,\r\n")});
  ASSERT_EQ(Upload(whole), "OK");
  ASSERT_EQ(Upload(Plain("U2", {Info("Xibei"), Balance("7"), Staff("3,\r\n")})), "OK");
  ASSERT_EQ(Upload(staff, Md5(whole)), "OK");
  ASSERT_EQ(Upload(again, Md5(staff)), "OK");

  // The balance sheet of the whole month, the details and staff numbers of the last package, in
  // the order the month gave them, under the last package's head that names it.
  const std::string head = Head("U1", "txt");
  const std::string expected =
      head.substr(0, head.find("</head>")) + "latestmd5=" + Lower(Md5(again)) + "\r\n</head>\r\n" +
      "<structure>\r\n" + Info("").entry + Balance("").entry + Staff("").entry + "</structure>\r\n" +
      "<data>\r\n<user id=U1 name=U1 bbq=202601 type=0>\r\n" + Info("Dongfang Ltd").element +
      Balance("150000").element + Staff("88,\r\n").element + "</user>\r\n</data>\r\n";
  struct Path {
    const char* name;
    std::string path;
    std::map<std::string, std::string> fields;
  } paths[] = {
      {"single download", "client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}}},
      {"download job", "client/downloaddata.do", {{"act", "download"}, {"taskid", "t1"}, {"users", "U1,0"}, {"bbq", "202601"}}},
      {"no unit named: the account's latest", "client/downloaddata.jsp", {{"taskid", "t1"}, {"bbq", "202601"}}},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(PackageOf(client->Post(p.path, p.fields)), expected);
  }

  // In a batch each unit comes with its latest figures; the merged head names no one package.
  const std::string batch = PackageOf(client->Post(
      "client/downloaddata.do",
      {{"act", "download"}, {"taskid", "t1"}, {"downtype", "bbhparam"}, {"params", "U1,0\r\nU2,0"}, {"bbq", "202601"}}));
  const std::string u1 = expected.substr(expected.find("<user "), expected.find("</data>") - expected.find("<user "));
  EXPECT_NE(batch.find(u1), std::string::npos) << batch;
  EXPECT_NE(batch.find("<user id=U2"), std::string::npos) << batch;
  EXPECT_EQ(batch.find("latestmd5"), std::string::npos) << batch;

  // An upload built over the answer names the package its head names: it is the unit's latest.
  EXPECT_EQ(Upload(Plain("U1", {Info("Dongfang"), Staff("89,\r\n")}), Lower(Md5(again))), "OK");
}

TEST_F(LatestFiguresTest, ALatestPackageThatCarriesEveryReportIsAnsweredAsStored) {
  const std::string staff = Plain("U1", {Info("Dongfang"), Staff("87,\r\n")});
  const std::string whole = Zipped("U1", {Info("Dongfang"), Balance("150000"), Staff("88,\r\n")});
  ASSERT_EQ(Upload(staff), "OK");
  ASSERT_EQ(Upload(whole, Md5(staff)), "OK");
  EXPECT_EQ(PackageOf(client->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}})),
            whole);
}

// A report the server holds that cannot be gathered (the package that carries it emptied, cut,
// or unreadable) fails the download on every road with a message that names it; nothing else is
// answered in its place.
TEST_F(LatestFiguresTest, AReportThatCannotBeGatheredFailsTheDownloadNamingIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::string whole = Zipped("U1", {Info("Dongfang"), Balance("150000"), Staff("86,\r\n")});
  const std::string staff = Plain("U1", {Info("Dongfang Co"), Staff("87,\r\n")});
  ASSERT_EQ(Upload(whole), "OK");
  ASSERT_EQ(Upload(staff, Md5(whole)), "OK");
  const std::string older = serverRoot() + "/received/1-U.NDT", latest = serverRoot() + "/received/2-U.NDT";
  ASSERT_EQ(ReadFile(older), whole);
  struct Case {
    const char* name;
    std::string file, contents, unreadable, names;
  } cases[] = {
      {"the older package emptied", older, "", "", "ZCFZ"},
      {"the older package cut", older, whole.substr(0, whole.size() / 2), "", "ZCFZ"},
      {"the older package unreadable", older, whole, "received/1-U.NDT", "ZCFZ"},
      {"the latest package cut", latest, staff.substr(0, staff.size() - 40), "", "XXB"},
      {"the latest package unreadable", latest, staff, "received/2-U.NDT", "XXB"},
  };
  struct Road {
    const char* name;
    std::string path;
    std::map<std::string, std::string> fields;
  } roads[] = {
      {"single download", "client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}}},
      {"download job", "client/downloaddata.do", {{"act", "download"}, {"taskid", "t1"}, {"users", "U1,0"}, {"bbq", "202601"}}},
      {"batch", "client/downloaddata.do",
       {{"act", "download"}, {"taskid", "t1"}, {"downtype", "bbhparam"}, {"params", "U1,0"}, {"bbq", "202601"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kept = ReadFile(c.file);
    std::ofstream(c.file, std::ios::binary | std::ios::trunc) << c.contents;
    if (!c.unreadable.empty()) {
      client.reset();
      server->Stop();
      Start({{"--test-switches"}, 0, {}, {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_FAIL_READ", c.unreadable}}});
      client = NewClient();
      Login(*client);
    }
    for (const Road& road : roads) {
      SCOPED_TRACE(road.name);
      const std::string reply = client->Post(road.path, road.fields);
      EXPECT_EQ(ResultOf(reply), "FAIL") << reply;
      EXPECT_NE(reply.find("服务器无法读取报表:"), std::string::npos) << reply;
      EXPECT_NE(reply.find(c.names), std::string::npos) << reply;
    }
    std::ofstream(c.file, std::ios::binary | std::ios::trunc) << kept;
    if (!c.unreadable.empty()) {
      client.reset();
      server->Stop();
      Start();
      client = NewClient();
      Login(*client);
    }
  }
  // Whole again, the figures come back.
  EXPECT_NE(PackageOf(client->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}, {"bbq", "202601"}}))
                .find("150000"),
            std::string::npos);
}

}  // namespace
}  // namespace report_server::testing
