#pragma once
// The head of one request (request line and header lines up to the blank line) read under
// bounds before the HTTP library sees any of it: a head that is too long, has too many lines or
// comes too slowly is refused having cost at most the bounded buffer and the time limit. A head
// it admits is one the library takes whole, as one head: its bounds are the library's, and a
// request line the library would refuse, or a line ending in a bare LF, is refused as soon as it
// has come.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace report_server {

// Line lengths count the line with its CR LF, as the library does.
struct HeadLimits {
  size_t maxRequestLine = 8192;  // the library's own limits
  size_t maxHeaderLine = 8192;
  size_t maxHeaderLines = 100;
  size_t maxHeadBytes = 65536;
};

enum class HeadOutcome {
  kComplete,
  kClosed,  // the peer ended the connection before a byte of a head came
  kFailed,  // the connection broke, or ended inside a head
  kRequestLineTooLong,
  kHeaderLineTooLong,
  kTooManyHeaderLines,
  kHeadTooLarge,
  kTimedOut,
  kMalformed,  // a request line the library refuses, or a line that ends in a bare LF
};

// A moment in milliseconds of the monotonic clock.
using Deadline = long long;
Deadline MonotonicMs();

// Reads up to size bytes, waiting no later than the deadline: the count, 0 at the peer's end,
// -1 on failure or when the deadline passed.
using ReadBytes = std::function<ssize_t(char* data, size_t size, Deadline deadline)>;

// A head judged piece by piece as its bytes come, each byte looked at once.
class HeadScan {
 public:
  // What the buffer (the bytes of the head so far, more appended since the last call) makes of
  // the head: kComplete with *headSize its length, a refusal, or nothing while it may still
  // come whole.
  std::optional<HeadOutcome> Scan(const std::string& buffer, const HeadLimits& limits, size_t* headSize);

 private:
  size_t lineStart_ = 0, lines_ = 0, scanned_ = 0;
};

// The most bytes a head reader asks for at once.
inline constexpr size_t kHeadReadChunk = 4096;

// Reads a head into *buffer, which holds the bytes already read on the connection (a previous
// request's surplus) when it is called. On kComplete *headSize is the head's length; the bytes
// read past it follow in the buffer. The buffer never grows past the head limit plus one read.
// The head ends where the HTTP library ends it: at the first line after the request line that
// is exactly CR LF.
HeadOutcome ReadHead(const ReadBytes& read, const HeadLimits& limits, Deadline deadline,
                     std::string* buffer, size_t* headSize);

// Whether the line (with its CR LF) is a request line the library takes: method, target and
// version apart by single spaces, no control character, a known method, HTTP/1.0 or 1.1, and a
// target of at most a path and a query.
bool IsRequestLine(const std::string& line);

// The value of a whole head's first header line of the name (in lower case), its leading blanks
// left out; none when the head has none.
std::optional<std::string> HeaderValue(std::string_view buffer, size_t headSize, std::string_view name);
// Takes the header lines of the name (in lower case) out of the library's sight: the value of
// the first, and every such line renamed in place (the head keeps its length). The library
// refuses by itself what it cannot read of some fields (a range it does not parse gets 416
// before any handler runs); the server answers those itself.
std::optional<std::string> TakeHeader(std::string& buffer, size_t headSize, std::string_view name);
// The body length a whole head states in its Content-Length; none when it states none, or one
// that is not a plain number.
std::optional<size_t> StatedLength(std::string_view buffer, size_t headSize);

// The status a refused head is answered with (0: none, the connection just ends).
int RefusalStatus(HeadOutcome outcome);

}  // namespace report_server
