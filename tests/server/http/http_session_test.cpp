/*
 * Runs the HTTP session against a loopback server whose echo page reports the method and fields it
 * received. A test first sets switches on the server to shape the reply (status, compression, a
 * held or cut body), then sends a request and checks the text, the file or the exception message.
 * Dialogs the session would show are answered by a scoped provider. The failing paths also check
 * that the session is no longer busy, because a session left busy refuses its next request.
 */
#include "server/http/http_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/zlib_stream.h"
#include "platform/inet/wininet.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "server/http/test_certificate.h"
#include "server/server_fixture.h"
#include "server/server_result.h"

namespace tw::server {
namespace {

using testing::ServerTest;

// Runs a request and answers the exception's message ("" when none was raised).
template <class F>
std::string FailureOf(F f) {
  try {
    f();
  } catch (const core::Exception& e) {
    return e.message();
  }
  return {};
}

// Installs an answer provider for the test's length and counts the questions of one kind.
class Answers {
 public:
  Answers(std::string kind, int answer, std::string input = {})
      : kind_(std::move(kind)), answer_(answer), input_(std::move(input)) {
    // The provider captures this object, so it has to be taken out before the object goes; the
    // destructor does so by putting the previous provider back.
    previous_ = win::SetAnswerProvider([this](win::Question& q) {
      // A question of another kind is answered with 0 and not counted, so an unexpected dialog
      // cannot pass for the expected one.
      if (q.kind != kind_) return 0;
      ++asked;
      q.input = input_;
      return answer_;
    });
  }
  ~Answers() { win::SetAnswerProvider(previous_); }
  std::atomic<int> asked{0};

 private:
  std::string kind_;
  int answer_;
  std::string input_;
  win::AnswerProvider previous_;
};

class HttpSessionTest : public ServerTest {
 protected:
  // The server stops at once only when no connection is kept open.
  void TearDown() override {
    session.Disconnect();
    ServerTest::TearDown();
  }
  std::string Echo() { return server->url() + "_test/echo"; }
  THttpSession session;
};

TEST_F(HttpSessionTest, FieldsGoInTheQueryUpTo300CharactersAndArePostedAbove) {
  // The two lengths sit on either side of the limit, since "v=" adds two characters to the value.
  struct Case {
    size_t valueLength;
    const char* method;
  } cases[] = {{298, "method=GET"}, {299, "method=POST"}};
  for (const Case& c : cases) {
    std::string value(c.valueLength, 'a');  // "v=" + value: 300 and 301 characters
    session.Request().AddField("v", value);
    std::string reply = session.requestPageStr(Echo());
    EXPECT_NE(reply.find(c.method), std::string::npos) << c.valueLength;
    EXPECT_NE(reply.find("v=" + value + "\r\n"), std::string::npos) << c.valueLength;
    // A finished request leaves the form empty; otherwise the second round would send the first
    // round's field along with its own.
    EXPECT_TRUE(session.Request().Form().Elements().empty());
  }
}

TEST_F(HttpSessionTest, GbkValuesAndBlanksTravelEncoded) {
  // Sent raw, the blank, the ampersand and the equals sign would end or split the field; the echo
  // shows the value after the server decoded it.
  session.Request().AddField("name", "数据 a&b=c");
  std::string reply = session.requestPageStr(Echo());
  EXPECT_NE(reply.find("name=数据 a&b=c\r\n"), std::string::npos);
}

TEST_F(HttpSessionTest, AFileFieldIsPostedAsMultipart) {
  // The explicit length of 9 keeps the leading zero byte in the string. The line break and the two
  // dashes in the content resemble a multipart boundary, so the transfer has to carry them as
  // plain data.
  WriteLocal("c/up/data.bin", std::string("\x00\x01zz\r\n--x", 9));
  session.Request().AddField("taskid", "t1");
  session.Request().AddFile("pkg", "c:\\up\\data.bin");
  // The fields are far below the 300 character limit; the file alone turns the request into a
  // POST.
  EXPECT_EQ(session.Request().GetMethod(), "POST");
  std::string reply = session.requestPageStr(Echo());
  EXPECT_NE(reply.find("method=POST"), std::string::npos);
  EXPECT_NE(reply.find("taskid=t1\r\n"), std::string::npos);
  EXPECT_NE(reply.find("file:pkg=data.bin:9\r\n"), std::string::npos);
}

TEST_F(HttpSessionTest, ADeflatedReplyIsInflated) {
  server->SetSwitch("_test/echo", "deflate=on");
  session.Request().AddField("k", std::string(5000, 'z'));
  std::string reply = session.requestPageStr(Echo());
  // A reply that starts with the tag has been inflated; deflated bytes would not begin this way.
  EXPECT_EQ(reply.rfind("<result>", 0), 0u);
  EXPECT_NE(reply.find("k=" + std::string(5000, 'z')), std::string::npos);
}

TEST_F(HttpSessionTest, AReplyDeflatedOrNotIsTakenUpToTheLimitAndFailsPastIt) {
  EXPECT_EQ(session.MaxInflatedBytes(), core::kMaxInflatedBytes);
  for (const char* deflate : {"on", "off"}) {
    SCOPED_TRACE(deflate);
    server->SetSwitch("_test/echo", std::string("deflate=") + deflate);
    session.SetMaxInflatedBytes(core::kMaxInflatedBytes);
    session.Request().AddField("k", std::string(5000, 'z'));
    // The first request measures the reply under the default limit. The same request is then
    // repeated with the limit at exactly that size, which passes, and at one byte less, which
    // fails.
    const std::string whole = session.requestPageStr(Echo());
    session.SetMaxInflatedBytes(static_cast<int64_t>(whole.size()));
    // The field is added again before each request because the previous one emptied the form.
    session.Request().AddField("k", std::string(5000, 'z'));
    EXPECT_EQ(session.requestPageStr(Echo()), whole);
    session.SetMaxInflatedBytes(static_cast<int64_t>(whole.size()) - 1);
    session.Request().AddField("k", std::string(5000, 'z'));
    std::string expected = std::string(core::kInflateLimitMessage) + "\r\nHOST:127.0.0.1;PORT:" +
                           std::to_string(server->port()) + ";URL:" + Echo();
    EXPECT_EQ(FailureOf([&] { session.requestPageStr(Echo()); }), expected);
    // The refusal has to release the session, or the "off" round would find it busy.
    EXPECT_FALSE(session.Busy());
  }
}

TEST_F(HttpSessionTest, ARedirectedRequestFollowsTheRedirect) {
  server->SetSwitch("client/needrelogin.jsp", "redirect=/_test/echo");
  // The redirect leads to the echo page, so its text in the reply shows that the session returned
  // the final page and not the redirect itself.
  const std::string reply = session.requestPageStr(server->url() + "client/needrelogin.jsp");
  EXPECT_EQ(reply.rfind("<result>\r\nOK", 0), 0u) << reply;
}

// A request that fails, before or in the middle of the body, keeps the file an earlier one
// wrote and leaves no cut file beside it.
TEST_F(HttpSessionTest, AFailedPageDownloadKeepsThePreviousFile) {
  core::ForceDir("c:\\dl");
  session.requestPageFile(Echo(), "c:\\dl\\page.txt");
  const std::string good = ReadLocal("c/dl/page.txt");
  // The later comparisons mean something only if the first download wrote a real page.
  ASSERT_EQ(good.rfind("<result>", 0), 0u);
  for (const char* fields : {"status=500", "malformed=cut"}) {
    SCOPED_TRACE(fields);
    // The switch of the previous round is dropped first; without this, the second round would
    // still be answered with status 500 and never reach the cut body.
    server->SetSwitch("_test/echo", "clear=1");
    server->SetSwitch("_test/echo", fields);
    EXPECT_NE(FailureOf([&] { session.requestPageFile(Echo(), "c:\\dl\\page.txt"); }), "");
    EXPECT_EQ(ReadLocal("c/dl/page.txt"), good);
    // The folder may hold page.txt and nothing else; a temporary file left by the failed download
    // would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(text::LocalPath("c:\\dl")),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST_F(HttpSessionTest, AnyProtocolButHttpAndHttpsIsInvalid) {
  for (const char* url : {"file:///etc/passwd", "file://host/share/x", "ftp://127.0.0.1/x", "gopher://h/"}) {
    SCOPED_TRACE(url);
    // The message continues after the first line, so only its beginning is compared.
    EXPECT_EQ(FailureOf([&] { session.requestPageStr(url); }).rfind("Invalid protocol\r\n", 0), 0u);
    EXPECT_FALSE(session.Busy());
  }
}

TEST_F(HttpSessionTest, ProgressCountsChunksSentAndBlocksReadAgainstTheAnnouncedLength) {
  server->SetSwitch("_test/echo", "nolength=true");
  std::vector<std::pair<int64_t, int64_t>> events;
  session.OnProgress = [&](THttpSession*, int64_t position, int64_t total) {
    events.emplace_back(position, total);
  };
  // The body is sent in chunks of 6144 bytes, giving positions 6144, 12288 and, after the last 714
  // bytes, 13002.
  session.Request().AddField("k", std::string(13000, 'q'));  // posted: 13002 bytes
  std::string reply = session.requestPageStr(Echo());
  // Three events come from sending and at least one from reading the reply.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0], std::make_pair(int64_t{6144}, int64_t{13002}));
  EXPECT_EQ(events[1], std::make_pair(int64_t{12288}, int64_t{13002}));
  EXPECT_EQ(events[2], std::make_pair(int64_t{13002}, int64_t{13002}));
  // No Content-Length: the server's own length header gives the total.
  EXPECT_EQ(session.ContentLength(), static_cast<int64_t>(reply.size()));
  EXPECT_EQ(events.back(), std::make_pair(static_cast<int64_t>(reply.size()),
                                          static_cast<int64_t>(reply.size())));
}

TEST_F(HttpSessionTest, AnotherStatusThan200IsAnErrorNamingHostPortAndUrl) {
  server->SetSwitch("_test/echo", "status=500");
  std::string expected = "HTTP ERROR:500  Internal Server Error\r\nHOST:127.0.0.1;PORT:" +
                         std::to_string(server->port()) + ";URL:" + Echo();
  EXPECT_EQ(FailureOf([&] { session.requestPageStr(Echo()); }), expected);
  EXPECT_FALSE(session.Busy());
}

TEST_F(HttpSessionTest, AServerAsking401IsAnsweredWithTheUsersCredentials) {
  server->SetSwitch("_test/echo", "auth=clerk:pa55");
  {
    // The input holds user name and password separated by a line break. The object lives only in
    // this block, so the request after it finds no one to answer the dialog.
    Answers answers("InternetErrorDlg.Login", win::IDOK, "clerk\npa55");
    std::string reply = session.requestPageStr(Echo());
    EXPECT_NE(reply.find("<result>\r\nOK"), std::string::npos);
    EXPECT_EQ(answers.asked, 1);  // two silent re-sends, then the dialog
  }
  // A new session does not take over the name and password entered in the first one, and the
  // server's refusal comes out as the error.
  THttpSession other;
  std::string failure = FailureOf([&] { other.requestPageStr(Echo()); });
  EXPECT_EQ(failure.rfind("http服务器验证失败！BASIC\r\nHOST:127.0.0.1", 0), 0u) << failure;
}

TEST_F(HttpSessionTest, CancelDuringASlowReplyEndsTheRequestAsCancelled) {
  // The server holds the reply until the test lets it go, after the cancel.
  server->SetSwitch("_test/echo", "hold=true");
  // The cancel must meet a running request, so the thread waits until the session reports busy
  // before it calls Cancel.
  std::thread canceller([&] {
    while (!session.Busy()) usleep(1000);
    session.Cancel();
  });
  std::string failure = FailureOf([&] { session.requestPageStr(Echo()); });
  // The thread uses the session, so it is joined before the session is looked at and used again.
  canceller.join();
  EXPECT_EQ(failure, "cancel");
  EXPECT_FALSE(session.Busy());
  // With the hold removed the same session completes a request, which shows that the cancel does
  // not stick to it.
  server->SetSwitch("_test/echo", "clear=1");
  EXPECT_NE(session.requestPageStr(Echo()).find("<result>"), std::string::npos);
}

TEST_F(HttpSessionTest, ASecondRequestWhileOneRunsFailsNetBusy) {
  server->SetSwitch("_test/echo", "hold=true");
  // The running request gets an address of its own, so the busy message can be seen to name that
  // request and not the refused one.
  std::string first = Echo() + "?first=1";
  std::string firstFailure;
  std::thread running([&] { firstFailure = FailureOf([&] { session.requestPageStr(first); }); });
  while (!session.Busy()) usleep(1000);
  std::string failure = FailureOf([&] { session.requestPageStr(Echo()); });
  // The server still holds the first reply; the cancel lets the thread finish so that the join
  // returns.
  session.Cancel();
  // The thread writes firstFailure, which may be read only after this join.
  running.join();
  server->SetSwitch("_test/echo", "clear=1");
  EXPECT_EQ(failure.rfind("net busy!" + first + "\r\nHOST:127.0.0.1;PORT:", 0), 0u) << failure;
  EXPECT_EQ(firstFailure, "cancel");
}

TEST_F(HttpSessionTest, ABodyCutShortIsAnError) {
  server->SetSwitch("_test/echo", "malformed=cut");
  std::string failure = FailureOf([&] { session.requestPageStr(Echo()); });
  // What failed in the system's language, then what the network library said.
  EXPECT_EQ(failure.rfind("无法解析服务器的响应。\r\n（", 0), 0u) << text::GbkToUtf8(failure);
}

TEST_F(HttpSessionTest, AnUntrustedCertificateIsRefusedUntilTheUserTrustsItForThatHost) {
  std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
  testing::WriteSelfSignedCertificate(cert, key);
  // A second server process speaks TLS with the certificate just written, beside the plain one of
  // the fixture.
  tw::testing::ReportServerProcess tls(serverRoot(),
                                       {"--cert", cert, "--key", key, "--test-switches"});
  std::string url = tls.url(true) + "_test/echo";
  // Accepted hosts are remembered outside the session, so the list is emptied here and again at
  // the end to keep this test and others from affecting each other.
  inet::InternetForgetAcceptedCertificates();

  // No provider is installed yet, so the certificate question is not answered with OK and the
  // request fails.
  EXPECT_EQ(FailureOf([&] { session.requestPageStr(url); }).rfind("证书验证失败!", 0), 0u);
  {
    Answers trust("InternetErrorDlg.Certificate", win::IDOK);
    EXPECT_NE(session.requestPageStr(url).find("<result>"), std::string::npos);
    // The count stays at 1 through the second session's request below: the first answer is reused
    // and no further question is put.
    EXPECT_EQ(trust.asked, 1);
    THttpSession other;  // the trust holds for the host, in any session
    EXPECT_NE(other.requestPageStr(url).find("<result>"), std::string::npos);
    EXPECT_EQ(trust.asked, 1);
  }
  // Another name for the same server is another host: it is not trusted, and the
  // certificate does not name it anyway.
  std::string byName = "https://localhost:" + std::to_string(tls.port()) + "/_test/echo";
  EXPECT_EQ(FailureOf([&] { session.requestPageStr(byName); }).rfind("证书验证失败!", 0), 0u);
  inet::InternetForgetAcceptedCertificates();
}

}  // namespace
}  // namespace tw::server
