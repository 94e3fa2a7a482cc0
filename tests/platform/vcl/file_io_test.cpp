// What a safe write asks of the disk: the new file's bytes synced once and its folder's entry
// once, whichever way the bytes were written.
#include "platform/vcl/file_io.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/vcl/file_stream.h"
#include "platform/vcl/held_file.h"
#include "support/disk_stand_in.h"
#include "support/temp_root.h"

namespace vcl {
namespace {

class SafeWriteTest : public tw::testing::TempRootTest {};

struct WriteCase {
  const char* name;
  std::function<void()> write;
};

TEST_F(SafeWriteTest, OneSyncOfTheFileAndOneOfItsFolder) {
  WriteLocal("c/source.txt", "figures");
  THeldFile copy;
  const WriteCase cases[] = {
      {"bytes written whole", [] { WriteFileBytes("c:\\out\\bytes.txt", "figures"); }},
      {"bytes streamed", [] { WriteFileBesideWith("c:\\out\\streamed.txt", [](TFileStream& s) { s.WriteBuffer("x", 1); }); }},
      {"a held copy", [&] { ASSERT_TRUE(copy.CreateCopy("c:\\source.txt", "c:\\out\\copy.txt")); }},
  };
  std::filesystem::create_directories(root() + "/c/out");
  for (const WriteCase& k : cases) {
    SCOPED_TRACE(k.name);
    tw::testing::DiskStandIn disk(root() + "/c/out");
    k.write();
    EXPECT_EQ(disk.fileSyncs, 1);
    EXPECT_EQ(disk.folderSyncs, 1);
  }
}

// A file system that turned read-only after an error answers the sync of a file just written
// with EROFS (ext4 does): the bytes may be lost, and the write fails.
TEST_F(SafeWriteTest, ASyncRefusedByADiskTurnedReadOnlyIsAFailure) {
  WriteLocal("c/source.txt", "figures");
  std::filesystem::create_directories(root() + "/c/out");
  tw::testing::DiskStandIn disk(root() + "/c/out");
  disk.syncError = EROFS;
  EXPECT_THROW(WriteFileBytes("c:\\out\\bytes.txt", "figures"), std::exception);
  THeldFile copy;
  EXPECT_FALSE(copy.CreateCopy("c:\\source.txt", "c:\\out\\copy.txt"));
}

}  // namespace
}  // namespace vcl
