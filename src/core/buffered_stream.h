#pragma once
// TBufferedStreamReader: a read-only stream that serves the one-byte reads of the line and
// text readers from a read-ahead buffer over another stream, and offers character, line and
// whole-text reads of its own. Writing operations raise EBufferedStreamReader.
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "platform/vcl/stream.h"

namespace tw::core {

class EBufferedStreamReader : public Exception {
 public:
  using Exception::Exception;
  ~EBufferedStreamReader() override;
};

// The buffered-stream operations; the reader is the one concrete kind.
class TBufferedStream : public vcl::TStream {
 public:
  ~TBufferedStream() override;
  virtual std::string ReadAllText() = 0;
  virtual void SetLineBreak(const std::string& lineBreak) = 0;
  virtual const std::string& GetLineBreak() const = 0;
  virtual std::string ReadChars(int count) = 0;
  virtual void WriteString(const std::string& s) = 0;
  virtual int GetChar() = 0;
  virtual int ReadLine(std::string* line, bool removeBreak) = 0;
  virtual void PutChar(int c) = 0;
  virtual void PutLine(const std::string& line) = 0;
  virtual void Flush() = 0;
};

class TBufferedStreamReader : public TBufferedStream {
 public:
  // Raises for a missing source or a buffer size below 1. With ownsSource the reader frees the
  // source when it goes.
  TBufferedStreamReader(vcl::TStream* source, bool ownsSource, int bufferSize);
  ~TBufferedStreamReader() override;
  TBufferedStreamReader(const TBufferedStreamReader&) = delete;
  TBufferedStreamReader& operator=(const TBufferedStreamReader&) = delete;

  // Serves from the buffer, refilling from the source; fewer bytes only at the source's end.
  int Read(void* buffer, int count) override;
  // The logical position: the source's position minus the bytes still buffered. A position
  // query (zero move from the current position) keeps the buffer; every other move goes to the
  // source and empties it.
  int64_t Seek(int64_t offset, vcl::TSeekOrigin origin) override;
  int64_t Size() override { return source_->Size(); }
  int Write(const void* buffer, int count) override;
  void SetSize(int64_t size) override;

  // The whole source from its first byte, whatever was read before; the buffer is emptied.
  std::string ReadAllText() override;
  // At least one character; an empty text is refused.
  void SetLineBreak(const std::string& lineBreak) override;
  const std::string& GetLineBreak() const override { return lineBreak_; }
  // Up to count bytes (fewer at the source's end).
  std::string ReadChars(int count) override;
  // The next byte 0..255, or -1 at the source's end.
  int GetChar() override;
  // The next line up to and including the line break (cut off when removeBreak); answers its
  // length, or -1 when the source is already at its end. The last line may lack a break.
  int ReadLine(std::string* line, bool removeBreak) override;
  void WriteString(const std::string& s) override;
  void PutChar(int c) override;
  void PutLine(const std::string& line) override;
  void Flush() override;
  virtual void FlushBuffer();

 private:
  // One read of the buffer size from the source; false when it delivered nothing.
  bool Refill();
  void EmptyBuffer() { next_ = remaining_ = 0; }

  vcl::TStream* source_;
  bool ownsSource_;
  std::vector<unsigned char> buffer_;
  int next_ = 0;       // index of the next unread byte
  int remaining_ = 0;  // unread bytes in the buffer
  std::string lineBreak_ = "\r\n";
};

}  // namespace tw::core
