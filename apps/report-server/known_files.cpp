#include "known_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "server_files.h"

namespace report_server {
namespace {

// How long after its last change a file's times stand for its bytes: far past the clock's tick
// and the time between a write's start and its bytes landing.
constexpr long long kSettledNs = 2'000'000'000LL;
// How often a file changing while it is read is read again before its bytes are answered unkept.
constexpr int kReadings = 8;

long long Ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Ns(now);
}

}  // namespace

bool TimesSettled(const struct stat& st) {
  const long long now = NowNs();
  return Ns(st.st_ctim) < now - kSettledNs && Ns(st.st_mtim) < now + kSettledNs;
}

KnownFiles::~KnownFiles() {
  if (base_ >= 0) close(base_);
}

int KnownFiles::Base() {
  std::call_once(opened_, [this] { base_ = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  return base_;
}

std::optional<KnownFiles::Stamp> KnownFiles::StampOf(const std::string& relative) {
  struct stat st {};
  const int base = Base();
  if ((base >= 0 ? fstatat(base, relative.c_str(), &st, 0) : stat((root_ + "/" + relative).c_str(), &st)) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw UnreadableFile("cannot look at " + root_ + "/" + relative + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return Stamp{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
               static_cast<long long>(st.st_size), Ns(st.st_mtim), Ns(st.st_ctim)};
}

bool KnownFiles::IsFile(const std::string& relative) { return StampOf(relative).has_value(); }

std::optional<std::string> KnownFiles::Made(const std::string& relative, const std::string& kind,
                                            const Making& making) {
  const std::string key = kind + '\0' + relative;
  long long now = NowNs();
  std::optional<Stamp> before = StampOf(relative);
  std::string made;
  for (int reading = 0; before; ++reading) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = known_.find(key);
      if (it != known_.end() && it->second.stamp == *before) return it->second.made;
    }
    made = making(root_ + "/" + relative);
    const std::optional<Stamp> after = StampOf(relative);
    if (after == before) {
      // Kept only under settled times: a later write shows in them.
      if (before->changed < now - kSettledNs && before->written < now + kSettledNs) Keep(key, *before, made);
      return made;
    }
    // Changed while it was read: the bytes may be of both versions.
    if (reading + 1 == kReadings) return after ? std::optional<std::string>(made) : std::nullopt;
    before = after;
    now = NowNs();
  }
  return std::nullopt;
}

std::optional<std::string> KnownFiles::Bytes(const std::string& relative) {
  return Made(relative, "bytes", [](const std::string& path) {
    try {
      return ReadFile(path);
    } catch (const std::runtime_error& e) {
      throw UnreadableFile(e.what());
    }
  });
}

void KnownFiles::Keep(const std::string& key, const Stamp& stamp, std::string made) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = known_.find(key);
  if (it != known_.end()) {
    bytes_ -= key.size() + it->second.made.size();
    ages_.erase(it->second.age);
    known_.erase(it);
  }
  const size_t size = key.size() + made.size();
  // One file never takes more than a small share: a large one is read again at each ask.
  if (size > mostBytes_ / 64) return;
  ages_.push_back(key);
  known_.emplace(key, Known{stamp, std::move(made), std::prev(ages_.end())});
  bytes_ += size;
  while (bytes_ > mostBytes_ && !ages_.empty()) {
    const auto oldest = known_.find(ages_.front());
    bytes_ -= oldest->first.size() + oldest->second.made.size();
    known_.erase(oldest);
    ages_.pop_front();
  }
}

}  // namespace report_server
