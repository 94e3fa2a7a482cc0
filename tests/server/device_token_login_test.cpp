// Her program's login keeps the device token the server gives it (per server and account, in a
// file only she may read) and sends it with its later logins, over HTTP and HTTPS: strangers'
// wrong passwords from many addresses, and at her own address, keep her out of nothing; a
// server that gives no token is logged in to as before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/report-server/http_client.h"
#include "core/exception.h"
#include "platform/inet/handles.h"
#include "platform/text/win_path.h"
#include "server/device_token_field.h"
#include "server/device_tokens.h"
#include "server/http/test_certificate.h"
#include "server/rp_server.h"
#include "server/server_fixture.h"
#include "support/scripted_http_server.h"

namespace tw::server {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class DeviceTokenLoginTest : public testing::ServerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
    if (!GetParam()) return;
    const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
    testing::WriteSelfSignedCertificate(cert, key);
    server = std::make_unique<tw::testing::ReportServerProcess>(
        serverRoot(), std::vector<std::string>{"--cert", cert, "--key", key, "--test-switches"});
    inet::detail::AcceptCertificate("127.0.0.1", static_cast<inet::INTERNET_PORT>(server->port()), ReadAll(cert));
    client->SetServerUrl(server->url(true));
    cert_ = cert;
  }
  void TearDown() override {
    inet::InternetForgetAcceptedCertificates();
    ServerTest::TearDown();
  }
  // A stranger's wrong password for the account from the address: the server's message.
  std::string Stranger(const std::string& from, const std::string& id = "u1") const {
    report_server::testing::HttpClient stranger(server->url(GetParam()));
    stranger.TrustCertificate(cert_);
    stranger.ConnectFrom(from);
    return report_server::testing::MessageOf(
        stranger.Post("client/logintask.jsp", {{"id", id}, {"pw", "guess"}, {"taskid", "t1"}}));
  }
  // Strangers spend the account's bound from 25 addresses.
  void Strangers(const std::string& id) const {
    for (int address = 0; address < 25; ++address)
      for (int i = 0; i < 5; ++i) Stranger("127.0.9." + std::to_string(1 + address), id);
  }
  // The message of a program's login failure, "" when it logged in.
  std::string LoginOf(TRpServer& program, const std::string& id, const std::string& password) const {
    try {
      program.LoginTask("t1", id, password, "");
      return {};
    } catch (const core::Exception& e) {
      return e.message();
    }
  }
  std::string cert_;
};

TEST_P(DeviceTokenLoginTest, HerProgramIsHeardAtOnceWhateverStrangersSend) {
  LoginU1();
  const std::string file = text::LocalPath(DeviceTokenFile());
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadAll(file).find("secret"), std::string::npos);
  EXPECT_FALSE(KeptDeviceToken(client->AddressKey(), "u1").empty());
  client->LoginOut();
  Strangers("u1");
  // One at her address fails until he is held back there.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Stranger("127.0.0.1"), "用户名或密码错误!") << i;
  EXPECT_EQ(Stranger("127.0.0.1"), "登录失败次数过多,请1秒后再试!");
  // A later start of her program, at her address.
  TRpServer later;
  later.SetServerUrl(client->ServerUrl());
  EXPECT_EQ(LoginOf(later, "u1", "secret"), "");
  EXPECT_FALSE(later.NeedRelogin());
  // Her token is no token of another account on this machine: that one is refused unchecked.
  Strangers("u2");
  TRpServer other;
  other.SetServerUrl(client->ServerUrl());
  EXPECT_EQ(LoginOf(other, "u2", "other").rfind("登录失败次数过多,请", 0), 0u);
}

// A server that gives no token (an older one) is logged in to as before: nothing is kept for
// it, no token is sent to it, and the one another server gave stays.
TEST_P(DeviceTokenLoginTest, AServerThatGivesNoTokenIsLoggedInToAsBefore) {
  LoginU1();
  const std::string given = KeptDeviceToken(client->AddressKey(), "u1");
  ASSERT_FALSE(given.empty());
  tw::testing::ScriptedHttpServer older([](const tw::testing::ScriptedHttpServer::Request& r) {
    if (r.path == "/client/getlogininfo.jsp")
      return tw::testing::ScriptedHttpServer::Answer{tw::testing::ScriptedHttpServer::Reply("OK", {}, "id=u1\r\n")};
    return tw::testing::ScriptedHttpServer::Answer{tw::testing::ScriptedHttpServer::Reply("OK")};
  });
  TRpServer program;
  program.SetServerUrl(older.url());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(LoginOf(program, "u1", "secret"), "") << i;
  for (const auto& request : older.Requests()) EXPECT_FALSE(request.Has(kDeviceTokenField)) << request.path;
  EXPECT_EQ(KeptDeviceToken(program.AddressKey(), "u1"), "");
  EXPECT_EQ(KeptDeviceToken(client->AddressKey(), "u1"), given);
}

INSTANTIATE_TEST_SUITE_P(Plain, DeviceTokenLoginTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, DeviceTokenLoginTest, ::testing::Values(true));

}  // namespace
}  // namespace tw::server
