// An account file the server cannot read for a moment (no file descriptor left) tells nothing of
// the password: on every road (a session's request, with or without a body, and every login
// path) the request is refused with an error the person sees, and no session of the account ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "apps/report-server/report_server_fixture.h"
#include "support/no_free_descriptor.h"

namespace report_server::testing {
namespace {

class UnreadableAccountTest : public ReportServerTest {};

TEST_F(UnreadableAccountTest, IsRefusedOnEveryRoadAndEndsNoSession) {
  struct Road {
    const char* path;
    std::map<std::string, std::string> fields;
    bool withSession;  // else a login of the account on a connection without its cookie
  };
  const Road roads[] = {
      {"client/getlogininfo.jsp", {}, true},
      {"client/getlogininfo.jsp", {{"taskid", "t1"}, {"bbhid", "U1"}}, true},  // a body the room weighs
      {"client/needrelogin.jsp", {}, true},
      {"client/listtask.jsp", {{"id", "u1"}, {"pw", "secret"}}, true},
      {"client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}}, false},
      {"client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}}, false},
      {"client/listtask.jsp", {{"id", "u1"}, {"pw", "secret"}}, false},
      {"client/listcodes.do", {{"id", "u1"}, {"pwd", "secret"}, {"op", "listall"}}, true},
      {"client/listcodes.do", {{"id", "u1"}, {"pwd", "secret"}, {"op", "listall"}}, false},
  };
  Start();
  for (const Road& road : roads) {
    SCOPED_TRACE(std::string(road.path) + (road.withSession ? " with a session" : " logging in"));
    auto alice = NewClient();
    ASSERT_EQ(ResultOf(Login(*alice)), "OK");
    // The connection the request rides is open before the server runs out of descriptors.
    auto stranger = NewClient();
    ASSERT_EQ(stranger->Get("client/needrelogin.jsp"), "need");
    HttpClient& asking = road.withSession ? *alice : *stranger;
    // The account's file is read again (the server keeps its credential while the file is
    // the same).
    ASSERT_EQ(utimensat(AT_FDCWD, (serverRoot() + "/accounts/u1.txt").c_str(), nullptr, 0), 0);
    std::string reply;
    {
      tw::testing::NoFreeDescriptor full(server->pid());
      if (!full.held()) GTEST_SKIP() << "the server's open-file limit cannot be lowered here";
      reply = asking.Post(road.path, road.fields);
    }
    EXPECT_EQ(ResultOf(reply), "FAIL") << reply;
    EXPECT_NE(MessageOf(reply), "未登录或登录已超时!");
    EXPECT_NE(MessageOf(reply), "用户名或密码错误!");
    if (road.withSession) {
      EXPECT_EQ(MessageOf(reply), "无法读取账户信息,请稍后再试!");
    }
    const std::string info = alice->Post("client/getlogininfo.jsp", {{"taskid", "t1"}});
    EXPECT_EQ(ResultOf(info), "OK") << MessageOf(info);
  }
}

}  // namespace
}  // namespace report_server::testing
