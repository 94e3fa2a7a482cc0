// Her program against the real report server while strangers try her password from many
// addresses and from her own: started again on her computer, it logs her in at once with the
// device token it kept from her login before, and the token is in no other file of its folder
// (its log among them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "apps/report-server/http_client.h"
#include "core/plugin_folder.h"
#include "host/commands/server_fixture.h"
#include "platform/text/win_path.h"
#include "server/device_tokens.h"
#include "server/rp_server.h"

namespace tw::host::testing {
namespace {

// A stranger's wrong password for u1 from the address: the server's message.
std::string Stranger(const std::string& url, const std::string& from) {
  report_server::testing::HttpClient stranger(url);
  stranger.ConnectFrom(from);
  return report_server::testing::MessageOf(
      stranger.Post("client/logintask.jsp", {{"id", "u1"}, {"pw", "guess"}, {"taskid", kRoadId}}));
}

TEST_F(ServerStartUpTest, HerProgramStartedAgainLogsInAtOnceWhateverStrangersSend) {
  const std::string login = "LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0";
  control->doCommand2("SetServerUrl serverurl=" + server->url());
  control->doCommand2(login);
  ASSERT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes[0]);
  const std::string token = server::KeptDeviceToken(c->Server().AddressKey(), "u1");
  ASSERT_FALSE(token.empty());
  control.reset();
  // Strangers spend her bound from 25 addresses; one at her address fails until held back there.
  for (int address = 1; address <= 25; ++address)
    for (int i = 0; i < 5; ++i) Stranger(server->url(), "127.0.9." + std::to_string(address));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Stranger(server->url(), "127.0.0.1"), "用户名或密码错误!") << i;
  EXPECT_EQ(Stranger(server->url(), "127.0.0.1"), "登录失败次数过多,请1秒后再试!");
  control = NewControl();
  c = static_cast<TStepCommander*>(control->Commander());
  control->doCommand2("SetServerUrl serverurl=" + server->url());
  control->doCommand2(login);
  EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes[0]);
  EXPECT_TRUE(c->Server().LoggedIn());
  EXPECT_EQ(InitUser("2026-12-13"), "");
  // The token is kept in its own file only.
  const std::string tokens = text::LocalPath(server::DeviceTokenFile());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(text::LocalPath(core::GetPluginFolder()))) {
    if (!entry.is_regular_file() || entry.path() == tokens) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().find(token), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace tw::host::testing
