/*
 * Checks how TServerResult reads the tagged blocks at the head of a server reply and leaves the
 * stream at the payload, how an HTML page in place of a reply is refused, and how TRpServer
 * completes a server address. The Parse helper turns a reply into plain strings, so that good and
 * failed replies are compared in the same way.
 */
#include "server/server_result.h"

#include <gtest/gtest.h>

#include <string>

#include "core/exception.h"
#include "platform/vcl/string_stream.h"
#include "server/rp_server.h"
#include "support/temp_root.h"

namespace tw::server {
namespace {

// When failure is set the other fields keep their defaults, because Parse returns before copying
// them.
struct Parsed {
  std::string failure, result, message, exception, option, payload;
  bool zip = false;
};

Parsed Parse(const std::string& body) {
  vcl::TStringStream stream(body);
  TServerResult r;
  Parsed p;
  try {
    r.Parse(stream);
  } catch (const core::Exception& e) {
    p.failure = e.message();
    return p;
  }
  p.result = r.Result();
  p.message = r.Message();
  p.exception = r.ExceptionText();
  p.option = r.Option();
  p.zip = r.IsZip();
  // Parsing stops just behind the detail line, so the rest of the stream from Position() on is the
  // payload.
  p.payload = stream.DataString().substr(static_cast<size_t>(stream.Position()));
  return p;
}

// Lines may end in LF or CRLF, and the message's lines come back joined by CRLF. The unknown block
// and the blank line are skipped, format=zip sets the zip flag, and the payload keeps its control
// byte and line ends.
TEST(TServerResult, ReadsTheHeaderBlocksAndLeavesThePayload) {
  Parsed p = Parse(
      "<result>\r\nOK\r\n</result>\r\n<message>\nline1\nline2\n</message>\n"
      "<exception>\r\ntrace\r\n</exception>\r\n<other>\r\nskipped\r\n</other>\r\n\r\n"
      "<option>\r\nformat=zip\r\n</option>\r\n<detail>\r\n\x01payload\r\nend");
  EXPECT_EQ(p.failure, "");
  EXPECT_EQ(p.result, "OK");
  EXPECT_EQ(p.message, "line1\r\nline2");
  EXPECT_EQ(p.exception, "trace");
  EXPECT_EQ(p.option, "format=zip");
  EXPECT_TRUE(p.zip);
  EXPECT_EQ(p.payload, "\x01payload\r\nend");
}

TEST(TServerResult, AReplyWithoutDetailHasAnEmptyPayload) {
  Parsed p = Parse("<result>\r\nOK\r\n</result>\r\n");
  EXPECT_EQ(p.result, "OK");
  EXPECT_EQ(p.payload, "");
  EXPECT_FALSE(p.zip);
}

TEST(TServerResult, MalformedRepliesFailAsEndOfStream) {
  const char* bodies[] = {
      "<result>\r\nOK\r\n",                           // block never closed
      "<message>\r\nno result\r\n</message>\r\n",     // no result at all
      "<result>\r\nOK\r\n</RESULT>\r\n<detail>\r\n",  // closing line must match exactly
      "",
  };
  for (const char* body : bodies) EXPECT_EQ(Parse(body).failure, "end of stream") << body;
}

class ErrorPageTest : public tw::testing::TempRootTest {};

TEST_F(ErrorPageTest, AnHtmlPageIsSavedShownAndRefused) {
  std::string shown;
  TErrorPageViewer previous = SetErrorPageViewer([&](const std::string& f) { shown = f; });
  Parsed p = Parse("<html><body>Error 500</body></html>");
  SetErrorPageViewer(previous);
  EXPECT_EQ(p.failure, "服务器返回错误页面!");
  EXPECT_EQ(shown, kErrorPageFile);
  EXPECT_EQ(ReadLocal("c/~~~brelkinerror.htm"), "<html><body>Error 500</body></html>");
}

TEST(TRpServer, NormalizesTheServerAddress) {
  struct Case {
    const char* url;
    bool secure;
    const char* expected;
  } cases[] = {
      {"host:8080/app", true, "https://host:8080/app/"},
      {"host/app", true, "https://host:443/app/"},
      {"host/app", false, "http://host/app/"},
      {"http://host/app/", true, "http://host/app/"},
      {"https://host", false, "https://host:443/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TRpServer::NormalizeUrl(c.url, c.secure), c.expected) << c.url;
}

}  // namespace
}  // namespace tw::server
