/*
 * Finds where a request's head ends while its bytes are still arriving, and looks up or hides
 * header lines in a head once it is whole. ReadHead alternates between scanning the buffer and
 * reading more into it, and HeadScan remembers its position between those scans. The header
 * functions work on the same bytes, bounded by the head size a completed scan reports. An outcome
 * other than a complete head is turned into a reply status by RefusalStatus.
 */
#include "request_head.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace report_server {

namespace {

// The pieces of text between separators, empty ones left out, as the library counts them.
size_t Pieces(const std::string& text, char separator) {
  size_t count = 0, start = 0;
  for (size_t at = 0; at <= text.size(); ++at)
    if (at == text.size() || text[at] == separator) {
      count += at > start;
      start = at + 1;
    }
  return count;
}

}  // namespace

bool IsRequestLine(const std::string& line) {
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) return false;
  const std::string text = line.substr(0, line.size() - 2);
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  // In "GET /a HTTP/1.1" first is 3 and second is 6. With no space at all, second is npos as well,
  // so the one test on second covers both cases.
  const size_t first = text.find(' '), second = first == std::string::npos ? first : text.find(' ', first + 1);
  if (first == 0 || second == std::string::npos || second == first + 1 || text.find(' ', second + 1) != std::string::npos)
    return false;
  const std::string method = text.substr(0, first), version = text.substr(second + 1);
  static const char* const kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
  if (std::find(std::begin(kMethods), std::end(kMethods), method) == std::end(kMethods)) return false;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  std::string target = text.substr(first + 1, second - first - 1);
  target = target.substr(0, target.find('#'));
  return Pieces(target, '?') <= 2;
}

Deadline MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Deadline>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::optional<HeadOutcome> HeadScan::Scan(const std::string& buffer, const HeadLimits& limits, size_t* headSize) {
  // The search resumes at scanned_, while lineStart_ may lie further back, so the caller may only
  // append to the buffer between calls.
  for (size_t eol; (eol = buffer.find('\n', scanned_)) != std::string::npos;) {
    const size_t length = eol + 1 - lineStart_;  // with its line end
    if (lines_ == 0) {
      if (length > limits.maxRequestLine) return HeadOutcome::kRequestLineTooLong;
      if (!IsRequestLine(buffer.substr(lineStart_, length))) return HeadOutcome::kMalformed;
    } else if (eol == lineStart_ || buffer[eol - 1] != '\r') {
      return HeadOutcome::kMalformed;
    } else if (length == 2) {
      *headSize = eol + 1;
      return HeadOutcome::kComplete;
    } else if (length > limits.maxHeaderLine) {
      return HeadOutcome::kHeaderLineTooLong;
    } else if (lines_ > limits.maxHeaderLines) {
      // lines_ counts the request line, so it equals the number of the header line at hand: with a
      // limit of 100 the 101st is refused. The blank line is tested earlier and is never counted
      // against the limit.
      return HeadOutcome::kTooManyHeaderLines;
    }
    ++lines_;
    lineStart_ = scanned_ = eol + 1;
  }
  scanned_ = buffer.size();
  // A line without its end is refused as soon as it could no longer end within its bound.
  const size_t open = buffer.size() - lineStart_;
  // With a limit of 8192, 8192 bytes without a LF would make a line of at least 8193, hence >=
  // here and > for a finished line.
  if (lines_ == 0 && open >= limits.maxRequestLine) return HeadOutcome::kRequestLineTooLong;
  if (lines_ > 0 && open >= limits.maxHeaderLine) return HeadOutcome::kHeaderLineTooLong;
  if (buffer.size() > limits.maxHeadBytes) return HeadOutcome::kHeadTooLarge;
  return std::nullopt;
}

HeadOutcome ReadHead(const ReadBytes& read, const HeadLimits& limits, Deadline deadline,
                     std::string* buffer, size_t* headSize) {
  HeadScan scan;
  for (;;) {
    if (const std::optional<HeadOutcome> outcome = scan.Scan(*buffer, limits, headSize)) return *outcome;
    if (MonotonicMs() >= deadline) return HeadOutcome::kTimedOut;
    // Scan returned nothing, so the buffer holds at most maxHeadBytes and the subtraction cannot
    // wrap; at least one byte is asked for. With 65000 bytes held and a limit of 65536, want is
    // 537.
    const size_t want = std::min(kHeadReadChunk, limits.maxHeadBytes + 1 - buffer->size());
    const size_t had = buffer->size();
    buffer->resize(had + want);
    const ssize_t n = read(buffer->data() + had, want, deadline);
    buffer->resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) continue;
    if (n == 0 && had == 0) return HeadOutcome::kClosed;
    // The reader returns -1 for a failure and for a passed deadline alike; the clock tells them
    // apart.
    if (n < 0 && MonotonicMs() >= deadline) return HeadOutcome::kTimedOut;
    return HeadOutcome::kFailed;
  }
}

namespace {

// Where each header line of the name (in lower case) starts in the head, in order.
std::vector<size_t> HeaderLines(std::string_view buffer, size_t headSize, std::string_view name) {
  std::vector<size_t> found;
  const std::string_view head = buffer.substr(0, headSize);
  for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
    const std::string_view line = head.substr(at + 2);
    // The search starts at the first CR LF, so the request line is never matched. The colon must
    // follow directly: "cookie" does not match "cookie2:". Only the buffer's letters are lowered,
    // so an upper-case name would find nothing.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        !std::equal(name.begin(), name.end(), line.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
      continue;
    found.push_back(at + 2);
  }
  return found;
}

std::string ValueAt(std::string_view buffer, size_t headSize, size_t line, size_t nameSize) {
  size_t begin = line + nameSize + 1;
  while (begin < headSize && (buffer[begin] == ' ' || buffer[begin] == '\t')) ++begin;
  return std::string(buffer.substr(begin, buffer.find("\r\n", begin) - begin));
}

}  // namespace

std::optional<std::string> HeaderValue(std::string_view buffer, size_t headSize, std::string_view name) {
  const std::vector<size_t> lines = HeaderLines(buffer, headSize, name);
  if (lines.empty()) return std::nullopt;
  return ValueAt(buffer, headSize, lines.front(), name.size());
}

// Overwriting one byte per line keeps all offsets and headSize valid: "Range: x" becomes "~ange:
// x", and a second call for the name finds none.
std::optional<std::string> TakeHeader(std::string& buffer, size_t headSize, std::string_view name) {
  const std::vector<size_t> lines = HeaderLines(buffer, headSize, name);
  if (lines.empty()) return std::nullopt;
  std::string value = ValueAt(buffer, headSize, lines.front(), name.size());
  // A name no field has: the line stays a well-formed header line of the same length.
  for (const size_t line : lines) buffer[line] = '~';
  return value;
}

std::optional<size_t> StatedLength(std::string_view buffer, size_t headSize) {
  const std::optional<std::string> digits = HeaderValue(buffer, headSize, "content-length");
  // Eighteen digits always fit in unsigned long long, so stoull cannot throw. A blank after the
  // digits stays in the value and makes it count as no number.
  if (!digits || digits->empty() || digits->size() > 18 || digits->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<size_t>(std::stoull(*digits));
}

int RefusalStatus(HeadOutcome outcome) {
  switch (outcome) {
    case HeadOutcome::kRequestLineTooLong: return 414;
    case HeadOutcome::kHeaderLineTooLong:
    case HeadOutcome::kTooManyHeaderLines:
    case HeadOutcome::kHeadTooLarge: return 431;
    case HeadOutcome::kTimedOut: return 408;
    case HeadOutcome::kFailed:
    case HeadOutcome::kMalformed: return 400;
    case HeadOutcome::kComplete:
    case HeadOutcome::kClosed: return 0;
  }
  return 0;
}

}  // namespace report_server
