#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/fake_progress.h"
#include "core/string_map.h"
#include "server/http/http_session.h"
#include "server/rp_server.h"
#include "server/server_fixture.h"

namespace tw::server {
namespace {

using testing::ServerTest;

// A server that takes connections and never answers: the listening socket is never accepted
// from, so the system takes the connection and the request, and no answer ever comes.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 8) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The wait view shows a moment into the login check and its cancel ends the check with the
// user's cancel (never "no new login needed", which would send the submission on); the view is
// hidden again.
TEST(ServerWaitTest, TheLoginCheckOfAServerThatNeverAnswersEndsWithTheCancel) {
  SilentServer silent;
  TRpServer server;
  server.SetServerUrl(silent.Url());
  int shown = 0, hidden = 0;
  const THttpSession::TWaitView previous = THttpSession::SetWaitView([&](bool waiting, std::function<void()> cancel) {
    if (!waiting) {
      ++hidden;
      return;
    }
    ++shown;
    cancel();
  });
  std::string message = "(none)";
  try {
    server.NeedRelogin();
  } catch (const std::exception& e) {
    message = e.what();
  }
  THttpSession::SetWaitView(previous);
  EXPECT_EQ(message, core::kCancelMessage);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
}

TEST_F(ServerTest, LoginReadsTheUserAndLogoutEndsTheSession) {
  LoginU1();
  EXPECT_TRUE(client->LoggedIn());
  EXPECT_EQ(client->UserId(), "u1");
  EXPECT_EQ(client->UserName(), "Alice");
  EXPECT_EQ(client->TaskId(), "t1");
  EXPECT_EQ(client->LoginMap().getValueDef("name", ""), "Alice");
  EXPECT_FALSE(client->LoginMap().exists("pw"));
  EXPECT_FALSE(client->NeedRelogin());

  client->LoginOut();
  EXPECT_FALSE(client->LoggedIn());
  EXPECT_TRUE(client->NeedRelogin());
  // After a timeout the same login comes back with the same task and user.
  client->Relogin();
  EXPECT_TRUE(client->LoggedIn());
  EXPECT_FALSE(client->NeedRelogin());
  EXPECT_EQ(client->TaskId(), "t1");
  EXPECT_EQ(client->UserId(), "u1");
}

// The login information is asked with the task stored before; the task of the login is stored
// after it.
// Two servers of one process (two controls) keep their logins apart: ending one never ends
// the other's, and a copy for a background job works in the login it was copied from.
TEST_F(ServerTest, EachServerKeepsItsOwnLogin) {
  LoginU1();
  auto other = std::make_unique<TRpServer>();
  other->SetServerUrl(server->url());
  other->LoginTask("t1", "u1", "secret", "");
  EXPECT_NE(other->Session().CookiesFor(server->url()), client->Session().CookiesFor(server->url()));
  auto copy = std::make_unique<TRpServer>();
  copy->SetServerUrl(server->url());
  copy->TakeLoginInformation(*other);
  EXPECT_FALSE(copy->NeedRelogin());
  other.reset();  // logs out
  EXPECT_TRUE(copy->NeedRelogin());
  EXPECT_FALSE(client->NeedRelogin());
}

TEST_F(ServerTest, LoginStoresItsTaskAfterTheLoginInformation) {
  LoginU1();
  THttpSession& session = client->Session();
  const auto previous = session.OnBeforeSend;
  std::vector<std::string> sent;
  session.OnBeforeSend = [&](THttpSession* s) {
    sent.push_back(s->Request().Form().EncodeFields());
    if (previous) previous(s);
  };
  client->LoginTask("t2", "u1", "secret", "");
  session.OnBeforeSend = previous;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find("taskid=t2"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("taskid=t1"), std::string::npos) << sent[1];
  EXPECT_EQ(client->TaskId(), "t2");
}

TEST_F(ServerTest, AProgressDisplayFollowsSendingAndReceiving) {
  core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress());
  client->SetProgress(progress);
  LoginU1();
  client->SetProgress(nullptr);
  ASSERT_EQ(progress->logs.size(), 4u);  // login, then the login information
  EXPECT_EQ(progress->logs[0], "正在发送请求...");
  EXPECT_EQ(progress->logs[1], "正在接收请求结果...");
  EXPECT_EQ(progress->max[0], 100);
}

TEST_F(ServerTest, WrongPasswordFailsWithTheServersMessage) {
  try {
    client->LoginTask("t1", "u1", "wrong", "");
    FAIL() << "login succeeded";
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "用户名或密码错误!");
  }
  EXPECT_FALSE(client->LoggedIn());
}

TEST_F(ServerTest, PasswordTravelsInTheBodyNotInTheUrl) {
  server->SetSwitch("_test/echo", "clear=1");
  THttpSession& session = client->Session();
  session.Request().AddField("pw", "secret");
  session.Request().SetMethod("POST");
  std::string reply = session.requestPageStr(server->url() + "_test/echo");
  EXPECT_NE(reply.find("method=POST"), std::string::npos);
  EXPECT_NE(reply.find("pw=secret"), std::string::npos);
}

TEST_F(ServerTest, LoginInformationWithoutSessionNamesTheCookie) {
  try {
    client->GetLoginInfo("TWSESSIONID", "stale", "", "", false);
    FAIL() << "login information without a session";
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "未登录或登录已超时!");
  }
}

}  // namespace
}  // namespace tw::server
