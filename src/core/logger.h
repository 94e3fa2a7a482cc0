#pragma once
// Diagnostic log: "log.txt" in the plug-in folder, or "log0.txt", "log1.txt" ... when another
// writer holds it. Entries are "yyyy-mm-dd hh:nn:ss:" + text + CR LF. Writers lock, so the
// interface thread and background jobs can log at once; an entry never raises to the caller.
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "core/interfaced_object.h"

namespace tw::core {

class ILoger : public virtual IInterface {
 public:
  // Appends the bytes unchanged and answers their count; an empty text writes nothing.
  // Raises Exception when the file refuses the bytes.
  virtual int Write(std::string_view text) = 0;
  // Write of the text, then of CR LF.
  virtual int WriteLine(std::string_view text) = 0;
};

class IRpLoger : public virtual ILoger {
 public:
  // Writes one time-stamped entry line; failures are swallowed.
  virtual void WriteEntry(std::string_view text) = 0;
  // WriteEntry of the exception's message.
  virtual void WriteEntryOf(const std::exception& e) = 0;
};

// Appends to one file, which it holds with an exclusive lock so that a second writer (another
// process, or another logger in this one) moves on to another name. Created counted. A file past
// kLogCapBytes is set aside as the one older file beside it ("log.txt" becomes "log.old.txt",
// replacing an older one) before the next append, so a log never takes more than twice the cap.
class TFileLoger : public TMyInterfacedObject, public virtual ILoger {
 public:
  // Opens or creates the file (system path) and positions at its end; raises Exception when it
  // cannot be opened or is held by another writer.
  explicit TFileLoger(std::string_view fileName);
  ~TFileLoger() override;

  int Write(std::string_view text) override;
  int WriteLine(std::string_view text) override;
  const std::string& FileName() const { return fileName_; }

 protected:
  // Appends all bytes under the lock; raises Exception on failure.
  void Append(std::string_view bytes);

 private:
  // Sets the full file aside and goes on in a new one under its name. A file kept under its
  // name (it cannot be renamed) starts again empty; one set aside is never emptied: while the
  // name cannot be taken again (another writer holds it), the writer appends where it is. The
  // caller holds the lock.
  void StartAnew();

  std::mutex mutex_;
  std::string fileName_;
  int fd_ = -1;
  unsigned long long size_ = 0;  // the file's bytes: only this writer adds to it
};

// The size past which a log file is set aside.
inline constexpr unsigned long long kLogCapBytes = 1ull << 20;
// The name a full log file is set aside under: ".old" before its extension.
std::string OlderLogName(std::string_view fileName);

class TRpLoger : public TFileLoger, public IRpLoger {
 public:
  explicit TRpLoger(std::string_view fileName) : TFileLoger(fileName) {}
  ~TRpLoger() override;
  int Write(std::string_view text) override { return TFileLoger::Write(text); }
  int WriteLine(std::string_view text) override { return TFileLoger::WriteLine(text); }
  void WriteEntry(std::string_view text) override;
  void WriteEntryOf(const std::exception& e) override;
};

// The process-wide logger, made on first use in the plug-in folder. When "log.txt" and the
// numbered names up to "log99.txt" cannot be opened (no write access), entries go nowhere:
// the logger answers every call without writing, so logging never stops the program.
Ref<IRpLoger> GetLogger();
// Releases the process-wide logger (closes its file); the next GetLogger makes a new one.
void ReleaseLogger();

// Upper bound of the numbered log names tried after "log.txt".
inline constexpr int kMaxNumberedLogs = 100;

}  // namespace tw::core
