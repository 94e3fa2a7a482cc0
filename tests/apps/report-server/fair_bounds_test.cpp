// Past the bound of all connections, whoever holds the most gives one up: three accounts keeping
// every connection the server allows under their sessions never shut out another account's fresh
// connection, over HTTP or HTTPS.
#include <memory>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "server/http/test_certificate.h"

namespace report_server::testing {
namespace {

class FairBoundsTest : public ReportServerTest {};

TEST_F(FairBoundsTest, AccountsHoldingEveryConnectionLeaveRoomForAFreshOne) {
  constexpr int kPerAccount = 10;
  const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
  tw::server::testing::WriteSelfSignedCertificate(cert, key);
  const std::vector<std::string> holders{"u2", "u3", "u4"};
  for (const std::string& id : holders) {
    tw::testing::ReportServerProcess::AddUser(serverRoot(), id, "pw-" + id, id);
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", id, {"U2"});
  }
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    std::vector<std::string> arguments{"--test-switches", "--connections", std::to_string(kPerAccount * 3)};
    if (https) arguments.insert(arguments.end(), {"--cert", cert, "--key", key});
    Start({arguments});
    const auto client = [&] {
      auto made = std::make_unique<HttpClient>(server->url(https));
      made->TrustCertificate(cert);
      return made;
    };
    std::vector<std::unique_ptr<HttpClient>> held;
    for (const std::string& id : holders)
      for (int n = 0; n < kPerAccount; ++n) {
        held.push_back(client());
        ASSERT_EQ(ResultOf(held.back()->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})),
                  "OK");
        // A request under the session: the connection counts against the account from now on.
        ASSERT_EQ(held.back()->Get("client/needrelogin.jsp"), "ok");
      }
    // A wrong password between: refused, and its connection ends.
    auto stranger = client();
    EXPECT_EQ(ResultOf(Login(*stranger, "t1", "wrong")), "FAIL");
    auto fresh = client();
    ASSERT_EQ(ResultOf(Login(*fresh)), "OK");
    const FilePart pkg{"pkg", "U1.NDT", "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\nfigures " + std::to_string(https)};
    EXPECT_EQ(ResultOf(fresh->Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)), "OK");
    EXPECT_EQ(fresh->Connections(), 1);
    // The holders are still served, on their kept connections or on new ones.
    for (const auto& each : held) EXPECT_EQ(each->Get("client/needrelogin.jsp"), "ok");
  }
}

}  // namespace
}  // namespace report_server::testing
