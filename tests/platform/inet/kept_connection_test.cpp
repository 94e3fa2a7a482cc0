// A request whose kept-alive connection is lost under it, before any byte of a reply, is sent
// again on a fresh connection, whatever its verb: an upload the server took but whose reply
// never came is stored once, and its sender told so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/inet/wininet.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"

namespace inet {
namespace {

class KeptConnectionTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    const std::string serverRoot = root() + "/server";
    tw::testing::ReportServerProcess::AddUser(serverRoot, "u1", "secret", "Alice");
    WriteLocal("server/tasks/t1/task.txt", "caption=Monthly\r\nguid=G-1\r\n");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot, "t1", "u1", {"U1"});
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
    internet = InternetOpenA("test agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    connection = InternetConnectA(internet, "127.0.0.1", static_cast<INTERNET_PORT>(server->port()), nullptr,
                                  nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  }
  void TearDown() override {
    InternetCloseHandle(internet);
    server.reset();
    TempRootTest::TearDown();
  }
  // Posts the body to the path; answers the reply's body ("" when the request failed).
  std::string Post(const std::string& path, const std::string& type, const std::string& body) {
    HINTERNET request = HttpOpenRequestA(connection, "POST", path.c_str(), nullptr, nullptr, nullptr,
                                         INTERNET_FLAG_KEEP_CONNECTION, 0);
    const std::string header = "Content-Type: " + type + "\r\n";
    std::string reply;
    if (HttpSendRequestA(request, header.c_str(), static_cast<DWORD>(header.size()), body.data(),
                         static_cast<DWORD>(body.size()))) {
      char block[4096];
      DWORD read = 0;
      while (InternetReadFile(request, block, sizeof block, &read) && read > 0) reply.append(block, read);
    }
    InternetCloseHandle(request);
    return reply;
  }
  size_t Received() const {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root() + "/server/received"))
      files += entry.is_regular_file() && entry.path().filename().string()[0] != '.';
    return files;
  }

  std::unique_ptr<tw::testing::ReportServerProcess> server;
  HINTERNET internet = nullptr;
  HINTERNET connection = nullptr;
};

TEST_F(KeptConnectionTest, AnUploadLostWithItsKeptConnectionIsSentAgainAndStoredOnce) {
  ASSERT_EQ(Post("/client/logintask.jsp", "application/x-www-form-urlencoded", "id=u1&pw=secret&taskid=t1")
                .rfind("<result>\r\nOK\r\n", 0),
            0u);
  // The server takes the upload, then ends the connection without a byte of its reply.
  server->SetSwitch("client/uploaddata.jsp", "drop=1");
  const std::string package =
      "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U1>\r\nfigures\r\n</user>\r\n</data>\r\n";
  const std::string body = "--b\r\nContent-Disposition: form-data; name=\"taskid\"\r\n\r\nt1\r\n"
                           "--b\r\nContent-Disposition: form-data; name=\"pkg\"; filename=\"U1.NDT\"\r\n\r\n" +
                           package + "\r\n--b--\r\n";
  const std::string reply = Post("/client/uploaddata.jsp", "multipart/form-data; boundary=b", body);
  EXPECT_EQ(reply.rfind("<result>\r\nOK\r\n", 0), 0u) << reply;
  EXPECT_EQ(Received(), 1u);
  const std::string log = server->Log();
  size_t sent = 0;
  for (size_t at = log.find("POST /client/uploaddata.jsp"); at != std::string::npos;
       at = log.find("POST /client/uploaddata.jsp", at + 1))
    ++sent;
  EXPECT_EQ(sent, 2u) << log;
}

}  // namespace
}  // namespace inet
