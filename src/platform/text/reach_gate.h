#pragma once
// The one gate every effect a script's call has on the machine passes: opening a file to read or
// write, replacing, removing or making a file or folder, starting a program, sending a request.
// While a call of a script with a guard runs on a thread (the interpreter installs the script's
// guard around every host routine it calls), each of these asks the guard first, whichever road
// led there (a script function, a script class, a host command the script ran); a refused one
// fails as a denied file would (errno EACCES). Without a guard everything passes.
//
// The file layer of the program goes through the functions below instead of the system calls;
// libraries that open files themselves are asked about first (MayRead / MayWrite).
#include <sys/types.h>

#include <memory>
#include <string>

namespace reach {

enum class Effect { Read, Write, Run, Request };

class Guard {
 public:
  virtual ~Guard() = default;
  // Whether the effect may happen. what: a local path (absolute or relative to the current
  // folder), a program's command line, or a request's address. Runs with the guard set aside,
  // so that its own reading, asking and remembering pass.
  virtual bool Allows(Effect effect, const std::string& what) = 0;
  // The folder of the temporary files of the calls under the guard, theirs alone (a system path
  // with a trailing backslash, made when asked); "" where they share the program's.
  virtual std::string TempFolder() { return {}; }
};

// Installs the guard of the calling script on this thread for the scope (nothing for none);
// scopes nest, the innermost holds.
class GuardScope {
 public:
  explicit GuardScope(std::shared_ptr<Guard> guard);
  ~GuardScope();
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

 private:
  std::shared_ptr<Guard> previous_;
  bool installed_;
};

// The program's own bookkeeping (its log, its settings, its cache of tasks, its work folders)
// done on the way of a script's call: passes the gate for the scope.
class OwnWork {
 public:
  OwnWork();
  ~OwnWork();
  OwnWork(const OwnWork&) = delete;
  OwnWork& operator=(const OwnWork&) = delete;
};

// The guard in force on this thread (none outside script calls and inside OwnWork).
std::shared_ptr<Guard> Current();

// True when the effect may happen; false with errno EACCES when the guard refuses.
bool Allowed(Effect effect, const std::string& what);
inline bool MayRead(const std::string& localPath) { return Allowed(Effect::Read, localPath); }
inline bool MayWrite(const std::string& localPath) { return Allowed(Effect::Write, localPath); }
inline bool MayRun(const std::string& commandLine) { return Allowed(Effect::Run, commandLine); }
inline bool MayRequest(const std::string& address) { return Allowed(Effect::Request, address); }

// The system calls, gated: -1 with errno EACCES when refused. Open judges by its flags whether
// it reads or writes.
int Open(const std::string& localPath, int flags, mode_t mode = 0);
int Unlink(const std::string& localPath);
int Rmdir(const std::string& localPath);
int Mkdir(const std::string& localPath, mode_t mode);
// Both names are written: the old one disappears, the new one is replaced.
int Rename(const std::string& from, const std::string& to);

}  // namespace reach
