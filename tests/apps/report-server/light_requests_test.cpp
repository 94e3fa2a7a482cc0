// Requests the server answers from memory, on the event loop that read them: which ones they
// are, and a skin it holds answered while every request its address may have answered at once
// waits for an answering thread.
#include "light_requests.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/report-server/raw_connection.h"
#include "apps/report-server/report_server_fixture.h"
#include "server/http/test_certificate.h"
#include "file_identity.h"
#include "shared_files.h"

namespace report_server::testing {
namespace {

// The skin the tests ask for, on a connection kept and on one that closes after its reply.
const std::string kKeptSkinGet = "GET /skins/blue/small.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kClosingSkinGet =
    "GET /skins/blue/small.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

class LightRequestsTest : public ReportServerTest {
 protected:
  // The log's lines of that skin answered.
  size_t SkinLinesLogged() const {
    const std::string log = server->Log();
    size_t lines = 0;
    for (size_t at = 0; (at = log.find("GET /skins/blue/small.cfg 200\n", at)) != std::string::npos; ++at) ++lines;
    return lines;
  }
};

TEST_F(LightRequestsTest, OnlyASkinHeldAndUnchangedIsAnsweredFromMemory) {
  WriteLocal("skins/blue/small.cfg", std::string(272, 's'));
  WriteLocal("skins/blue/other.cfg", "never asked for");
  // A copy read while a write may still be landing is not kept: this one is read once settled.
  struct stat st {};
  do {
    usleep(10000);
    ASSERT_EQ(stat((root() + "/skins/blue/small.cfg").c_str(), &st), 0);
  } while (ChangedLately(IdentityOf(st)));
  SharedFiles skins(root() + "/skins");
  ASSERT_NE(skins.Get("blue/small.cfg"), nullptr);
  const struct {
    const char* line;
    bool fromMemory;
  } cases[] = {
      {"GET /skins/blue/small.cfg HTTP/1.1", true},
      {"HEAD /skins/blue/small.cfg HTTP/1.1", true},
      {"POST /skins/blue/small.cfg HTTP/1.1", false},
      {"GET /skins/blue/other.cfg HTTP/1.1", false},  // on the disk, not read yet
      {"GET /skins/blue/missing.cfg HTTP/1.1", false},
      {"GET /skins/blue/small.cfg?v=2 HTTP/1.1", false},
      {"GET /skins/blue/%73mall.cfg HTTP/1.1", false},
      {"GET /skins/blue/../blue/small.cfg HTTP/1.1", false},
      {"GET /client/needrelogin.jsp HTTP/1.1", false},
      {"GET /skins/blue/small.cfg", false},
      {"GET", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(AnsweredFromMemory(std::string(c.line) + "\r\nHost: 127.0.0.1\r\n\r\n", skins), c.fromMemory);
  }
  // Changed on the disk: read again first, by a thread.
  WriteLocal("skins/blue/small.cfg", std::string(300, 't'));
  EXPECT_FALSE(AnsweredFromMemory("GET /skins/blue/small.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", skins));
}

TEST_F(LightRequestsTest, OnlyAPlainGetIsAnsweredWithoutTheLibrary) {
  const struct {
    const char* head;
    bool plain;
    bool close;
  } cases[] = {
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nHost: a\r\n\r\n", true, false},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", true, true},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nconnection:\tclose \r\n\r\n", true, true},
      // The library reads the first, and closes only for exactly "close".
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nConnection: keep-alive\r\nConnection: close\r\n\r\n", true, false},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nConnection: Close\r\n\r\n", true, false},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nCookie: TWSESSIONID=x\r\n\r\n", true, false},
      // Escapes the library decodes; a field it refuses; fields that change the reply.
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nConnection: clos%65\r\n\r\n", false, false},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nHost:\r\n\r\n", false, false},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nBad Name: x\r\n\r\n", false, false},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nRange: bytes=0-1\r\n\r\n", false, false},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nContent-Length: 0\r\n\r\n", false, false},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", false, false},
      {"GET /skins/blue/small.cfg HTTP/1.1\r\nExpect: 100-continue\r\n\r\n", false, false},
      // HTTP/1.0 ends its connection by its own rules; HEAD answers other fields.
      {"GET /skins/blue/small.cfg HTTP/1.0\r\n\r\n", false, false},
      {"HEAD /skins/blue/small.cfg HTTP/1.1\r\n\r\n", false, false},
      {"GET /skins/blue/small.cfg?v=1 HTTP/1.1\r\n\r\n", false, false},
      {"GET /client/needrelogin.jsp HTTP/1.1\r\n\r\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const std::optional<SkinGet> get = PlainSkinGet(c.head);
    ASSERT_EQ(get.has_value(), c.plain);
    if (!get) continue;
    EXPECT_EQ(get->path, "/skins/blue/small.cfg");
    EXPECT_EQ(get->close, c.close);
  }
}

// The reply without the date, which may differ by a second.
std::string Dateless(std::string reply) {
  const size_t date = reply.find("\r\nDate: ");
  if (date != std::string::npos) reply.erase(date, reply.find("\r\n", date + 2) - date);
  return reply;
}

// Sends the bytes on a fresh connection from the address; the socket, -1 when it cannot.
int SendFrom(int port, const std::string& from, const std::string& bytes) {
  const int fd = ConnectLoopback(port, from);
  if (fd >= 0 && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// All the server sends on the connection until it closes it (or is silent for 20 seconds).
std::string ReadAll(int fd) {
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(fd);
  return answer;
}

TEST_F(LightRequestsTest, AReplyMadeWithoutTheLibraryIsTheOneTheLibraryMakes) {
  const std::string skin(272, 's');
  WriteLocal("server/skins/blue/small.cfg", skin);
  Start();
  const std::string& kept = kKeptSkinGet;
  const std::string& closing = kClosingSkinGet;
  // The first is read from the disk and answered by the library; the skin is held from then on,
  // and the same request on the same connection is answered from it by the loop.
  for (const std::string& last : {kept, closing}) {
    SCOPED_TRACE(last);
    const int fd = SendFrom(server->port(), "127.0.0.1", last + last);
    ASSERT_GE(fd, 0);
    if (last == kept) shutdown(fd, SHUT_WR);
    const std::string both = ReadAll(fd);
    const size_t second = both.find("HTTP/1.1 ", 1);
    if (last == kept) {
      ASSERT_NE(second, std::string::npos) << both;
      EXPECT_EQ(Dateless(both.substr(0, second)), Dateless(both.substr(second)));
      EXPECT_NE(both.find("\r\nKeep-Alive: timeout="), std::string::npos);
    } else {
      // The first said close: the second is never read.
      EXPECT_EQ(second, std::string::npos) << both;
    }
    EXPECT_NE(both.find("\r\n\r\n" + skin), std::string::npos);
  }
  // Held now: the first of these is answered from memory, the second by the library (a range).
  const int fd = SendFrom(server->port(), "127.0.0.1", closing);
  ASSERT_GE(fd, 0);
  const std::string quick = ReadAll(fd);
  const int other = SendFrom(server->port(), "127.0.0.1",
                             "GET /skins/blue/small.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                             "Range: bytes=0-271\r\n\r\n");
  ASSERT_GE(other, 0);
  std::string library = ReadAll(other);
  EXPECT_EQ(Dateless(quick), "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 272\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" + skin);
  ASSERT_NE(library.find("HTTP/1.1 206 "), std::string::npos) << library;
  EXPECT_NE(library.find("\r\nContent-Range: bytes 0-271/272"), std::string::npos);
  // Every reply tells the server's time, and every request is logged as the library's are.
  EXPECT_NE(quick.find("\r\nDate: "), std::string::npos);
  // Two of the kept pair, the first of the closing pair, and the last without the library.
  EXPECT_EQ(SkinLinesLogged(), 4u) << server->Log();
}

class AskedCloseTest : public LightRequestsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AskedCloseTest, AClientThatAskedToCloseHasTheWholeReply) {
  // Larger than the socket queues: the server sends the last of it only as the client reads.
  std::string skin;
  for (int i = 0; skin.size() < (16u << 20); ++i) skin += std::to_string(i) + ",";
  WriteLocal("server/skins/blue/large.cfg", skin);
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> tls(nullptr, SSL_CTX_free);
  if (GetParam()) {
    const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
    tw::server::testing::WriteSelfSignedCertificate(cert, key);
    tls.reset(SSL_CTX_new(TLS_client_method()));
    Start({{"--cert", cert, "--key", key}});
  } else {
    Start();
  }
  // Read from the disk by a thread first, then from memory by the loop; then by a client that
  // sends more after it asked to close (another request behind it, at once or while the reply
  // still goes out): what came before the reply has gone is read away, never reset with the
  // reply untaken.
  const std::string ask = "GET /skins/blue/large.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  const struct {
    std::string first, later;
  } cases[] = {{ask, ""}, {ask, ""}, {ask + ask, ""}, {ask, ask}};
  for (const auto& c : cases) {
    RawConnection connection(server->port(), "127.0.0.1", tls.get());
    ASSERT_TRUE(connection.ok());
    ASSERT_TRUE(connection.Send(c.first));
    usleep(50000);
    if (!c.later.empty()) {
      ASSERT_TRUE(connection.Send(c.later));
    }
    // A slow reader: the server is done with the connection long before it has read all.
    usleep(200000);
    const std::string answer = connection.Read(std::string::npos);
    ASSERT_GT(answer.size(), skin.size());
    EXPECT_EQ(answer.substr(answer.size() - skin.size()), skin);
    EXPECT_EQ(answer.find("HTTP/1.1 ", 1), std::string::npos);
  }
  // A body the server refuses on its head is never read: the client sends it all the same, and
  // reads the refusal whole however it asked.
  RawConnection refused(server->port(), "127.0.0.1", tls.get());
  ASSERT_TRUE(refused.ok());
  ASSERT_TRUE(refused.Send("POST /client/uploaddata.do HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                           "Content-Length: 536870912\r\n\r\n"));
  usleep(100000);
  refused.Send(std::string(256u << 10, 'b'));
  const std::string answer = refused.Read(std::string::npos);
  EXPECT_NE(answer.find("未登录或登录已超时!"), std::string::npos) << answer;
}

INSTANTIATE_TEST_SUITE_P(Channels, AskedCloseTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });

TEST_F(LightRequestsTest, ABodyRefusedUnreadBehindAQuickReplyNeverResetsIt) {
  // More than the client's receive queue: the server has sent all of it while much still waits
  // in its own socket queue.
  std::string skin;
  for (int i = 0; skin.size() < (64u << 10); ++i) skin += std::to_string(i) + ",";
  WriteLocal("server/skins/blue/mid.cfg", skin);
  Start();
  // Held from then on: the next is answered by the loop.
  const int first = SendFrom(server->port(), "127.0.0.1",
                             "GET /skins/blue/mid.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_GE(first, 0);
  ASSERT_NE(ReadAll(first).find("\r\n\r\n" + skin), std::string::npos);
  // A client that reads nothing yet asks for the skin and, behind it, asks to close with a body
  // of unknown length, which the server refuses on its head and never reads; the body comes
  // once both replies have gone.
  RawConnection connection(server->port(), "127.0.0.1", nullptr);
  ASSERT_TRUE(connection.ok());
  ASSERT_TRUE(connection.Send("GET /skins/blue/mid.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                              "POST /client/uploaddata.do HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Transfer-Encoding: chunked\r\n\r\n"));
  usleep(300000);
  connection.Send("10000\r\n" + std::string(64u << 10, 'b') + "\r\n0\r\n\r\n");
  shutdown(connection.fd(), SHUT_WR);
  // Read away by the server: the client has both replies whole.
  const std::string answer = connection.Read(std::string::npos);
  EXPECT_NE(answer.find("\r\n\r\n" + skin + "HTTP/1.1 "), std::string::npos) << answer.size();
  EXPECT_NE(answer.find("未登录或登录已超时!"), std::string::npos) << answer.size();
}

// A loop that wakes to many requests at once (here: the server stopped while its kept clients
// sent them) answers them all, and each line is in the log once its client has the reply it goes
// with.
TEST_F(LightRequestsTest, ManyRequestsInOneTurnHaveEachReplyAfterItsLogLine) {
  const std::string skin(272, 's');
  WriteLocal("server/skins/blue/small.cfg", skin);
  Start();
  const std::string& kept = kKeptSkinGet;
  const std::string& closing = kClosingSkinGet;
  // Read by a thread the first time; held from then on.
  const int first = SendFrom(server->port(), "127.0.0.1", closing);
  ASSERT_GE(first, 0);
  ASSERT_NE(ReadAll(first).find("\r\n\r\n" + skin), std::string::npos);
  // The replies on the connection, until there are so many (or it ends).
  const auto readReplies = [&skin](int fd, size_t count) {
    std::string answer;
    char buffer[4096];
    size_t whole = 0;
    while (whole < count) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
      whole = 0;
      for (size_t at = 0; (at = answer.find("\r\n\r\n" + skin, at)) != std::string::npos; ++at) ++whole;
    }
    return whole;
  };
  // Each client kept, its connection waiting in a loop.
  constexpr size_t kClients = 32;
  std::vector<int> clients;
  for (size_t i = 0; i < kClients; ++i) {
    clients.push_back(SendFrom(server->port(), "127.0.0.1", kept));
    ASSERT_GE(clients.back(), 0);
    ASSERT_EQ(readReplies(clients.back(), 1), 1u);
  }
  ASSERT_EQ(kill(server->pid(), SIGSTOP), 0);
  for (int fd : clients) send(fd, (kept + closing).data(), kept.size() + closing.size(), MSG_NOSIGNAL);
  ASSERT_EQ(kill(server->pid(), SIGCONT), 0);
  size_t replies = 1 + kClients;
  for (int fd : clients) {
    const size_t got = readReplies(fd, 2);
    close(fd);
    EXPECT_EQ(got, 2u);
    replies += got;
    EXPECT_GE(SkinLinesLogged(), replies);
  }
  EXPECT_EQ(SkinLinesLogged(), 1 + kClients * 3);
}

// A bound that closes a connection in a busy turn, after the loop has answered its request and
// before the turn's replies go, never takes away a reply the log says went: every client whose
// request is in the log has its reply.
TEST_F(LightRequestsTest, AConnectionABoundClosesInABusyTurnAfterItsAnswerHasItsReply) {
  const std::string skin(272, 's');
  WriteLocal("server/skins/blue/small.cfg", skin);
  // One loop, and room for three connections: the fourth closes one.
  Start({{"--event-loops", "1", "--connections", "3"}});
  const std::string& kept = kKeptSkinGet;
  // Read by a thread the first time; held from then on.
  const int first = SendFrom(server->port(), "127.0.0.1", kept.substr(0, kept.size() - 2) + "Connection: close\r\n\r\n");
  ASSERT_GE(first, 0);
  ASSERT_NE(ReadAll(first).find("\r\n\r\n" + skin), std::string::npos);
  const auto replies = [&skin](int fd) {
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    char buffer[4096];
    while (answer.find("\r\n\r\n" + skin) == std::string::npos) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
    }
    return answer.find("\r\n\r\n" + skin) == std::string::npos ? 0 : 1;
  };
  // Two kept clients, answered once; a third whose first request has come in part.
  std::vector<int> clients;
  for (int i = 0; i < 2; ++i) {
    clients.push_back(SendFrom(server->port(), "127.0.0.1", kept));
    ASSERT_GE(clients.back(), 0);
    ASSERT_EQ(replies(clients.back()), 1);
  }
  const size_t cut = kept.find("Host:");
  const int partial = SendFrom(server->port(), "127.0.0.1", kept.substr(0, cut));
  ASSERT_GE(partial, 0);
  usleep(200000);
  // The loop wakes to all at once: the rest of the partial request, the kept clients' next, and
  // a fresh client past the bound, in that order.
  ASSERT_EQ(kill(server->pid(), SIGSTOP), 0);
  usleep(100000);
  ASSERT_EQ(send(partial, kept.data() + cut, kept.size() - cut, MSG_NOSIGNAL), static_cast<ssize_t>(kept.size() - cut));
  for (int fd : clients) ASSERT_EQ(send(fd, kept.data(), kept.size(), MSG_NOSIGNAL), static_cast<ssize_t>(kept.size()));
  const int fresh = SendFrom(server->port(), "127.0.0.1", kept);
  ASSERT_GE(fresh, 0);
  ASSERT_EQ(kill(server->pid(), SIGCONT), 0);
  int got = 3;
  const int ofCut = replies(partial);
  EXPECT_EQ(ofCut, 1);
  got += ofCut;
  for (int fd : clients) got += replies(fd);
  got += replies(fresh);
  for (int fd : {partial, fresh, clients[0], clients[1]}) close(fd);
  EXPECT_EQ(SkinLinesLogged(), static_cast<size_t>(got)) << server->Log();
}

TEST_F(LightRequestsTest, AHeldSkinIsAnsweredWhileItsAddressesOtherRequestsWait) {
  const std::string skin(272, 's');
  WriteLocal("server/skins/blue/small.cfg", skin);
  Start({{"--test-switches"}});
  // From an address of its own: the test's switches come from the usual one.
  const std::string from = "127.0.0.2";
  const std::string& ask = kClosingSkinGet;
  const int first = SendFrom(server->port(), from, ask);
  ASSERT_GE(first, 0);
  // Read by an answering thread the first time; held from then on.
  ASSERT_NE(ReadAll(first).find("\r\n\r\n" + skin), std::string::npos);
  server->SetSwitch("_test/echo", "hold=true");
  // More held requests than the address may have answered at once: the last wait their turn.
  std::vector<int> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(SendFrom(server->port(), from,
                            "GET /_test/echo?n=" + std::to_string(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    ASSERT_GE(held.back(), 0);
  }
  // Their heads are read, and their turns taken, before the skin is asked for.
  usleep(300000);
  const int asked = SendFrom(server->port(), from, ask);
  ASSERT_GE(asked, 0);
  const std::string answer = ReadAll(asked);
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_NE(answer.find("\r\n\r\n" + skin), std::string::npos);
  server->SetSwitch("_test/echo", "hold=false");
  for (size_t i = 0; i < held.size(); ++i)
    EXPECT_NE(ReadAll(held[i]).find("n=" + std::to_string(i)), std::string::npos) << "held request " << i;
}

}  // namespace
}  // namespace report_server::testing
