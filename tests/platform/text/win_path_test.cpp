#include "platform/text/win_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/encoding.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace text {

using PathTest = tw::testing::TempRootTest;

TEST_F(PathTest, DrivePathsGoUnderTheRoot) {
  EXPECT_EQ(LocalPath("c:\\plugin\\pluginlog.txt"), root() + "/c/plugin/pluginlog.txt");
  EXPECT_EQ(LocalPath("C:/plugin/"), root() + "/c/plugin/");
  EXPECT_EQ(LocalPath("/usr/share"), "/usr/share");
  EXPECT_EQ(LocalPath("a\\b"), "a/b");
  // Paths the system forms name the drive as the drive list does.
  EXPECT_GBK_EQ(SystemPath(root() + "/c/plugin/log.txt"), "C:\\plugin\\log.txt");
  EXPECT_GBK_EQ(SystemPath(root() + "/c"), "C:\\");
  EXPECT_GBK_EQ(SystemPath(root() + "/d/x"), "D:\\x");
}

TEST_F(PathTest, TrailByteBackslashIsNotASeparator) {
  // 乗 is 0x81 0x5C: its second byte must stay inside the name.
  std::string local = LocalPath("c:\\任务\\乗.txt");
  EXPECT_EQ(local, root() + "/c/" + GbkToUtf8("任务") + "/" + GbkToUtf8("乗.txt"));
  std::string dir, name;
  SplitPath("c:\\a\\乗", &dir, &name);
  EXPECT_GBK_EQ(dir, "c:\\a\\");
  EXPECT_GBK_EQ(name, "乗");
  SplitPath("c:task.tsk", &dir, &name);
  EXPECT_GBK_EQ(dir, "c:");
  EXPECT_GBK_EQ(name, "task.tsk");
  EXPECT_EQ(FileNameStart("a\\乗"), 2u);
  EXPECT_EQ(FileNameStart("plain"), 0u);
}

TEST_F(PathTest, MissingNamesAreFoundWithoutRegardToCase) {
  WriteLocal("c/task/_resource/Codes.COD", "x");
  WriteLocal("c/" + GbkToUtf8("任务") + "/Data/" + GbkToUtf8("乗.txt"), "x");
  struct Case {
    const char* path;
    std::string local;
  };
  const Case cases[] = {
      {"c:\\task\\_Resource\\codes.cod", "/c/task/_resource/Codes.COD"},
      {"c:\\TASK\\_resource\\Codes.COD", "/c/task/_resource/Codes.COD"},
      {"c:\\task\\_resource\\Codes.COD", "/c/task/_resource/Codes.COD"},
      {"c:\\task\\_resource\\", "/c/task/_resource/"},
      {"c:\\task\\_RESOURCE\\", "/c/task/_resource/"},
      {"c:\\task\\..\\task\\_Resource\\codes.cod", "/c/task/../task/_resource/Codes.COD"},
      {"c:\\task\\_resource\\Codes.COD\\", "/c/task/_resource/Codes.COD/"},
      {"c:\\任务\\data\\乗.txt", "/c/" + GbkToUtf8("任务") + "/Data/" + GbkToUtf8("乗.txt")},
      {"c:\\任务\\Data\\乗.txt", "/c/" + GbkToUtf8("任务") + "/Data/" + GbkToUtf8("乗.txt")},
      // A name that exists nowhere keeps its spelling.
      {"c:\\task\\New.txt", "/c/task/New.txt"},
      {"c:\\Task\\New\\", "/c/task/New/"},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalPath(c.path), root() + c.local) << c.path;
}

TEST_F(PathTest, TempFolderIsPrivateAndUnderTheRoot) {
  std::string t = TempFolder();
  EXPECT_EQ(t.substr(0, 3), "C:\\") << tw::testing::ShowGbk(t);
  std::string local = LocalPath(t);
  EXPECT_TRUE(std::filesystem::is_directory(local));
  auto perms = std::filesystem::status(local).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
}

TEST(ConfineNameTest, RefusesNamesThatLeaveTheFolder) {
  struct Case { const char* name; const char* expected; };  // nullptr: refused
  const Case cases[] = {
      {"a.txt", "c:\\d\\a.txt"},
      {"sub/b.txt", "c:\\d\\sub\\b.txt"},
      {"乗\\x", "c:\\d\\乗\\x"},
      {"..\\x", nullptr},
      {"a\\..\\..\\x", nullptr},
      {"\\etc\\passwd", nullptr},
      {"/etc/passwd", nullptr},
      {"c:\\x", nullptr},
      {"a:b", nullptr},
      {"", nullptr},
      {".", nullptr},
  };
  for (const Case& c : cases) {
    auto got = ConfineName("c:\\d", c.name);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << tw::testing::ShowGbk(c.name);
    } else {
      ASSERT_TRUE(got.has_value()) << tw::testing::ShowGbk(c.name);
      EXPECT_GBK_EQ(*got, c.expected);
    }
  }
  EXPECT_GBK_EQ(*ConfineName("c:\\d\\", "x"), "c:\\d\\x");
}

}  // namespace text
