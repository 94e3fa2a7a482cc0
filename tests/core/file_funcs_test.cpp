/*
 * Exercises the file and folder functions, which take Windows-style paths in GBK text and map them
 * onto a temporary root on the local disk. A test usually builds a small tree, calls the functions
 * and reads the result back through the same path form; some look at the real folder through
 * std::filesystem or stat to see what is on disk. The later tests cover properties that plain
 * reading cannot show: whether a write was synced, what a failed write leaves behind, and whether
 * folder probes from several threads disturb each other.
 */
#include "core/file_funcs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/plugin_folder.h"
#include "core/work_folders.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"
#include "support/disk_stand_in.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

using FileFuncsTest = tw::testing::TempRootTest;

// The order in which a folder is listed is not guaranteed, so lists are compared sorted.
std::vector<std::string> Sorted(const vcl::TStringList& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(FileFuncsTest, WholeFileTextsAndSafeReplace) {
  ForceDir("c:\\数据");
  str2file("旧内容", "c:\\数据\\文本.txt");
  EXPECT_GBK_EQ(file2str("c:\\数据\\文本.txt"), "旧内容");
  SaveTextFile("new", "c:\\数据\\文本.txt");
  // The path differs in case from the one written, and must still find the same file.
  EXPECT_EQ(LoadFileText("C:\\数据\\文本.TXT"), "new");
  // A missing file reads as empty text and does not raise, so callers cannot tell it from an empty
  // file this way.
  EXPECT_EQ(file2str("c:\\数据\\none.txt"), "");
  // A failed write raises and leaves nothing behind.
  try {
    str2file("x", "c:\\missing\\a.txt");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "can not create file :c:\\missing\\a.txt");
  }
  // A folder standing at the name is not deleted to make room; the message says why.
  ForceDir("c:\\数据\\sub");
  try {
    SaveTextFile("x", "c:\\数据\\sub");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_GBK_EQ(e.what(), "can not create file :c:\\数据\\sub\r\n原因：同名的文件夹已存在");
  }
  EXPECT_TRUE(DirectoryExists("c:\\数据\\sub"));
  vcl::TStringList names;
  listFiles("c:\\数据", names, "", true, true, false);
  // The two entries are the text file and the folder sub.
  EXPECT_EQ(names.Count(), 2);  // no temporary files left
}

TEST_F(FileFuncsTest, BackupWithTildeBak) {
  ForceDir("c:\\t");
  str2file("v1", "c:\\t\\Task.TSK");
  EXPECT_EQ(BackupFileCopy("c:\\t\\Task.TSK"), "c:\\t\\Task.TSK~.bak");
  EXPECT_EQ(file2str("c:\\t\\Task.TSK~.bak"), "v1");
  str2file("v2", "c:\\t\\Task.TSK");
  // The backup name is the full file name plus ~.bak. It is the same each time, so a second backup
  // replaces the first.
  EXPECT_EQ(BackupFileCopy("c:\\t\\Task.TSK"), "c:\\t\\Task.TSK~.bak");
  EXPECT_EQ(file2str("c:\\t\\Task.TSK~.bak"), "v2");
  EXPECT_EQ(BackupFileCopy("c:\\t\\Task.TSK", "c:\\t\\other.bak"), "c:\\t\\other.bak");
  EXPECT_EQ(file2str("c:\\t\\other.bak"), "v2");
  // With no source to copy, the given target name comes back as it was, so the result alone does
  // not prove that a backup exists.
  EXPECT_EQ(BackupFileCopy("c:\\t\\none", "given"), "given");
  EXPECT_EQ(BackupFileCopy("c:\\t\\none"), "");
}

TEST_F(FileFuncsTest, FolderTreeWithChineseNamesCopiesAndDeletes) {
  ASSERT_TRUE(ForceDir("c:\\源目录\\子目录\\更深\\"));
  str2file("甲", "c:\\源目录\\文件一.txt");
  str2file("乙", "c:\\源目录\\子目录\\文件二.dat");
  str2file("丙", "c:\\源目录\\子目录\\更深\\乗.txt");  // trail byte 0x5C in the name
  // On disk the names are UTF-8.
  EXPECT_TRUE(std::filesystem::exists(root() + "/c/" + text::GbkToUtf8("源目录/子目录/更深/乗.txt")));

  // Neither folder of the target path exists yet, so the copy has to create both.
  copyDir("c:\\源目录", "c:\\目标\\副本", false);
  EXPECT_GBK_EQ(file2str("c:\\目标\\副本\\子目录\\更深\\乗.txt"), "丙");
  EXPECT_GBK_EQ(file2str("c:\\目标\\副本\\文件一.txt"), "甲");
  // Without overwrite an existing target file stays; with it, it is replaced.
  str2file("改", "c:\\目标\\副本\\文件一.txt");
  copyDir("c:\\源目录", "c:\\目标\\副本", false);
  EXPECT_GBK_EQ(file2str("c:\\目标\\副本\\文件一.txt"), "改");
  copyDir("c:\\源目录", "c:\\目标\\副本", true);
  EXPECT_GBK_EQ(file2str("c:\\目标\\副本\\文件一.txt"), "甲");

  vcl::TStringList all;
  listFiles("c:\\目标\\副本", all, "", true, true, true);
  std::vector<std::string> expected{
      "c:\\目标\\副本\\子目录", "c:\\目标\\副本\\子目录\\文件二.dat",
      "c:\\目标\\副本\\子目录\\更深", "c:\\目标\\副本\\子目录\\更深\\乗.txt",
      "c:\\目标\\副本\\文件一.txt"};
  // Byte order of GBK names is hard to predict by eye, so the expected list is sorted by the same
  // rule as the result.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Sorted(all), expected);
  vcl::TStringList txt;
  listFiles("c:\\目标\\副本\\", txt, "*.TXT", true, false, true);
  // The mask ignores case and applies to files in subfolders too, although the folder names do not
  // match it: two .txt files are found and the .dat is left out.
  EXPECT_EQ(txt.Count(), 2);
  // Three files with one Chinese character each, at 2 bytes in GBK, make 6 bytes; folders add
  // nothing.
  EXPECT_EQ(GetFolderSize("c:\\目标\\副本"), 6u);
  EXPECT_EQ(GetPathSize("c:\\目标\\副本\\文件一.txt"), 2u);

  EXPECT_TRUE(DeletePathChecked("c:\\目标\\副本\\"));
  EXPECT_FALSE(DirectoryExists("c:\\目标\\副本"));
  DeleteFolderTree("c:\\源目录\\");
  EXPECT_FALSE(DirectoryExists("c:\\源目录"));
  // Only the last folder of the deleted path goes, its parent stays.
  EXPECT_TRUE(DirectoryExists("c:\\目标"));
}

TEST_F(FileFuncsTest, FindFilesAndMasks) {
  ForceDir("c:\\f\\Sub");
  str2file("", "c:\\f\\a.TXT");
  str2file("", "c:\\f\\b.dat");
  vcl::TStringList found;
  EXPECT_TRUE(FindFiles("c:\\f", "*.txt", found));
  EXPECT_EQ(Sorted(found), std::vector<std::string>{"c:\\f\\a.TXT"});
  vcl::TStringList every;
  EXPECT_TRUE(FindFiles("c:\\f\\", "", every));
  // Folders are found as well as files: a.TXT, b.dat and Sub.
  EXPECT_EQ(every.Count(), 3);
  EXPECT_FALSE(FindFiles("c:\\nowhere", "", every));
  EXPECT_TRUE(MatchFileMask("Report.Rpt", "*.RPT"));
  EXPECT_TRUE(MatchFileMask("ab", "A?"));
  // A question mark stands for exactly one character, so the third letter has nothing to match.
  EXPECT_FALSE(MatchFileMask("abc", "a?"));
}

TEST_F(FileFuncsTest, ShellCopyMoveAndDelete) {
  ForceDir("c:\\s\\in");
  str2file("1", "c:\\s\\in\\x.txt");
  // The missing folders new and deep are created on the way.
  EXPECT_TRUE(ShellCopyOrMove("c:\\s\\in\\x.txt", "c:\\new\\deep\\y.txt", false));
  EXPECT_EQ(file2str("c:\\new\\deep\\y.txt"), "1");
  EXPECT_TRUE(ShellCopyOrMove("c:\\s\\in", "c:\\moved\\", true));
  EXPECT_FALSE(DirectoryExists("c:\\s\\in"));
  // The folder itself takes the new name, so x.txt lies directly in moved and not in a subfolder
  // in.
  EXPECT_EQ(file2str("c:\\moved\\x.txt"), "1");
  EXPECT_FALSE(ShellCopyOrMove("c:\\s\\none", "c:\\z", false));
  EXPECT_FALSE(ShellDeletePath("c:\\"));  // a drive root is never deleted
  EXPECT_FALSE(ShellDeletePath("c:"));
  EXPECT_TRUE(DirectoryExists("c:\\moved"));
  EXPECT_TRUE(RecycleFile("c:\\moved\\x.txt"));
  // The file was recycled the line before, and deleting something that is gone reports false.
  EXPECT_FALSE(ShellDeletePath("c:\\moved\\x.txt"));
}

TEST_F(FileFuncsTest, RecycledFilesGoToTheTrashUnderThePluginFolder) {
  ForceDir("c:\\bin");
  ForceDir("c:\\other");
  str2file("1", "c:\\bin\\a.txt");
  str2file("2", "c:\\other\\a.txt");
  EXPECT_TRUE(RecycleFile("c:\\bin\\a.txt"));
  EXPECT_TRUE(RecycleFile("c:\\other\\a.txt"));
  EXPECT_EQ(file2str("c:\\bin\\a.txt"), "");
  EXPECT_EQ(file2str(GetPluginFolder() + "trash\\a.txt"), "1");
  // Both files are called a.txt. The second gets a number in front, so it does not overwrite the
  // first in the trash.
  EXPECT_EQ(file2str(GetPluginFolder() + "trash\\1_a.txt"), "2");
  EXPECT_FALSE(RecycleFile("c:\\bin\\none.txt"));
}

TEST_F(FileFuncsTest, ForceDirAndDrives) {
  EXPECT_THROW(ForceDir(""), Exception);
  EXPECT_TRUE(ForceDir("c:\\"));
  EXPECT_TRUE(ForceDir("C:"));
  EXPECT_TRUE(ForceDir("\\"));
  EXPECT_TRUE(ForceDir("/"));
  // A missing drive gives a plain false, not an exception.
  EXPECT_FALSE(ForceDir("d:\\x"));  // only drive C exists
  EXPECT_TRUE(ForceDir("c:\\a\\b\\c"));
  EXPECT_TRUE(DirectoryExists("C:\\A\\B\\C\\"));
  vcl::TStringList drives, volumes;
  listDriver(drives, volumes);
  EXPECT_EQ(drives.CommaText(), "C:");
  EXPECT_EQ(volumes[0], "[]");
  EXPECT_TRUE(DriveExists("c:"));
  EXPECT_FALSE(DriveExists("D:"));
  // The last part of the path does not exist, and the free space must be found all the same.
  EXPECT_GT(GetDiskFreeBytes("c:\\a\\not-yet"), 0);
}

// Folders the system forms name the drive as the drive list does.
TEST_F(FileFuncsTest, FormedPathsWriteTheDriveUpperCase) {
  ASSERT_TRUE(ForceDir("c:\\work"));
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back as soon as the value has
  // been read.
  std::filesystem::current_path(text::LocalPath("c:\\work"));
  const std::string current = GetCurrentFolder();
  std::filesystem::current_path(before);
  EXPECT_EQ(current, "C:\\work\\");
  EXPECT_EQ(getTempPath().substr(0, 3), "C:\\");
  EXPECT_EQ(GetWindowsFolder().substr(0, 3), "C:\\");
}

TEST_F(FileFuncsTest, NamesAndRelativePaths) {
  // Each .. removes one folder from the end of the base: first z, then y, which leaves c:\x.
  EXPECT_EQ(ResolveRelativePath("c:\\x\\y\\z\\", "..\\..\\a.txt"), "c:\\x\\a.txt");
  // A leading backslash does not mean the root of the drive here; the name is still joined to the
  // base. Only a path with its own drive, as in the next check, ignores the base.
  EXPECT_EQ(ResolveRelativePath("c:\\x", "\\b.txt"), "c:\\x\\b.txt");
  EXPECT_EQ(ResolveRelativePath("c:\\x", "d:\\b.txt"), "d:\\b.txt");
  EXPECT_EQ(ResolveRelativePath("", "q.txt"), GetCurrentFolder() + "q.txt");
  EXPECT_TRUE(IsAbsolutePath("\\\\server\\share"));
  EXPECT_FALSE(IsAbsolutePath("a\\b"));
  EXPECT_TRUE(IsValidFileName("报表.rpt"));
  EXPECT_TRUE(IsValidFileName("乗"));  // its trail byte is no backslash
  for (const char* bad : {"", "a/b", "a:b", "a*", "a?", "a\"", "<", ">", "a|b", "a\\b"})
    EXPECT_FALSE(IsValidFileName(bad)) << bad;
  // The trail byte of the Chinese character equals a backslash, so removing bytes one at a time
  // would cut it in half.
  EXPECT_GBK_EQ(RemoveBadFileNameChars("a/b:c*乗?d"), "abc乗d");
  EXPECT_TRUE(EndsWithNoCase("Report.RPT", ".rpt"));
  EXPECT_FALSE(EndsWithNoCase("Report.RPT", ".rp"));
}

TEST_F(FileFuncsTest, TemporaryNamesAreCreatedExclusively) {
  std::string a = getTempFileName(".dat");
  std::string b = getTempFileName(".dat");
  EXPECT_NE(a, b);
  // Searching backwards from position 0 can only match at the very start, so this tests for the
  // prefix.
  EXPECT_EQ(a.rfind("C:\\temp\\", 0), 0u);
  EXPECT_EQ(a.substr(a.size() - 4), ".dat");
  EXPECT_TRUE(std::filesystem::exists(text::LocalPath(a)));  // reserved, empty
  EXPECT_EQ(file2str(a), "");
  struct stat st;
  ASSERT_EQ(stat((root() + "/c/temp").c_str(), &st), 0);
  // The mask 077 picks the rights of the group and of others, which must all be off.
  EXPECT_EQ(st.st_mode & 077, 0u);  // private to the user
  // The tail position comes from the length of a second new name, so the check relies on names of
  // equal length. The argument must not show up in the ending.
  EXPECT_EQ(NewTempFileName("ignored").substr(NewTempFileName().size() - 4), ".tmp");
}

// A whole file reaches the disk (its bytes, then its name) before it counts as written, unless it
// is a temporary file of this process, which the next start removes unread. Either is written
// whole, beside its name and renamed into place: a write that fails leaves it as it was.
TEST_F(FileFuncsTest, AWholeFileIsSyncedUnlessItIsATemporaryFileOfThisProcess) {
  ForceDir("c:\\pk");
  // Temporary names handed out by this process end in a dash and its process number, which is how
  // its own files are told from others.
  const std::string own = "-" + std::to_string(::getpid());
  struct Case {
    std::string file;
    bool synced;
  };
  // The last two rows are near misses in the right folder: one carries a different process number,
  // the other this process's number with a 0 added, so 123 becomes 1230. Matching only the
  // beginning of the number would wrongly skip the sync.
  const Case cases[] = {
      {getTempFileName(".NDT"), false},
      {GetTaskTempFolders() + "t1\\0123abcd" + own + ".tmp", false},
      {"c:\\pk\\package.NDT", true},
      // In the temporary folder, but no name this process was handed.
      {"c:\\temp\\package.NDT", true},
      {"c:\\temp\\0123abcd-1.NDT", true},
      {"c:\\temp\\0123abcd" + own + "0.NDT", true},
  };
  // The content is long, and its distinct ending would be missing if the last part of the write
  // were lost.
  const std::string bytes = std::string(300000, 'x') + "end";
  const auto write = [&bytes](vcl::TFileStream& out) {
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ForceDir(vcl::ExtractFilePath(c.file));
    // Set up for each row and after ForceDir, so the counts belong to this one write and not to
    // creating the folder.
    tw::testing::DiskStandIn disk(root());
    WriteWholeFile(c.file, write);
    EXPECT_EQ(file2str(c.file), bytes);
    EXPECT_EQ(disk.fileSyncs.load(), c.synced ? 1 : 0);
    EXPECT_EQ(disk.folderSyncs.load(), c.synced ? 1 : 0);
    const std::filesystem::path folder = std::filesystem::path(text::LocalPath(c.file)).parent_path();
    const auto entries = [&folder] {
      return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    };
    // Counted before the failing write, so an equal count afterwards shows that no temporary file
    // was left beside the target.
    const auto before = entries();
    // The callback writes three bytes and then throws. Its exception must reach the caller with
    // its own type, and the file must still hold the earlier content.
    EXPECT_THROW(WriteWholeFile(c.file,
                                [](vcl::TFileStream& out) {
                                  out.WriteBuffer("cut", 3);
                                  throw std::runtime_error("failed");
                                }),
                 std::runtime_error);
    EXPECT_EQ(file2str(c.file), bytes);
    EXPECT_EQ(entries(), before);
  }
}

TEST_F(FileFuncsTest, UniqueNamesAndWorkFolders) {
  ForceDir("c:\\u");
  str2file("", "c:\\u\\r.dat");
  str2file("", "c:\\u\\r_0.dat");
  // Numbering starts at _0. Both r.dat and r_0.dat are taken, so the first free name is r_1.dat; a
  // name that is free from the start gets no number.
  EXPECT_EQ(MakeUniqueFileName("c:\\u\\", "r", ".dat"), "c:\\u\\r_1.dat");
  EXPECT_EQ(MakeUniqueFileName("c:\\u", "s", ".dat"), "c:\\u\\s.dat");
  EXPECT_EQ(GetBaseWorkFolder(), "C:\\temp\\brelkin\\");
  EXPECT_EQ(GetTempWorkFolder(), "C:\\temp\\brelkin\\temp\\");
  // Asking for the name is enough to create the folder. The probe file used to test for write
  // access must be gone afterwards, as the next check shows.
  EXPECT_TRUE(DirectoryExists("c:\\temp\\brelkin\\temp"));
  EXPECT_FALSE(DirectoryExists("c:\\temp\\brelkin\\testcancreate"));
  EXPECT_TRUE(CanCreateInFolder("c:\\u"));
  str2file("", "c:\\u\\testcancreate");  // a stale probe file is removed
  EXPECT_TRUE(CanCreateInFolder("c:\\u"));
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/u/testcancreate"));
}

// A job thread and the page thread ask for work folders at the same time: each probe may
// find the other's and remove it first, and the folder still counts as writable.
TEST_F(FileFuncsTest, WorkFoldersAnswerWhileAnotherThreadProbesThem) {
  // Each thread counts refusals in this atomic, and the total is checked once after all have
  // joined, at 4 * 2000 = 8000 probes of the same folder.
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i)
        if (!CanCreateInFolder("c:\\temp\\brelkin\\")) ++refused;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused.load(), 0);
}

}  // namespace
}  // namespace tw::core
