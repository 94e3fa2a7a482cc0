// A TLS 1.2 client's session through the real server lives as long as its ticket or the server's
// store says, however its connections end: one that closes a kept connection without a goodbye
// resumes it on the next, by its ticket or by its id alone.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <memory>
#include <string>

#include "apps/report-server/raw_connection.h"
#include "apps/report-server/report_server_fixture.h"
#include "server/http/test_certificate.h"

namespace report_server::testing {
namespace {

class SessionResumptionTest : public ReportServerTest {};

TEST_F(SessionResumptionTest, AKeptConnectionClosedWithoutAGoodbyeKeepsItsSession) {
  WriteLocal("server/skins/blue/small.cfg", "colour=blue\r\n");
  const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
  tw::server::testing::WriteSelfSignedCertificate(cert, key);
  Start({{"--cert", cert, "--key", key}});
  for (const bool tickets : {true, false}) {
    SCOPED_TRACE(tickets ? "by its ticket" : "by its id");
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION);
    if (!tickets) SSL_CTX_set_options(context.get(), SSL_OP_NO_TICKET);
    SSL_SESSION* session = nullptr;
    int resumed = 0;
    for (int i = 0; i < 20; ++i) {
      RawConnection connection(server->port(), "127.0.0.1", context.get(), nullptr, session);
      ASSERT_TRUE(connection.ok()) << i;
      resumed += connection.Resumed() ? 1 : 0;
      // A request on a connection kept open, answered whole.
      ASSERT_TRUE(connection.Send("GET /skins/blue/small.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
      const std::string reply = connection.ReadReply();
      ASSERT_NE(reply.find("colour=blue"), std::string::npos) << reply;
      if (session) SSL_SESSION_free(session);
      session = connection.Session();
      connection.EndWithoutGoodbye();
    }
    if (session) SSL_SESSION_free(session);
    EXPECT_EQ(resumed, 19);
  }
}

}  // namespace
}  // namespace report_server::testing
