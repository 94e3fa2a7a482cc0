// Where the record of where units stand cannot know what another program stands on, nothing goes:
// a folder that cannot be listed, a claim or a back-up copy that cannot be read, a claim that
// cannot be written, a lock that cannot be had or whose file left the path, a record another
// version wrote. Each keeps every base copy, and what cannot be read is never written over.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <string>

#include "core/file_funcs.h"
#include "core/plugin_folder.h"
#include "host/standing/seen_packages.h"
#include "host/standing/seen_server_data.h"
#include "host/standing/unit_standing.h"
#include "platform/text/disk_errors.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_calls.h"
#include "server/packages/data_package_format.h"
#include "server/rp_server.h"
#include "support/temp_root.h"

namespace tw::host::testing {
namespace {

namespace fs = std::filesystem;

// A folder whose path holds this text cannot be listed (the system's own listing fails, whoever
// lists it); "" lists every folder.
std::string unlistable;

bool Unlistable(const std::string& path) {
  if (unlistable.empty() || path.find(unlistable) == std::string::npos) return false;
  errno = EIO;
  return true;
}

}  // namespace
}  // namespace tw::host::testing

// Both ways of the system's listing: by path, and by an open folder (as the standard library lists).
extern "C" DIR* opendir(const char* path) {
  if (tw::host::testing::Unlistable(path)) return nullptr;
  static const auto real = reinterpret_cast<DIR* (*)(const char*)>(dlsym(RTLD_NEXT, "opendir"));
  return real(path);
}

extern "C" DIR* fdopendir(int fd) {
  char link[64], path[4096] = {};
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n > 0 && tw::host::testing::Unlistable(path)) return nullptr;
  static const auto real = reinterpret_cast<DIR* (*)(int)>(dlsym(RTLD_NEXT, "fdopendir"));
  return real(fd);
}

namespace tw::host::testing {
namespace {

// A disk whose calls fail as a test sets: writing a file whose path holds a text (the first n
// times), taking a lock; and a call made just before the first open of a file whose path holds a
// text.
class DoubtfulDisk : public vcl::TDiskCalls {
 public:
  explicit DoubtfulDisk(const std::string& unlistableText = "") : scope_(*this) { unlistable = unlistableText; }
  ~DoubtfulDisk() override { unlistable.clear(); }
  std::string unwritable, beforeOpenOf;
  int writesToFail = 1 << 30, lockError = 0, lockCalls = 0;
  std::function<void()> beforeOpen;

  int Open(const char* path, int flags, mode_t mode) override {
    const std::string p = path;
    if (beforeOpen && !beforeOpenOf.empty() && p.find(beforeOpenOf) != std::string::npos)
      std::exchange(beforeOpen, nullptr)();
    if ((flags & O_ACCMODE) != O_RDONLY && !unwritable.empty() && p.find(unwritable) != std::string::npos &&
        writesToFail > 0) {
      --writesToFail;
      errno = ENOSPC;
      return -1;
    }
    return TDiskCalls::Open(path, flags, mode);
  }
  int Lock(int fd, int operation) override {
    ++lockCalls;
    if (lockError == 0) return TDiskCalls::Lock(fd, operation);
    errno = lockError;
    return -1;
  }

 private:
  vcl::TDiskCallsScope scope_;
};

class StandingDoubtTest : public tw::testing::TempRootTest {
 protected:
  // A package of the bytes given for unit U1; answers its digest.
  std::string Package(const std::string& bytes) {
    const std::string file = core::GetPluginFolder() + "p" + std::to_string(marks_.size()) + ".NDT";
    core::str2file(bytes, text::LocalPath(file));
    const std::string mark = SeenDataMark("202405--", "U1", "0", file);
    const std::string digest = mark.substr(mark.rfind('\t') + 1);
    marks_[digest] = {mark, file};
    return digest;
  }
  // The copy of the digest kept (letting go of what nothing names) and claimed.
  void Stand(TUnitStanding& standing, const std::string& digest, const std::string& unit = "U1") {
    Keep(digest, &standing);
    standing.SetBase(Unit(unit), digest);
  }
  void Keep(const std::string& digest, TUnitStanding* standing = nullptr) {
    KeepSeenPackage(marks_[digest].first, marks_[digest].second, standing);
  }
  // Another program keeps three copies of its own.
  void AnotherProgramKeepsCopies() {
    TUnitStanding y;
    for (int round = 0; round < 3; ++round) Stand(y, Package("Y's copy " + std::to_string(marks_.size())), "U2");
  }
  static TStandingUnit Unit(const std::string& id, const std::string& account = "u1") {
    return {"http://127.0.0.1:1/", account, "T", "202405--", id, "0"};
  }
  static bool Kept(const std::string& digest) { return !SeenPackageFileOf(digest).empty(); }
  static std::string SeenLocal() { return text::LocalPath(SeenFolder()); }
  static std::string Claims() {
    std::string all;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(SeenLocal() + "claims", ignored))
      if (e.path().extension() == ".claim") all += core::file2str(e.path().string());
    return all;
  }
  // A back-up copy in the upload list built on the digest.
  static void BackUpCopyOn(const std::string& digest) {
    fs::create_directories(text::LocalPath(core::GetPluginFolder() + "upload"));
    core::str2file("<head>\r\nID=" + std::string(server::kDataPackageId) + "\r\nversion=" +
                       std::string(server::kDataPackageVersion) + "\r\nseenmd5=" + digest + "\r\n</head>\r\n",
                   text::LocalPath(core::GetPluginFolder() + "upload\\2024-05-01_U1.NDT"));
  }

 private:
  std::map<std::string, std::pair<std::string, std::string>> marks_;
};

// Program X stands on its base (claimed, or named only by a back-up copy in the upload list);
// program Y keeps copies of its own while the folder that names X's base cannot be listed: X's
// copy stays. Listed again, a copy nothing names goes (the rule still lets go).
TEST_F(StandingDoubtTest, ABaseStaysWhileTheFolderThatNamesItCannotBeListed) {
  for (const bool byBackUpCopy : {false, true}) {
    SCOPED_TRACE(byBackUpCopy ? "named by a back-up copy" : "claimed by a running program");
    fs::remove_all(text::LocalPath(core::GetPluginFolder()));
    const std::string xBase = Package(std::string("X's base ") + (byBackUpCopy ? "b" : "c"));
    TUnitStanding x;
    if (byBackUpCopy) {
      Keep(xBase);
      BackUpCopyOn(xBase);
    } else {
      Stand(x, xBase, "U9");
    }
    {
      DoubtfulDisk disk(byBackUpCopy ? "/upload" : "/seen/claims");
      AnotherProgramKeepsCopies();
    }
    EXPECT_TRUE(Kept(xBase)) << "X's base was let go";
    const std::string once = Package("kept once, named by nothing");
    Keep(once);
    AnotherProgramKeepsCopies();
    EXPECT_FALSE(Kept(once));
    EXPECT_TRUE(Kept(xBase));
  }
}

// The copy about to be emptied in place (a confirmed upload's, which could be neither removed nor
// renamed) shares its bytes with a base copy: with the seen folder unlistable, the base copy cannot
// be found, so the copies are not apart and the shared file must not be emptied.
TEST_F(StandingDoubtTest, CopiesAreNotApartWhileTheSeenFolderCannotBeListed) {
  const std::string base = Package("the sent package, its base copy too");
  Keep(base);
  const std::string sending = text::LocalPath(core::GetPluginFolder()) + "sending.NDT";
  fs::create_hard_link(text::LocalPath(SeenFolder() + base + ".NDT"), sending);
  {
    DoubtfulDisk disk("/seen");
    EXPECT_FALSE(KeepCopiesApartFrom(sending));
  }
  EXPECT_TRUE(KeepCopiesApartFrom(sending));
  fs::resize_file(sending, 0);
  EXPECT_TRUE(Kept(base));
}

// X's claim cannot be written once, or until a later request: it is never left naming less than
// before (written whole beside it, then named), it is written again before the next request, and
// meanwhile Y lets nothing go that X stands on; without the lock it is not written at all.
TEST_F(StandingDoubtTest, AClaimThatCouldNotBeWrittenIsWrittenAgainAndNothingGoesMeanwhile) {
  const struct {
    const char* name;
    int writesToFail, lockError;
  } faults[] = {{"one write fails", 1, 0}, {"every write fails", 1 << 30, 0}, {"the lock cannot be had", 0, ENOLCK}};
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    fs::remove_all(text::LocalPath(core::GetPluginFolder()));
    const std::string old = Package(std::string("X's old base ") + f.name), next = Package(std::string("X's new ") + f.name);
    TUnitStanding x;
    Stand(x, old);
    ASSERT_EQ(Claims(), old + "\n");
    {
      DoubtfulDisk disk;
      disk.unwritable = "/seen/claims/";
      disk.writesToFail = f.writesToFail;
      disk.lockError = f.lockError;
      Keep(next);
      x.SetBase(Unit("U1"), next);
      // Never emptied: the claim before, or (written again at once) the one naming the new base.
      EXPECT_EQ(Claims(), (f.writesToFail == 1 ? next : old) + "\n");
    }
    EXPECT_TRUE(x.Flush());
    EXPECT_EQ(Claims(), next + "\n");
    AnotherProgramKeepsCopies();
    EXPECT_TRUE(Kept(next)) << "X's base was let go";
  }
}

// A lock file removed by a clean-up while X changes the record: Y makes a new one and writes U2's
// entry. X never writes its older record over Y's: U2's entry stays, and its base with it.
TEST_F(StandingDoubtTest, ARecordIsNotWrittenUnderALockWhoseFileLeftThePath) {
  const std::string u1 = Package("U1's base"), u2 = Package("U2's base");
  TUnitStanding x;
  Stand(x, u1);
  bool yWrote = false;
  {
    DoubtfulDisk disk;
    disk.beforeOpenOf = "/seen/.standing.";
    disk.beforeOpen = [&] {
      fs::remove(SeenLocal() + "lock");
      TUnitStanding y;
      Stand(y, u2, "U2");
      yWrote = y.Flush();
    };
    x.Flush();
  }
  TUnitStanding later;
  if (yWrote) {
    EXPECT_EQ(later.Base(Unit("U2")), u2) << "Y's entry was written over";
  }
  EXPECT_TRUE(x.Flush());
  EXPECT_EQ(TUnitStanding().Base(Unit("U1")), u1);
}

// A record this version cannot read because a later version wrote it is never written over: every
// other program's and account's entries stay, and the failure says what she can do.
TEST_F(StandingDoubtTest, ARecordOfALaterVersionIsNeverWrittenOver) {
  const std::string record = "tallyweir unit standing 3\nB\thttp://x/\tu2\tT\t202405--\tU1\t0\tabc\nend 0\n";
  fs::create_directories(SeenLocal());
  core::str2file(record, SeenLocal() + "standing");
  TUnitStanding x;
  x.SetBase(Unit("U1"), Package("X's base"));
  EXPECT_FALSE(x.Flush());
  EXPECT_NE(text::DiskFailureReason(errno).find("请改用该版本或更新的程序"), std::string::npos) << text::DiskFailureReason(errno);
  EXPECT_EQ(core::file2str(SeenLocal() + "standing"), record);
}

// A running program reads the record afresh at each unit's first use: after another program moved
// U1 to a new base, its Base(U1) names that one (claimed), not the base of its first reading.
TEST_F(StandingDoubtTest, ARunningProgramTakesTheBaseTheRecordNamesNow) {
  const std::string d1 = Package("D1"), d2 = Package("D2"), other = Package("another unit");
  {
    TUnitStanding first;
    Stand(first, d1);
    Stand(first, other, "U2");
  }
  TUnitStanding x;
  EXPECT_EQ(x.Base(Unit("U2")), other);
  {
    TUnitStanding y;
    Stand(y, d2);
  }
  EXPECT_EQ(x.Base(Unit("U1")), d2);
  EXPECT_NE(Claims().find(d2), std::string::npos);
}

// A holder that does not let go is waited for once: the next use of the lock tries once, until it
// is had again; the failures have words.
TEST_F(StandingDoubtTest, AHolderThatDoesNotLetGoIsWaitedForOnce) {
  DoubtfulDisk disk;
  disk.lockError = EWOULDBLOCK;
  {
    TSeenLock first;
    EXPECT_FALSE(first.Held());
  }
  EXPECT_GT(disk.lockCalls, 100);
  disk.lockCalls = 0;
  {
    TSeenLock second;
    EXPECT_FALSE(second.Held());
    EXPECT_NE(text::DiskFailureReason(errno).find("锁定"), std::string::npos) << text::DiskFailureReason(errno);
  }
  EXPECT_LE(disk.lockCalls, 2);
  disk.lockError = 0;
  EXPECT_TRUE(TSeenLock().Held());
  EXPECT_EQ(text::DiskFailureReason(ENOLCK).find("系统错误"), std::string::npos);
}

// The same server however its address is written: one key for its sends and record entries.
TEST_F(StandingDoubtTest, TheSameServerHasOneKeyHoweverItsAddressIsWritten) {
  const std::string key = server::TRpServer::KeyOfUrl("http://127.0.0.1:8080/", false);
  for (const char* same : {"http://127.0.0.1:8080", "HTTP://127.0.0.1:8080/", "127.0.0.1:8080", "http://127.0.0.1:8080//"})
    EXPECT_EQ(server::TRpServer::KeyOfUrl(same, false), key) << same;
  EXPECT_EQ(server::TRpServer::KeyOfUrl("http://Example.org:80/rp", false), server::TRpServer::KeyOfUrl("http://example.org/rp/", false));
  EXPECT_EQ(server::TRpServer::KeyOfUrl("example.org", true), server::TRpServer::KeyOfUrl("https://example.org:443/", false));
  // An IPv6 address in brackets: its scheme's own port is left out as any host's.
  const struct {
    const char *one, *other;
    bool same;
  } bracketed[] = {{"http://[::1]:80/", "http://[::1]/", true},
                   {"https://[::1]:443/", "https://[::1]", true},
                   {"http://[::1]:8080/", "http://[::1]/", false},
                   {"http://[::1]:443/", "http://[::1]/", false}};
  for (const auto& pair : bracketed)
    EXPECT_EQ(server::TRpServer::KeyOfUrl(pair.one, false) == server::TRpServer::KeyOfUrl(pair.other, false), pair.same)
        << pair.one << " " << pair.other;
  for (const char* other : {"http://127.0.0.2:8080/", "http://127.0.0.1:8081/", "https://127.0.0.1:8080/", "http://127.0.0.1:8080/rp/"})
    EXPECT_NE(server::TRpServer::KeyOfUrl(other, false), key) << other;
}

}  // namespace
}  // namespace tw::host::testing
