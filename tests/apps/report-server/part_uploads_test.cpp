/*
 * Takes packages through PartUploads: Upload collects the parts, Join puts them together, and
 * TakeJoined hands the bytes over once. The tests check the answers, flattened to one line of
 * pairs, and the package folders left on disk. Part builds the uploaded bytes, whose head repeats
 * the guid, index and totals also passed as arguments, so a case can make the two disagree.
 */
#include "part_uploads.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace report_server {
namespace {

// The size line is counted from data, while total and totalSize are written as given.
std::string Part(const std::string& guid, int index, int total, const std::string& data, int totalSize) {
  return "<head>\r\nguid=" + guid + "\r\nindex=" + std::to_string(index) + "\r\nsize=" +
         std::to_string(data.size()) + "\r\ntotal=" + std::to_string(total) + "\r\ntotalSize=" +
         std::to_string(totalSize) + "\r\n</head>\r\n<data>\r\n" + data + "\r\n\r\n<data>\r\n";
}

class PartUploadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = (std::filesystem::path(::testing::TempDir()) / "part_uploads").string();
    // Both tests use this path and the same G, so what an earlier test left is removed first.
    std::filesystem::remove_all(root);
  }
  std::string root;
};

constexpr const char* G = "{6B1D3C1A-0000-4000-8000-000000000001}";

std::string Message(const PartUploads::Answer& answer) { return PairText(answer.pairs, PairForm::kOneLine); }

TEST_F(PartUploadsTest, OnlyPartsThatTellTheirPackageAreKept) {
  PartUploads uploads(root);
  struct Case {
    const char* name;
    std::string guid, index, total, totalSize, file;
  } refused[] = {
      {"guid climbing out", "..", "0", "2", "4", Part("..", 0, 2, "ab", 4)},
      {"no guid", "G", "0", "2", "4", Part("G", 0, 2, "ab", 4)},
      {"index past the parts", G, "2", "2", "4", Part(G, 2, 2, "ab", 4)},
      {"head of another part", G, "0", "2", "4", Part(G, 1, 2, "ab", 4)},
      {"cut data", G, "0", "2", "4", Part(G, 0, 2, "ab", 4).substr(0, 70)},
      {"no part file", G, "0", "2", "4", "just bytes"},
      {"too many parts", G, "0", "100001", "4", Part(G, 0, 100001, "ab", 4)},
  };
  // The "cut data" case keeps 70 bytes, 8 + 45 + 9 + 8, which end just after the head's size line:
  // its totals, its close and the data are gone.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(uploads.Upload("a1", c.guid, c.index, c.total, c.totalSize, c.file, -1).ok);
  }
  // Part 1 comes first, and the answer still lacks 0: none of the refused uploads of part 0 above
  // was counted.
  auto first = uploads.Upload("a1", G, "1", "2", "4", Part(G, 1, 2, "cd", 4), -1);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(Message(first), "success=1;guid=" + std::string(G) + ";lackpkgindexs=0;");
  EXPECT_FALSE(uploads.Upload("a1", G, "0", "3", "4", Part(G, 0, 3, "ab", 4), -1).ok);  // another whole
  EXPECT_EQ(Message(uploads.Upload("a1", G, "0", "2", "4", Part(G, 0, 2, "ab", 4), -1)),
            "success=2;guid=" + std::string(G) + ";lackpkgindexs=;");
  EXPECT_NE(Message(uploads.Join("a1", G)).find("status=COMBINED"), std::string::npos);
  // The parts join by index, not by arrival: "ab" came second but stands first.
  EXPECT_EQ(uploads.TakeJoined("a1", G), std::optional<std::string>("abcd"));
  EXPECT_FALSE(uploads.TakeJoined("a1", G));
  // A package whose parts are not all there cannot be joined, and is given up.
  EXPECT_TRUE(uploads.Upload("a1", G, "1", "2", "4", Part(G, 1, 2, "cd", 4), -1).ok);
  EXPECT_NE(Message(uploads.Join("a1", G)).find("status=EXCEPTION"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root) / "uploads" / G));
}

// A package is its first part's account's: to another account its guid names nothing, and each
// account keeps a bounded number of packages.
TEST_F(PartUploadsTest, APackageIsTheAccountsThatBeganIt) {
  PartUploads uploads(root);
  ASSERT_TRUE(uploads.Upload("a1", G, "0", "2", "4", Part(G, 0, 2, "ab", 4), -1).ok);
  // Index and totals fit the open package, so only the account can be the reason for the refusal.
  EXPECT_FALSE(uploads.Upload("b2", G, "1", "2", "4", Part(G, 1, 2, "XY", 4), -1).ok);
  EXPECT_NE(Message(uploads.Join("b2", G)).find("status=EXCEPTION"), std::string::npos);
  ASSERT_TRUE(uploads.Upload("a1", G, "1", "2", "4", Part(G, 1, 2, "cd", 4), -1).ok);
  EXPECT_NE(Message(uploads.Join("a1", G)).find("status=COMBINED"), std::string::npos);
  EXPECT_FALSE(uploads.TakeJoined("b2", G));
  EXPECT_FALSE(uploads.TakeJoinedFile("b2", G));
  uploads.Cancel("b2", G);
  EXPECT_FALSE(uploads.Upload("b2", G, "0", "2", "4", Part(G, 0, 2, "XY", 4), -1).ok);
  // The bytes hold no "XY", and b2's takes and Cancel above left the package whole.
  EXPECT_EQ(uploads.TakeJoined("a1", G), std::optional<std::string>("abcd"));
  // One more package than the bound drops the account's oldest, and none of another account.
  auto guid = [](size_t i) {
    // Counting from 2 keeps these guids apart from G, which ends in 1.
    const std::string number = std::to_string(i + 2);
    return "{6B1D3C1A-0000-4000-8000-" + std::string(12 - number.size(), '0') + number + "}";
  };
  // Opened before all of a1's, this package would go first if the bound were counted over all
  // accounts.
  ASSERT_TRUE(uploads.Upload("b2", guid(0), "0", "2", "4", Part(guid(0), 0, 2, "ab", 4), -1).ok);
  for (size_t i = 1; i <= PartUploads::kMaxOpenPerAccount + 1; ++i)
    ASSERT_TRUE(uploads.Upload("a1", guid(i), "0", "2", "4", Part(guid(i), 0, 2, "ab", 4), -1).ok);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root) / "uploads" / guid(1)));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root) / "uploads" / guid(0)));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root) / "uploads" / guid(2)));
}

}  // namespace
}  // namespace report_server
