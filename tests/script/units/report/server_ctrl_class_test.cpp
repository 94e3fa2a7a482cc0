// TServerCtrl against the loopback report server: full URLs, requests whose query pairs become
// form fields, data locks taken, refused to another session and freed, and a busy session.
#include <gtest/gtest.h>

#include <thread>

#include "script/units/report/report_script_test.h"
#include "script/units/report/server_ctrl.h"
#include "server/http/http_session.h"
#include "server/rp_server.h"
#include "support/pump_until.h"
#include "support/report_server_process.h"

namespace tw::script::testing {
namespace {

class ServerCtrlClassTest : public ReportScriptTest {
 protected:
  void SetUp() override {
    ReportScriptTest::SetUp();
    tw::testing::ReportServerProcess::AddUser(root() + "/server", "u1", "secret", "Alice");
    WriteLocal("server/tasks/t1/task.txt", "caption=Monthly\r\nguid=G-1\r\nmajorVersion=2\r\n");
    tw::testing::ReportServerProcess::GrantUnits(root() + "/server", "t1", "u1", {"U1", "U2", "U7", "U8"});
    server = std::make_unique<tw::testing::ReportServerProcess>(root() + "/server");
    plugin = std::make_unique<server::TRpServer>();
    plugin->SetServerUrl(server->url());
    // The plug-in's server keeps its cookies: each login's session id is kept to be put back.
    for (std::string* id : {&second, &first}) {
      plugin->LoginTask("t1", "u1", "secret", "");
      *id = SessionCookie();
    }
    SetPlugInServerSource([this](model::TTask&) { return plugin.get(); });
  }
  void TearDown() override {
    SetPlugInServerSource(nullptr);
    plugin.reset();
    server.reset();
    ReportScriptTest::TearDown();
  }
  std::vector<std::string> RunServer(const std::string& body) {
    return RunWith("s := getPlugInServerCtrl;\r\n" + body, "var s, own :TServerCtrl;\r\n");
  }
  // The message lockData raises for the client, '' when it raises none.
  std::string Lock(const std::string& units, bool on) {
    const std::vector<std::string> notes = RunServer(
        "try s.lockData('t1', '202405--', '" + units + "', " + (on ? "true" : "false") +
        ", true, false); Note(''); except on E: Exception do Note(E.Message); end;");
    return notes.empty() ? "?" : notes[0];
  }

  std::string SessionCookie() const {
    const std::string jar = plugin->Session().CookiesFor(server->url());
    const size_t at = jar.find("TWSESSIONID=");
    return at == std::string::npos ? "" : jar.substr(at + 12, jar.find(';', at) - at - 12);
  }
  void UseSession(const std::string& id) const { plugin->Session().SetSessionCookie("TWSESSIONID", id); }

  std::unique_ptr<tw::testing::ReportServerProcess> server;
  std::unique_ptr<server::TRpServer> plugin;
  std::string first, second;  // session ids
};

TEST_F(ServerCtrlClassTest, FullUrlsJoinTheBaseAddressOnce) {
  const std::string base = server->url();
  const std::vector<std::string> notes = RunServer(
      "Note(s.GetFullURL('client/x.jsp')); Note(s.GetFullURL('/client/x.jsp')); Note(s.GetFullURL('https://h/a?b=1'));\r\n"
      "own := TServerCtrl.create; Note(own.GetFullURL('client/x.jsp')); own.Free;");
  EXPECT_EQ(notes, (std::vector<std::string>{base + "client/x.jsp", base + "client/x.jsp", "https://h/a?b=1", "client/x.jsp"}));
}

// The pairs after "?" travel as form fields, escapes undone; a value never adds a field.
TEST_F(ServerCtrlClassTest, QueryPairsBecomeFormFields) {
  const std::vector<std::string> notes = RunServer(
      "Note(s.queryurl('_test/echo?a=1&b=x\\u20y%26z=9'));\r\n"
      "own := TServerCtrl.create; Note(own.queryurl(s.GetFullURL('/_test/echo?c=3'))); own.Free;");
  ASSERT_EQ(notes.size(), 2u) << notes.back();
  EXPECT_NE(notes[0].find("method=POST\r\n"), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("\r\na=1\r\n"), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("\r\nb=x y%26z=9\r\n"), std::string::npos) << notes[0];
  EXPECT_EQ(notes[0].find("\r\nz="), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("\r\nc=3\r\n"), std::string::npos) << notes[1];
}

TEST_F(ServerCtrlClassTest, LocksAreTakenRefusedToAnotherSessionAndFreed) {
  ASSERT_NE(first, second);
  EXPECT_EQ(Lock("U1", true), "");
  UseSession(second);
  EXPECT_EQ(Lock("U1,U2", true), "数据已被其他用户锁定:202405-- U1");
  EXPECT_EQ(Lock("U2", true), "");
  EXPECT_EQ(Lock("U1", false), "数据被其他用户锁定，不能解锁:202405-- U1");
  UseSession(first);
  EXPECT_EQ(Lock("U1", false), "");
  UseSession(second);
  EXPECT_EQ(Lock("U1", true), "");
}

// The server takes the lock and the reply is lost, on the fresh connection it is sent again on
// too: the script hears the outcome is unknown, then what failed; the lock holds.
TEST_F(ServerCtrlClassTest, ALockWhoseReplyIsLostIsToldItsOutcomeIsUnknown) {
  server->SetSwitch("client/lockdata.jsp", "drop=2");
  const std::string lost = Lock("U1", true);
  server->SetSwitch("client/lockdata.jsp", "clear=1");
  EXPECT_TRUE(lost.starts_with("没有收到服务器的答复，无法确定服务器是否已经执行了该请求。\r\n")) << lost;
  UseSession(second);
  EXPECT_EQ(Lock("U1", true), "数据已被其他用户锁定:202405-- U1");
}

// lockData works on the client's own session: while it serves another request, the script hears
// the session's refusal.
TEST_F(ServerCtrlClassTest, ABusySessionRefusesTheLock) {
  // The server holds the first request until the test lets it go.
  server->SetSwitch("client/lockdata.jsp", "hold=true");
  std::thread running([this] { plugin->LockData("t1", "202405--", "U7", true, false, false); });
  const bool busy = tw::testing::PumpUntil([this] { return plugin->IsBusy(); });
  const std::string refusal = Lock("U8", true);
  server->SetSwitch("client/lockdata.jsp", "hold=false");
  running.join();
  ASSERT_TRUE(busy);
  EXPECT_EQ(refusal.rfind("net busy!", 0), 0u) << refusal;
  // The held request went through once released; the refused one locked nothing.
  UseSession(second);
  EXPECT_EQ(Lock("U7", true), "数据已被其他用户锁定:202405-- U7");
  EXPECT_EQ(Lock("U8", true), "");
}

TEST_F(ServerCtrlClassTest, NoPlugInClientGivesNil) {
  SetPlugInServerSource(nullptr);
  EXPECT_EQ(RunWith("Note(N(getPlugInServerCtrl));"), (std::vector<std::string>{"nil"}));
}

}  // namespace
}  // namespace tw::script::testing
