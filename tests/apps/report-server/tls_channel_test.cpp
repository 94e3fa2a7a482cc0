// A TLS connection's channel: an error another connection left on the thread's OpenSSL queue
// never decides how its own call came out, and what it took off the socket ahead is known.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "channels.h"
#include "server/http/test_certificate.h"
#include "support/temp_root.h"

namespace report_server::testing {
namespace {

// A server's channel on one end of a socket pair and a client's conversation on the other, the
// handshake done.
class TlsChannelTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
    tw::server::testing::WriteSelfSignedCertificate(cert, key);
    serverContext = SSL_CTX_new(TLS_server_method());
    ASSERT_EQ(SSL_CTX_use_certificate_file(serverContext, cert.c_str(), SSL_FILETYPE_PEM), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(serverContext, key.c_str(), SSL_FILETYPE_PEM), 1);
    clientContext = SSL_CTX_new(TLS_client_method());
    ASSERT_EQ(Connect(serverContext), Channel::Handshake::kDone);
  }
  // The client's conversation and the server's channel over a fresh socket pair, after the
  // handshake: how it ended. With resume, the client offers that session.
  Channel::Handshake Connect(SSL_CTX* server, SSL_SESSION* resume = nullptr) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return Channel::Handshake::kFailed;
    // The server's end as the loops accept theirs.
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    client = SSL_new(clientContext);
    SSL_set_fd(client, ends[1]);
    if (resume) SSL_set_session(client, resume);
    std::thread handshake([this] { SSL_connect(client); });
    channel = std::make_unique<TlsChannel>(ends[0], server);
    Channel::Handshake state;
    while ((state = channel->Open()) == Channel::Handshake::kWaiting) {
      pollfd p{ends[0], channel->Wants(), 0};
      poll(&p, 1, 5000);
    }
    handshake.join();
    return state;
  }
  // Ends the connection as an answered one ends, both sides saying goodbye: its session, for
  // another connection to resume (the caller frees it).
  SSL_SESSION* Finish() {
    channel->End();
    // Read through the goodbye: a TLS 1.3 session's tickets came before it.
    char byte;
    while (SSL_read(client, &byte, 1) > 0) {
    }
    SSL_SESSION* session = SSL_get1_session(client);
    SSL_shutdown(client);
    Disconnect();
    return session;
  }
  void Disconnect() {
    channel.reset();
    SSL_free(client);
    client = nullptr;
    for (int& end : ends) close(std::exchange(end, -1));
  }
  void TearDown() override {
    channel.reset();
    if (client) SSL_free(client);
    for (const int end : ends)
      if (end >= 0) close(end);
    if (clientContext) SSL_CTX_free(clientContext);
    if (serverContext) SSL_CTX_free(serverContext);
    TempRootTest::TearDown();
  }
  // Waits until the server's end has bytes to read.
  void AwaitBytes() const {
    pollfd p{ends[0], POLLIN, 0};
    poll(&p, 1, 5000);
  }

  SSL_CTX *serverContext = nullptr, *clientContext = nullptr;
  SSL* client = nullptr;
  int ends[2] = {-1, -1};
  std::unique_ptr<TlsChannel> channel;
};

TEST_F(TlsChannelTest, AnErrorLeftOnTheThreadDecidesNoOtherConnectionsCall) {
  char buffer[64];
  // Nothing has come: the call must wait, whatever another connection left on this thread.
  ERR_raise(ERR_LIB_SSL, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
  EXPECT_EQ(channel->ReadNow(buffer, sizeof buffer), Channel::kWouldBlock);
  ERR_raise(ERR_LIB_SSL, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
  ASSERT_EQ(SSL_write(client, "hi", 2), 2);
  AwaitBytes();
  EXPECT_EQ(channel->ReadNow(buffer, sizeof buffer), 2);
  // What the channel's own calls leave is cleared before another connection's come.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// A request sent ahead behind another is taken off the socket with it, in one call, and waits
// in the conversation: the channel says so, since the socket will not.
TEST_F(TlsChannelTest, ARecordSentAheadIsTakenWithTheOneBeforeAndCountsAsBuffered) {
  ASSERT_EQ(SSL_write(client, "GET /a", 6), 6);
  ASSERT_EQ(SSL_write(client, "GET /b", 6), 6);
  AwaitBytes();
  char buffer[64];
  ASSERT_EQ(channel->ReadNow(buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), "GET /a");
  int left = -1;
  ASSERT_EQ(ioctl(ends[0], FIONREAD, &left), 0);
  EXPECT_EQ(left, 0);
  EXPECT_TRUE(channel->Buffered());
  ASSERT_EQ(channel->ReadNow(buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), "GET /b");
  EXPECT_FALSE(channel->Buffered());
}

// The server's contexts choose AES-128 with SHA-256 before the client's first choice of the
// others, which costs both sides more; a client that puts ChaCha20 first keeps it.
TEST_F(TlsChannelTest, TheServersContextsChooseTheSuiteCheapestForBothSides) {
  const TlsContexts contexts(serverContext, root() + "/cert.pem", root() + "/key.pem", 1);
  ASSERT_NE(contexts.At(0), serverContext);
  const struct {
    const char* offered;  // the client's order; empty for its library's own
    const char* chosen;
  } cases[] = {
      {"", "TLS_AES_128_GCM_SHA256"},
      {"TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256", "TLS_AES_128_GCM_SHA256"},
      {"TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256", "TLS_CHACHA20_POLY1305_SHA256"},
      {"TLS_AES_256_GCM_SHA384", "TLS_AES_256_GCM_SHA384"},
  };
  for (const auto& c : cases) {
    Disconnect();
    if (*c.offered) {
      ASSERT_EQ(SSL_CTX_set_ciphersuites(clientContext, c.offered), 1);
    }
    ASSERT_EQ(Connect(contexts.At(0)), Channel::Handshake::kDone) << c.offered;
    EXPECT_STREQ(SSL_get_cipher_name(client), c.chosen) << c.offered;
  }
}

// A session one loop's context made is resumed on another's, whichever way the client offers
// it: by its ticket, or by its id alone, as a TLS 1.2 client that takes no ticket does (libcurl's).
TEST_F(TlsChannelTest, ASessionMadeOnOneLoopIsResumedOnAnother) {
  const TlsContexts contexts(serverContext, root() + "/cert.pem", root() + "/key.pem", 2);
  ASSERT_NE(contexts.At(0), contexts.At(1));
  const struct {
    int version;
    bool tickets;
  } cases[] = {{TLS1_3_VERSION, true}, {TLS1_2_VERSION, true}, {TLS1_2_VERSION, false}};
  for (const auto& c : cases) {
    SSL_CTX_set_max_proto_version(clientContext, c.version);
    if (c.tickets) SSL_CTX_clear_options(clientContext, SSL_OP_NO_TICKET);
    else SSL_CTX_set_options(clientContext, SSL_OP_NO_TICKET);
    Disconnect();
    ASSERT_EQ(Connect(contexts.At(0)), Channel::Handshake::kDone) << c.version << c.tickets;
    SSL_SESSION* session = Finish();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(Connect(contexts.At(1), session), Channel::Handshake::kDone) << c.version << c.tickets;
    SSL_SESSION_free(session);
    EXPECT_EQ(SSL_version(client), c.version);
    EXPECT_EQ(SSL_session_reused(client), 1) << "version " << std::hex << c.version << ", tickets " << c.tickets;
  }
}

}  // namespace
}  // namespace report_server::testing
