/*
 * Checks how URLs are split and combined, which stored cookies a URL gets back, and how handles
 * behave when misused. No server is started: splitting, combining and cookies work on strings
 * alone, and the handle tests point at loopback port 1. Splitting and combining run from tables,
 * so a new case is one more row. Where a call must fail, the test mostly reads GetLastError
 * straight after it, before another call can replace the code.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/inet/wininet.h"

namespace inet {
namespace {

struct Cracked {
  bool ok;
  int scheme;
  std::string host;
  int port;
  std::string path, extra;
};

// Buffers start zeroed, so a part that is never written reads as an empty string. The fields are
// filled in even when the call fails, so callers look at ok first.
Cracked Crack(const std::string& url) {
  char host[256] = {}, path[2048] = {}, extra[2048] = {};
  URL_COMPONENTSA c;
  c.lpszHostName = host;
  c.dwHostNameLength = sizeof host;
  c.lpszUrlPath = path;
  c.dwUrlPathLength = sizeof path;
  c.lpszExtraInfo = extra;
  c.dwExtraInfoLength = sizeof extra;
  bool ok = InternetCrackUrlA(url.c_str(), 0, 0, &c) != 0;
  return {ok, c.nScheme, host, c.nPort, path, extra};
}

TEST(InternetCrackUrl, SplitsSchemeHostPortPathAndQuery) {
  struct Case {
    const char* url;
    int scheme;
    const char* host;
    int port;
    const char* path;
    const char* extra;
  } cases[] = {
      {"http://example.org/a/b.jsp?x=1&y=2", INTERNET_SCHEME_HTTP, "example.org", 80, "/a/b.jsp", "?x=1&y=2"},
      {"https://127.0.0.1:8443/client/", INTERNET_SCHEME_HTTPS, "127.0.0.1", 8443, "/client/", ""},
      {"https://host", INTERNET_SCHEME_HTTPS, "host", 443, "", ""},
      {"http://user:pw@host:81/p#frag", INTERNET_SCHEME_HTTP, "host", 81, "/p", "#frag"},
      {"ftp://host/file", INTERNET_SCHEME_UNKNOWN, "host", 80, "/file", ""},
  };
  for (const Case& c : cases) {
    Cracked r = Crack(c.url);
    ASSERT_TRUE(r.ok) << c.url;
    EXPECT_EQ(r.scheme, c.scheme) << c.url;
    EXPECT_EQ(r.host, c.host) << c.url;
    EXPECT_EQ(r.port, c.port) << c.url;
    EXPECT_EQ(r.path, c.path) << c.url;
    EXPECT_EQ(r.extra, c.extra) << c.url;
  }
}

TEST(InternetCrackUrl, RefusesUrlsWithoutSchemeOrHostAndTooSmallBuffers) {
  EXPECT_FALSE(Crack("example.org/a").ok);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  EXPECT_FALSE(Crack("http:///a").ok);
  // 99999 is above 65535, the highest port number, so the whole URL is refused rather than the
  // port cut to 16 bits.
  EXPECT_FALSE(Crack("http://host:99999/").ok);
  // Four bytes cannot hold the eight letters of "longhost", and the call must fail rather than
  // return a shortened name.
  char host[4];
  URL_COMPONENTSA c;
  c.lpszHostName = host;
  c.dwHostNameLength = sizeof host;
  EXPECT_FALSE(InternetCrackUrlA("http://longhost/", 0, 0, &c));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(InternetCombineUrl, ResolvesRelativeReferencesAndEncodes) {
  // For "../x?y=1" on "/a/b/", the dots drop "b/" and leave "/a/x?y=1". A relative name replaces
  // what follows the last slash, the base's query included, while an empty reference keeps the
  // base whole. With ICU_ENCODE_SPACES_ONLY the spaces of the base are encoded as well as those of
  // the reference.
  struct Case {
    const char* base;
    const char* relative;
    DWORD flags;
    const char* expected;
  } cases[] = {
      {"http://h:81/a/b/c.jsp?q", "d.jsp", 0, "http://h:81/a/b/d.jsp"},
      {"http://h/a/b/", "../x?y=1", 0, "http://h/a/x?y=1"},
      {"http://h/a/b", "/root", 0, "http://h/root"},
      {"http://h/a/b?q=1", "", 0, "http://h/a/b?q=1"},
      {"http://h/a", "https://o/p", 0, "https://o/p"},
      {"http://h/a b/", "c d", ICU_ENCODE_SPACES_ONLY, "http://h/a%20b/c%20d"},
      {"http://h/", "a b", ICU_NO_ENCODE, "http://h/a b"},
  };
  for (const Case& c : cases) {
    char buffer[256];
    // Goes in as the buffer's size and comes back as the length of the result without its
    // terminator, so it is set afresh for each case.
    DWORD length = sizeof buffer;
    ASSERT_TRUE(InternetCombineUrlA(c.base, c.relative, buffer, &length, c.flags)) << c.relative;
    EXPECT_EQ(std::string(buffer, length), c.expected) << c.base << " + " << c.relative;
  }
}

TEST(InternetCookies, ASetCookieIsSentBackForItsHostAndPathOnly) {
  // Set through port 8080 but asked for below without a port: the port does not separate cookies,
  // the host and path do.
  ASSERT_TRUE(InternetSetCookieA("http://cookie.test:8080/client/", "SID", "abc"));
  // With a null name, the data carries the name as well as the value and attributes.
  ASSERT_TRUE(InternetSetCookieA("http://cookie.test/other/", nullptr, "K=v; path=/"));
  char buffer[256];
  DWORD length = sizeof buffer;
  ASSERT_TRUE(InternetGetCookieA("http://cookie.test/client/x.jsp", nullptr, buffer, &length));
  std::string cookies(buffer, length);
  EXPECT_NE(cookies.find("SID=abc"), std::string::npos);
  EXPECT_EQ(cookies.find("K=v"), std::string::npos);
  // The call before replaced the size with the length of its result, so the full size is put back.
  length = sizeof buffer;
  // A host without cookies is reported as a failure, not as an empty string.
  EXPECT_FALSE(InternetGetCookieA("http://elsewhere.test/client/", nullptr, buffer, &length));
}

TEST(InternetHandles, UnknownAndClosedHandlesAreRefused) {
  HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(internet, nullptr);
  HINTERNET connection = InternetConnectA(internet, "127.0.0.1", 1, nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(connection, nullptr);
  HINTERNET request = HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(request, nullptr);
  DWORD status = 0, length = sizeof status;
  // Nothing has been sent, so there is no status to give: the handle is valid but in the wrong
  // state, which is a different error from the closed handle's below.
  EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                              &length, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  // Closing the connection closes its request too.
  EXPECT_TRUE(InternetCloseHandle(connection));
  EXPECT_FALSE(InternetCloseHandle(request));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(InternetCloseHandle(internet));
}

TEST(InternetHandles, AConnectionRefusedIsAnErrorNotAReply) {
  HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  // Port 1 on the loopback: nothing listens there.
  HINTERNET connection = InternetConnectA(internet, "127.0.0.1", 1, nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
  // A refused connection must fail the send itself, so callers never go on to query a status.
  EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
  InternetCloseHandle(internet);
}

}  // namespace
}  // namespace inet
