/*
 * Serves small reads from a block read ahead from another stream. The source therefore stands
 * further on than the caller has read, and remaining_ is the difference; Seek uses it to work out
 * the logical position. Read and GetChar take bytes from the buffer and call Refill when it is
 * empty, and ReadLine and ReadChars are built on those two. While the reader is in use, nothing
 * else should move the source.
 */
#include "core/buffered_stream.h"

#include <cstring>
#include <new>

namespace tw::core {
namespace {

[[noreturn]] void Illegal(const char* operation) {
  throw EBufferedStreamReader(std::string(operation) + ": illegal operation on a buffered reader");
}

}  // namespace

EBufferedStreamReader::~EBufferedStreamReader() = default;
TBufferedStream::~TBufferedStream() = default;

TBufferedStreamReader::TBufferedStreamReader(vcl::TStream* source, bool ownsSource,
                                             int bufferSize)
    : source_(source), ownsSource_(ownsSource) {
  if (!source) throw EBufferedStreamReader("TBufferedStreamReader.Create: need a valid TFileStream");
  try {
    // A size below 1 takes the same path as a failed allocation, including the release of the
    // source.
    if (bufferSize < 1) throw std::bad_alloc();
    buffer_.resize(static_cast<size_t>(bufferSize));
  } catch (const std::bad_alloc&) {
    // The destructor does not run when a constructor throws, so an owned source is freed here.
    if (ownsSource_) std::unique_ptr<vcl::TStream> freed(source_);
    throw EBufferedStreamReader("TBufferedStreamReader.Create: AllocBuffer out of memory");
  }
}

TBufferedStreamReader::~TBufferedStreamReader() {
  if (ownsSource_) std::unique_ptr<vcl::TStream> freed(source_);
}

bool TBufferedStreamReader::Refill() {
  next_ = 0;
  remaining_ = source_->Read(buffer_.data(), static_cast<int>(buffer_.size()));
  // A negative result from the source counts as its end.
  if (remaining_ < 0) remaining_ = 0;
  return remaining_ > 0;
}

// Loops until count is met or the source ends. With 4 bytes buffered, a buffer size of 8 and 10
// wanted, it copies 4, refills, copies 6 and leaves 2.
int TBufferedStreamReader::Read(void* buffer, int count) {
  auto* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  while (done < count) {
    int wanted = count - done;
    if (wanted <= remaining_) {
      std::memcpy(out + done, buffer_.data() + next_, static_cast<size_t>(wanted));
      next_ += wanted;
      remaining_ -= wanted;
      return count;
    }
    if (remaining_ > 0) {
      std::memcpy(out + done, buffer_.data() + next_, static_cast<size_t>(remaining_));
      done += remaining_;
      remaining_ = 0;
    }
    if (!Refill()) break;
  }
  return done;
}

int TBufferedStreamReader::GetChar() {
  if (remaining_ < 1 && !Refill()) return -1;
  --remaining_;
  // The buffer holds unsigned bytes, so 0xFF comes back as 255 and cannot be confused with the -1
  // for the end.
  return buffer_[static_cast<size_t>(next_++)];
}

std::string TBufferedStreamReader::ReadChars(int count) {
  std::string out(static_cast<size_t>(count > 0 ? count : 0), '\0');
  out.resize(static_cast<size_t>(Read(out.data(), count)));
  return out;
}

int TBufferedStreamReader::ReadLine(std::string* line, bool removeBreak) {
  line->clear();
  int c = GetChar();
  // Only the end of the source gives -1; an empty line gives 0 when its break is removed.
  if (c < 0) return -1;
  const std::string& br = lineBreak_;
  const char last = br.back();
  for (; c >= 0; c = GetChar()) {
    line->push_back(static_cast<char>(c));
    // The last character is compared first, so the full comparison runs rarely. With the CR LF
    // break, a lone LF stays part of the line.
    if (static_cast<char>(c) == last && line->size() >= br.size() &&
        line->compare(line->size() - br.size(), br.size(), br) == 0) {
      if (removeBreak) line->resize(line->size() - br.size());
      break;
    }
  }
  return static_cast<int>(line->size());
}

// Leaves the source at its end, so a following GetChar answers -1 until the caller seeks.
std::string TBufferedStreamReader::ReadAllText() {
  EmptyBuffer();
  source_->SetPosition(0);
  std::string out;
  char block[65536];
  for (int n; (n = source_->Read(block, sizeof block)) > 0;) out.append(block, static_cast<size_t>(n));
  return out;
}

void TBufferedStreamReader::SetLineBreak(const std::string& lineBreak) {
  if (lineBreak.empty()) throw EBufferedStreamReader("SetLineBreak: the line break is empty");
  lineBreak_ = lineBreak;
}

int64_t TBufferedStreamReader::Seek(int64_t offset, vcl::TSeekOrigin origin) {
  if (offset == 0 && origin == vcl::TSeekOrigin::soCurrent)
    return source_->Seek(0, vcl::TSeekOrigin::soCurrent) - remaining_;
  // A relative move counts from the logical position, not from the read-ahead.
  if (origin == vcl::TSeekOrigin::soCurrent) offset -= remaining_;
  EmptyBuffer();
  return source_->Seek(offset, origin);
}

int TBufferedStreamReader::Write(const void*, int) { Illegal("Write"); }
void TBufferedStreamReader::SetSize(int64_t) { Illegal("SetSize"); }
void TBufferedStreamReader::WriteString(const std::string&) { Illegal("WriteString"); }
void TBufferedStreamReader::PutChar(int) { Illegal("PutChar"); }
void TBufferedStreamReader::PutLine(const std::string&) { Illegal("PutLine"); }
void TBufferedStreamReader::Flush() { Illegal("Flush"); }
void TBufferedStreamReader::FlushBuffer() { Illegal("FlushBuffer"); }

}  // namespace tw::core
