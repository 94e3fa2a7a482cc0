#include "request_head.h"

#include <time.h>

#include <algorithm>

namespace report_server {

namespace {

constexpr size_t kReadChunk = 4096;

}  // namespace

Deadline MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Deadline>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

HeadOutcome ReadHead(const ReadBytes& read, const HeadLimits& limits, Deadline deadline,
                     std::string* buffer, size_t* headSize) {
  size_t lineStart = 0, lines = 0, scanned = 0;
  for (;;) {
    for (size_t eol; (eol = buffer->find('\n', scanned)) != std::string::npos;) {
      const size_t length = eol - lineStart;  // without the LF, with a CR before it
      if (lines == 0) {
        if (length > limits.maxRequestLine + 1) return HeadOutcome::kRequestLineTooLong;
      } else if (length == 1 && (*buffer)[lineStart] == '\r') {
        *headSize = eol + 1;
        return HeadOutcome::kComplete;
      } else if (length > limits.maxHeaderLine + 1) {
        return HeadOutcome::kHeaderLineTooLong;
      } else if (lines > limits.maxHeaderLines) {
        return HeadOutcome::kTooManyHeaderLines;
      }
      ++lines;
      lineStart = scanned = eol + 1;
    }
    scanned = buffer->size();
    // A line without its end is refused as soon as it is longer than a line may be.
    const size_t open = buffer->size() - lineStart;
    if (lines == 0 && open > limits.maxRequestLine + 1) return HeadOutcome::kRequestLineTooLong;
    if (lines > 0 && open > limits.maxHeaderLine + 1) return HeadOutcome::kHeaderLineTooLong;
    if (buffer->size() > limits.maxHeadBytes) return HeadOutcome::kHeadTooLarge;
    if (MonotonicMs() >= deadline) return HeadOutcome::kTimedOut;
    const size_t want = std::min(kReadChunk, limits.maxHeadBytes + 1 - buffer->size());
    const size_t had = buffer->size();
    buffer->resize(had + want);
    const ssize_t n = read(buffer->data() + had, want, deadline);
    buffer->resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) continue;
    if (n == 0 && had == 0) return HeadOutcome::kClosed;
    if (n < 0 && MonotonicMs() >= deadline) return HeadOutcome::kTimedOut;
    return HeadOutcome::kFailed;
  }
}

int RefusalStatus(HeadOutcome outcome) {
  switch (outcome) {
    case HeadOutcome::kRequestLineTooLong: return 414;
    case HeadOutcome::kHeaderLineTooLong:
    case HeadOutcome::kTooManyHeaderLines:
    case HeadOutcome::kHeadTooLarge: return 431;
    case HeadOutcome::kTimedOut: return 408;
    case HeadOutcome::kFailed: return 400;
    case HeadOutcome::kComplete:
    case HeadOutcome::kClosed: return 0;
  }
  return 0;
}

}  // namespace report_server
