// A balance run's query answers only what its account reaches: a1 reports for U1 in t1 and has
// no unit in t2; b2 reports for U1 and U2 in t1. The balanced packages of both tasks hold U2's
// records.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "apps/report-server/figure_packages.h"
#include "apps/report-server/report_server_fixture.h"
#include "server/http/test_certificate.h"

namespace report_server::testing {
namespace {

class BalanceReachTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    for (const char* id : {"a1", "b2"})
      tw::testing::ReportServerProcess::AddUser(serverRoot(), id, std::string("pw-") + id, id);
    WriteLocal("server/tasks/t2/task.txt", "caption=Yearly\r\nguid=G-2\r\nmajorVersion=1\r\n");
    WriteLocal("server/units/t1/a1.txt", "U1\tOne\t0\t\r\n");
    WriteLocal("server/units/t1/b2.txt", "U1\tOne\t0\t\r\nU2\tTwo\t0\t\r\n");
    WriteLocal("server/units/t2/b2.txt", "U2\tTwo\t0\t\r\n");
    WriteLocal("server/balance/t1.NDT", Head("U1", "txt") + Body({{"U1", {Balance("111")}}, {"U2", {Balance("222")}}}));
    WriteLocal("server/balance/t2.NDT", Head("U2", "txt") + Body({{"U2", {Balance("2022")}}}));
    Start();
  }
  std::unique_ptr<HttpClient> LoginAs(const std::string& id) {
    auto client = std::make_unique<HttpClient>(server->url(https_));
    client->TrustCertificate(cert_);
    EXPECT_EQ(ResultOf(client->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})), "OK");
    return client;
  }
  // A run started on the unit's package in t1, and its query with the fields given.
  std::string Query(HttpClient& client, const std::map<std::string, std::string>& fields) {
    const FilePart sent{"ndtData", "U1.NDT", Head("U1", "txt") + Body({{"U1", {Balance("1")}}})};
    const std::string started = client.Post("client/balance.do", {{"act", "getdata"}, {"taskid", "t1"}, {"bbh", "U1"}}, &sent);
    const size_t at = started.find("processguid=");
    EXPECT_NE(at, std::string::npos) << started;
    if (at == std::string::npos) return started;
    std::map<std::string, std::string> query = fields;
    query["act"] = "query";
    query["processguid"] = started.substr(at + 12, 38);
    return client.Post("client/balance.do", query);
  }
  bool https_ = false;
  std::string cert_;
};

TEST_F(BalanceReachTest, AQueryAnswersOnlyWhatItsAccountReaches) {
  auto a1 = LoginAs("a1");
  auto b2 = LoginAs("b2");
  struct Case {
    const char* what;
    HttpClient* client;
    std::map<std::string, std::string> fields;
    const char* result;
    std::vector<std::string> carried, left;
  } cases[] = {
      {"another task, no unit", a1.get(), {{"taskid", "t2"}}, "FAIL", {}, {"2022,", "222,"}},
      {"another task, its own unit", a1.get(), {{"taskid", "t2"}, {"bbh", "U1"}}, "FAIL", {}, {"2022,"}},
      {"its task and unit", a1.get(), {{"taskid", "t1"}, {"bbh", "U1"}}, "OK", {"id=U1 ", "111,"}, {"id=U2 ", "222,"}},
      {"its task, no unit", a1.get(), {{"taskid", "t1"}}, "OK", {"111,"}, {"222,"}},
      {"an account reaching both", b2.get(), {{"taskid", "t1"}, {"bbh", "U1"}}, "OK", {"111,", "222,"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string reply = Query(*c.client, c.fields);
    EXPECT_EQ(ResultOf(reply), c.result) << reply;
    for (const std::string& text : c.carried) EXPECT_NE(reply.find(text), std::string::npos) << text << "\n" << reply;
    for (const std::string& text : c.left) EXPECT_EQ(reply.find(text), std::string::npos) << text << "\n" << reply;
    EXPECT_EQ(reply.find("latestmd5"), std::string::npos) << reply;
  }
}

// A balanced file kept as two whole packages one after the other, each with its own head (a
// unit's, then another unit's): each is judged, over HTTP and HTTPS, at the default bounds and
// at fewer connections. An account reaching only the first unit hears only its figures.
TEST_F(BalanceReachTest, EachPackageOfABalancedFileIsJudged) {
  WriteLocal("server/balance/t1.NDT", Head("U1", "txt") + Body({{"U1", {Balance("111")}}}) + Head("U2", "txt") +
                                          Body({{"U2", {Balance("222")}}}));
  cert_ = root() + "/cert.pem";
  const std::string key = root() + "/key.pem";
  tw::server::testing::WriteSelfSignedCertificate(cert_, key);
  for (const bool https : {false, true})
    for (const char* connections : {"", "1024"}) {
      SCOPED_TRACE(std::string(https ? "https" : "http") + " connections " + connections);
      std::vector<std::string> arguments{"--test-switches"};
      if (*connections) arguments.insert(arguments.end(), {"--connections", connections});
      if (https) arguments.insert(arguments.end(), {"--cert", cert_, "--key", key});
      server.reset();
      Start({arguments});
      https_ = https;
      auto a1 = LoginAs("a1");
      auto b2 = LoginAs("b2");
      const std::string reached = Query(*a1, {{"taskid", "t1"}, {"bbh", "U1"}});
      EXPECT_EQ(ResultOf(reached), "OK") << reached;
      EXPECT_NE(reached.find("111,"), std::string::npos) << reached;
      EXPECT_EQ(reached.find("222,"), std::string::npos) << reached;
      EXPECT_EQ(reached.find("id=U2 "), std::string::npos) << reached;
      const std::string both = Query(*b2, {{"taskid", "t1"}, {"bbh", "U1"}});
      EXPECT_EQ(ResultOf(both), "OK") << both;
      EXPECT_NE(both.find("111,"), std::string::npos) << both;
      EXPECT_NE(both.find("222,"), std::string::npos) << both;
    }
}

}  // namespace
}  // namespace report_server::testing
