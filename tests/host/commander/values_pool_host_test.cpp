// The commander as host of the values pool's background jobs: the copy of the server a job
// works with is the logged-in server in all it holds, and reaches the server on its own.
#include "host/commander/values_pool_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/string_map.h"
#include "host/commands/server_fixture.h"
#include "server/rp_server.h"
#include "server/values/values_pool_host.h"

namespace tw::host::testing {
namespace {

using ValuesPoolHostTest = TaskOnServerTest;

TEST_F(ValuesPoolHostTest, TheJobsCopyOfTheServerHoldsWhatTheServerHolds) {
  server::TRpServer& s = c->Server();
  s.SetDatasetName("extra");
  s.SetDownloadSourcePath("client/elsewhere.jsp");
  s.SetProxyPort(3128);
  ASSERT_GT(s.LoginMap().count(), 0);

  std::unique_ptr<server::TRpServer> copy = c->PoolHost().CloneServer();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ServerUrl(), s.ServerUrl());
  EXPECT_EQ(copy->Secure(), s.Secure());
  EXPECT_EQ(copy->ProxyPort(), 3128);
  EXPECT_EQ(copy->TaskId(), s.TaskId());
  EXPECT_EQ(copy->UserType(), s.UserType());
  EXPECT_EQ(copy->UserName(), "Alice");
  EXPECT_EQ(copy->UserTitle(), s.UserTitle());
  EXPECT_EQ(copy->Department(), s.Department());
  EXPECT_EQ(copy->LoginMap().tostring(), s.LoginMap().tostring());
  EXPECT_EQ(copy->DatasetName(), "extra");
  EXPECT_EQ(copy->CurrentUnitId(), s.CurrentUnitId());
  EXPECT_EQ(copy->CurrentUnitType(), s.CurrentUnitType());
  EXPECT_EQ(copy->DownloadSourcePath(), "client/elsewhere.jsp");

  // The copy works in the same login.
  std::filesystem::create_directories(serverRoot + "/xxb");
  std::ofstream(serverRoot + "/xxb/" + kRoadId + ".txt") << "check;202405--;U1;0\tyes\n";
  EXPECT_EQ(copy->Query("client/queryxxb.do?taskid=" + kRoadId + "&action=check&bbq=202405--&userid=U1&btype=0", true),
            "yes");
}

}  // namespace
}  // namespace tw::host::testing
