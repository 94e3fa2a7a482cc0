// A request's head read under bounds: where it ends, what is refused, and how many bytes a head
// that never ends costs (what the reader buffered and took from the connection).
#include "request_head.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace report_server {
namespace {

// A connection that hands out the text in pieces of at most piece bytes, then the endless
// repetition of tail (when given), counting every byte it hands out.
struct Source {
  std::string text, tail;
  size_t piece = 7, at = 0, handed = 0;
  ReadBytes Reader() {
    return [this](char* data, size_t size, Deadline) -> ssize_t {
      size_t n = std::min(size, piece);
      if (at >= text.size()) {
        if (tail.empty()) return 0;
        for (size_t i = 0; i < n; ++i) data[i] = tail[(at - text.size() + i) % tail.size()];
      } else {
        n = std::min(n, text.size() - at);
        std::memcpy(data, text.data() + at, n);
      }
      at += n;
      handed += n;
      return static_cast<ssize_t>(n);
    };
  }
};

Deadline Later() { return MonotonicMs() + 3600000; }

TEST(RequestHeadTest, AHeadEndsWhereTheLibraryEndsItAndTheRestStays) {
  const std::string head = "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\n";
  std::string lines100 = "GET / HTTP/1.1\r\n", lines101;
  for (int i = 0; i < 100; ++i) lines100 += "A: 1\r\n";
  lines101 = lines100 + "A: 1\r\n\r\n";
  lines100 += "\r\n";
  // Lines may hold 8192 bytes with their CR LF, as the library reads them.
  const std::string longest = "GET /" + std::string(8176, 'a') + " HTTP/1.1\r\n\r\n";
  const std::string longestHeader = "GET / HTTP/1.1\r\nX: " + std::string(8187, 'b') + "\r\n\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    HeadOutcome outcome;
    size_t headSize;
  } cases[] = {
      {"a head, its body and the next request", head + "abcGET / HTTP/1.1\r\n\r\n", HeadOutcome::kComplete, head.size()},
      {"nothing", "", HeadOutcome::kClosed, 0},
      {"cut short", "GET / HTTP/1.1\r\nHost:", HeadOutcome::kFailed, 0},
      {"a request line of 8192 bytes", longest, HeadOutcome::kComplete, longest.size()},
      {"a request line of 8193 bytes", "GET /" + std::string(8177, 'a') + " HTTP/1.1\r\n\r\n",
       HeadOutcome::kRequestLineTooLong, 0},
      {"a header line of 8192 bytes", longestHeader, HeadOutcome::kComplete, longestHeader.size()},
      {"a header line of 8193 bytes", "GET / HTTP/1.1\r\nX: " + std::string(8188, 'b') + "\r\n\r\n",
       HeadOutcome::kHeaderLineTooLong, 0},
      {"100 header lines", lines100, HeadOutcome::kComplete, lines100.size()},
      {"101 header lines", lines101, HeadOutcome::kTooManyHeaderLines, 0},
      // Refused when the line has come, without waiting for the rest of the head.
      {"a request line ending in a bare LF", "GET / HTTP/1.1\nHost: x\n", HeadOutcome::kMalformed, 0},
      {"a header line ending in a bare LF", "GET / HTTP/1.1\r\nA: 1\nB: 2", HeadOutcome::kMalformed, 0},
      {"a bare LF for the blank line", "GET / HTTP/1.1\r\nA: 1\r\n\n", HeadOutcome::kMalformed, 0},
      {"an unknown method", "BREW /pot HTTP/1.1\r\n", HeadOutcome::kMalformed, 0},
      {"an empty line before the request", "\r\nGET / HTTP/1.1\r\n\r\n", HeadOutcome::kMalformed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source source{c.bytes, ""};
    std::string buffer;
    size_t headSize = 0;
    EXPECT_EQ(ReadHead(source.Reader(), HeadLimits{}, Later(), &buffer, &headSize), c.outcome);
    if (c.outcome != HeadOutcome::kComplete) continue;
    EXPECT_EQ(headSize, c.headSize);
    EXPECT_EQ(buffer.substr(0, headSize), c.bytes.substr(0, headSize));
    // What was read past the head stays for the library: the body, then the next request.
    EXPECT_EQ(buffer, c.bytes.substr(0, buffer.size()));
  }
}

// Request lines as the library takes or refuses them.
TEST(RequestHeadTest, ARequestLineIsTakenOnlyInTheLibrarysForm) {
  const std::pair<const char*, bool> cases[] = {
      {"GET /client/needrelogin.jsp HTTP/1.1\r\n", true},
      {"POST /a?b=1&c=2 HTTP/1.0\r\n", true},
      {"OPTIONS * HTTP/1.1\r\n", true},
      {"GET /a?b#c?d?e HTTP/1.1\r\n", true},
      {"GET /a?b=?c HTTP/1.1\r\n", false},
      {"GET / HTTP/1.1\n", false},
      {"GET / HTTP/1.1", false},
      {"\r\n", false},
      {"get / HTTP/1.1\r\n", false},
      {"BREW / HTTP/1.1\r\n", false},
      {"GET / HTTP/2.0\r\n", false},
      {"GET /\r\n", false},
      {"GET  / HTTP/1.1\r\n", false},
      {"GET / HTTP/1.1 \r\n", false},
      {"GET /a\tb HTTP/1.1\r\n", false},
      {"GET /a\rb HTTP/1.1\r\n", false},
  };
  for (const auto& [line, taken] : cases) EXPECT_EQ(IsRequestLine(line), taken) << line;
  const char nul[] = "GET /a\0b HTTP/1.1\r\n";
  EXPECT_FALSE(IsRequestLine(std::string(nul, sizeof nul - 1)));
  EXPECT_EQ(RefusalStatus(HeadOutcome::kMalformed), 400);
}

// The surplus of the request before is read as the start of the next head.
TEST(RequestHeadTest, TheSurplusOfTheRequestBeforeStartsTheNextHead) {
  Source source{"\r\n\r\nbody", ""};
  std::string buffer = "GET / HTTP/1.1\r\nA: 1";
  size_t headSize = 0;
  ASSERT_EQ(ReadHead(source.Reader(), HeadLimits{}, Later(), &buffer, &headSize), HeadOutcome::kComplete);
  EXPECT_EQ(buffer.substr(0, headSize), "GET / HTTP/1.1\r\nA: 1\r\n\r\n");
}

// Heads that never end: the reader stops at its bound, having buffered and taken about the
// bound, however much the client would send.
TEST(RequestHeadTest, AHeadThatNeverEndsCostsTheBoundOnly) {
  const HeadLimits limits;
  struct Case {
    const char* name;
    std::string start, tail;
    HeadOutcome outcome;
    size_t most;
  } cases[] = {
      {"a request line without LF", "GET /", "a", HeadOutcome::kRequestLineTooLong, limits.maxRequestLine + 4096},
      {"header lines without end", "GET / HTTP/1.1\r\n", "X-A: 1\r\n", HeadOutcome::kTooManyHeaderLines,
       limits.maxHeaderLines * 8 + 4096},
      {"long header lines without end", "GET / HTTP/1.1\r\n", std::string(8000, 'h') + "\r\n",
       HeadOutcome::kHeadTooLarge, limits.maxHeadBytes + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source source{c.start, c.tail, 4096};
    std::string buffer;
    size_t headSize = 0;
    EXPECT_EQ(ReadHead(source.Reader(), limits, Later(), &buffer, &headSize), c.outcome);
    EXPECT_LE(buffer.size(), c.most);
    EXPECT_LE(source.handed, c.most);
    EXPECT_GT(source.handed, 0u);
  }
}

TEST(RequestHeadTest, AHeadPastItsTimeIsRefused) {
  // Bytes keep coming, but the time is up.
  Source source{"GET / HTTP/1.1\r\n", "X: 1\r\n", 8};
  std::string buffer;
  size_t headSize = 0;
  EXPECT_EQ(ReadHead(source.Reader(), HeadLimits{}, MonotonicMs(), &buffer, &headSize), HeadOutcome::kTimedOut);
  // A connection that stops answering until the deadline.
  const ReadBytes silent = [](char*, size_t, Deadline deadline) -> ssize_t {
    while (MonotonicMs() < deadline) std::this_thread::yield();
    return -1;
  };
  EXPECT_EQ(ReadHead(silent, HeadLimits{}, MonotonicMs() + 1, &buffer, &headSize),
            HeadOutcome::kTimedOut);
  EXPECT_EQ(RefusalStatus(HeadOutcome::kTimedOut), 408);
  EXPECT_EQ(RefusalStatus(HeadOutcome::kRequestLineTooLong), 414);
  EXPECT_EQ(RefusalStatus(HeadOutcome::kTooManyHeaderLines), 431);
  EXPECT_EQ(RefusalStatus(HeadOutcome::kClosed), 0);
}

}  // namespace
}  // namespace report_server
