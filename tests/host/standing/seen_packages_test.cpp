// The copies of the packages a control saw: kept whole under the package's digest, found again by
// the seen mark (also by another program sharing the folder) only while they read back as that
// digest, and let go when neither the record of where the units stand nor a back-up copy names
// them. The record itself is written whole: an error, a kill or a power cut at any of its disk
// calls leaves the old record or the new one, never a base that names a torn copy.
#include "host/standing/seen_packages.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "core/file_funcs.h"
#include <fstream>
#include "core/plugin_folder.h"
#include "host/standing/seen_server_data.h"
#include "host/standing/unit_standing.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_calls.h"
#include "server/packages/data_package_format.h"
#include "support/temp_root.h"

namespace tw::host::testing {
namespace {

namespace fs = std::filesystem;

class SeenPackagesTest : public tw::testing::TempRootTest {
 protected:
  // A package file of the bytes given, and its mark for unit U1.
  std::string Package(const std::string& name, const std::string& bytes, std::string* mark) {
    const std::string file = core::GetPluginFolder() + name;
    core::str2file(bytes, text::LocalPath(file));
    *mark = SeenDataMark("202405--", "U1", "0", file);
    return file;
  }
  static std::string Digest(const std::string& mark) { return mark.substr(mark.rfind('\t') + 1); }
  static TStandingUnit Unit(const std::string& id, const std::string& account = "u1") {
    return {"http://127.0.0.1:1/", account, "T", "202405--", id, "0"};
  }
  static size_t CopiesKept() {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(text::LocalPath(SeenFolder())))
      n += entry.path().extension() == ".NDT";
    return n;
  }
};

TEST_F(SeenPackagesTest, ACopyIsFoundByItsMarkOnlyWhileItReadsBackWhole) {
  std::string first;
  const std::string package = Package("a.NDT", "first package", &first);
  EXPECT_EQ(SeenPackageFile(first, "202405--", "U1", "0"), "");
  EXPECT_TRUE(KeepSeenPackage(first, package));
  const std::string copy = SeenPackageFile(first, "202405--", "U1", "0");
  ASSERT_NE(copy, "");
  EXPECT_EQ(core::file2str(text::LocalPath(copy)), "first package");
  // The package file may go: the copy stays.
  fs::remove(text::LocalPath(package));
  EXPECT_EQ(SeenPackageFile(first, "202405--", "U1", "0"), copy);
  // It is no copy of another unit's or period's package.
  EXPECT_EQ(SeenPackageFile(first, "202405--", "U2", "0"), "");
  EXPECT_EQ(SeenPackageFile(first, "202406--", "U1", "0"), "");
  // Nothing is kept for no mark or another unit's text.
  KeepSeenPackage("", package);
  EXPECT_EQ(SeenPackageFile("", "202405--", "U1", "0"), "");
  EXPECT_EQ(SeenPackageFile("202405--\tU1\t0\t../x", "202405--", "U1", "0"), "");

  // Cut to half its bytes, or emptied (written and renamed, never synced, then a power cut): no
  // base. Kept again, it is written whole.
  for (const std::string torn : {"first p", ""}) {
    core::str2file(torn, text::LocalPath(copy));
    EXPECT_EQ(SeenPackageFile(first, "202405--", "U1", "0"), "");
    const std::string again = Package("a.NDT", "first package", &first);
    EXPECT_TRUE(KeepSeenPackage(first, again));
    EXPECT_EQ(SeenPackageFile(first, "202405--", "U1", "0"), copy);
  }
}

// The server's answer gathered from several packages names the latest of them in its head: its
// copy is the base of that package's digest while it reads back whole, and before a copy of the
// package itself (which may hold some reports only).
TEST_F(SeenPackagesTest, AGatheredAnswerIsTheBaseOfThePackageItNamesWhileWhole) {
  std::string latest;
  const std::string latestFile = Package("l.NDT", "the latest package, one report", &latest);
  KeepSeenPackage(latest, latestFile);
  const std::string gathered = "<head>\r\nID=" + std::string(server::kDataPackageId) + "\r\nversion=" +
                               std::string(server::kDataPackageVersion) + "\r\n" + server::kLatestPackageKey + "=" +
                               Digest(latest) + "\r\n</head>\r\nevery report";
  std::string own;
  const std::string file = Package("g.NDT", gathered, &own);
  ASSERT_NE(Digest(own), Digest(latest));
  EXPECT_TRUE(KeepSeenPackage(latest, file));
  const std::string copy = SeenPackageFileOf(Digest(latest));
  ASSERT_NE(copy, "");
  EXPECT_EQ(core::file2str(text::LocalPath(copy)), gathered);
  // Cut short, it is no base: the package's own copy is.
  core::str2file(gathered.substr(0, gathered.size() / 2), text::LocalPath(copy));
  const std::string fallback = SeenPackageFileOf(Digest(latest));
  ASSERT_NE(fallback, "");
  EXPECT_EQ(core::file2str(text::LocalPath(fallback)), "the latest package, one report");
  // Kept again, it is written whole.
  EXPECT_TRUE(KeepSeenPackage(latest, Package("g.NDT", gathered, &own)));
  EXPECT_EQ(SeenPackageFileOf(Digest(latest)), copy);
}

// A copy goes when nothing names it, whatever its age; the copy a living program stands on, the
// record's entry of another account names, or a back-up copy whose figures the server has not taken
// names stays. Over many rounds the folder stays flat: a program that ended stands on nothing.
TEST_F(SeenPackagesTest, ACopyIsKeptWhileSomethingNamesItAndTheFolderStaysFlat) {
  TUnitStanding standing;
  std::string held, backedUp, accounts, living;
  // The back-up copy in the upload list names its base before anything else is kept.
  const std::string backedUpFile = Package("b.NDT", "a back-up copy's base", &backedUp);
  fs::create_directories(text::LocalPath(core::GetPluginFolder() + "upload"));
  core::str2file("<head>\r\nID=" + std::string(server::kDataPackageId) + "\r\nversion=" +
                     std::string(server::kDataPackageVersion) + "\r\nseenmd5=" + Digest(backedUp) + "\r\n</head>\r\n",
                 text::LocalPath(core::GetPluginFolder() + "upload\\2024-05-01_U1.NDT"));
  std::string file = Package("h.NDT", "held by U2", &held);
  KeepSeenPackage(held, file, &standing);
  standing.SetBase(Unit("U2"), Digest(held));
  KeepSeenPackage(backedUp, backedUpFile, &standing);
  // Another account's program wrote its base and ended; another program still runs on its own.
  {
    TUnitStanding other;
    file = Package("a.NDT", "another account's base", &accounts);
    KeepSeenPackage(accounts, file, &other);
    other.SetBase(Unit("U1", "u2"), Digest(accounts));
    ASSERT_TRUE(other.Flush());
  }
  TUnitStanding running;
  file = Package("l.NDT", "a living program's base", &living);
  KeepSeenPackage(living, file, &running);
  running.SetBase(Unit("U3"), Digest(living));
  for (const std::string& mark : {held, backedUp, accounts, living})
    fs::last_write_time(text::LocalPath(SeenPackageFile(mark, "202405--", "U1", "0")),
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  size_t after3 = 0;
  for (int round = 0; round < 40; ++round) {
    std::string mark;
    const std::string roundFile = Package("r.NDT", "round " + std::to_string(round), &mark);
    KeepSeenPackage(mark, roundFile, &standing);
    standing.SetBase(Unit("U1"), Digest(mark));
    if (round == 3) after3 = CopiesKept();
    if (round > 3) {
      ASSERT_EQ(CopiesKept(), after3) << round;
    }
  }
  for (const std::string& mark : {held, backedUp, accounts, living}) EXPECT_NE(SeenPackageFileOf(Digest(mark)), "");
  // U1's base and the one before it (kept until the base names the new copy).
  EXPECT_EQ(after3, 4u + 2u);
}

// A back-up copy's base stays while the copy may be loaded again and merged; once the server took
// the copy's figures (its program's later submission of the unit went), the base goes with the
// next copy kept, also for a later start that reads the record. The copy itself stays hers.
TEST_F(SeenPackagesTest, TheBaseOfABackUpCopyWhoseFiguresTheServerTookGoes) {
  std::string base;
  const std::string baseFile = Package("b.NDT", "the back-up copy's base", &base);
  const std::string copy = core::GetPluginFolder() + "upload\\2024-05-01_U1.NDT";
  fs::create_directories(text::LocalPath(core::GetPluginFolder() + "upload"));
  core::str2file("<head>\r\nID=" + std::string(server::kDataPackageId) + "\r\nversion=" +
                     std::string(server::kDataPackageVersion) + "\r\nseenmd5=" + Digest(base) + "\r\n</head>\r\n",
                 text::LocalPath(copy));
  auto keepNew = [&](TUnitStanding& standing, const std::string& text) {
    std::string mark;
    KeepSeenPackage(mark, Package("n.NDT", text, &mark), &standing);
    standing.SetBase(Unit("U1"), Digest(mark));
  };
  {
    TUnitStanding failed;
    KeepSeenPackage(base, baseFile, &failed);
    failed.SetBase(Unit("U1"), Digest(base));
    failed.HoldsBackUpCopy(Unit("U1"), copy);
    keepNew(failed, "a download of another unit's figures");
    failed.FiguresReplaced(Unit("U1"));
    keepNew(failed, "the next one");
    EXPECT_NE(SeenPackageFileOf(Digest(base)), "") << "the copy's figures were never sent";
  }
  TUnitStanding sent;
  sent.HoldsBackUpCopy(Unit("U1"), copy);
  sent.Confirmed(Unit("U1"));
  ASSERT_TRUE(sent.Flush());
  TUnitStanding later;
  keepNew(later, "a later start's base");
  EXPECT_EQ(SeenPackageFileOf(Digest(base)), "");
  EXPECT_TRUE(fs::exists(text::LocalPath(copy)));
}

// A unit whose figures stand on nothing known (added anew, taken from the cache) after a known
// base: written, a new start and another program of the account read it as unknown, never the
// base before; another account or another server of the same task id never read this one's.
TEST_F(SeenPackagesTest, AnUnknownBaseSurvivesAWriteAndEachServerAndAccountKeepsItsOwn) {
  std::string known;
  const std::string file = Package("k.NDT", "a known base", &known);
  {
    TUnitStanding first;
    KeepSeenPackage(known, file, &first);
    first.SetBase(Unit("U1"), Digest(known));
    ASSERT_TRUE(first.Flush());
    first.SetBase(Unit("U1"), "");
  }
  TUnitStanding started;
  EXPECT_EQ(started.Base(Unit("U1")), "");
  TStandingUnit otherServer = Unit("U1");
  otherServer.server = "http://127.0.0.1:2/";
  {
    TUnitStanding second;
    second.SetBase(Unit("U1", "u2"), Digest(known));
    second.SetBase(otherServer, Digest(known));
  }
  TUnitStanding again;
  EXPECT_EQ(again.Base(Unit("U1")), "");
  EXPECT_EQ(again.Base(Unit("U1", "u2")), Digest(known));
  EXPECT_EQ(again.Base(otherServer), Digest(known));
  EXPECT_EQ(again.Base(Unit("U1", "u3")), "");
}

// A back-up copy's name holds 年, 月 and the unit's name: its mark is its digest, so that loaded
// again it is known as the package she sent.
TEST_F(SeenPackagesTest, AMarkIsTheDigestOfAFileWhoseNameIsChinese) {
  std::string plain;
  Package("p.NDT", "the same bytes", &plain);
  // Written by its name on the disk (the helper above names ASCII files).
  const std::string file = core::GetPluginFolder() + "2024年5月_U1(东方机械有限公司).NDT";
  std::ofstream(text::LocalPath(file), std::ios::binary) << "the same bytes";
  const std::string chinese = SeenDataMark("202405--", "U1", "0", file);
  EXPECT_EQ(chinese, plain);
}

// Fails the Nth disk call on the seen folder (open, write, sync, rename, removal) and, for a kill,
// every call after it: the disk then holds what the calls before it left.
class FailingSeenDisk : public vcl::TDiskCalls {
 public:
  FailingSeenDisk(int at, int error, bool killed) : at_(at), error_(error), killed_(killed), scope_(*this) {}
  int calls = 0;
  int Open(const char* path, int flags, mode_t mode) override {
    if (!On(path, (flags & O_ACCMODE) != O_RDONLY)) return TDiskCalls::Open(path, flags, mode);
    return Fails() ? -1 : TDiskCalls::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* bytes, size_t size) override {
    return Fails() ? -1 : TDiskCalls::Write(fd, bytes, size);
  }
  int Sync(int fd) override { return Fails() ? -1 : TDiskCalls::Sync(fd); }
  int Rename(const char* from, const char* to, unsigned flags) override {
    return On(to, true) && Fails() ? -1 : TDiskCalls::Rename(from, to, flags);
  }
  int Unlink(const char* path) override { return On(path, true) && Fails() ? -1 : TDiskCalls::Unlink(path); }

 private:
  static bool On(const std::string& path, bool writing) { return writing && path.find("/seen") != std::string::npos; }
  bool Fails() {
    ++calls;
    if (calls == at_ || (killed_ && calls > at_ && at_ > 0)) {
      errno = error_;
      return true;
    }
    return false;
  }
  int at_, error_;
  bool killed_;
  vcl::TDiskCallsScope scope_;
};

// Keeping a new base (its copy, then the record) with EIO, ENOSPC or a kill at each disk call, or
// a power cut after it (what was written and renamed but never synced lost: the new files emptied):
// a start after it finds the unit on the old base or the new one, its copy whole, or finds the
// base unknown; never a base whose copy does not read back as it.
TEST_F(SeenPackagesTest, AFaultAtAnyDiskCallOfKeepingABaseLeavesTheOldBaseTheNewOneOrUnknown) {
  std::string old, next;
  const std::string oldFile = Package("o.NDT", "the old base", &old), nextFile = Package("n.NDT", "the new base", &next);
  struct Fault {
    const char* name;
    int error;
    bool killed, powerCut;
  } faults[] = {{"EIO", EIO, false, false}, {"ENOSPC", ENOSPC, false, false}, {"kill", EIO, true, false},
                {"kill, then a power cut", EIO, true, true}};
  int calls = 0;
  for (int at = 0; at == 0 || at <= calls; ++at)
    for (const Fault& f : faults) {
      SCOPED_TRACE(std::string(f.name) + " at call " + std::to_string(at));
      fs::remove_all(text::LocalPath(SeenFolder()));
      {
        TUnitStanding before;
        KeepSeenPackage(old, oldFile, &before);
        before.SetBase(Unit("U1"), Digest(old));
      }
      {
        // The running program stands on the old base (claimed) before the disk fails.
        TUnitStanding running;
        ASSERT_EQ(running.Base(Unit("U1")), Digest(old));
        FailingSeenDisk disk(at, f.error, f.killed);
        KeepSeenPackage(next, nextFile, &running);
        running.SetBase(Unit("U1"), Digest(next));
        running.Flush();
        if (at == 0) calls = disk.calls;
      }
      if (f.powerCut)
        for (const auto& entry : fs::directory_iterator(text::LocalPath(SeenFolder())))
          if (entry.is_regular_file() && entry.path().filename() != Digest(old) + ".NDT") fs::resize_file(entry.path(), 0);
      TUnitStanding started;
      const std::string base = started.Base(Unit("U1"));
      EXPECT_TRUE(base.empty() || base == Digest(old) || base == Digest(next)) << base;
      if (!base.empty() && !SeenPackageFileOf(base).empty()) {
        EXPECT_EQ(core::file2str(text::LocalPath(SeenPackageFileOf(base))), base == Digest(old) ? "the old base" : "the new base");
      }
      if (at == 0 && !f.powerCut) {
        EXPECT_EQ(base, Digest(next));
        EXPECT_NE(SeenPackageFileOf(base), "");
      }
    }
  EXPECT_GE(calls, 8);
}

}  // namespace
}  // namespace tw::host::testing
