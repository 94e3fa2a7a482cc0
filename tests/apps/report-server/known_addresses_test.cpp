// A stranger's wrong passwords for her account, from many addresses, through the real server
// over HTTP and HTTPS: she is heard where she logged in before, also after a restart of the
// server, and at an address new to her after at most a short wait.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "server/http/test_certificate.h"

namespace report_server::testing {
namespace {

class KnownAddressesTest : public ReportServerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    if (GetParam()) {
      cert_ = root() + "/cert.pem";
      key_ = root() + "/key.pem";
      tw::server::testing::WriteSelfSignedCertificate(cert_, key_);
    }
    StartServer();
  }
  void StartServer() {
    std::vector<std::string> arguments{"--test-switches"};
    if (GetParam()) arguments.insert(arguments.end(), {"--cert", cert_, "--key", key_});
    Start({arguments});
  }
  // The reply to u1's login with the password from the address.
  std::string LogIn(const std::string& from, const std::string& password) const {
    HttpClient client(server->url(GetParam()));
    client.TrustCertificate(cert_);
    client.ConnectFrom(from);
    return client.Post("client/logintask.jsp", {{"id", "u1"}, {"pw", password}, {"taskid", "t1"}});
  }
  // A stranger's 110 wrong passwords for u1 from 22 addresses, five from each.
  void Stranger() const {
    for (int address = 0; address < 22; ++address)
      for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ResultOf(LogIn("127.0.9." + std::to_string(1 + address), "guess" + std::to_string(i))), "FAIL")
            << address << " " << i;
  }
  std::string cert_, key_;
};

TEST_P(KnownAddressesTest, AStrangersFailuresKeepHerOutOfNoAddress) {
  ASSERT_EQ(ResultOf(LogIn("127.0.0.1", "secret")), "OK");
  ASSERT_NO_FATAL_FAILURE(Stranger());
  // At her desk she may mistype as ever; at an address new to her she is heard too.
  EXPECT_EQ(MessageOf(LogIn("127.0.0.1", "typo")), "用户名或密码错误!");
  EXPECT_EQ(ResultOf(LogIn("127.0.0.1", "secret")), "OK");
  EXPECT_EQ(ResultOf(LogIn("127.0.5.5", "secret")), "OK");
  // After a restart her desk is still known: her mistypes there are hers to make.
  server->Stop();
  StartServer();
  ASSERT_NO_FATAL_FAILURE(Stranger());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MessageOf(LogIn("127.0.0.1", "typo")), "用户名或密码错误!") << i;
  EXPECT_EQ(ResultOf(LogIn("127.0.0.1", "secret")), "OK");
  // Past the bound, an address she never used has one free failure and then a short wait.
  EXPECT_EQ(MessageOf(LogIn("127.0.6.6", "typo")), "用户名或密码错误!");
  EXPECT_EQ(MessageOf(LogIn("127.0.6.6", "secret")), "登录失败次数过多,请1秒后再试!");
}

INSTANTIATE_TEST_SUITE_P(Plain, KnownAddressesTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, KnownAddressesTest, ::testing::Values(true));

}  // namespace
}  // namespace report_server::testing
