/*
 * Copies a generated file between two folders and checks the result, the progress reports and the
 * files left behind. The fixture builds a source large enough to need two copy steps, which lets a
 * test cancel between them. The fake display shows what the copy reported, and reading both files
 * back shows what it did on disk. Most failures must come back as false and not as an exception.
 */
#include "core/file_copy.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "fake_progress.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

class FileCopyTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // The pauses are shared by the process. Zero keeps the tests fast, and TearDown sets them to
    // 50 and 1000 again for whatever runs next.
    SetCopyFilePauses(0, 0);
    ForceDir("c:\\src");
    ForceDir("c:\\dst");
    // 3 * 524288 / 2 = 786432 bytes, or 0.75M: one full block of 0x80000 bytes and a half one.
    big_.resize(3 * 0x80000 / 2);  // three half-blocks: two copy steps
    for (size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>(i * 31 + 7);
    str2file(big_, "c:\\src\\数据.bin");
  }
  void TearDown() override {
    SetCopyFilePauses(50, 1000);
    TempRootTest::TearDown();
  }
  int FilesIn(const char* folder) {
    vcl::TStringList l;
    listFiles(folder, l, "", true, true, true);
    return l.Count();
  }
  std::string big_;
};

TEST_F(FileCopyTest, CopiesWithoutProgress) {
  EXPECT_TRUE(CopyFileWithProgress("c:\\src\\数据.bin", "c:\\dst\\副本.bin", nullptr, false, false,
                                   false));
  EXPECT_EQ(file2str("c:\\dst\\副本.bin"), big_);
  EXPECT_TRUE(vcl::FileExists("c:\\src\\数据.bin"));
}

TEST_F(FileCopyTest, ReportsProgressAndDeletesSourceWhenAsked) {
  Ref<testing::FakeProgress> p(new testing::FakeProgress);
  EXPECT_TRUE(CopyFileWithProgress("c:\\src\\数据.bin", "c:\\dst\\a.bin", p.get(), true, false,
                                   false));
  EXPECT_EQ(file2str("c:\\dst\\a.bin"), big_);
  EXPECT_FALSE(vcl::FileExists("c:\\src\\数据.bin"));
  EXPECT_EQ(p->caption, "文件拷贝");
  EXPECT_EQ(p->max[0], 100);
  EXPECT_EQ(p->position[0], 100);
  // One check per block, which is what makes cancelling between blocks possible.
  EXPECT_EQ(p->checks, 2);
  ASSERT_EQ(p->logs.size(), 2u);
  // After the first block 524288 of 786432 bytes are done, which is 66.67 percent, cut to 66 and
  // not rounded up.
  EXPECT_EQ(p->logs[0], "已拷贝：   0.500M（66%）， 还剩下：   0.250M未完成！");
  EXPECT_EQ(p->states.front(), "开始拷贝文件，文件总大小：   0.750M");
  EXPECT_EQ(p->states.back(), "文件拷贝完成！");
  EXPECT_FALSE(p->cancelShown);
}

TEST_F(FileCopyTest, CancelLeavesSourceAndNoPartialTarget) {
  str2file("old", "c:\\dst\\a.bin");
  Ref<testing::FakeProgress> p(new testing::FakeProgress);
  p->cancelAtCheck = 2;  // after the first block
  EXPECT_FALSE(CopyFileWithProgress("c:\\src\\数据.bin", "c:\\dst\\a.bin", p.get(), true, true,
                                    false));
  EXPECT_EQ(file2str("c:\\src\\数据.bin"), big_);
  EXPECT_EQ(file2str("c:\\dst\\a.bin"), "old");  // the old target stays whole
  // A single entry means that no half-written file stays beside the old target.
  EXPECT_EQ(FilesIn("c:\\dst"), 1);
  // The cancel exception does not leave the function: its message ends up in the state text and
  // the caller gets false.
  EXPECT_EQ(p->states.back(), "文件拷贝出现异常！异常信息：cancel");
  EXPECT_FALSE(p->cancelShown);
}

TEST_F(FileCopyTest, ExistingTargetAndMissingSource) {
  str2file("keep", "c:\\dst\\t.bin");
  // The last two flags decide what an existing target means. False, false returns false and keeps
  // it; true, true raises, as below; true, false replaces it.
  EXPECT_FALSE(CopyFileWithProgress("c:\\src\\数据.bin", "c:\\dst\\t.bin", nullptr, false, false,
                                    false));
  EXPECT_EQ(file2str("c:\\dst\\t.bin"), "keep");
  try {
    CopyFileWithProgress("c:\\src\\数据.bin", "c:\\dst\\t.bin", nullptr, false, true, true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "目标文件：c:\\dst\\t.bin已存在");
  }
  EXPECT_TRUE(CopyFileWithProgress("c:\\src\\数据.bin", "c:\\dst\\t.bin", nullptr, false, true,
                                   false));
  EXPECT_EQ(file2str("c:\\dst\\t.bin"), big_);
  EXPECT_FALSE(CopyFileWithProgress("c:\\src\\none", "c:\\dst\\n.bin", nullptr, false, true, false));
  EXPECT_FALSE(CopyFileWithProgress("", "c:\\dst\\n.bin", nullptr, false, true, false));
  // A target folder that does not exist fails without raising.
  EXPECT_FALSE(CopyFileWithProgress("c:\\src\\数据.bin", "c:\\nowhere\\n.bin", nullptr, false,
                                    true, false));
}

}  // namespace
}  // namespace tw::core
