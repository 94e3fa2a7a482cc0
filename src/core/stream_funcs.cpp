/*
 * Moves blocks, fixed-size texts, lines and delimited texts between streams and strings without
 * converting a byte. Line reading has two rules, one ending at LF or NUL and one at CR LF or NUL,
 * and StreamReadLineMode picks between them. The section readers are built on readLine and compare
 * each line with an end text. All readers go on from the stream's current position and leave it
 * behind what they consumed, so calls must follow the order of the data.
 */
#include "core/stream_funcs.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "core/exception.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/stream.h"

namespace tw::core {
namespace {

constexpr int kCopyBlock = 32 * 1024;

bool ReadByte(vcl::TStream& stream, char* c) { return stream.Read(c, 1) == 1; }

// Delphi's Trim: bytes up to blank are cut from both ends.
std::string_view TrimBlanks(std::string_view s) {
  // The casts to unsigned matter: with a signed char, bytes from 0x80 up would be negative and be
  // cut as blanks. Trail bytes of GBK start at 0x40, so no character is cut in half.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

int64_t StreamCopyAll(vcl::TStream& source, vcl::TStream& target) {
  std::vector<char> buffer(kCopyBlock);
  int64_t total = 0;
  for (;;) {
    int n = source.Read(buffer.data(), kCopyBlock);
    // A read may give fewer bytes than asked without being the last; only zero or less ends the
    // copy.
    if (n <= 0) break;
    target.WriteBuffer(buffer.data(), n);
    total += n;
  }
  return total;
}

int64_t StreamCopyCount(int64_t count, vcl::TStream& source, vcl::TStream& target) {
  if (count <= 0) return 0;
  std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(count, kCopyBlock)));
  int64_t total = 0;
  while (total < count) {
    // The last block is cut to what is left, which also keeps it within the buffer. With full
    // reads a count of 70000 goes as 32768, 32768 and 4464.
    int want = static_cast<int>(std::min<int64_t>(count - total, kCopyBlock));
    int n = source.Read(buffer.data(), want);
    if (n <= 0) break;
    target.WriteBuffer(buffer.data(), n);
    total += n;
  }
  return total;
}

std::string readFix(vcl::TStream& stream, int count) {
  if (count <= 0) return std::string();
  std::string out(static_cast<size_t>(count), '\0');
  stream.ReadBuffer(out.data(), count);
  return out;
}

int writeFix(vcl::TStream& stream, std::string_view text, int fix) {
  size_t n = text.size();
  // A text shorter than fix is not padded, so the caller must use the returned count to fill a
  // fixed-size field.
  if (fix > 0) n = std::min(n, static_cast<size_t>(fix));
  stream.WriteBuffer(text.data(), static_cast<int64_t>(n));
  return static_cast<int>(n);
}

namespace {

// StreamReadLineEof straight over a memory stream's bytes: the same line, without a virtual
// call per byte.
std::string MemoryReadLineEof(vcl::TMemoryStream& stream, bool* ended) {
  const int64_t size = stream.Size();
  const int64_t pos = stream.Position();
  if (pos < 0 || pos >= size) throw Exception("Eof!");
  const char* begin = stream.Memory() + pos;
  const char* end = stream.Memory() + size;
  const char* p = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
  if (!p) p = end;
  // Only the bytes before the LF are searched, so whichever of NUL and LF comes first ends the
  // line.
  if (const void* nul = std::memchr(begin, '\0', p - begin)) p = static_cast<const char*>(nul);
  std::string line(begin, p);
  if (std::memchr(line.data(), '\r', line.size()))
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  const bool atEnd = p == end;
  // Steps over the ending LF or NUL, if there was one. For "ab\r\ncd" the first call stops at
  // offset 3 and sets position 6 - 3 + 1 = 4; the second reaches the end and sets 6 with *ended
  // true.
  stream.SetPosition(size - (end - p) + (atEnd ? 0 : 1));
  if (ended) *ended = atEnd;
  return line;
}

}  // namespace

std::string StreamReadLineEof(vcl::TStream& stream, bool* ended) {
  // The exact class is checked first: far cheaper than the cast, which still finds subclasses.
  auto* memory = typeid(stream) == typeid(vcl::TMemoryStream)
                     ? static_cast<vcl::TMemoryStream*>(&stream)
                     : dynamic_cast<vcl::TMemoryStream*>(&stream);
  if (memory) return MemoryReadLineEof(*memory, ended);
  std::string line;
  char c;
  // Tells an empty line from an exhausted stream: a lone LF gives "", while no byte at all raises.
  bool any = false;
  if (ended) *ended = false;
  for (;;) {
    if (!ReadByte(stream, &c)) {
      if (!any) throw Exception("Eof!");
      if (ended) *ended = true;
      return line;
    }
    any = true;
    if (c == '\n' || c == '\0') return line;
    if (c != '\r') line += c;
  }
}

std::string readLine(vcl::TStream& stream) { return StreamReadLineEof(stream, nullptr); }

namespace {

std::string ReadCrlfLine(vcl::TStream& stream, bool* ended) {
  std::string line;
  char c;
  bool any = false;
  if (ended) *ended = false;
  for (;;) {
    if (!ReadByte(stream, &c)) {
      if (!any) throw Exception("Eof!");
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (ended) *ended = true;
      return line;
    }
    any = true;
    if (c == '\0') return line;
    // An LF counts only right after a CR, so "a\nb\r\n" is the single line "a\nb". The CR was
    // already appended and has to be taken off again.
    if (c == '\n' && !line.empty() && line.back() == '\r') {
      line.pop_back();
      return line;
    }
    line += c;
  }
}

bool AtEnd(vcl::TStream& stream) { return stream.Position() >= stream.Size(); }

}  // namespace

std::string StreamReadCrlfLine(vcl::TStream& stream) { return ReadCrlfLine(stream, nullptr); }

std::string StreamReadLineMode(vcl::TStream& stream, bool crlf, bool* ended) {
  return crlf ? ReadCrlfLine(stream, ended) : StreamReadLineEof(stream, ended);
}

// The section readers raise "Eof" whenever the end text is never met, also when not a byte is
// left to read (readLine's "Eof!" is for a single line).
void skipLineUtil(vcl::TStream& stream, std::string_view endText) {
  for (;;) {
    if (AtEnd(stream)) throw Exception("Eof");
    // The comparison comes before the next end check, so an end line that is the last line of the
    // stream without a line break is still accepted.
    if (readLine(stream) == endText) return;
    if (AtEnd(stream)) throw Exception("Eof");
  }
}

std::string readLineUtil(vcl::TStream& stream, std::string_view endText, bool trim) {
  std::string out;
  bool first = true;
  for (;;) {
    if (AtEnd(stream)) throw Exception("Eof");
    std::string line = readLine(stream);
    // With trim set the trimmed text is also what gets collected, and endText itself is not
    // trimmed. The view points into line and is valid for this pass only.
    std::string_view cmp = trim ? TrimBlanks(line) : std::string_view(line);
    if (cmp == endText) return out;
    // The flag is needed because out is still empty after an empty first line: the lines "" and
    // "a" must give "\r\na".
    if (!first) out += "\r\n";
    out += cmp;
    first = false;
    if (AtEnd(stream)) throw Exception("Eof");
  }
}

std::string StreamReadUntil(vcl::TStream& stream, std::string_view delimiter) {
  std::string out;
  char c;
  while (ReadByte(stream, &c)) {
    out += c;
    // Only the tail is compared after each byte, so reading stops right behind the delimiter. An
    // empty delimiter never matches, and the call then ends in the exception.
    if (!delimiter.empty() && out.size() >= delimiter.size() &&
        std::string_view(out).substr(out.size() - delimiter.size()) == delimiter) {
      out.resize(out.size() - delimiter.size());
      return out;
    }
  }
  throw Exception("not find " + std::string(delimiter) + "!");
}

std::string readString(vcl::TStream& stream) {
  std::string out;
  char c;
  while (ReadByte(stream, &c) && c != '\0') out += c;
  // The stream's end is no error here, so at the end the result is "" just as for a stored empty
  // text.
  return out;
}

int writeString(vcl::TStream& stream, std::string_view text) {
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  // The one byte written is the literal's own terminating zero. A NUL inside the text would make
  // readString stop there.
  stream.WriteBuffer("", 1);
  return static_cast<int>(text.size()) + 1;
}

int writeLine(vcl::TStream& stream, std::string_view text) {
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  stream.WriteBuffer("\r\n", 2);
  return static_cast<int>(text.size()) + 2;
}

}  // namespace tw::core
