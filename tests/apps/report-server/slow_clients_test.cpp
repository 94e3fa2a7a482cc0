// Clients that send or read slowly, or not at all, hold no answering thread and only bounded
// memory: behind each load, held open while the test runs, another account logs in and uploads,
// over HTTP and over HTTPS.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <openssl/bio.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/report-server/raw_connection.h"
#include "apps/report-server/report_server_fixture.h"
#include "report_server.h"
#include "server/http/test_certificate.h"

namespace report_server::testing {
namespace {

constexpr size_t kLargeBytes = 4u << 20;
// The most the server is ever resident behind any load, in KiB: what it needs idle (some 30 MB),
// the replies' bytes one account may hold (96 MB) and the few replies of it being made at once;
// far below what 64 replies of 4 MB being made and held at once would cost.
constexpr long kMostResidentKiB = 224 * 1024;

class SlowClientsTest : public ReportServerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "secret2", "Bob");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U2"});
    std::string large;
    for (size_t i = 0; i < kLargeBytes; i += 4096) large.append(4096, static_cast<char>('a' + i / 4096 % 26));
    WriteLocal("server/skins/blue/large.bmp", large);
    WriteLocal("server/tasks/t1/package", large);
    // A head time far beyond the test's: whatever the server waited for would never come in time.
    std::vector<std::string> arguments{"--test-switches", "--head-timeout", "60000"};
    arguments.insert(arguments.end(), Bounds().begin(), Bounds().end());
    if (tls()) {
      cert_ = root() + "/cert.pem";
      const std::string key = root() + "/key.pem";
      tw::server::testing::WriteSelfSignedCertificate(cert_, key);
      arguments.insert(arguments.end(), {"--cert", cert_, "--key", key});
      context_.reset(SSL_CTX_new(TLS_client_method()));
    }
    Start({arguments});
  }
  void TearDown() override {
    held_.clear();
    ReportServerTest::TearDown();
  }
  bool tls() const { return GetParam(); }
  // Bounds the server starts with besides its defaults.
  virtual const std::vector<std::string>& Bounds() const {
    static const std::vector<std::string> none;
    return none;
  }

  std::unique_ptr<HttpClient> Client(const std::string& from) const {
    auto client = std::make_unique<HttpClient>(server->url(tls()));
    client->TrustCertificate(cert_);
    client->ConnectFrom(from);
    return client;
  }
  // Connections from addresses spread over eight, each sent the bytes and held open.
  void Hold(int count, const std::string& bytes, const std::string& from = {}) {
    for (int i = 0; i < count; ++i) {
      auto c = std::make_unique<RawConnection>(server->port(), from.empty() ? "127.0.0." + std::to_string(2 + i % 8) : from,
                                               context_.get());
      ASSERT_TRUE(c->ok()) << i;
      ASSERT_TRUE(c->Send(bytes)) << i;
      held_.push_back(std::move(c));
    }
  }
  // Lines of figures, about so many bytes.
  static std::string Figures(size_t bytes) {
    std::string lines;
    while (lines.size() < bytes) lines += std::string(std::min<size_t>(bytes, 62), 'f') + "\r\n";
    return lines;
  }
  // u2 logs in from another address and uploads a package of figures of the length: both
  // replies' results.
  std::string LogInAndUpload(HttpClient& client, size_t figures = 7) const {
    const std::string login = ResultOf(client.Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "secret2"}, {"taskid", "t1"}}));
    const FilePart pkg{"pkg", "U2.NDT",
                       "<head>\r\nuserid=U2\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U2>\r\n" +
                           Figures(figures) + "</user>\r\n</data>\r\n"};
    return login + " " + ResultOf(client.Post("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg));
  }
  // u2 logs in on the raw connection, which stays open: its session's cookie
  // ("TWSESSIONID=…") is left in `session`.
  static void LogInOn(RawConnection& on, std::string& session) { LogInAs(on, "u2", "secret2", session); }
  // u2 logs in on the kept connection and begins its next request there (a look at its login):
  // the rest of that request is left in rest.
  static void LogInAndBegin(RawConnection& kept, std::string& rest) {
    std::string session;
    ASSERT_NO_FATAL_FAILURE(LogInOn(kept, session));
    const std::string next = "GET /client/getlogininfo.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + session + "\r\n\r\n";
    ASSERT_TRUE(kept.Send(next.substr(0, 20)));
    rest = next.substr(20);
  }
  // Whether the server's log has count lines of the request line's start, waiting for them
  // at most 20 seconds.
  bool AnsweredAll(const std::string& start, int count) const {
    for (int waited = 0; waited < 20000; waited += 50) {
      const std::string log = server->Log();
      int seen = 0;
      for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) ++seen;
      if (seen >= count) return true;
      usleep(50000);
    }
    return false;
  }
  std::string cert_;
  struct FreeContext {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
  };
  std::unique_ptr<SSL_CTX, FreeContext> context_;
  std::vector<std::unique_ptr<RawConnection>> held_;
};

INSTANTIATE_TEST_SUITE_P(Plain, SlowClientsTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, SlowClientsTest, ::testing::Values(true));

// Each load is held open while the account is served: strangers who state a long upload body
// and send a byte of it, strangers who ask for a large skin and read none of it, and an
// account that asks for its large task package on many connections and reads none of it.
TEST_P(SlowClientsTest, AnAccountIsServedBehindEachLoadInBoundedMemory) {
  const std::string uploads = "POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 1000000\r\n\r\n-";
  const std::string skins = "GET /skins/blue/large.bmp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  struct Case {
    const char* load;
    int connections;
    bool ownAccount;  // the loading connections carry u1's session
    const std::string& bytes;
  } cases[] = {{"strangers' upload heads", 200, false, uploads},
               {"strangers reading no skin", 64, false, skins},
               {"an account reading none of its package", 32, true, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    std::string bytes = c.bytes;
    if (c.ownAccount) {
      auto owner = Client("127.0.0.100");
      ASSERT_EQ(ResultOf(Login(*owner)), "OK");
      bytes = "GET /client/downloadtask.jsp?taskid=t1 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + owner->Cookies() +
              "\r\n\r\n";
    }
    Hold(c.connections, bytes);
    auto client = Client("127.0.0.200");
    EXPECT_EQ(LogInAndUpload(*client), "OK OK");
    // Every loading request has been answered (or refused) before the memory is looked at: the
    // most the server was ever resident.
    const std::string line = bytes.substr(0, bytes.find_first_of("? ", bytes.find(' ') + 1));
    EXPECT_TRUE(AnsweredAll(line, c.connections)) << line;
    if (kMemoryFiguresHold) {
      EXPECT_LT(ServerKiB("VmHWM"), kMostResidentKiB);
    }
    held_.clear();
  }
}

// Strangers who state a long body to a path that needs a session are refused on the head: not
// a byte of the body is waited for.
TEST_P(SlowClientsTest, ABodyWithoutTheSessionItsPathNeedsIsRefusedUnread) {
  for (const char* expect : {"", "Expect: 100-continue\r\n"}) {
    SCOPED_TRACE(expect);
    RawConnection c(server->port(), "127.0.0.2", context_.get());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.Send(std::string("POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n") + expect +
                       "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 1000000\r\n\r\n-"));
    const std::string reply = c.ReadReply();
    EXPECT_EQ(MessageOf(reply), "未登录或登录已超时!") << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
  }
}

// Many slow heads from the address an account shares (one NAT): the account's kept-alive
// connection, answered once and its next head begun as the crowd comes in, is not the one
// closed for them, and that next request is answered.
TEST_P(SlowClientsTest, SlowHeadsAtAnAccountsAddressLeaveItsKeptConnectionOpen) {
  const Options defaults;
  RawConnection kept(server->port(), "127.0.0.1", context_.get());
  std::string rest;
  ASSERT_NO_FATAL_FAILURE(LogInAndBegin(kept, rest));
  Hold(static_cast<int>(defaults.connectionsPerAddress) + 44, "GET /client/needrelogin.jsp HTTP/1.1\r\nX-Slow: ",
       "127.0.0.1");
  ASSERT_TRUE(kept.Send(rest));
  EXPECT_EQ(ResultOf(kept.ReadReply()), "OK");
}

// A connection whose only request was its login is the account's, never one of the strangers of
// its address: as many strangers as one address may keep come in from it after the login, each
// answered once and kept, and none of them is closed for the account's connection, whose next
// request is answered too.
TEST_P(SlowClientsTest, AConnectionThatLoggedInTakesNoPlaceOfItsAddresssStrangers) {
  const Options defaults;
  RawConnection kept(server->port(), "127.0.0.1", context_.get());
  std::string rest;
  ASSERT_NO_FATAL_FAILURE(LogInAndBegin(kept, rest));
  for (size_t i = 0; i < defaults.connectionsPerAddress; ++i) {
    auto c = std::make_unique<RawConnection>(server->port(), "127.0.0.1", context_.get());
    ASSERT_TRUE(c->ok()) << i;
    ASSERT_TRUE(c->Send("GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) << i;
    ASSERT_FALSE(c->ReadReply().empty()) << "stranger " << i << " of its address was closed";
    held_.push_back(std::move(c));
  }
  ASSERT_TRUE(kept.Send(rest));
  EXPECT_EQ(ResultOf(kept.ReadReply()), "OK");
}

// A connection whose first request came with it is given back by the thread that answered it,
// and its loop may read the next head's first bytes before that thread is done with it. Many
// clients at once, each sending a request as it connects and then the next one in two pieces as
// soon as the first reply is in (the loop reads the first piece alone): every next request is
// answered, none waits on a connection its loop no longer watches.
TEST_P(SlowClientsTest, ANextHeadBegunAsItsConnectionIsGivenBackIsHeard) {
  constexpr int kClients = 8, kEach = 60;
  const std::string request = "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Where each client's first unanswered request was, empty when there was none.
  std::vector<std::string> unheard(kClients);
  std::vector<std::thread> clients;
  for (int k = 0; k < kClients; ++k)
    clients.emplace_back([&, k] {
      for (int i = 0; i < kEach && unheard[k].empty(); ++i) {
        RawConnection c(server->port(), "127.0.8." + std::to_string(1 + k), context_.get());
        if (!c.ok() || !c.Send(request) || c.ReadReply().empty()) {
          unheard[k] = "connection " + std::to_string(i) + ": its first request";
        } else {
          const bool begun = c.Send(request.substr(0, 20));
          usleep(1000);
          if (!begun || !c.Send(request.substr(20)) || !c.ReadReply().ends_with("\r\n\r\nneed"))
            unheard[k] = "connection " + std::to_string(i) + ": its next request";
        }
      }
    });
  for (std::thread& client : clients) client.join();
  for (int k = 0; k < kClients; ++k) EXPECT_EQ(unheard[k], "") << "client " << k;
}

// Past the bound of all connections, among strangers each holding one, the one held longest goes:
// strangers from many addresses, each answered once and then sending its next head slowly, never
// shut out a fresh connection of someone holding none, whose login and upload come through.
class CrowdedBoundsTest : public SlowClientsTest {
 protected:
  static constexpr int kConnections = 64;
  const std::vector<std::string>& Bounds() const override {
    static const std::vector<std::string> bounds{"--connections", std::to_string(kConnections)};
    return bounds;
  }
};

INSTANTIATE_TEST_SUITE_P(Plain, CrowdedBoundsTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, CrowdedBoundsTest, ::testing::Values(true));

// Strangers from many addresses, each holding one slow head, come in past the bound of all
// connections while an account holds its kept login and an upload whose body is still coming:
// strangers give way first, and the account's upload is taken whole.
TEST_P(CrowdedBoundsTest, StrangersHoldingOneEachNeverCloseAnAccountsUpload) {
  RawConnection kept(server->port(), "127.0.0.200", context_.get());
  std::string session;
  ASSERT_NO_FATAL_FAILURE(LogInOn(kept, session));
  const std::string package = "<head>\r\nuserid=U2\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U2>\r\n" +
                              Figures(16 << 10) + "</user>\r\n</data>\r\n";
  const std::string body = "--b\r\nContent-Disposition: form-data; name=\"taskid\"\r\n\r\nt1\r\n"
                           "--b\r\nContent-Disposition: form-data; name=\"pkg\"; filename=\"U2.NDT\"\r\n\r\n" +
                           package + "\r\n--b--\r\n";
  RawConnection upload(server->port(), "127.0.0.200", context_.get());
  ASSERT_TRUE(upload.ok());
  // The upload's head is the server's before the crowd comes (it answers "go on"): the connection
  // counts as the account's.
  ASSERT_TRUE(upload.Send("POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + session +
                          "\r\nExpect: 100-continue\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n"));
  const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
  ASSERT_EQ(upload.Read(goOn.size()), goOn);
  ASSERT_TRUE(upload.Send(body.substr(0, 4096)));
  const int strangers = kConnections + 16;
  for (int i = 0; i < strangers; ++i) {
    auto c = std::make_unique<RawConnection>(server->port(), "127.0.6." + std::to_string(1 + i), context_.get());
    if (c->ok()) c->Send("GET /client/needrelogin.jsp HTTP/1.1\r\nX-Slow: ");
    held_.push_back(std::move(c));
  }
  // Every stranger's head is in once as many connections as had to go have gone (strangers'
  // here; the account's upload among them, before): each gone one is readable (its end).
  const int toGo = strangers + 2 - kConnections - 1;  // the kept login's may be one of them
  for (int waited = 0; waited < 10000; waited += 20) {
    int gone = 0;
    for (const std::unique_ptr<RawConnection>& c : held_) {
      pollfd p{c->fd(), POLLIN | POLLRDHUP, 0};
      gone += poll(&p, 1, 0) == 1;
    }
    if (gone >= toGo) break;
    usleep(20000);
  }
  ASSERT_TRUE(upload.Send(body.substr(4096)));
  const std::string reply = upload.ReadReply();
  EXPECT_EQ(ResultOf(reply), "OK") << reply;
}

TEST_P(CrowdedBoundsTest, StrangersAnsweredOnceLeaveRoomForAFreshLogin) {
  for (int i = 0; i < kConnections; ++i) {
    auto c = std::make_unique<RawConnection>(server->port(), "127.0.4." + std::to_string(1 + i), context_.get());
    ASSERT_TRUE(c->ok()) << i;
    ASSERT_TRUE(c->Send("GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) << i;
    const std::string reply = c->ReadReply();
    ASSERT_EQ(reply.find("Connection: close"), std::string::npos) << reply;
    ASSERT_TRUE(c->Send("GET /client/needrelogin.jsp HTTP/1.1\r\nX-Slow: ")) << i;
    held_.push_back(std::move(c));
  }
  auto client = Client("127.0.0.200");
  EXPECT_EQ(LogInAndUpload(*client), "OK OK");
}

// A connection that breaks the protocol (a broken record after its handshake on the HTTPS port,
// a broken head on the HTTP one) leaves nothing behind for the others: another account's
// upload, its body coming in pieces before and after the break, is taken whole, each time.
TEST_P(SlowClientsTest, OneConnectionsErrorNeverReachesAnother) {
  auto client = Client("127.0.0.200");
  ASSERT_EQ(ResultOf(client->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "secret2"}, {"taskid", "t1"}})), "OK");
  const std::string package = "<head>\r\nuserid=U2\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U2>\r\n" +
                              std::string(16 << 10, 'f') + "\r\n</user>\r\n</data>\r\n";
  const std::string body = "--b\r\nContent-Disposition: form-data; name=\"taskid\"\r\n\r\nt1\r\n"
                           "--b\r\nContent-Disposition: form-data; name=\"pkg\"; filename=\"U2.NDT\"\r\n\r\n" +
                           package + "\r\n--b--\r\n";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    RawConnection c(server->port(), "127.0.0.3", context_.get());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.Send("POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + client->Cookies() +
                       "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 4096)));
    usleep(20000);
    RawConnection broken(server->port(), "127.0.0.2", context_.get());
    ASSERT_TRUE(broken.ok());
    // A record stating five bytes: its length byte apart from the text that follows.
    const char garbage[] = "\x17\x03\x03\x00\x05" "broken\r\n\r\n";
    ASSERT_TRUE(broken.SendRaw(std::string(garbage, sizeof garbage - 1)));
    usleep(50000);
    // The rest in pieces, each after the server has read what came before.
    for (size_t at = 4096; at < body.size(); at += 4096) {
      usleep(20000);
      ASSERT_TRUE(c.Send(body.substr(at, 4096)));
    }
    const std::string reply = c.ReadReply();
    EXPECT_EQ(ResultOf(reply), "OK") << reply;
  }
}

// The bytes all connections may hold as the loads below start the server, and the most it may
// ever be resident behind any of them: what it needs idle (some 25 MB) and answering one
// account's upload of a megabyte (some 17 MB more), and those bytes.
constexpr size_t kHeldBytes = 32u << 20;
constexpr long kMostLoadedKiB = 48 * 1024 + static_cast<long>(kHeldBytes >> 10);

// A TLS client's first handshake message, as many connections may send it.
std::string ClientHello(SSL_CTX* context) {
  SSL* ssl = SSL_new(context);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl, in, out);
  SSL_set_connect_state(ssl);
  SSL_do_handshake(ssl);
  char* data = nullptr;
  const long size = BIO_get_mem_data(out, &data);
  std::string hello(data, static_cast<size_t>(size));
  SSL_free(ssl);
  return hello;
}

class AccountLoadsTest : public SlowClientsTest {
 protected:
  // What the bounds of bytes close, never what stalls: a connection is read or sent no faster
  // than the test gets to it, which on a busy machine can be longer than a stall may last.
  const std::vector<std::string>& Bounds() const override {
    static const std::vector<std::string> bounds{"--held-bytes", std::to_string(kHeldBytes), "--stall-timeout", "600000"};
    return bounds;
  }
  // Connections from the addresses, each sent the bytes (over TLS past the handshake; with none,
  // a TLS connection sends its first handshake message alone, a plain one nothing), and held
  // open: those the server closes for its bounds are let go. Returns once the server has taken
  // every byte sent (its answer to a handshake's first message read).
  void Load(int count, const std::function<std::string(int)>& from, const std::string& bytes) {
    const std::string hello = tls() && bytes.empty() ? ClientHello(context_.get()) : "";
    for (int i = 0; i < count; ++i) {
      auto c = std::make_unique<RawConnection>(server->port(), from(i), context_.get(), bytes.empty() ? &hello : nullptr);
      if (c->ok() && !bytes.empty()) c->Send(bytes);
      held_.push_back(std::move(c));
    }
    for (const std::unique_ptr<RawConnection>& c : held_) {
      if (!hello.empty()) {
        char answer[64];
        [[maybe_unused]] const ssize_t n = recv(c->fd(), answer, sizeof answer, 0);
      }
      // Until the server has every byte, or has closed the connection.
      for (int waited = 0; waited < 20000; waited += 10) {
        tcp_info state{};
        socklen_t size = sizeof state;
        int unsent = 0;
        if (getsockopt(c->fd(), IPPROTO_TCP, TCP_INFO, &state, &size) != 0 || state.tcpi_state != TCP_ESTABLISHED ||
            ioctl(c->fd(), SIOCOUTQ, &unsent) != 0 || unsent == 0)
          break;
        usleep(10000);
      }
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Plain, AccountLoadsTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, AccountLoadsTest, ::testing::Values(true));

// Each load held while another account logs in and uploads a package of a megabyte: strangers'
// handshakes that stop after their first message (a plain connection's: nothing sent), strangers
// from many addresses each holding a whole head of 64 KB and a login body one byte short of
// what it states, as many of them at the account's own address as one address may keep, and
// one account's uploads each sending 3 MiB of the 16 MiB it states. Strangers give way first,
// an account counts its own connections, and the server keeps the bytes it is told.
TEST_P(AccountLoadsTest, AnotherAccountLogsInAndUploadsBehindEachLoadInTheNamedMemory) {
  const Options defaults;
  std::string head = "POST /client/logintask.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 8192\r\n";
  for (int line = 0; line < 9; ++line) head += "X-Pad" + std::to_string(line) + ": " + std::string(7000, 'p') + "\r\n";
  const std::string shortLogin = head + "\r\n" + std::string(8191, 'x');
  const std::string shortBody = "POST /client/logintask.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 8192\r\n\r\n" +
                                std::string(8191, 'x');
  struct Case {
    const char* load;
    int connections;
    std::function<std::string(int)> from;
    std::string bytes;
    bool ownAccount;  // the loading connections carry u1's session
  } cases[] = {
      {"first handshake messages", 1600, [](int i) { return "127.0.1." + std::to_string(1 + i % 16); }, "", false},
      {"whole heads, bodies one byte short", 600, [](int i) { return "127.0.2." + std::to_string(1 + i % 150); },
       shortLogin, false},
      {"bodies one byte short at the account's address", static_cast<int>(defaults.connectionsPerAddress),
       [](int) { return std::string("127.0.0.200"); }, shortBody, false},
      {"one account's long uploads", 20, [](int i) { return "127.0.3." + std::to_string(1 + i); }, "", true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.load);
    if (c.ownAccount) {
      auto owner = Client("127.0.0.100");
      ASSERT_EQ(ResultOf(Login(*owner)), "OK");
      c.bytes = "POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + owner->Cookies() +
                "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " + std::to_string(16u << 20) +
                "\r\n\r\n" + std::string(3u << 20, '-');
    }
    Load(c.connections, c.from, c.bytes);
    auto client = Client("127.0.0.200");
    EXPECT_EQ(LogInAndUpload(*client, 1u << 20), "OK OK");
    if (kMemoryFiguresHold) {
      EXPECT_LT(ServerKiB("VmHWM"), kMostLoadedKiB);
    }
    held_.clear();
  }
}

// A crowd of handshakes past the bound of all bytes: those closed for it give their memory back
// as the next come in, so the server grows by no more than the bytes it is told to hold (a TLS
// conversation counted at what it keeps), however many come in one turn of its loops.
TEST_P(AccountLoadsTest, HandshakesPastTheBoundGrowTheServerByNoMoreThanItHolds) {
  const long idle = ServerKiB("VmHWM");
  Load(1600, [](int i) { return "127.0.1." + std::to_string(1 + i % 16); }, "");
  if (kMemoryFiguresHold) {
    EXPECT_LT(ServerKiB("VmHWM") - idle, static_cast<long>(kHeldBytes >> 10));
  }
  held_.clear();
  auto client = Client("127.0.0.200");
  EXPECT_EQ(LogInAndUpload(*client), "OK OK");
}

// Three accounts each uploading on many connections, each holding less than another account's
// upload of a megabyte, hold together more than all connections may: the bytes are taken back
// from those holding the most, never from the other account's fresh upload.
TEST_P(AccountLoadsTest, AccountsHoldingEveryByteLeaveRoomForAnotherAccountsUpload) {
  int at = 0;
  for (const std::string id : {"u3", "u4", "u5"}) {
    tw::testing::ReportServerProcess::AddUser(serverRoot(), id, "pw-" + id, id);
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", id, {"U2"});
    auto owner = Client("127.0.0.100");
    ASSERT_EQ(ResultOf(owner->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})), "OK");
    const std::string upload = "POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + owner->Cookies() +
                               "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                               std::to_string(16u << 20) + "\r\n\r\n" + std::string(512u << 10, '-');
    Load(24, [&](int) { return "127.0.5." + std::to_string(++at); }, upload);
  }
  auto client = Client("127.0.0.200");
  EXPECT_EQ(LogInAndUpload(*client, 1u << 20), "OK OK");
}

// An account's download going out is never what the bound of all bytes closes to make room:
// three other accounts each holding slow uploads (less than the download each) and strangers'
// heads from several addresses come in while it is read slowly, and it arrives whole.
TEST_P(AccountLoadsTest, ADownloadGoingOutOutlastsOtherAccountsUploadsAndStrangersHeads) {
  constexpr size_t kDownloadBytes = 12u << 20;
  std::string large;
  for (size_t i = 0; i < kDownloadBytes; i += 4096) large.append(4096, static_cast<char>('a' + i / 4096 % 26));
  WriteLocal("server/tasks/t1/package", large);
  auto owner = Client("127.0.0.200");
  ASSERT_EQ(ResultOf(owner->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "secret2"}, {"taskid", "t1"}})), "OK");
  RawConnection download(server->port(), "127.0.0.201", context_.get());
  ASSERT_TRUE(download.ok());
  ASSERT_TRUE(download.Send("GET /client/downloadtask.jsp?taskid=t1 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                            owner->Cookies() + "\r\n\r\n"));
  std::string got = download.Read(64u << 10);
  ASSERT_TRUE(AnsweredAll("GET /client/downloadtask.jsp", 1));
  int at = 0;
  for (const std::string id : {"u3", "u4", "u5"}) {
    tw::testing::ReportServerProcess::AddUser(serverRoot(), id, "pw-" + id, id);
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", id, {"U2"});
    auto other = Client("127.0.0.100");
    ASSERT_EQ(ResultOf(other->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})), "OK");
    const std::string upload = "POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                               other->Cookies() + "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                               std::to_string(16u << 20) + "\r\n\r\n" + std::string(5u << 19, '-');
    Load(4, [&](int) { return "127.0.5." + std::to_string(++at); }, upload);
  }
  std::string head = "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (int line = 0; line < 9; ++line) head += "X-Pad" + std::to_string(line) + ": " + std::string(7000, 'p') + "\r\n";
  Load(40, [](int i) { return "127.0.7." + std::to_string(1 + i % 8); }, head);
  const size_t end = got.find("\r\n\r\n"), length = got.find("Content-Length: ");
  ASSERT_TRUE(end != std::string::npos && length < end) << got.substr(0, 200);
  const size_t stated = std::stoul(got.substr(length + 16));
  ASSERT_GE(stated, kDownloadBytes);
  got += download.Read(end + 4 + stated - got.size());
  EXPECT_EQ(got.size() - end - 4, stated);
}

// Accounts whose slow downloads of their own task package (nearly as much as one account may
// hold each, at the server's own bounds) together pass the bound of all bytes, and are read no
// faster than the test's end.
class SharesOfBytesTest : public AccountLoadsTest {
 protected:
  static constexpr size_t kPackageBytes = 19'000'000;
  const std::vector<std::string>& Bounds() const override {
    static const std::vector<std::string> bounds{"--stall-timeout", "600000"};
    return bounds;
  }
};

INSTANTIATE_TEST_SUITE_P(Plain, SharesOfBytesTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, SharesOfBytesTest, ::testing::Values(true));

// Four accounts each holding five downloads of their package unread, within their own bound and
// past the bound of all together: another account, within her share, logs in, uploads, downloads
// the package whole and is answered on the connection she kept; the bytes come back from those
// holding more than their share.
TEST_P(SharesOfBytesTest, AccountsPastTheBoundTogetherNeverShutOutOneWithinHerShare) {
  std::string large;
  for (size_t i = 0; i < kPackageBytes; i += 4096) large.append(4096, static_cast<char>('a' + i / 4096 % 26));
  WriteLocal("server/tasks/t1/package", large);
  RawConnection kept(server->port(), "127.0.0.200", context_.get());
  std::string rest;
  ASSERT_NO_FATAL_FAILURE(LogInAndBegin(kept, rest));
  int at = 0;
  for (const std::string id : {"u3", "u4", "u5", "u6"}) {
    tw::testing::ReportServerProcess::AddUser(serverRoot(), id, "pw-" + id, id);
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", id, {"U2"});
    auto other = Client("127.0.0.100");
    ASSERT_EQ(ResultOf(other->Post("client/logintask.jsp", {{"id", id}, {"pw", "pw-" + id}, {"taskid", "t1"}})), "OK");
    Load(5, [&](int) { return "127.0.5." + std::to_string(++at); },
         "GET /client/downloadtask.jsp?taskid=t1 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + other->Cookies() +
             "\r\n\r\n");
  }
  ASSERT_TRUE(AnsweredAll("GET /client/downloadtask.jsp", 20));
  ASSERT_TRUE(kept.Send(rest));
  EXPECT_EQ(ResultOf(kept.ReadReply()), "OK");
  auto client = Client("127.0.0.200");
  EXPECT_EQ(LogInAndUpload(*client, 1u << 20), "OK OK");
  const std::string download = client->Get("client/downloadtask.jsp?taskid=t1");
  EXPECT_EQ(ResultOf(download), "OK");
  EXPECT_NE(download.find(large), std::string::npos) << download.size();
}

// A question about an upload's outcome asked while its body is still coming waits until the
// server has decided: "true" once the package is stored, "false" once the upload was cut short
// and nothing stored, never "false" for a package the server then keeps.
TEST_P(SlowClientsTest, AnOutcomeAskedWhileTheUploadsBodyComesWaitsForTheDecision) {
  const std::string package = "<head>\r\nuserid=U2\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U2>\r\n" +
                              Figures(64 << 10) + "</user>\r\n</data>\r\n";
  const std::string body = "--b\r\nContent-Disposition: form-data; name=\"taskid\"\r\n\r\nt1\r\n"
                           "--b\r\nContent-Disposition: form-data; name=\"pkg\"; filename=\"U2.NDT\"\r\n\r\n" +
                           package + "\r\n--b--\r\n";
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "sent whole" : "cut short");
    RawConnection asker(server->port(), "127.0.0.201", context_.get());
    std::string session;
    ASSERT_NO_FATAL_FAILURE(LogInOn(asker, session));
    auto upload = std::make_unique<RawConnection>(server->port(), "127.0.0.200", context_.get());
    ASSERT_TRUE(upload->ok());
    // Told to go on, the head is the server's; part of the body follows.
    ASSERT_TRUE(upload->Send("POST /client/uploaddata.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + session +
                             "\r\nExpect: 100-continue\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
    ASSERT_EQ(upload->Read(goOn.size()), goOn);
    ASSERT_TRUE(upload->Send(body.substr(0, 4096)));
    const std::string form = "taskid=t1&bbh=U2&bbq=202601&md5=" + Md5(package);
    ASSERT_TRUE(asker.Send("POST /client/downloaddata.do?act=hasbbhdata HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                           session + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                           std::to_string(form.size()) + "\r\n\r\n" + form));
    // The question is the server's before the rest of the body comes.
    usleep(300000);
    if (whole) {
      ASSERT_TRUE(upload->Send(body.substr(4096)));
      const std::string reply = upload->ReadReply();
      ASSERT_EQ(ResultOf(reply), "OK") << reply;
    } else {
      upload.reset();
    }
    const std::string answer = asker.ReadReply();
    EXPECT_EQ(ResultOf(answer), "OK") << answer;
    EXPECT_EQ(PairValue(MessageOf(answer), "heldmd5"), whole ? "true" : "false") << answer;
  }
}

// A second server on a port another one listens on does not start: it says which port it
// cannot listen on, and the first still answers.
using PortInUseTest = ReportServerTest;

TEST_F(PortInUseTest, ASecondServerOnAPortInUseFailsNamingThePort) {
  Start();
  const std::string port = std::to_string(server->port());
  const std::string other = root() + "/other";
  std::filesystem::create_directories(other);
  try {
    tw::testing::ReportServerProcess second(other, std::vector<std::string>{"--port", port});
    ADD_FAILURE() << "a second server started on port " << port;
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + port), std::string::npos) << e.what();
  }
  auto client = NewClient();
  EXPECT_EQ(ResultOf(Login(*client)), "OK");
}

}  // namespace
}  // namespace report_server::testing
