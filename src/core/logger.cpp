#include "core/logger.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/date_text.h"
#include "core/exception.h"
#include "core/plugin_folder.h"
#include "platform/text/win_path.h"

namespace tw::core {
namespace {

// The logger used when no log file can be opened: it takes every entry and writes nothing.
class TNullLoger : public TMyInterfacedObject, public IRpLoger {
 public:
  TNullLoger() : TMyInterfacedObject(true) {}
  ~TNullLoger() override;
  int Write(std::string_view) override { return 0; }
  int WriteLine(std::string_view) override { return 0; }
  void WriteEntry(std::string_view) override {}
  void WriteEntryOf(const std::exception&) override {}
};
TNullLoger::~TNullLoger() = default;

std::mutex g_loggerMutex;
Ref<IRpLoger> g_logger;

}  // namespace

namespace {

// The log file opened for appending and locked against other writers; -1 when it cannot be
// opened, -2 when another writer holds it.
int OpenLocked(const std::string& fileName) {
  const int fd = ::open(text::LocalPath(fileName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // Writes are denied to others: an exclusive lock that a second writer cannot take.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -2;
  }
  return fd;
}

unsigned long long SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
}

}  // namespace

std::string OlderLogName(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t folder = fileName.find_last_of("\\/");
  const size_t at = dot == std::string_view::npos || (folder != std::string_view::npos && dot < folder)
                        ? fileName.size()
                        : dot;
  return std::string(fileName.substr(0, at)) + ".old" + std::string(fileName.substr(at));
}

TFileLoger::TFileLoger(std::string_view fileName)
    : TMyInterfacedObject(true), fileName_(fileName) {
  fd_ = OpenLocked(fileName_);
  if (fd_ == -1) throw Exception("Cannot open log file " + fileName_);
  if (fd_ < 0) throw Exception("Log file in use: " + fileName_);
  size_ = SizeOf(fd_);
}

TFileLoger::~TFileLoger() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// The name still names the file open on fd: another program may have taken the name since.
bool NamesFile(const std::string& fileName, int fd) {
  struct stat named {}, open {};
  return ::stat(text::LocalPath(fileName).c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

void TFileLoger::StartAnew() {
  const std::string older = OlderLogName(fileName_);
  // Only this writer's own file is set aside, never another program's log that took the name.
  if (NamesFile(fileName_, fd_) &&
      ::rename(text::LocalPath(fileName_).c_str(), text::LocalPath(older).c_str()) != 0) {
    // Kept in its place, it cannot be set aside: emptied, so that it stays within its cap.
    if (::ftruncate(fd_, 0) == 0) size_ = 0;
    return;
  }
  // Set aside (by this writer, or its name taken by another): its entries stay whatever comes.
  // The writer goes on under its own name, created when missing; while another writer holds
  // that name, it keeps appending where it is.
  const int fresh = OpenLocked(fileName_);
  if (fresh < 0) return;
  ::close(fd_);
  fd_ = fresh;
  size_ = SizeOf(fd_);
}

void TFileLoger::Append(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (size_ > 0 && size_ + bytes.size() > kLogCapBytes) StartAnew();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Exception("Cannot write log file " + fileName_);
    done += static_cast<size_t>(n);
    size_ += static_cast<unsigned long long>(n);
  }
}

int TFileLoger::Write(std::string_view text) {
  if (text.empty()) return 0;
  Append(text);
  return static_cast<int>(text.size());
}

int TFileLoger::WriteLine(std::string_view text) {
  // One append, so that lines of different threads do not interleave.
  std::string line(text);
  line += "\r\n";
  Append(line);
  return static_cast<int>(line.size());
}

TRpLoger::~TRpLoger() = default;

void TRpLoger::WriteEntry(std::string_view text) {
  try {
    WriteLine(NowText() + ":" + std::string(text));
  } catch (...) {
    // An entry never raises to the caller.
  }
}

void TRpLoger::WriteEntryOf(const std::exception& e) { WriteEntry(e.what()); }

Ref<IRpLoger> GetLogger() {
  std::lock_guard<std::mutex> lock(g_loggerMutex);
  if (g_logger) return g_logger;
  std::string folder;
  try {
    folder = GetPluginFolder();
  } catch (const std::exception&) {
    folder.clear();
  }
  if (!folder.empty()) {
    for (int i = -1; i < kMaxNumberedLogs && !g_logger; ++i) {
      std::string name = folder + (i < 0 ? std::string("log.txt")
                                         : "log" + std::to_string(i) + ".txt");
      try {
        g_logger = MakeRef<TRpLoger>(name);
      } catch (const std::exception&) {
        // Held by another writer or not writable: try the next name.
      }
    }
  }
  if (!g_logger) g_logger = MakeRef<TNullLoger>();
  return g_logger;
}

void ReleaseLogger() {
  Ref<IRpLoger> old;
  {
    std::lock_guard<std::mutex> lock(g_loggerMutex);
    old.swap(g_logger);
  }
}

}  // namespace tw::core
