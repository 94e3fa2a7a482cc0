#include "platform/vcl/held_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/vcl/file_io.h"
#include "support/disk_stand_in.h"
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
    _exit(inChild.CreateCopy("c:\source.txt", "c:\list\copy.NDT") ? 0 : 1);
  }
  int status = 0;
  waitpid(holder, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  THeldFile copy, other;
  ASSERT_TRUE(copy.Take("c:\list\copy.NDT"));
  EXPECT_FALSE(other.Take("c:\list\copy.NDT"));
  ASSERT_TRUE(copy.AddName("c:\second.NDT"));
  EXPECT_TRUE(copy.IsSameFile("c:\second.NDT"));
  EXPECT_EQ(Bytes("c/second.NDT"), "figures");
  EXPECT_GT(disk.refused, 0);
}

}  // namespace
}  // namespace vcl
