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

TEST_F(PartUploadsTest, OnlyPartsThatTellTheirPackageAreKept) {
  PartUploads uploads(root);
  struct Case {
    const char* name;
    std::string guid, index, total, totalSize, file;
  } refused[] = {
      {"guid climbing out", "..", "0", "2", "4", Part("..", 0, 2, "ab", 4)},
      {"index past the parts", "G", "2", "2", "4", Part("G", 2, 2, "ab", 4)},
      {"head of another part", "G", "0", "2", "4", Part("G", 1, 2, "ab", 4)},
      {"cut data", "G", "0", "2", "4", Part("G", 0, 2, "ab", 4).substr(0, 70)},
      {"no part file", "G", "0", "2", "4", "just bytes"},
      {"too many parts", "G", "0", "100001", "4", Part("G", 0, 100001, "ab", 4)},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(uploads.Upload(c.guid, c.index, c.total, c.totalSize, c.file, false).ok);
  }
  auto first = uploads.Upload("G", "1", "2", "4", Part("G", 1, 2, "cd", 4), false);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.message, "success=1;guid=G;lackpkgindexs=0;");
  EXPECT_FALSE(uploads.Upload("G", "0", "3", "4", Part("G", 0, 3, "ab", 4), false).ok);  // another whole
  EXPECT_NE(uploads.Join("G").message.find("status=EXCEPTION"), std::string::npos);
  EXPECT_EQ(uploads.Upload("G", "0", "2", "4", Part("G", 0, 2, "ab", 4), false).message,
            "success=2;guid=G;lackpkgindexs=;");
  EXPECT_NE(uploads.Join("G").message.find("status=COMBINED"), std::string::npos);
  EXPECT_EQ(uploads.TakeJoined("G"), std::optional<std::string>("abcd"));
  EXPECT_FALSE(uploads.TakeJoined("G"));
}

}  // namespace
}  // namespace report_server
