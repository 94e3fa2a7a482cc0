#include "model/file/plain_lines.h"

#include <typeinfo>

#include "platform/vcl/memory_stream.h"

namespace tw::model {

// The line at p when it is plain: its content is then the line as readLine gives it, and
// *next the line after it.
bool PlainLineAt(const char* p, const char* end, std::string_view* content, const char** next) {
  const char* lineEnd = nullptr;
  if (!PlainLineEnd(p, end, &lineEnd)) return false;
  *content = std::string_view(p, static_cast<size_t>(lineEnd - p));
  *next = lineEnd + 2;
  return true;
}

// The memory stream under a stream and the bytes from its position on; none for any other
// stream or at its end.
vcl::TMemoryStream* MemoryAhead(vcl::TStream& stream, const char** begin, const char** end) {
  if (typeid(stream) != typeid(vcl::TMemoryStream)) return nullptr;
  auto& memory = static_cast<vcl::TMemoryStream&>(stream);
  // The stream is exactly a memory stream: its own members answer, without a virtual call.
  const int64_t pos = memory.vcl::TMemoryStream::Seek(0, vcl::TSeekOrigin::soCurrent);
  const int64_t size = memory.vcl::TMemoryStream::Size();
  if (pos < 0 || pos >= size) return nullptr;
  *begin = memory.Memory() + pos;
  *end = memory.Memory() + size;
  return &memory;
}

// True when the bytes up to a line start are plain lines as PlainLineAt reads them: no NUL,
// every CR followed by LF and every LF behind a CR.
bool PlainLinesUpTo(const char* p, const char* lineStart) {
  // A CR LF is passed as one step; an LF met on its own then has no CR before it.
  for (const char* q = FirstLowByte(p, lineStart); q != lineStart;) {
    const char c = *q;
    if (c == '\r' && q + 1 < lineStart && q[1] == '\n') {
      q = FirstLowByte(q + 2, lineStart);
      continue;
    }
    if (c == '\0' || c == '\r' || c == '\n') return false;
    q = FirstLowByte(q + 1, lineStart);
  }
  return true;
}

// A block whose end line is endTag alone, behind plain lines, at begin: usually the end line
// is the tag alone, and its first appearance, standing as a whole line behind plain lines, ends
// the block (no line before it can trim to the tag). *content is then the lines joined by CR
// LF, which are the bytes as they stand, and *next the line after the end line. False for
// anything else.
bool PlainBlockAt(const char* begin, const char* end, std::string_view endTag,
                  std::string_view* content, const char** next) {
  const std::string_view ahead(begin, static_cast<size_t>(end - begin));
  const size_t at = endTag.empty() ? std::string_view::npos : ahead.find(endTag);
  if (at == std::string_view::npos) return false;
  const size_t after = at + endTag.size();
  const bool lineStart = at == 0 || (at >= 2 && ahead[at - 2] == '\r' && ahead[at - 1] == '\n');
  if (!lineStart || after + 1 >= ahead.size() || ahead[after] != '\r' ||
      ahead[after + 1] != '\n' || !PlainLinesUpTo(begin, begin + at))
    return false;
  *content = ahead.substr(0, at == 0 ? 0 : at - 2);
  *next = begin + after + 2;
  return true;
}

bool ReadPlainLine(vcl::TStream& stream, std::string_view* line) {
  const char *begin = nullptr, *end = nullptr, *next = nullptr;
  vcl::TMemoryStream* memory = MemoryAhead(stream, &begin, &end);
  if (!memory || !PlainLineAt(begin, end, line, &next)) return false;
  memory->SetPosition(memory->Position() + (next - begin));
  return true;
}

bool ReadPlainBlockView(vcl::TStream& stream, std::string_view endText, std::string_view* out) {
  const char *begin = nullptr, *end = nullptr, *after = nullptr;
  vcl::TMemoryStream* memory = MemoryAhead(stream, &begin, &end);
  if (!memory || !PlainBlockAt(begin, end, endText, out, &after)) return false;
  memory->SetPosition(memory->Position() + (after - begin));
  return true;
}

bool ReadPlainBlockUntil(vcl::TStream& stream, std::string_view endText, std::string* out) {
  std::string_view block;
  if (!ReadPlainBlockView(stream, endText, &block)) return false;
  out->assign(block);
  return true;
}

}  // namespace tw::model
