// Requests no client of ours sends: bodies refused before they are read, guids that are no
// guids, a folder where a file is expected, a handler's fault, part numbers written oddly.
#include <cstdlib>
#include <filesystem>

#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

constexpr const char* kGuid = "{11111111-2222-3333-4444-555555555555}";

class HostileRequestsTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    Start();
    client = NewClient();
    Login(*client);
  }
  void TearDown() override {
    client.reset();
    ReportServerTest::TearDown();
  }
  std::unique_ptr<HttpClient> client;
};

// The status code of a raw answer ("HTTP/1.1 413 ..."); 0 when there is none.
int StatusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

std::string BodyOf(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// The message block without its closing separator: the job paths write their pairs on one line
// (";" after each) or one a line.
std::string PairsOf(const std::string& reply) {
  std::string pairs = MessageOf(reply);
  while (!pairs.empty() && (pairs.back() == ';' || pairs.back() == '\n' || pairs.back() == '\r')) pairs.pop_back();
  return pairs;
}

// Only the head of a request is sent (but for the last case): an answer proves that the body
// was never waited for.
TEST_F(HostileRequestsTest, ABodyIsRefusedBeforeItIsRead) {
  struct Case {
    const char* name;
    std::string path, headers;
    bool session;
    int status;
    std::string message, body{};
  } cases[] = {
      {"no session, 512 MiB", "client/uploaddata.do", "Content-Length: 536870912\r\n", false, 200,
       "msg=未登录或登录已超时!"},
      {"no session, waiting to continue", "client/qs.do", "Content-Length: 100\r\nExpect: 100-continue\r\n",
       false, 200, "未登录或登录已超时!"},
      {"512 MiB", "client/uploaddata.do", "Content-Length: 536870912\r\n", true, 413, "msg=请求数据过大!"},
      {"512 MiB, waiting to continue", "client/uploadfile.do",
       "Content-Length: 536870912\r\nExpect: 100-continue\r\n", true, 413, "msg=请求数据过大!"},
      {"no length", "client/uploaddata.do", "Transfer-Encoding: chunked\r\n", true, 411, "msg=请求没有给出数据长度!"},
      {"a form past its limit", "client/qs.do",
       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1048577\r\n", true, 413, "请求数据过大!"},
      {"a login form past 8 KiB", "client/logintask.jsp",
       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 9000\r\n", false, 413, "请求数据过大!"},
      {"no session, the body sent", "client/uploadfile.do", "Content-Length: 5\r\n", false, 200, "msg=未登录或登录已超时!",
       "abcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cookie = c.session ? "Cookie: " + client->Cookies() + "\r\n" : "";
    const std::string answer =
        RawExchange(server->port(), "POST /" + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + cookie +
                                        c.headers + "\r\n" + c.body);
    EXPECT_EQ(StatusOf(answer), c.status) << answer;
    EXPECT_EQ(ResultOf(BodyOf(answer)), "FAIL");
    EXPECT_EQ(PairsOf(BodyOf(answer)), c.message);
  }
}

TEST_F(HostileRequestsTest, FormsUnderTheLimitAreAnswered) {
  const std::string params(600000, 'x');
  EXPECT_EQ(ResultOf(client->Post("client/qs.do", {{"taskid", "t1"}, {"params", params}})), "OK");
  EXPECT_EQ(PairsOf(client->Post("client/qs.do", {{"taskid", "t1"}, {"params", params + params}})), "请求数据过大!");
  // Without a session, a part is read away and refused; the connection goes on.
  auto other = NewClient();
  EXPECT_EQ(PairsOf(SendPart(*other, kGuid, 0, 2, "abcd")), "msg=未登录或登录已超时!");
  EXPECT_EQ(ResultOf(Login(*other)), "OK");
}

// "G.pkg" is no guid, so its parts folder cannot stand where G's joined file belongs; and a
// folder standing there is not taken for that file.
TEST_F(HostileRequestsTest, GuidsHaveTheirFormAndAFolderIsNoJoinedFile) {
  const std::string pkg = std::string(kGuid) + ".pkg";
  EXPECT_EQ(PairsOf(SendPart(*client, pkg, 0, 2, "abcd")), "分包信息不正确!");
  EXPECT_FALSE(std::filesystem::exists(serverRoot() + "/uploads/" + pkg));
  std::filesystem::create_directories(serverRoot() + "/uploads/" + pkg + "/0");
  const std::string join = client->Post("client/uploadfile.do", {{"act", "query"}, {"guid", kGuid}});
  EXPECT_NE(PairsOf(join).find("status=EXCEPTION"), std::string::npos) << join;
  const std::string stream = client->Post("client/uploadstreamdata.do", {{"pkgguid", kGuid}, {"taskid", "t1"}, {"rpt", "R1"}, {"fieldname", "F1"},
                                                                    {"bbq", "202601"}, {"userid", "U1"}, {"btype", "0"}});
  EXPECT_EQ(PairsOf(stream), "msg=找不到大字段数据包!") << stream;
  const std::string upload = client->Post("client/uploaddata.do", {{"act", "upload"}, {"pkgguid", kGuid}, {"taskid", "t1"}});
  EXPECT_EQ(PairsOf(upload), "msg=没有上报数据包!") << upload;
  EXPECT_TRUE(FilesIn("received").empty());
  EXPECT_TRUE(std::filesystem::is_directory(serverRoot() + "/uploads/" + pkg + "/0"));
}

TEST_F(HostileRequestsTest, AFaultIsLoggedAndAnsweredWithoutItsText) {
  // A file where the balance runs' folder belongs: keeping a run fails.
  WriteLocal("server/balance", "no folder");
  const std::string form = "act=getdata&taskid=t1&ndtData=x";
  const std::string answer = RawExchange(
      server->port(), "POST /client/balance.do HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: " +
                          client->Cookies() + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(form.size()) + "\r\n\r\n" + form);
  EXPECT_EQ(StatusOf(answer), 200) << answer;
  EXPECT_EQ(answer.find("EXCEPTION_WHAT"), std::string::npos) << answer;
  EXPECT_EQ(answer.find(serverRoot()), std::string::npos) << answer;
  EXPECT_EQ(ResultOf(BodyOf(answer)), "FAIL");
  EXPECT_EQ(PairsOf(BodyOf(answer)), "服务器处理请求时出错!");
  EXPECT_NE(server->Log().find("/client/balance.do failed: "), std::string::npos) << server->Log();
}

// "007" is part 7: stored and counted as 7, so that the package completes.
TEST_F(HostileRequestsTest, APartNumberIsReadAsANumber) {
  const std::string package = "abcdefgh";
  for (int i = 0; i < 7; ++i) SendPart(*client, kGuid, i, 8, package);
  const std::string last = SendPart(*client, kGuid, 7, 8, package, "007");
  EXPECT_NE(PairsOf(last).find("success=8"), std::string::npos) << last;
  const std::string join = client->Post("client/uploadfile.do", {{"act", "query"}, {"guid", kGuid}});
  EXPECT_NE(PairsOf(join).find("status=COMBINED"), std::string::npos) << join;
  EXPECT_EQ(ReadFile(serverRoot() + "/uploads/" + kGuid + ".pkg"), package);
}

}  // namespace
}  // namespace report_server::testing
