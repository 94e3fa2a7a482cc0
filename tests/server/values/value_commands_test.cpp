// The command bodies hosts run for the values pool, against the loopback server.
#include "server/values/value_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "server/server_fixture.h"
#include "server/values/value_keys.h"
#include "support/raised_message.h"

namespace tw::server {
namespace {

using ValueCommandsTest = testing::ServerTest;

TEST_F(ValueCommandsTest, ServerValuesLoginInformationAndChildSumsAnswerLineByLine) {
  WriteLocal("server/servervalues/T.1.txt", "a=1;b c\t甲\r\nx&y\t乙\r\n");
  WriteLocal("server/logininfs/u1.txt", "dept\t财务部\r\n");
  WriteLocal("server/sumchild/T.1.txt", SumChildKey("JB", "A1", "") + "\t12.5\r\n");
  LoginU1();
  // Options travel percent-encoded, one a line; an unknown one answers an empty line.
  const std::string options = PercentEncodeOption("a=1;b c") + "\r\n" +
                              PercentEncodeOption("x&y") + "\r\n" + PercentEncodeOption("?") + "\r\n";
  EXPECT_EQ(GetServerValuesCommand(*client, PoolParameterText("T.1", "202405--", "U1", "0", options)),
            "甲\r\n乙\r\n");
  EXPECT_EQ(GetLoginInfsCommand(*client, PoolParameterText("T.1", "202405--", "U1", "0", "dept\r\nname\r\n")),
            "财务部\r\nAlice");
  EXPECT_EQ(SumChildCommand(*client, PoolParameterText("T.1", "202405--", "U1", "0",
                                                      SumChildKey("JB", "A1", "") + "\r\n")),
            "12.5\r\n");
  // A refused request: server values raise the message, login information answers nothing.
  server->SetSwitch("client/queryserverinfo.do", "status=500");
  server->SetSwitch("client/querylogininfs.do", "status=500");
  EXPECT_FALSE(tw::testing::RaisedMessage([&] {
                 GetServerValuesCommand(*client, PoolParameterText("T.1", "", "", "", "a"));
               }).empty());
  EXPECT_EQ(GetLoginInfsCommand(*client, PoolParameterText("T.1", "", "", "", "dept")), "");
}

}  // namespace
}  // namespace tw::server
