// A task's own folders are known by the folders themselves: the entry of the exact name, never a
// link or a folder the name finds in another case, and a path is within one by the folders along
// it, whatever name leads there.
#include "script/folder_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_root.h"

namespace tw::script {
namespace {

namespace fs = std::filesystem;

class FolderIdentityTest : public tw::testing::TempRootTest {};

TEST_F(FolderIdentityTest, AFolderIsItsEntryOfTheExactName) {
  const std::string units = root() + "/tasksdata";
  fs::create_directories(units + "/ABC/sub");
  fs::create_directories(units + "/other");
  fs::create_symlink(units + "/other", units + "/link");
  WriteLocal("tasksdata/file", "x");
  struct Case {
    const char* name;
    bool found;
  } cases[] = {{"ABC", true}, {"abc", false}, {"link", false}, {"file", false}, {"missing", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::optional<TFolderIdentity> found = EntryIdentity(units, c.name, &why);
    EXPECT_EQ(found.has_value(), c.found);
    EXPECT_EQ(why, "");
  }

  const std::vector<TFolderIdentity> abc{*EntryIdentity(units, "ABC", nullptr)};
  struct Within {
    std::string path;
    bool within;
  } paths[] = {{units + "/ABC", true},
               {units + "/ABC/sub/not-yet/file", true},
               {units + "/other", false},
               {units + "/abc/sub", false},
               {units, false},
               {"relative/ABC", false}};
  for (const Within& w : paths) EXPECT_EQ(IsWithinAny(w.path, abc), w.within) << w.path;
  // Another name of the same folder leads into it.
  fs::create_directory_symlink(units + "/ABC", root() + "/alias");
  EXPECT_TRUE(IsWithinAny(root() + "/alias/sub", abc));
}

// File systems that make up their numbers as files are looked at keep no identity to judge by.
TEST(FileIdentityTest, FileSystemsWithoutIdentityAreKnown) {
  struct Case {
    long type;
    bool keeps;
  } cases[] = {{0xEF53, true} /* ext4 */, {0x01021994, true} /* tmpfs */, {0x4d44, false} /* FAT */,
               {0x2011BAB0, false} /* exFAT */, {static_cast<long>(0xFF534D42), false} /* CIFS */};
  for (const Case& c : cases) EXPECT_EQ(KeepsFileIdentity(c.type), c.keeps) << std::hex << c.type;
}

}  // namespace
}  // namespace tw::script
