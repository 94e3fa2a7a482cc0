#include "platform/text/win_path.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/own_paths.h"
#include "support/gbk_print.h"
#include "support/random_pick.h"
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
      {"c:\\task\\..\\task\\_Resource\\codes.cod", "/c/task/_resource/Codes.COD"},
      {"c:\\task\\_resource\\Codes.COD\\", "/c/task/_resource/Codes.COD/"},
      {"c:\\任务\\data\\乗.txt", "/c/" + GbkToUtf8("任务") + "/Data/" + GbkToUtf8("乗.txt")},
      {"c:\\任务\\Data\\乗.txt", "/c/" + GbkToUtf8("任务") + "/Data/" + GbkToUtf8("乗.txt")},
      // A name that exists nowhere keeps its spelling.
      {"c:\\task\\New.txt", "/c/task/New.txt"},
      {"c:\\Task\\New\\", "/c/task/New/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalPath(c.path), root() + c.local) << c.path;
    // The path as written is what LocalPath answers wherever that path is there.
    const std::string asWritten = LocalPathAsWritten(c.path);
    if (std::filesystem::exists(asWritten)) { EXPECT_EQ(asWritten, LocalPath(c.path)) << c.path; }
  }
  EXPECT_EQ(LocalPathAsWritten("c:\\TASK\\_resource\\codes.cod"), root() + "/c/TASK/_resource/codes.cod");
  EXPECT_EQ(LocalPathAsWritten("C:/Task//x\\"), root() + "/c/Task/x/");
  EXPECT_EQ(LocalPathAsWritten("a\\B"), "a/B");
  EXPECT_EQ(LocalPathAsWritten("/usr/Share"), "/usr/Share");
  EXPECT_EQ(LocalPathAsWritten(""), "");
}

// Where nothing of a path exists, LocalPath keeps every component as written: the path as
// written (which joins plain ASCII paths without copying their components) gives the same.
// A name the program made itself is answered as it spelled it, with no look at the disk (none is
// needed: it made the name in a folder spelled so); any other spelling of it, a name from outside,
// is still found without regard to case. Names made under another root are forgotten with it.
TEST_F(PathTest, TheProgramsOwnNamesAreAnsweredAsWrittenOthersAreLookedUp) {
  WriteLocal("c/temp/0A1B-7.TMP", "x");
  OwnPath("c:\\temp\\0a1b-7.tmp");
  EXPECT_EQ(LocalPath("c:\\temp\\0a1b-7.tmp"), root() + "/c/temp/0a1b-7.tmp");
  EXPECT_EQ(LocalPath("C:\\TEMP\\0a1b-7.tmp"), root() + "/c/temp/0A1B-7.TMP");
  EXPECT_EQ(LocalPath("c:\\temp\\0A1b-7.tmp"), root() + "/c/temp/0A1B-7.TMP");
  SetRootFolder(root());
  EXPECT_EQ(LocalPath("c:\\temp\\0a1b-7.tmp"), root() + "/c/temp/0A1B-7.TMP");
}

TEST_F(PathTest, PathsAsWrittenJoinAsTheComponentsAre) {
  const std::string pieces[] = {"a", "Bc", "\\", "/", "\\\\", ".", "..", " ", "x.rpf", "任务", "乗",
                                "~", "a b", "\x01", "NRP", "\x7F"};
  tw::testing::TRandomPick pick(7);
  for (int round = 0; round < 20000; ++round) {
    // Drive paths and paths from the drive's root only: both stay under the empty root.
    std::string path = pick.Below(2) ? std::string(1, "cCdZ"[pick.Below(4)]) + ":" : "\\";
    for (uint32_t k = pick.Below(7); k > 0; --k) path += pick.Of(pieces);
    ASSERT_EQ(LocalPathAsWritten(path), LocalPath(path)) << path;
  }
  EXPECT_EQ(LocalPathAsWritten("/usr//share\\"), "/usr/share/");
  EXPECT_EQ(LocalPathAsWritten("rel\\x"), "rel/x");
  EXPECT_EQ(LocalPathAsWritten("\\"), root() + "/c/");
  EXPECT_EQ(LocalPathAsWritten("c:"), root() + "/c/");
}

// "." and ".." are resolved before the path is mapped: ".." at the folder a path starts from
// (a drive's root, "/", the current folder) stays there, as Windows keeps it at a drive's root.
TEST_F(PathTest, DotsNeverClimbAboveWhereAPathStarts) {
  struct Case {
    const char* path;
    std::string local;
  };
  const Case cases[] = {
      {"C:\\..\\..\\..\\x", root() + "/c/x"},
      {"c:\\a\\..\\..\\b\\.\\c", root() + "/c/b/c"},
      {"c:..\\..\\Data\\x", root() + "/c/Data/x"},
      {"\\..\\x", root() + "/c/x"},
      {"d:\\a\\..", root() + "/d/"},
      {"/../tmp", "/tmp"},
      {"..\\..\\x", "x"},
      {"a\\b\\..\\..\\..\\y\\.", "y/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalPath(c.path), c.local) << c.path;
    EXPECT_EQ(LocalPathAsWritten(c.path), c.local) << c.path;
  }
}

// A path longer than the file system takes is answered as written, without a look per
// component: the case of "abc" is not looked up, and 200000 components cost one pass.
TEST_F(PathTest, APathLongerThanTheFileSystemTakesIsNotLookedUp) {
  WriteLocal("c/Abc/d", "x");
  EXPECT_EQ(LocalPath("c:\\abc\\d"), root() + "/c/Abc/d");
  std::string path = "c:\\abc";
  for (int i = 0; i < 200000; ++i) path += "\\d";
  const std::string local = LocalPath(path);
  EXPECT_EQ(local, LocalPathAsWritten(path));
  EXPECT_EQ(local.substr(0, root().size() + 7), root() + "/c/abc/");
}

TEST_F(PathTest, TempFolderIsPrivateAndUnderTheRoot) {
  std::string t = TempFolder();
  EXPECT_EQ(t.substr(0, 3), "C:\\") << tw::testing::ShowGbk(t);
  std::string local = LocalPath(t);
  EXPECT_TRUE(std::filesystem::is_directory(local));
  auto perms = std::filesystem::status(local).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
}

// A service or "env -i" has no HOME: the root is in the home the account database gives, never
// in the shared temporary folder.
TEST_F(PathTest, WithoutHomeTheRootIsInTheAccountsHome) {
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* given = std::getenv("TALLYWEIR_ROOT");
  const std::string root = given ? given : "";
  unsetenv("HOME");
  unsetenv("TALLYWEIR_ROOT");
  SetRootFolder("");
  const std::string chosen = RootFolder();
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
  if (given) setenv("TALLYWEIR_ROOT", root.c_str(), 1);
  SetRootFolder(this->root());
  const passwd* account = getpwuid(geteuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(chosen, std::string(account->pw_dir) + "/.tallyweir");
}

// The root holds the settings that allow tasks' scripts: one another user owns, or may write
// to, is refused with a message the person reads; the user's own is used, and a missing one is
// made private.
TEST_F(PathTest, ARootNotTheUsersOwnIsRefused) {
  namespace fs = std::filesystem;
  const uid_t other = 65534;
  struct Case {
    const char* name;
    fs::perms mode;
    bool otherOwns;
    const char* link;  // "": the root is the folder; "other": a link another user owns
    const char* refusal;
  } cases[] = {
      {"own", fs::perms::owner_all, false, "", nullptr},
      {"own, read by others", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read, false, "", nullptr},
      {"world-writable", fs::perms::all, false, "", "允许其他用户写入"},
      {"group-writable", fs::perms::owner_all | fs::perms::group_all, false, "", "允许其他用户写入"},
      {"another user's", fs::perms::owner_all, true, "", "属于其他用户"},
      {"a link to another user's", fs::perms::owner_all, true, "own", "属于其他用户"},
      {"another user's link to the user's own", fs::perms::owner_all, false, "other", "属于其他用户"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = this->root() + "/planted", link = this->root() + "/link";
    fs::remove_all(folder);
    fs::remove(link);
    fs::create_directory(folder);
    fs::permissions(folder, c.mode);
    if (c.otherOwns) { ASSERT_EQ(chown(folder.c_str(), other, other), 0); }
    if (*c.link) fs::create_directory_symlink(folder, link);
    if (std::string(c.link) == "other") { ASSERT_EQ(lchown(link.c_str(), other, other), 0); }
    SetRootFolder(*c.link ? link : folder);
    const std::string refusal = RootRefusal();
    if (c.refusal) {
      EXPECT_NE(refusal.find(std::string("程序的根目录“") + Utf8ToGbk(RootFolder()) + "”" + c.refusal), std::string::npos)
          << tw::testing::ShowGbk(refusal);
    } else {
      EXPECT_EQ(refusal, "");
    }
  }
  const std::string missing = this->root() + "/missing";
  SetRootFolder(missing);
  EXPECT_EQ(RootRefusal(), "");
  EXPECT_EQ(fs::status(missing).permissions(), fs::perms::owner_all);
  SetRootFolder(this->root());
}

// Every folder above the root counts as well, as written and where links lead: one another
// user owns, one others may write to without the sticky bit (they could put a folder of theirs
// in the root's place), or a link another user owns on the way, is refused; a sticky shared
// folder such as /tmp is sound.
TEST_F(PathTest, AFolderAboveTheRootThatAnotherUserMayChangeIsRefused) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) GTEST_SKIP() << "folders of another user are made by chown, which needs root";
  const uid_t other = 65534;
  const fs::path above = fs::path(this->root()) / "above", target = fs::path(this->root()) / "target";
  struct Case {
    const char* name;
    fs::perms mode;          // of the folder above the root
    bool otherOwnsFolder;    // the folder above belongs to another user
    bool throughOthersLink;  // the root is reached through a link another user owns
    const char* refusal;
  } cases[] = {
      {"own", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read, false, false, nullptr},
      {"shared with the sticky bit", fs::perms::all | fs::perms::sticky_bit, false, false, nullptr},
      {"shared without the sticky bit", fs::perms::all, false, false, "允许其他用户写入"},
      {"group-writable", fs::perms::owner_all | fs::perms::group_all, false, false, "允许其他用户写入"},
      {"another user's", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, true, false,
       "属于其他用户"},
      {"below another user's link", fs::perms::owner_all, false, true, "属于其他用户"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(above);
    fs::remove_all(target);
    fs::create_directories(above / "root");
    fs::permissions(above / "root", fs::perms::owner_all);
    fs::permissions(above, c.mode);
    if (c.otherOwnsFolder) { ASSERT_EQ(chown(above.c_str(), other, other), 0); }
    fs::path root = above / "root";
    if (c.throughOthersLink) {
      fs::create_directory_symlink(above, target);
      ASSERT_EQ(lchown(target.c_str(), other, other), 0);
      root = target / "root";
    }
    SetRootFolder(root.string());
    const std::string refusal = RootRefusal();
    if (c.refusal) {
      EXPECT_NE(refusal.find("所在的目录“"), std::string::npos) << tw::testing::ShowGbk(refusal);
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << tw::testing::ShowGbk(refusal);
    } else {
      EXPECT_EQ(refusal, "") << tw::testing::ShowGbk(refusal);
    }
  }
  SetRootFolder(this->root());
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

// The confinement as it was written first: the name split into its components, then joined.
std::optional<std::string> ConfineByComponents(std::string_view folder, std::string_view name) {
  if (name.empty() || IsPathDelimiter(name[0]) ||
      (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))))
    return std::nullopt;
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < name.size();) {
    const size_t n = CharLengthAt(name, i);
    if (n == 1 && IsPathDelimiter(name[i]))
      parts.emplace_back();
    else
      parts.back().append(name.substr(i, n));
    i += n;
  }
  std::string joined;
  for (const std::string& c : parts) {
    if (c == "." || c == "..") return std::nullopt;
    if (c.empty()) continue;
    if (c.find(':') != std::string::npos) return std::nullopt;
    if (!joined.empty()) joined += '\\';
    joined += c;
  }
  if (joined.empty()) return std::nullopt;
  std::string out(folder);
  if (!out.empty() && !(IsPathDelimiter(out.back()) && !IsTrailByteAt(out, out.size() - 1)))
    out += '\\';
  return out + joined;
}

TEST(ConfineNameTest, RandomNamesAreConfinedAsTheirComponentsJoinedAre) {
  // Separators, dots, colons, drive letters and double-byte characters whose trail byte is a
  // backslash, a slash-like or a colon-like byte, or a lead byte left at the end.
  const char* pieces[] = {"a", "B", ".", "..", "\\", "/", ":", "c", "\x81\x5c", "\x81\x40", "\x81",
                          "\xfe\x3a", "x.y", " "};
  const char* folders[] = {"c:\\d", "c:\\d\\", "", "c:\\\x81\\", "c:\\d/", "\x81"};
  std::mt19937 random(42);
  for (int run = 0; run < 20000; ++run) {
    std::string name;
    const int count = static_cast<int>(random() % 7);
    for (int i = 0; i < count; ++i) name += pieces[random() % std::size(pieces)];
    const char* folder = folders[random() % std::size(folders)];
    EXPECT_EQ(ConfineName(folder, name), ConfineByComponents(folder, name))
        << tw::testing::ShowGbk(folder) << " " << tw::testing::ShowGbk(name);
  }
}

}  // namespace text
