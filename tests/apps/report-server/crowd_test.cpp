// A crowd of strangers from many addresses, a little past the bound of all connections, keeps
// the answering threads busy with logins of names that are no account, each held by the server
// (a test switch) as its password hashing would hold it, only for longer: an account meanwhile
// keeps her connection, uploads slowly and downloads, over HTTP and HTTPS, at the default bounds
// and at fewer connections. She is served as on an idle server.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "apps/report-server/raw_connection.h"
#include "apps/report-server/report_server_fixture.h"
#include "report_server.h"
#include "server/http/test_certificate.h"

namespace report_server::testing {
namespace {

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

constexpr size_t kDownloadBytes = 19u << 20;
constexpr size_t kUploadBytes = 1u << 20;
// Her upload's pace: a piece every tenth of a second, 250 KB a second.
constexpr size_t kUploadPiece = 25u << 10;
// Connections per stranger's address, and the logins each sends ahead.
constexpr int kPerAddress = 4;
constexpr int kLoginsAhead = 8;
// How far past the bound of all connections the crowd goes.
constexpr int kPastBound = 64;

class CrowdTest : public ReportServerTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    // The crowd's connections, and the server's ends of them (it takes at most three quarters of
    // its open files for connections).
    if (const std::string lack = RaiseOpenFileLimit(2 * (bound() + kPastBound) + 1024); !lack.empty())
      GTEST_SKIP() << lack;
    tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "secret2", "Her");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U2"});
    std::string large;
    for (size_t i = 0; i < kDownloadBytes; i += 4096) large.append(4096, static_cast<char>('a' + i / 4096 % 26));
    WriteLocal("server/tasks/t1/package", large);
    std::vector<std::string> arguments{"--test-switches"};
    if (std::get<1>(GetParam()) != 0) arguments.insert(arguments.end(), {"--connections", std::to_string(bound())});
    if (tls()) {
      const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
      tw::server::testing::WriteSelfSignedCertificate(cert, key);
      arguments.insert(arguments.end(), {"--cert", cert, "--key", key});
      context_.reset(SSL_CTX_new(TLS_client_method()));
      // Sessions resumed without a key exchange of their own: the crowd's thousands of handshakes
      // cost the test little.
      SSL_CTX_set_max_proto_version(context_.get(), TLS1_2_VERSION);
    }
    Start({arguments});
  }
  void TearDown() override {
    crowd_.clear();
    session_.reset();
    ReportServerTest::TearDown();
  }
  bool tls() const { return std::get<0>(GetParam()); }
  int bound() const {
    const Options defaults;
    return std::get<1>(GetParam()) != 0 ? std::get<1>(GetParam()) : static_cast<int>(defaults.waitingConnections);
  }
  std::unique_ptr<RawConnection> Connect(const std::string& from, SSL_SESSION* resume = nullptr) const {
    return std::make_unique<RawConnection>(server->port(), from, context_.get(), nullptr, resume);
  }
  // The crowd's connections up to count, from addresses 127.21.x.y, kPerAddress each, each sending
  // kLoginsAhead logins of names that are no account, pausing that long after each (for the
  // server to have taken its logins); those the server closes are let go.
  void GrowCrowd(int count, int pauseMs = 0) {
    while (static_cast<int>(crowd_.size()) < count) {
      if (pauseMs) usleep(pauseMs * 1000);
      const int n = static_cast<int>(crowd_.size()), address = n / kPerAddress;
      auto c = Connect("127.21." + std::to_string(address / 200) + "." + std::to_string(1 + address % 200),
                       session_.get());
      if (tls() && !session_ && c->ok()) session_.reset(c->Session());
      std::string logins;
      for (int k = 0; k < kLoginsAhead; ++k) {
        const std::string form = "id=nobody-" + std::to_string(n) + "-" + std::to_string(k) + "&pw=guess&taskid=t1";
        logins += "POST /client/logintask.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                  std::to_string(form.size()) + "\r\n\r\n" + form;
      }
      if (c->ok()) c->Send(logins);
      crowd_.push_back(std::move(c));
    }
  }

  struct FreeContext {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
  };
  struct FreeSession {
    void operator()(SSL_SESSION* s) const { SSL_SESSION_free(s); }
  };
  std::unique_ptr<SSL_CTX, FreeContext> context_;
  std::unique_ptr<SSL_SESSION, FreeSession> session_;
  std::vector<std::unique_ptr<RawConnection>> crowd_;
};

INSTANTIATE_TEST_SUITE_P(Plain, CrowdTest, ::testing::Combine(::testing::Values(false), ::testing::Values(0, 1024)));
INSTANTIATE_TEST_SUITE_P(Tls, CrowdTest, ::testing::Combine(::testing::Values(true), ::testing::Values(0, 1024)));

// Her kept connection (its first request her login) asks something every second from before the
// crowd comes until she is done; her upload's head is sent as the crowd nears the bound and its
// body at 250 KB a second while the crowd passes it; then she downloads 19 MB. Every answer
// comes, none of her connections is closed, and the figures are hers.
TEST_P(CrowdTest, HerKeptConnectionUploadAndDownloadGoAsOnAnIdleServer) {
  const std::string her = "127.0.0.200";
  auto kept = Connect(her);
  std::string session;
  ASSERT_NO_FATAL_FAILURE(LogInAs(*kept, "u2", "secret2", session));
  // Every login from now on holds its answering thread until the server stops.
  auto switches = std::make_unique<HttpClient>(server->url(tls()));
  switches->TrustCertificate(root() + "/cert.pem");
  ASSERT_EQ(switches->Post("_test/switch", {{"path", "client/logintask.jsp"}, {"hold", "true"}}), "ok");
  switches.reset();
  const std::string ask = "GET /client/getlogininfo.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + session + "\r\n\r\n";
  std::atomic<bool> done{false};
  std::atomic<int> asked{0}, answered{0};
  std::string lastAnswer;
  std::thread keeper([&] {
    while (!done) {
      ++asked;
      const std::string reply = kept->Send(ask) ? kept->ReadReply() : std::string();
      if (ResultOf(reply) != "OK") {
        lastAnswer = reply;
        return;
      }
      ++answered;
      for (int i = 0; i < 10 && !done; ++i) usleep(100000);
    }
  });
  struct Join {
    std::atomic<bool>& done;
    std::thread& thread;
    ~Join() {
      done = true;
      if (thread.joinable()) thread.join();
    }
  } join{done, keeper};

  GrowCrowd(bound() - kPastBound);
  std::string lines;
  while (lines.size() < kUploadBytes) lines += std::string(62, 'f') + "\r\n";
  const std::string body = "--b\r\nContent-Disposition: form-data; name=\"taskid\"\r\n\r\nt1\r\n"
                           "--b\r\nContent-Disposition: form-data; name=\"pkg\"; filename=\"U2.NDT\"\r\n\r\n"
                           "<head>\r\nuserid=U2\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U2>\r\n" +
                           lines + "</user>\r\n</data>\r\n\r\n--b--\r\n";
  auto upload = Connect(her);
  ASSERT_TRUE(upload->ok());
  ASSERT_TRUE(upload->Send("POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + session +
                           "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n"));
  const long long started = NowMs();
  size_t sent = 0;
  std::thread uploader([&] {
    for (; sent < body.size(); sent += kUploadPiece) {
      if (!upload->Send(body.substr(sent, kUploadPiece))) return;
      usleep(100000);
    }
  });
  GrowCrowd(bound() + kPastBound, 20);
  uploader.join();
  EXPECT_GE(sent, body.size()) << "her upload was closed after " << sent << " bytes";
  const std::string uploaded = upload->ReadReply();
  const long long took = NowMs() - started;
  EXPECT_EQ(ResultOf(uploaded), "OK") << uploaded;
  std::printf("her upload of %zu bytes took %lld ms behind the crowd\n", body.size(),
              took);

  auto download = Connect(her);
  ASSERT_TRUE(download->ok());
  ASSERT_TRUE(download->Send("GET /client/downloadtask.jsp?taskid=t1 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + session +
                             "\r\n\r\n"));
  const std::string got = download->ReadReply();
  const size_t end = got.find("\r\n\r\n"), length = got.find("Content-Length: ");
  ASSERT_TRUE(end != std::string::npos && length < end) << got.substr(0, 200);
  EXPECT_GE(std::stoul(got.substr(length + 16)), kDownloadBytes) << got.substr(0, end);
  EXPECT_EQ(got.size() - end - 4, std::stoul(got.substr(length + 16))) << got.substr(0, end);

  done = true;
  keeper.join();
  EXPECT_EQ(answered.load(), asked.load()) << "her kept connection: " << lastAnswer;
  EXPECT_GE(answered.load(), 2);
}

}  // namespace
}  // namespace report_server::testing
