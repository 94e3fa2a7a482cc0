#pragma once
// TStream: the seekable byte stream every file format of the system is read and written
// through. Read and Write move up to count bytes and answer how many moved; ReadBuffer and
// WriteBuffer insist on the full count.
#include <cstdint>

#include "platform/vcl/object.h"

namespace vcl {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  ~TStream() override;

  // Up to count bytes from the position; 0 at the end. A system read failure raises EReadError.
  virtual int Read(void* buffer, int count) = 0;
  // Up to count bytes at the position; fewer only when the medium refuses.
  virtual int Write(const void* buffer, int count) = 0;
  // Moves the position and answers the new one. Seek(0, soCurrent) is the position query.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  // Size of the stream; the default measures it by seeking to the end and back.
  virtual int64_t Size();
  // Sets the size; streams that cannot change theirs raise EStreamError.
  virtual void SetSize(int64_t size);

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

  // Exactly count bytes, else EReadError "Stream read error" / EWriteError "Stream write error".
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Reads until count bytes arrived or a read gives nothing; answers the bytes read.
  int64_t ReadAll(void* buffer, int64_t count);
  // Copies count bytes from the source's position (count 0: the whole source from its start);
  // a short source raises EReadError. Answers the count copied.
  int64_t CopyFrom(TStream& source, int64_t count);

 protected:
  // What WriteBuffer raises when Write moved nothing: EWriteError "Stream write error"; a stream
  // over a file says which file and why.
  [[noreturn]] virtual void RaiseWriteError();
};

}  // namespace vcl
