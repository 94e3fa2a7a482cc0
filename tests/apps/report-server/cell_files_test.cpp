/*
 * Checks how CellFileParts holds offered content and hands it out in numbered parts. Offer takes a
 * file's path and OfferBytes takes bytes; both give a guid that Part needs later. The tests read
 * HeldBytes and PackageCount to see what is shared and what is dropped once the package or byte
 * bound is passed.
 */
#include "cell_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace report_server {
namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string TempFile(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

TEST(CellFileParts, AFileAnnouncedOftenIsHeldOnce) {
  const std::string path = TempFile("cell_file_once");
  Write(path, std::string(100000, 'x'));
  CellFileParts parts(8);
  std::string last;
  for (int i = 0; i < 26; ++i) {
    auto a = parts.Offer("u1", path, 30000);
    ASSERT_TRUE(a);
    // 100000 bytes in parts of 30000 make three full parts and a last one of 10000, which is part
    // 3 counted from 0.
    EXPECT_EQ(a->total, 4);
    EXPECT_EQ(a->totalSize, 100000u);
    last = a->guid;
  }
  EXPECT_EQ(parts.HeldBytes(), 100000u);
  EXPECT_EQ(parts.PackageCount(), 8u);
  bool splitting = false;
  // The first request reports that splitting is under way; the part itself is checked on the
  // second.
  ASSERT_TRUE(parts.Part("u1", last, 3, &splitting));
  EXPECT_TRUE(splitting);
  auto part = parts.Part("u1", last, 3, &splitting);
  ASSERT_TRUE(part);
  EXPECT_FALSE(splitting);
  EXPECT_NE(part->find("size=10000\r\n"), std::string::npos);
}

TEST(CellFileParts, AChangedFileIsANewCopyAndTheOldOneGoesWithItsPackages) {
  const std::string path = TempFile("cell_file_changed");
  Write(path, "first");
  CellFileParts parts(1);
  ASSERT_TRUE(parts.Offer("u1", path, 100));
  Write(path, "second, longer");
  auto a = parts.Offer("u1", path, 100);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->totalSize, 14u);
  EXPECT_EQ(parts.HeldBytes(), 14u);  // the first package (and its copy) was dropped
  EXPECT_FALSE(parts.Offer("u1", TempFile("no_such_cell_file"), 100));
}

// Packages that live in memory only (merged ones) are held up to the byte bound: the oldest go
// first, the newest stays whatever its size.
TEST(CellFileParts, HeldPackagesAreBoundedInBytes) {
  // Two packages of 100000 bytes fit in 250000 and a third does not, so of four only the last two
  // stay. The later 300000 bytes exceed the bound alone, yet remain as the newest.
  CellFileParts parts(256, 250000);
  std::vector<std::string> guids;
  for (int i = 0; i < 4; ++i) guids.push_back(parts.OfferBytes("u1", std::string(100000, char('a' + i)), 30000).guid);
  EXPECT_EQ(parts.PackageCount(), 2u);
  bool splitting = false;
  EXPECT_FALSE(parts.Part("u1", guids[1], 0, &splitting));
  EXPECT_TRUE(parts.Part("u1", guids[3], 0, &splitting));
  parts.OfferBytes("u1", std::string(300000, 'z'), 30000);
  EXPECT_EQ(parts.PackageCount(), 1u);
}

}  // namespace
}  // namespace report_server
