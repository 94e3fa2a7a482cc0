#include "platform/vcl/held_file.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/file_io.h"
#include "support/disk_stand_in.h"
#include "support/exfat_disk.h"
#include "support/temp_root.h"

namespace vcl {
namespace {

class HeldFileTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    WriteLocal("c/source.txt", "figures");
    std::filesystem::create_directories(root() + "/c/list");
  }
  std::string Bytes(const std::string& name) const { return ReadLocal(name); }
};

// Held while its holder keeps it: another holder in the same process (a second control) or in
// a child process cannot take it; once let go, or once the holding process ended, it can be.
// Also on a disk that refuses locks (with or without links), where a lock file beside the copy
// holds it and goes with it.
struct LockDisk {
  const char* name;
  bool noLocks, noLinks;
};
class HeldFileLocksTest : public HeldFileTest, public ::testing::WithParamInterface<LockDisk> {};
INSTANTIATE_TEST_SUITE_P(Disks, HeldFileLocksTest,
                         ::testing::Values(LockDisk{"System", false, false}, LockDisk{"WithoutLocks", true, false},
                                           LockDisk{"WithoutLocksOrLinks", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HeldFileLocksTest, OnlyOneHolderAtATimeAndTheSystemLetsGoOfAnEndedOne) {
  tw::testing::DiskStandIn disk(root() + "/c");
  disk.noLocks = GetParam().noLocks;
  disk.noLinks = GetParam().noLinks;
  const auto locked = [&] { return std::filesystem::exists(root() + "/c/list/copy.NDT.lock"); };
  THeldFile copy;
  ASSERT_TRUE(copy.CreateCopy("c:\\source.txt", "c:\\list\\copy.NDT"));
  EXPECT_EQ(Bytes("c/list/copy.NDT"), "figures");
  EXPECT_EQ(locked(), GetParam().noLocks);
  THeldFile other;
  EXPECT_FALSE(other.Take("c:\\list\\copy.NDT"));
  const pid_t child = fork();
  if (child == 0) {
    THeldFile inChild;
    _exit(inChild.Take("c:\\list\\copy.NDT") ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "taken from a living holder";
  copy.Release();
  EXPECT_TRUE(other.Take("c:\\list\\copy.NDT"));
  other.Release();

  // A holder that ends without letting go.
  const pid_t holder = fork();
  if (holder == 0) {
    THeldFile inChild;
    _exit(inChild.Take("c:\\list\\copy.NDT") ? 0 : 1);  // ends holding it
  }
  waitpid(holder, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(locked(), GetParam().noLocks) << "the ended holder's lock file stays";
  EXPECT_TRUE(other.Take("c:\\list\\copy.NDT"));
  // Moved, still held; let go, its lock file goes.
  ASSERT_TRUE(other.MoveTo("c:\\list\\moved.NDT"));
  EXPECT_FALSE(locked());
  EXPECT_FALSE(copy.Take("c:\\list\\moved.NDT"));
  other.Release();
  EXPECT_TRUE(copy.Take("c:\\list\\moved.NDT"));
  copy.Release();
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root() + "/c/list")) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(disk.refused > 0, GetParam().noLocks || GetParam().noLinks);
}

// No name is ever taken from another file: a copy, a second name and a move all refuse a taken
// name and leave its file as it was; also on a disk without links, nameless files and renames
// that refuse to replace, where the second name is a copy.
class HeldFileOnDisksTest : public HeldFileTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Disks, HeldFileOnDisksTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithoutLinks" : "System"; });

TEST_P(HeldFileOnDisksTest, NoFileIsEverReplaced) {
  tw::testing::DiskStandIn disk(root() + "/c");
  disk.noLinks = GetParam();
  WriteLocal("c/list/taken.NDT", "other figures");
  THeldFile copy;
  EXPECT_FALSE(copy.CreateCopy("c:\\source.txt", "c:\\list\\taken.NDT"));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(copy.CreateCopy("c:\\source.txt", "c:\\list\\copy.NDT"));
  EXPECT_FALSE(copy.AddName("c:\\list\\taken.NDT"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(copy.MoveTo("c:\\list\\taken.NDT"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Bytes("c/list/taken.NDT"), "other figures");

  ASSERT_TRUE(copy.AddName("c:\\second.NDT"));
  EXPECT_TRUE(copy.IsSameFile("c:\\second.NDT"));
  EXPECT_FALSE(copy.IsSameFile("c:\\list\\taken.NDT"));
  ASSERT_TRUE(copy.MoveTo("c:\\list\\moved.NDT"));
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/list/copy.NDT"));
  EXPECT_EQ(Bytes("c/list/moved.NDT"), "figures");
  EXPECT_TRUE(copy.Remove());
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/list/moved.NDT"));
  EXPECT_EQ(Bytes("c/second.NDT"), "figures");
  // Nothing half made is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root() + "/c/list")) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(disk.refused > 0, GetParam());
}

// On a disk without links a copy is held all the same, and a start that finds it unheld can
// take it; the second name is the same file's bytes.
TEST_F(HeldFileTest, ACopyOnADiskWithoutLinksIsHeldUntilItsHolderEnds) {
  tw::testing::DiskStandIn disk(root() + "/c");
  disk.noLinks = true;
  const pid_t holder = fork();
  if (holder == 0) {
    THeldFile inChild;
    _exit(inChild.CreateCopy("c:\\source.txt", "c:\\list\\copy.NDT") ? 0 : 1);
  }
  int status = 0;
  waitpid(holder, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  THeldFile copy, other;
  ASSERT_TRUE(copy.Take("c:\\list\\copy.NDT"));
  EXPECT_FALSE(other.Take("c:\\list\\copy.NDT"));
  ASSERT_TRUE(copy.AddName("c:\\second.NDT"));
  EXPECT_TRUE(copy.IsSameFile("c:\\second.NDT"));
  EXPECT_EQ(Bytes("c/second.NDT"), "figures");
  EXPECT_GT(disk.refused, 0);
}

// The disks without links: played by the stand-in, and a real exFAT disk where one can be
// mounted. The folder "c/list" is on the disk.
struct NoLinkDisk {
  const char* name;
  bool exfat;
};
class HeldFileWithoutLinksTest : public HeldFileTest, public ::testing::WithParamInterface<NoLinkDisk> {
 protected:
  void SetUp() override {
    HeldFileTest::SetUp();
    if (GetParam().exfat) {
      exfat_.emplace(root() + "/c/list");
      TW_SKIP_WITHOUT_DISK(*exfat_);
    }
  }
  void TearDown() override {
    exfat_.reset();
    HeldFileTest::TearDown();
  }
  // The stand-in on the disk: it refuses what the disk lacks, or only watches a real exFAT disk.
  std::unique_ptr<tw::testing::DiskStandIn> Disk() const {
    auto disk = std::make_unique<tw::testing::DiskStandIn>(root() + "/c/list");
    disk->noLinks = !GetParam().exfat;
    return disk;
  }

 private:
  std::optional<tw::testing::ExfatDisk> exfat_;
};
INSTANTIATE_TEST_SUITE_P(Disks, HeldFileWithoutLinksTest,
                         ::testing::Values(NoLinkDisk{"StandIn", false}, NoLinkDisk{"Exfat", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two holders give their files one name at once (two programs failing in the same second): the
// second comes between the first's taking the name and its file getting it. Each way of naming
// a file: the first's file has the name, the second is refused with EEXIST and takes the next.
TEST_P(HeldFileWithoutLinksTest, TwoHoldersNamingTheirFilesAtOnceNeverTakeOneName) {
  // A file's way to the name: the holder, the text file its figures came from, the name.
  using Naming = std::function<bool(THeldFile&, const char*, const char*)>;
  const struct {
    const char* name;
    Naming naming;
  } ways[] = {
      {"moved", [](THeldFile& f, const char*, const char* to) { return f.MoveTo(to); }},
      {"second name", [](THeldFile& f, const char*, const char* to) { return f.AddName(to); }},
      {"copied", [](THeldFile& f, const char* from, const char* to) { return f.CreateCopy(from, to); }},
  };
  WriteLocal("c/list/theirs.txt", "their figures");
  WriteLocal("c/list/mine.txt", "figures");
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    THeldFile mine, theirs;
    ASSERT_TRUE(mine.CreateCopy("c:\\list\\mine.txt", "c:\\list\\mine.NDT"));
    ASSERT_TRUE(theirs.CreateCopy("c:\\list\\theirs.txt", "c:\\list\\theirs.NDT"));
    const std::unique_ptr<tw::testing::DiskStandIn> disk = Disk();
    bool theirsNamed = true;
    int theirError = 0;
    disk->renameTo = "/list/same.NDT";
    disk->beforeRename = [&] {
      theirsNamed = way.naming(theirs, "c:\\list\\theirs.txt", "c:\\list\\same.NDT");
      theirError = errno;
    };
    EXPECT_TRUE(way.naming(mine, "c:\\list\\mine.txt", "c:\\list\\same.NDT"));
    EXPECT_FALSE(disk->beforeRename) << "no plain rename: the disk refused nothing";
    EXPECT_FALSE(theirsNamed);
    EXPECT_EQ(theirError, EEXIST);
    EXPECT_TRUE(way.naming(theirs, "c:\\list\\theirs.txt", "c:\\list\\same(2).NDT"));
    EXPECT_EQ(Bytes("c/list/same.NDT"), "figures");
    EXPECT_EQ(Bytes("c/list/same(2).NDT"), "their figures");
    mine.Release();
    theirs.Release();
    // Nothing half made or taken is left behind.
    for (const auto& e : std::filesystem::directory_iterator(root() + "/c/list")) {
      const std::string name = e.path().filename();
      EXPECT_TRUE(name.ends_with(".NDT") || name.ends_with(".txt")) << name;
      if (name.ends_with(".NDT")) std::filesystem::remove(e.path());
    }
  }
}

// A start of another program comes between the making of a copy's file under its hidden name and
// the copy's lock, and sweeps the folder as a start does (each file that may be left behind taken
// and judged): the copy is its maker's from the moment its file exists, so the start leaves it
// and the copy gets its name whole. Also where the disk refuses locks.
TEST_P(HeldFileWithoutLinksTest, AStartBetweenACopysMakingAndItsLockLeavesTheCopy) {
  for (const bool noLocks : {false, true}) {
    SCOPED_TRACE(noLocks ? "locks refused" : "locks");
    const std::unique_ptr<tw::testing::DiskStandIn> disk = Disk();
    disk->noLocks = noLocks;
    disk->lockOn = "/list/.";
    int swept = -1;
    disk->beforeLock = [&] {
      const pid_t start = fork();
      if (start == 0) {
        int removed = 0;
        for (const auto& e : std::filesystem::directory_iterator(root() + "/c/list")) {
          const std::string file = "c:\\list\\" + e.path().filename().string();
          THeldFile found;
          if (THeldFile::MayBeLeftBehind(file) && found.Take(file) && found.HoldsLeftBehind() && found.Remove())
            ++removed;
        }
        _exit(removed);
      }
      int status = 0;
      waitpid(start, &status, 0);
      swept = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    THeldFile copy;
    EXPECT_TRUE(copy.CreateCopy("c:\\source.txt", "c:\\list\\copy.NDT")) << errno;
    EXPECT_EQ(swept, 0);
    EXPECT_EQ(Bytes("c/list/copy.NDT"), "figures");
    EXPECT_TRUE(copy.Remove());
  }
}

// A process that lives until killed: its tag, as its lock files carry it.
struct LivingHolder {
  pid_t pid = -1;
  std::string tag;
  LivingHolder() {
    int link[2];
    if (pipe(link) != 0) return;
    pid = fork();
    if (pid == 0) {
      const std::string own = OwnedTempTag();
      if (write(link[1], own.data(), own.size()) < 0) _exit(1);
      pause();
      _exit(0);
    }
    close(link[1]);
    char bytes[128];
    const ssize_t n = read(link[0], bytes, sizeof bytes);
    close(link[0]);
    if (n > 0) tag.assign(bytes, static_cast<size_t>(n));
  }
  ~LivingHolder() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// Whether this machine has an id (without one, another machine of the same host name cannot be
// told from an earlier boot of this one).
bool HasMachineId() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(file);
    std::string id;
    if (in >> id && !id.empty()) return true;
  }
  return false;
}

// A process number nobody has (a child's, once it ended).
pid_t EndedNumber() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A tag's parts ("-" between them: 0 the counter, 1 the number, 2 the start, 3 machine and boot,
// 4 the process number space).
std::vector<std::string> PartsOf(const std::string& tag) {
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t dash = tag.find('-', from);
    parts.push_back(tag.substr(from, dash - from));
    if (dash == std::string::npos) return parts;
    from = dash + 1;
  }
}

// The tag without its last part (as an earlier version wrote it).
std::string WithoutSpace(const std::string& tag) { return tag.substr(0, tag.rfind('-')); }

// The tag with one of its parts replaced.
std::string WithPart(const std::string& tag, size_t part, const std::string& value) {
  std::vector<std::string> parts = PartsOf(tag);
  parts[part] = value;
  std::string joined;
  for (const std::string& p : parts) joined += (joined.empty() ? "" : "-") + p;
  return joined;
}

// A lock file names its holder so that it cannot be mistaken: the copy whose lock file names a
// process that lives is held; one whose number lives again as another process (a restart of the
// machine, a container started again), or of an earlier boot, is taken; one of another machine
// holds even where its number is unused here, and so does one of another process number space of
// this machine and boot (another container of a pod): its number names nobody here. An earlier
// version's lock file names no number space: held unless of an earlier boot; one older still
// names the number alone: held while that number lives, unless it was written before this machine
// booted.
TEST_P(HeldFileWithoutLinksTest, ALockFileNamesItsHolderSoThatItCannotBeMistaken) {
  const std::unique_ptr<tw::testing::DiskStandIn> disk = Disk();
  disk->noLocks = true;
  LivingHolder holder;
  const std::vector<std::string> parts = PartsOf(holder.tag);
  ASSERT_EQ(parts.size(), 5u) << holder.tag;
  const std::string number = parts[1], ended = std::to_string(EndedNumber()), where = parts[3];
  const std::string otherStart = std::to_string(std::stoll(parts[2]) + 1);
  const struct {
    const char* name;
    std::string lock;
    bool beforeBoot, taken;
  } cases[] = {
      {"its living holder", holder.tag, false, false},
      {"its number another process's now", WithPart(holder.tag, 2, otherStart), false, true},
      {"this process's number, another start", WithPart(holder.tag, 1, std::to_string(getpid())), false, true},
      {"its number gone", WithPart(holder.tag, 1, ended), false, true},
      {"an earlier boot", WithPart(holder.tag, 3, where.substr(0, 8) + "00000000"), false, HasMachineId()},
      {"another machine", WithPart(holder.tag, 3, "00000000" + where.substr(8)), false, false},
      {"another machine, its number unused here",
       WithPart(WithPart(holder.tag, 3, "00000000" + where.substr(8)), 1, ended), false, false},
      {"another number space, its number gone here", WithPart(WithPart(holder.tag, 4, "00000000"), 1, ended), false,
       false},
      {"another number space, its number another process's here",
       WithPart(WithPart(holder.tag, 4, "00000000"), 2, otherStart), false, false},
      {"an earlier version's, no number space, its number gone", WithoutSpace(WithPart(holder.tag, 1, ended)), false,
       false},
      {"an earlier version's, no number space, an earlier boot",
       WithoutSpace(WithPart(holder.tag, 3, where.substr(0, 8) + "00000000")), false, HasMachineId()},
      {"an older version's, its number living", "abcdef12-" + number, false, false},
      {"an older version's, its number gone", "abcdef12-" + ended, false, true},
      {"an older version's, written before the boot", "abcdef12-" + number, true, true},
      {"an older version's, being made (empty)", "", false, true},
  };
  THeldFile copy;
  ASSERT_TRUE(copy.CreateCopy("c:\\source.txt", "c:\\list\\copy.NDT"));
  copy.Release();
  const std::string lock = root() + "/c/list/copy.NDT.lock";
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.name) + ": " + k.lock);
    std::ofstream(lock, std::ios::binary | std::ios::trunc) << k.lock;
    if (k.beforeBoot) {
      const utimbuf old{86400, 86400};
      ASSERT_EQ(utime(lock.c_str(), &old), 0);
    }
    EXPECT_EQ(THeldFile::IsLeftBehind("c:\\list\\copy.NDT.lock"), k.taken);
    THeldFile other;
    EXPECT_EQ(other.Take("c:\\list\\copy.NDT"), k.taken);
    other.Release();
    EXPECT_EQ(std::filesystem::exists(lock), !k.taken) << "a lock file is left only where it holds";
  }
}

// A holder in another process number space of this machine, boot and host name (another
// container of a pod) holds its copy by a lock file, on a disk that refuses locks: its number
// there is 1, another process's here (or none). Its copy is held while it lives, and after it
// ended too: a process of another space cannot be judged from here (a start in its own space, or
// the machine's next boot, judges it).
TEST_P(HeldFileWithoutLinksTest, AHolderInAnotherProcessNumberSpaceHoldsItsCopy) {
  const std::unique_ptr<tw::testing::DiskStandIn> disk = Disk();
  disk->noLocks = true;
  int link[2];
  ASSERT_EQ(pipe(link), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(link[0]);
    if (unshare(CLONE_NEWPID) != 0) _exit(2);
    const pid_t holder = fork();
    if (holder == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      THeldFile copy;
      const bool made = copy.CreateCopy("c:\\source.txt", "c:\\list\\copy.NDT");
      if (write(link[1], made ? "1" : "0", 1) != 1 || !made) _exit(1);
      pause();
      _exit(0);
    }
    int status = 0;
    waitpid(holder, &status, 0);
    _exit(0);
  }
  close(link[1]);
  char made = 0;
  const bool told = read(link[0], &made, 1) == 1;
  close(link[0]);
  if (!told) {
    waitpid(child, nullptr, 0);
    GTEST_SKIP() << "no process number space of its own here (it needs CAP_SYS_ADMIN)";
  }
  ASSERT_EQ(made, '1');
  const std::string lock = ReadLocal("c/list/copy.NDT.lock");
  EXPECT_EQ(lock.substr(lock.find('-') + 1, 2), "1-") << lock;
  THeldFile other;
  EXPECT_FALSE(THeldFile::IsLeftBehind("c:\\list\\copy.NDT.lock"));
  EXPECT_FALSE(other.Take("c:\\list\\copy.NDT")) << "taken from a living holder: " << lock;
  other.Release();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // Ended with its space: its lock file stays, and names a space that lives no more. Another
  // space's process cannot be judged from here: the copy stays held by it.
  EXPECT_FALSE(other.Take("c:\\list\\copy.NDT"));
}

}  // namespace
}  // namespace vcl
