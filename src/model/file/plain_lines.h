#pragma once
// Lines of a memory stream read straight from its bytes where they stand as the writers put
// them: CR LF at each end, no NUL and no other CR or LF. Readers take that usual case without a
// copy or a stream call per line and leave anything else to their line-by-line reading.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vcl {
class TStream;
class TMemoryStream;
}  // namespace vcl

namespace tw::model {

// The first byte below 14 (CR, LF, NUL and the other control bytes lines may not hold) from q
// on, or end: eight bytes without one are passed at once.
[[gnu::always_inline]] inline const char* FirstLowByte(const char* q, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  static_assert(std::endian::native == std::endian::little);
  while (end - q >= 8) {
    uint64_t word;
    std::memcpy(&word, q, 8);
    // The lowest marked byte is the first one below 14 (later marks may be false).
    const uint64_t low = (word - kOnes * 14) & ~word & kHighs;
    if (low) return q + static_cast<unsigned>(std::countr_zero(low)) / 8;
    q += 8;
  }
  while (q < end && static_cast<unsigned char>(*q) >= 14) ++q;
  return q;
}

// The end of the line at p when it ends in CR LF and holds no other CR, no LF and no NUL (the
// usual line): *lineEnd at its CR.
[[gnu::always_inline]] inline bool PlainLineEnd(const char* p, const char* end,
                                                const char** lineEnd) {
  for (const char* q = FirstLowByte(p, end); q != end; q = FirstLowByte(q + 1, end)) {
    const char c = *q;
    if (c == '\r') {
      if (q + 1 == end || q[1] != '\n') return false;
      *lineEnd = q;
      return true;
    }
    if (c == '\n' || c == '\0') return false;
  }
  return false;
}

// The line at p when it is plain: its content is then the line as readLine gives it, and
// *next the line after it.
bool PlainLineAt(const char* p, const char* end, std::string_view* content, const char** next);

// The memory stream under a stream and the bytes from its position on; none for any other
// stream or at its end.
vcl::TMemoryStream* MemoryAhead(vcl::TStream& stream, const char** begin, const char** end);

// True when the bytes up to a line start are plain lines as PlainLineAt reads them: no NUL,
// every CR followed by LF and every LF behind a CR.
bool PlainLinesUpTo(const char* p, const char* lineStart);

// A block whose end line is endTag alone, behind plain lines, at begin: usually the end line
// is the tag alone, and its first appearance, standing as a whole line behind plain lines, ends
// the block (no line before it can trim to the tag). *content is then the lines joined by CR
// LF, which are the bytes as they stand, and *next the line after the end line. False for
// anything else.
bool PlainBlockAt(const char* begin, const char* end, std::string_view endTag,
                  std::string_view* content, const char** next);

// The next line as a view of a memory stream's bytes when it is plain (then the line as readLine
// gives it), the stream moved behind it; false (nothing read) for anything else.
bool ReadPlainLine(vcl::TStream& stream, std::string_view* line);

// readLineUtil(stream, endText, false) straight over a memory stream's bytes when they are
// plain lines and the end line is endText alone: *out is then what it gives and the stream
// stands behind the end line. False (nothing read) for anything else.
bool ReadPlainBlockUntil(vcl::TStream& stream, std::string_view endText, std::string* out);
// ReadPlainBlockUntil's text as a view of the memory stream's bytes, valid while they are.
bool ReadPlainBlockView(vcl::TStream& stream, std::string_view endText, std::string_view* out);

}  // namespace tw::model
