#pragma once
// What a reply to a GET of a file of a known size sends for the request's Range header. Only
// bytes of the file are ever sent: a range past its end ends at its end, and one that starts
// past it (or any range of an empty file) cannot be met. A request of several ranges gets the
// whole file once: overlapping or many ranges never multiply what is sent.
#include <cstdint>
#include <string_view>

namespace report_server {

struct RangeAnswer {
  enum Kind { kWhole, kPart, kUnsatisfiable };
  Kind kind = kWhole;
  uint64_t first = 0, length = 0;  // of kPart: its bytes
};

// A header that is not a byte range (another unit, a malformed one) is ignored: the whole file.
RangeAnswer AnswerRange(std::string_view header, uint64_t size);

}  // namespace report_server
