#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "core/exception.h"
#include "server/server_fixture.h"

namespace tw::server {
namespace {

using testing::ServerTest;

class CellValueTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    WriteLocal("server/cellvalues/G-1.2.txt",
               "cl=A->V1;userid=0101;btype=0;bbq=2026----\t12.5\r\n"
               "cl=A->C2;userid=0101;btype=0;bbq=2026----\t北京\\t市\r\n");
  }
};

TEST_F(CellValueTest, EachRequestLineGetsItsReplyLine) {
  LoginU1();
  std::vector<std::string> values;
  ASSERT_TRUE(client->ListCellValue("G-1.2", "2026", {
      "cl=A->C2;userid=0101;btype=0;bbq=2026----",
      "cl=A->V9;userid=0101;btype=0;bbq=2026----",
      "cl=A->V1;userid=0101;btype=0;bbq=2026----"}, "0101", "0", &values));
  EXPECT_EQ(values, (std::vector<std::string>{"北京\\t市", "", "12.5"}));
}

TEST_F(CellValueTest, AnEmptyRequestListSendsNothing) {
  // Not logged in: a request would be refused, so false without an error shows nothing went.
  std::vector<std::string> values{"stale"};
  EXPECT_FALSE(client->ListCellValue("G-1.2", "2026", {}, "0101", "0", &values));
  EXPECT_TRUE(values.empty());
}

TEST_F(CellValueTest, FailuresCarryTheirMessages) {
  struct Case {
    bool login;
    const char* switchFields;
    const char* message;
  } cases[] = {
      {false, "clear=1", "未登录或登录已超时!"},
      {true, "status=500", "下载数据出错原因:"},
      {true, "busy=true", "net busy!"},
  };
  for (const Case& c : cases) {
    client->SetServerUrl(server->url());
    if (c.login) LoginU1();
    server->SetSwitch("client/listcellvalue.jsp", "clear=1");
    server->SetSwitch("client/listcellvalue.jsp", c.switchFields);
    std::vector<std::string> values;
    try {
      client->ListCellValue("G-1.2", "2026", {"cl=A->V1"}, "0101", "0", &values);
      ADD_FAILURE() << c.switchFields << " taken as success";
    } catch (const core::Exception& e) {
      EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << c.switchFields << ": " << e.message();
    }
    client->LoginOut();
  }
}

TEST_F(CellValueTest, ABusyMainSessionLeavesTheRequestToAFreshOne) {
  LoginU1();
  // The server holds the main session's request until the test lets it go.
  server->SetSwitch("client/needrelogin.jsp", "hold=true");
  std::thread slow([&] { client->NeedRelogin(); });
  while (!client->IsBusy()) usleep(1000);
  std::vector<std::string> values;
  const bool listed = client->ListCellValue("G-1.2", "2026", {"cl=A->V1;userid=0101;btype=0;bbq=2026----"},
                                            "0101", "0", &values);
  const bool stillBusy = client->IsBusy();
  server->SetSwitch("client/needrelogin.jsp", "hold=false");
  slow.join();
  ASSERT_TRUE(listed);
  EXPECT_EQ(values, std::vector<std::string>{"12.5"});
  EXPECT_TRUE(stillBusy);  // answered while the main session still waits
}

}  // namespace
}  // namespace tw::server
