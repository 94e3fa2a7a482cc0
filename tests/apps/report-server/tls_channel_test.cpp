// An error another connection left on the thread's OpenSSL queue never decides how a TLS
// connection's own call came out.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "channels.h"
#include "server/http/test_certificate.h"
#include "support/temp_root.h"

namespace report_server::testing {
namespace {

class TlsChannelTest : public tw::testing::TempRootTest {};

TEST_F(TlsChannelTest, AnErrorLeftOnTheThreadDecidesNoOtherConnectionsCall) {
  const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
  tw::server::testing::WriteSelfSignedCertificate(cert, key);
  SSL_CTX* serverContext = SSL_CTX_new(TLS_server_method());
  ASSERT_EQ(SSL_CTX_use_certificate_file(serverContext, cert.c_str(), SSL_FILETYPE_PEM), 1);
  ASSERT_EQ(SSL_CTX_use_PrivateKey_file(serverContext, key.c_str(), SSL_FILETYPE_PEM), 1);
  SSL_CTX* clientContext = SSL_CTX_new(TLS_client_method());
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  SSL* client = SSL_new(clientContext);
  SSL_set_fd(client, ends[1]);
  std::thread handshake([client] { SSL_connect(client); });
  {
    TlsChannel channel(ends[0], serverContext);
    Channel::Handshake state;
    while ((state = channel.Open()) == Channel::Handshake::kWaiting) {
      pollfd p{ends[0], channel.Wants(), 0};
      poll(&p, 1, 5000);
    }
    handshake.join();
    ASSERT_EQ(state, Channel::Handshake::kDone);
    char buffer[64];
    // Nothing has come: the call must wait, whatever another connection left on this thread.
    ERR_raise(ERR_LIB_SSL, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
    EXPECT_EQ(channel.ReadNow(buffer, sizeof buffer), Channel::kWouldBlock);
    ERR_raise(ERR_LIB_SSL, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
    ASSERT_EQ(SSL_write(client, "hi", 2), 2);
    pollfd p{ends[0], POLLIN, 0};
    poll(&p, 1, 5000);
    EXPECT_EQ(channel.ReadNow(buffer, sizeof buffer), 2);
    // What the channel's own calls leave is cleared before another connection's come.
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
  SSL_free(client);
  close(ends[1]);
  SSL_CTX_free(clientContext);
  SSL_CTX_free(serverContext);
}

}  // namespace
}  // namespace report_server::testing
