#pragma once
// The real server over HTTP and HTTPS (the test's parameter), u1 ("secret") and u2 ("other") its
// accounts, and log-ins to it from any loopback address, with a device token or without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "server/device_token_field.h"
#include "server/http/test_certificate.h"

namespace report_server::testing {

class StrangerLoginsTest : public ReportServerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U2"});
    if (GetParam()) {
      cert_ = root() + "/cert.pem";
      key_ = root() + "/key.pem";
      tw::server::testing::WriteSelfSignedCertificate(cert_, key_);
    }
  }
  void StartServer() {
    std::vector<std::string> arguments{"--test-switches"};
    if (GetParam()) arguments.insert(arguments.end(), {"--cert", cert_, "--key", key_});
    Start({arguments});
  }
  // The reply to the account's login with the password from the address, the token sent when
  // one is given.
  std::string LogIn(const std::string& from, const std::string& password, const std::string& token = {},
                    const std::string& id = "u1") const {
    HttpClient client(server->url(GetParam()));
    client.TrustCertificate(cert_);
    client.ConnectFrom(from);
    std::map<std::string, std::string> fields{{"id", id}, {"pw", password}, {"taskid", "t1"}};
    if (!token.empty()) fields[tw::server::kDeviceTokenField] = token;
    return client.Post("client/logintask.jsp", fields);
  }
  // The device token a login's reply gives.
  static std::string TokenOf(const std::string& reply) { return PairValue(reply, tw::server::kDeviceTokenField); }
  // The stranger's address numbered n, none of them 127.0.0.1 (hers).
  static std::string Address(int n) { return "127.0." + std::to_string(10 + n / 250) + "." + std::to_string(1 + n % 250); }
  // A stranger's wrong passwords for the account, so many from each of the addresses numbered
  // from first on; answers how many were checked (not refused unchecked).
  int Stranger(int addresses, int first = 0, int each = 5, const std::string& id = "u1") const {
    int checked = 0;
    for (int address = first; address < first + addresses; ++address)
      for (int i = 0; i < each; ++i) {
        const std::string reply = LogIn(Address(address), "guess" + std::to_string(i), {}, id);
        EXPECT_EQ(ResultOf(reply), "FAIL");
        checked += MessageOf(reply) == kWrong;
      }
    return checked;
  }
  static constexpr const char* kWrong = "用户名或密码错误!";
  // Whether the message tells to wait longer than the longest wait of one client (a minute).
  static bool WaitsTheHour(const std::string& reply) {
    const std::string message = MessageOf(reply), head = "登录失败次数过多,请";
    if (message.compare(0, head.size(), head) != 0) return false;
    return std::stoi(message.substr(head.size())) > 60;
  }
  std::string cert_, key_;
};

}  // namespace report_server::testing
