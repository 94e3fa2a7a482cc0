#include "platform/vcl/holder_tag.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace vcl {
namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool AllHex(std::string_view text) {
  for (char c : text)
    if (!IsHexDigit(c)) return false;
  return !text.empty();
}

// The number the digits spell; -1 when they are none or too many.
long long Number(std::string_view digits) {
  if (digits.empty() || digits.size() > 18) return -1;
  long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A small file's text, without its trailing white space; "" when it cannot be read.
std::string SmallFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char text[1024];
  ssize_t n;
  do n = ::read(fd, text, sizeof text);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  std::string s(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string Hash8(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  char s[9];
  std::snprintf(s, sizeof s, "%08x", h);
  return s;
}

const std::string& MachineId() {
  static const std::string id = [] {
    std::string id = SmallFile("/etc/machine-id");
    return id.empty() ? SmallFile("/var/lib/dbus/machine-id") : id;
  }();
  return id;
}

// The machine: its id (the same in every container made from one image, so the host name too).
const std::string& Machine() {
  static const std::string machine = [] {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return Hash8(MachineId() + "\n" + host);
  }();
  return machine;
}

// The process number space this process lives in; "" when the system does not tell. Containers
// of one pod share the machine's id, its host name and its boot, each numbering its processes
// anew: a number of another space names nobody here.
// Read at every call: a child made by fork after its parent entered a new space lives there.
std::string PidSpace() {
  char link[128];
  const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link);
  return n > 0 ? Hash8(std::string_view(link, static_cast<size_t>(n))) : std::string();
}

const std::string& Boot() {
  static const std::string boot = Hash8(SmallFile("/proc/sys/kernel/random/boot_id"));
  return boot;
}

// When the process started, in clock ticks after the boot (the 22nd field of its stat); -1 when
// the system does not tell (gone, or hidden).
long long StartOf(const char* statPath) {
  const std::string stat = SmallFile(statPath);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  size_t at = close + 1;
  for (int field = 3; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at + 1);
  if (at == std::string::npos) return -1;
  return Number(std::string_view(stat).substr(at + 1, stat.find(' ', at + 1) - at - 1));
}

long long StartOfProcess(long long pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%lld/stat", pid);
  return StartOf(path);
}

// This process's start; read again in a child made by fork, which is another process.
long long OwnStart() {
  static std::atomic<long long> start{-1}, of{0};
  const long long pid = ::getpid();
  if (of.load() != pid) {
    start = StartOf("/proc/self/stat");
    of = pid;
  }
  return start;
}

// When this machine booted, seconds since 1970; 0 when not known.
long long BootTime() {
  static const long long booted = [] {
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0LL;
    std::string text;
    char block[4096];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
    ::close(fd);
    const size_t at = text.find("\nbtime ");
    if (at == std::string::npos) return 0LL;
    const long long n = Number(std::string_view(text).substr(at + 7, text.find('\n', at + 7) - at - 7));
    return n > 0 ? n : 0LL;
  }();
  return booted;
}

// Whether /proc shows this process's own number space: mounted by another space (a new space
// without a /proc of its own), its numbers are that space's, and a start read there says nothing
// of a process here.
bool ProcIsOwn() {
  char link[32] = {};
  const ssize_t n = ::readlink("/proc/self", link, sizeof link - 1);
  return n > 0 && Number(std::string_view(link, static_cast<size_t>(n))) == static_cast<long long>(::syscall(SYS_getpid));
}

// Whether the process of that number is gone: only the system's "no such process" says so.
bool Gone(long long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

std::string OwnedTempTag() {
  static std::atomic<unsigned> counter{0};
  // <chrono> does not compile with the GBK execution character set; the C clock does.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t v = (static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec)) ^
               (counter.fetch_add(1) * 0x9E3779B9u);
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 8; ++i, v >>= 4) s += digits[v & 15];
  s += "-" + std::to_string(::getpid());
  // Without its start time (no /proc) the tag names the number alone, as an earlier version's.
  const long long start = OwnStart();
  if (start < 0) return s;
  s += "-" + std::to_string(start) + "-" + Machine() + Boot();
  const std::string space = PidSpace();
  return space.empty() ? s : s + "-" + space;
}

bool TagOfEndedProcess(std::string_view tag, long long writtenAt, bool* judged) {
  bool ignored;
  bool& judgedHere = judged ? *judged : ignored;
  judgedHere = false;
  if (tag.size() < 10 || tag.size() > 60 || tag[8] != '-' || !AllHex(tag.substr(0, 8))) return false;
  std::string_view rest = tag.substr(9);
  const size_t dash = rest.find('-');
  const long long pid = Number(rest.substr(0, dash));
  if (pid <= 0 || pid > 0x3FFFFFFF) return false;
  if (dash == std::string_view::npos) {
    // The process number only (an earlier version's tag, or a temporary file's name).
    judgedHere = true;
    if (pid == ::getpid()) return false;
    return Gone(pid) || (writtenAt > 0 && BootTime() > 0 && writtenAt < BootTime());
  }
  rest = rest.substr(dash + 1);
  const size_t dash2 = rest.find('-');
  const long long start = Number(rest.substr(0, dash2));
  if (start < 0 || dash2 == std::string_view::npos) return false;
  std::string_view where = rest.substr(dash2 + 1), space;
  if (const size_t dash3 = where.find('-'); dash3 != std::string_view::npos) {
    space = where.substr(dash3 + 1);
    where = where.substr(0, dash3);
    if (space.size() != 8 || !AllHex(space)) return false;
  }
  if (where.size() != 16 || !AllHex(where)) return false;
  // Another machine's process: only that machine can tell whether it lives.
  if (where.substr(0, 8) != Machine()) return false;
  // An earlier boot; without a machine id another machine of the same host name cannot be told
  // from this one.
  if (where.substr(8) != Boot()) return judgedHere = !MachineId().empty();
  // Another number space (a tag of an earlier version names none): its number names nobody here.
  if (space.empty() || space != PidSpace()) return false;
  judgedHere = true;
  if (pid == ::getpid()) return start != OwnStart();
  if (Gone(pid)) return true;
  // A number in use whose start cannot be read here: its process may be the one tagged.
  if (!ProcIsOwn()) return judgedHere = false;
  const long long now = StartOfProcess(pid);
  return now >= 0 && now != start;
}

bool IsBesideFileOfEndedProcess(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  if (name.size() < 2 + kTail.size() || name[0] != '.' || !name.ends_with(kTail)) return false;
  name.remove_suffix(kTail.size());
  const size_t dot = name.rfind('.');
  return dot != 0 && dot != std::string_view::npos && TagOfEndedProcess(name.substr(dot + 1));
}

}  // namespace vcl
