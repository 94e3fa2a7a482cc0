// Account files changed on the root of a running server count at once, and what holds secrets
// is its owner's only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"
#include "support/test_paths.h"

namespace report_server::testing {
namespace {

class AccountChangesTest : public ReportServerTest {};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(AccountChangesTest, APasswordChangedOnARunningServerCountsAtOnceAndEndsTheAccountsSessions) {
  Start();
  auto first = NewClient(), second = NewClient();
  ASSERT_EQ(ResultOf(Login(*first)), "OK");
  ASSERT_EQ(ResultOf(Login(*second)), "OK");
  const std::map<std::string, std::string> lockU1{{"taskid", "t1"}, {"bbq", "202601--"}, {"bbhs", "U1"}, {"lock", "true"}};
  ASSERT_EQ(ResultOf(first->Post("client/lockdata.jsp", lockU1)), "OK");
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u1", "changed", "Alice");
  // Both sessions opened under the old password are over, on every path.
  EXPECT_EQ(first->Get("client/needrelogin.jsp"), "need");
  EXPECT_EQ(MessageOf(second->Post("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", "U1"}})), "未登录或登录已超时!");
  EXPECT_EQ(MessageOf(second->Post("client/lockdata.jsp", lockU1)), "未登录或登录已超时!");
  auto fresh = NewClient();
  EXPECT_EQ(MessageOf(Login(*fresh, "t1", "secret")), "用户名或密码错误!");
  EXPECT_EQ(ResultOf(Login(*fresh, "t1", "changed")), "OK");
  EXPECT_EQ(fresh->Get("client/needrelogin.jsp"), "ok");
  // The lock of an ended session is free again.
  EXPECT_EQ(ResultOf(fresh->Post("client/lockdata.jsp", lockU1)), "OK");
}

TEST_F(AccountChangesTest, WhatHoldsSecretsIsTheOwnersOnlyWhateverTheUmask) {
  const mode_t old = umask(0);
  tw::testing::ReportServerProcess::AddUser(root() + "/fresh", "a1", "pw", "A");
  // A root begun by publishing a task is the owner's only too.
  const auto published = tw::testing::ReportServerProcess::Run(
      {"--root", root() + "/published", "--add-task", std::string(TW_FIXTURES_DIR) + "/task29"});
  ASSERT_EQ(published.exitCode, 0) << published.err;
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "a2", "pw", "B");
  Start();
  auto client = NewClient();
  ASSERT_EQ(ResultOf(Login(*client)), "OK");
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "a3", "pw", "C");
  umask(old);
  EXPECT_EQ(ModeOf(root() + "/fresh"), 0700u);
  EXPECT_EQ(ModeOf(root() + "/published"), 0700u);
  EXPECT_EQ(ModeOf(root() + "/fresh/accounts/a1.txt"), 0600u);
  EXPECT_EQ(ModeOf(serverRoot()), 0700u);
  EXPECT_EQ(ModeOf(serverRoot() + "/index.db"), 0600u);
  for (const char* id : {"u1", "a2", "a3"}) EXPECT_EQ(ModeOf(serverRoot() + "/accounts/" + id + ".txt"), 0600u) << id;
  // The index holds no account's hash.
  const std::string account = ReadFile(serverRoot() + "/accounts/u1.txt");
  const size_t hash = account.find("hash=");
  ASSERT_NE(hash, std::string::npos);
  EXPECT_EQ(ReadFile(serverRoot() + "/index.db").find(account.substr(hash + 5, 64)), std::string::npos);
}

}  // namespace
}  // namespace report_server::testing
