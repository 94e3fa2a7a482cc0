#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "platform/inet/wininet.h"
#include "support/report_server_process.h"
#include "support/scripted_http_server.h"
#include "support/temp_root.h"

namespace inet {
namespace {

class InetRequestTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    server = std::make_unique<tw::testing::ReportServerProcess>(root() + "/server");
    internet = InternetOpenA("test agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    connection = InternetConnectA(internet, "127.0.0.1", static_cast<INTERNET_PORT>(server->port()),
                                  nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  }
  void TearDown() override {
    InternetCloseHandle(internet);
    server.reset();
    TempRootTest::TearDown();
  }
  std::string ReadAll(HINTERNET request) {
    std::string body;
    char block[7];
    DWORD read = 0;
    while (InternetReadFile(request, block, sizeof block, &read) && read > 0) body.append(block, read);
    return body;
  }

  std::unique_ptr<tw::testing::ReportServerProcess> server;
  HINTERNET internet = nullptr;
  HINTERNET connection = nullptr;
};

TEST_F(InetRequestTest, ABodyWrittenInPiecesIsPostedAndTheReplyRead) {
  HINTERNET request = HttpOpenRequestA(connection, "POST", "/_test/echo?q=1", nullptr, nullptr,
                                       nullptr, 0, 0);
  std::string header = "Content-Type: application/x-www-form-urlencoded\r\n";
  ASSERT_TRUE(HttpAddRequestHeadersA(request, header.c_str(), static_cast<DWORD>(header.size()),
                                     HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE));
  INTERNET_BUFFERSA in;
  in.dwBufferTotal = 7;
  ASSERT_TRUE(HttpSendRequestExA(request, &in, nullptr, 0, 0));
  DWORD written = 0;
  ASSERT_TRUE(InternetWriteFile(request, "a=1", 3, &written));
  ASSERT_TRUE(InternetWriteFile(request, "&b=2", 4, &written));
  ASSERT_TRUE(HttpEndRequestA(request, nullptr, 0, 0));

  DWORD status = 0, length = sizeof status;
  ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                             &length, nullptr));
  EXPECT_EQ(status, 200u);
  char text[8];
  length = 2;
  EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, text, &length, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, 3u);
  length = sizeof text;
  ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, text, &length, nullptr));
  EXPECT_EQ(std::string(text, length), "OK");
  char custom[64] = "content-type";
  length = sizeof custom;
  ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_CUSTOM, custom, &length, nullptr));
  EXPECT_EQ(std::string(custom, length), "text/plain; charset=GBK");
  length = sizeof text;
  EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_ENCODING, text, &length, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);

  std::string body = ReadAll(request);
  EXPECT_NE(body.find("method=POST\r\n"), std::string::npos);
  EXPECT_NE(body.find("q=1\r\n"), std::string::npos);
  EXPECT_NE(body.find("a=1\r\nb=2\r\n"), std::string::npos);
}

// Closes the request from the waiting ticks of a slow reply.
void CloseOnWait(HINTERNET handle, DWORD_PTR, DWORD status, void*, DWORD) {
  if (status == INTERNET_STATUS_WAITING) InternetCloseHandle(handle);
}

TEST_F(InetRequestTest, ClosingTheRequestWhileItWaitsCancelsIt) {
  server->SetSwitch("_test/echo", "slow=3000");
  InternetSetStatusCallback(internet, CloseOnWait);
  HINTERNET request =
      HttpOpenRequestA(connection, "GET", "/_test/echo", nullptr, nullptr, nullptr, 0, 0);
  EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
  InternetSetStatusCallback(internet, nullptr);
}

TEST_F(InetRequestTest, CredentialsSetOnTheRequestAnswerA401) {
  server->SetSwitch("_test/echo", "auth=a:b");
  HINTERNET request =
      HttpOpenRequestA(connection, "GET", "/_test/echo", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  DWORD status = 0, length = sizeof status;
  HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr);
  EXPECT_EQ(status, 401u);
  char challenge[64];
  length = sizeof challenge;
  ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_WWW_AUTHENTICATE, challenge, &length, nullptr));
  EXPECT_EQ(std::string(challenge, length), "Basic realm=\"tallyweir\"");
  InternetSetOptionA(request, INTERNET_OPTION_USERNAME, "a", 1);
  InternetSetOptionA(request, INTERNET_OPTION_PASSWORD, "b", 1);
  ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));  // sent again on the handle
  length = sizeof status;
  HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr);
  EXPECT_EQ(status, 200u);
  EXPECT_NE(ReadAll(request).find("<result>"), std::string::npos);
}

struct RedirectCase {
  const char* name;
  std::string location;  // where /client/needrelogin.jsp sends the request
  DWORD flags;
  bool withCredentials;
  DWORD status;                // 0: the request fails
  std::string authorization;   // what the echo saw, when it answered
};

// Redirects are followed (a few hops at most) unless the request forbids them; the user's
// credentials go along only to the same host.
TEST_F(InetRequestTest, RedirectsAreFollowedWithinLimits) {
  const std::string port = std::to_string(server->port());
  const RedirectCase cases[] = {
      {"to a path", "/_test/echo", 0, false, 200, ""},
      {"same host keeps the credentials", "http://127.0.0.1:" + port + "/_test/echo", 0, true, 200,
       "Basic YTpi"},
      {"another host gets none", "http://localhost:" + port + "/_test/echo", 0, true, 200, ""},
      {"forbidden by the request", "/_test/echo", INTERNET_FLAG_NO_AUTO_REDIRECT, false, 302, ""},
      {"a loop ends", "/client/needrelogin.jsp", 0, false, 0, ""},
      {"no other protocol", "file:///etc/passwd", 0, false, 0, ""},
  };
  for (const RedirectCase& c : cases) {
    SCOPED_TRACE(c.name);
    server->SetSwitch("client/needrelogin.jsp", "clear=1");
    server->SetSwitch("client/needrelogin.jsp", "redirect=" + c.location);
    HINTERNET request = HttpOpenRequestA(connection, "GET", "/client/needrelogin.jsp", nullptr, nullptr,
                                         nullptr, c.flags, 0);
    if (c.withCredentials) {
      InternetSetOptionA(request, INTERNET_OPTION_USERNAME, "a", 1);
      InternetSetOptionA(request, INTERNET_OPTION_PASSWORD, "b", 1);
    }
    const BOOL sent = HttpSendRequestA(request, nullptr, 0, nullptr, 0);
    EXPECT_EQ(sent != 0, c.status != 0);
    if (sent) {
      DWORD status = 0, length = sizeof status;
      HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr);
      EXPECT_EQ(status, c.status);
      if (status == 200) {
        const std::string body = ReadAll(request);
        EXPECT_NE(body.find("method=GET\r\n"), std::string::npos) << body;
        EXPECT_NE(body.find("authorization=" + c.authorization + "\r\n"), std::string::npos) << body;
      }
    }
    InternetCloseHandle(request);
  }
}

// The server reads a request and closes the connection without an answer. A GET kept alive
// may go again on a fresh connection; anything else (a POST, or a GET opened without
// keep-alive) is sent once and fails.
// A request lost before any byte of a reply is sent once more on a fresh connection when it
// rode one kept from an earlier request (the server may have closed it meanwhile), whatever its
// verb; on a fresh connection it is sent once.
TEST(InetResend, ARequestLostOnAKeptConnectionIsSentOnceMore) {
  tw::testing::ScriptedHttpServer scripted([](const tw::testing::ScriptedHttpServer::Request& r) {
    return tw::testing::ScriptedHttpServer::Answer{"ok", r.path == "/drop"};
  });
  struct Case {
    const char* verb;
    DWORD flags;
    bool kept;  // a first request leaves a connection alive to be reused
    size_t sent;
  } cases[] = {{"POST", INTERNET_FLAG_KEEP_CONNECTION, true, 2}, {"GET", 0, true, 2}, {"POST", 0, true, 2},
               {"POST", 0, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + (c.flags ? " kept alive" : "") + (c.kept ? " after another" : " first"));
    HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectA(internet, "127.0.0.1", static_cast<INTERNET_PORT>(scripted.port()),
                                            nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (c.kept) {
      HINTERNET first = HttpOpenRequestA(connection, "GET", "/first", nullptr, nullptr, nullptr,
                                         INTERNET_FLAG_KEEP_CONNECTION, 0);
      ASSERT_TRUE(HttpSendRequestA(first, nullptr, 0, nullptr, 0));
      char block[16];
      DWORD read = 0;
      while (InternetReadFile(first, block, sizeof block, &read) && read > 0) {
      }
    }
    const size_t before = scripted.Requests().size();
    HINTERNET request = HttpOpenRequestA(connection, c.verb, "/drop", nullptr, nullptr, nullptr, c.flags, 0);
    EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, "a=1", 3));
    EXPECT_EQ(scripted.Requests().size() - before, c.sent);
    InternetCloseHandle(internet);
  }
}

// Heap bytes in use by this process.
size_t HeapInUse() { return mallinfo2().uordblks; }

// Requests made one after another on two connections kept open, a refused one and one closed
// unsent between them: what a closed request took is given back, however many were made.
TEST_F(InetRequestTest, AClosedRequestsMemoryIsGivenBackOnAConnectionKeptOpen) {
  HINTERNET second = InternetConnectA(internet, "127.0.0.1", static_cast<INTERNET_PORT>(server->port()), nullptr,
                                      nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  auto round = [&](HINTERNET on) {
    struct Road {
      const char* path;
      bool send;
      DWORD status;
    } roads[] = {{"/_test/echo?q=1", true, 200}, {"/no/such/page", true, 404}, {"/_test/echo", false, 0}};
    for (const Road& road : roads) {
      HINTERNET request = HttpOpenRequestA(on, "GET", road.path, nullptr, nullptr, nullptr,
                                           INTERNET_FLAG_KEEP_CONNECTION, 0);
      ASSERT_NE(request, nullptr);
      if (road.send) {
        ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0)) << road.path;
        DWORD status = 0, length = sizeof status;
        ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                                   nullptr));
        EXPECT_EQ(status, road.status) << road.path;
        ReadAll(request);
      }
      ASSERT_TRUE(InternetCloseHandle(request));
    }
  };
  for (int i = 0; i < 50; ++i) {  // the connections and their caches settle
    round(connection);
    round(second);
  }
  const size_t settled = HeapInUse();
  const int rounds = 1000;
  for (int i = 0; i < rounds; ++i) {
    round(connection);
    round(second);
    if (HasFatalFailure()) return;
  }
  const size_t after = HeapInUse();
  // 6,000 requests: well under 20 bytes a request stays (one kept takes hundreds).
  EXPECT_LT(after > settled ? after - settled : 0, size_t{120} << 10);
  InternetCloseHandle(second);
}

}  // namespace
}  // namespace inet
