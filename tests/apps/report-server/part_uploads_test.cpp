#include "part_uploads.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace report_server {
namespace {

std::string Part(const std::string& guid, int index, int total, const std::string& data, int totalSize) {
  return "<head>\r\nguid=" + guid + "\r\nindex=" + std::to_string(index) + "\r\nsize=" +
         std::to_string(data.size()) + "\r\ntotal=" + std::to_string(total) + "\r\ntotalSize=" +
         std::to_string(totalSize) + "\r\n</head>\r\n<data>\r\n" + data + "\r\n\r\n<data>\r\n";
}

class PartUploadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = (std::filesystem::path(::testing::TempDir()) / "part_uploads").string();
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
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(uploads.Upload(c.guid, c.index, c.total, c.totalSize, c.file, -1).ok);
  }
  auto first = uploads.Upload(G, "1", "2", "4", Part(G, 1, 2, "cd", 4), -1);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(Message(first), "success=1;guid=" + std::string(G) + ";lackpkgindexs=0;");
  EXPECT_FALSE(uploads.Upload(G, "0", "3", "4", Part(G, 0, 3, "ab", 4), -1).ok);  // another whole
  EXPECT_EQ(Message(uploads.Upload(G, "0", "2", "4", Part(G, 0, 2, "ab", 4), -1)),
            "success=2;guid=" + std::string(G) + ";lackpkgindexs=;");
  EXPECT_NE(Message(uploads.Join(G)).find("status=COMBINED"), std::string::npos);
  EXPECT_EQ(uploads.TakeJoined(G), std::optional<std::string>("abcd"));
  EXPECT_FALSE(uploads.TakeJoined(G));
  // A package whose parts are not all there cannot be joined, and is given up.
  EXPECT_TRUE(uploads.Upload(G, "1", "2", "4", Part(G, 1, 2, "cd", 4), -1).ok);
  EXPECT_NE(Message(uploads.Join(G)).find("status=EXCEPTION"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root) / "uploads" / G));
}

}  // namespace
}  // namespace report_server
