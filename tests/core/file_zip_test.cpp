/*
 * Exercises packing with TFileZip and unpacking with TFileUnZip, both over memory streams and over
 * files below a temporary root. An archive is a 38-byte id followed by one compressed stream:
 * header text, NUL, totals, NUL, then for each entry a description, NUL and its bytes. Writers add
 * files first and then call Save, while readers take the header in the constructor and the entries
 * in ExtractAll. Craft builds archives the writer would not produce, Content exposes the raw
 * layout, and Tree compares whole folders.
 */
#include "core/file_zip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/exception.h"
#include "core/fake_progress.h"
#include "core/zlib_stream.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/string_stream.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

namespace fs = std::filesystem;

// The decompressed content of an archive's bytes.
std::string Content(const std::string& archive) {
  // The id is stored uncompressed: 36 characters plus two braces make 38 bytes, and inflating has
  // to start right after them.
  EXPECT_EQ(archive.substr(0, 38), kFileZipId);
  vcl::TStringStream packed(archive.substr(38));
  TZDecompressionStream u(packed);
  std::string out;
  char buffer[4096];
  while (int n = u.Read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

// An archive made by hand, for crafted entries.
std::string Craft(const std::string& content) {
  // Takes the plain content, including its NUL separators, and adds only the id and the
  // compression, so a test can state sizes and names that do not fit the data.
  vcl::TStringStream out;
  out.WriteBuffer(kFileZipId, 38);
  {
    // The inner scope destroys the compressor before DataString is read, so the compressed data is
    // complete by then.
    TZCompressionStream z(out);
    z.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  }
  return out.DataString();
}

// All regular files below a local folder: relative UTF-8 path -> bytes.
std::map<std::string, std::string> Tree(const std::string& local) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(local)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    // Stream buffer iterators copy raw bytes; formatted reading would skip white space and break
    // the byte comparison.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    files[fs::relative(e.path(), local).string()] = bytes;
  }
  return files;
}

class FileZipTest : public tw::testing::TempRootTest {
 protected:
  bool LocalExists(const std::string& rel) {
    struct stat st;
    // lstat does not follow links, so even a dangling link counts as something that was written.
    return lstat((root() + "/" + rel).c_str(), &st) == 0;
  }
};

TEST_F(FileZipTest, EmptyArchiveLayout) {
  vcl::TStringStream out;
  {
    TFileZip zip(out);
    zip.Save();
    EXPECT_EQ(zip.Info(), "size=0;count=0");
  }
  // The length is passed because the literal contains NULs: one for the empty header, 14
  // characters of totals and one closing NUL make 16.
  EXPECT_EQ(Content(out.DataString()), std::string("\0size=0;count=0\0", 16));
}

TEST_F(FileZipTest, EntryLayoutWithHeaderAndQuotedName) {
  WriteLocal("c/d/a;b.txt", "hello");
  vcl::TStringStream out;
  {
    TFileZip zip(out);
    zip.Header = "taskid=T1\r\nver=2";
    // The semicolon also separates the fields of an entry, so this name has to be quoted in the
    // description.
    zip.AddFile("c:\\d\\a;b.txt", "");
    // A missing source file is skipped without an exception and is not counted.
    zip.AddFile("c:\\d\\missing.txt", "x");
    EXPECT_EQ(zip.Count(), 1u);
    zip.Save();
    zip.Finish();
  }
  // The 70 bytes are 16 of header, a NUL, 14 of totals, a NUL, 32 of entry description, a NUL and
  // the 5 of "hello".
  EXPECT_EQ(Content(out.DataString()),
            std::string("taskid=T1\r\nver=2\0size=5;count=1\0fn=\"\\a;b.txt\";ab=;sz=5;dir=false\0hello",
                        70));
  // Writing left the position at the end, and the reader expects the id at the current position.
  out.SetPosition(0);
  TFileUnZip unzip(out);
  EXPECT_EQ(unzip.GetHeader(), "taskid=T1\r\nver=2");
  // Starting from "?" shows that ExtractAll really sets the name, here to empty because the
  // archive has no folder entry.
  std::string name = "?";
  unzip.ExtractAll("c:\\out", &name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(ReadLocal("c/out/a;b.txt"), "hello");
}

TEST_F(FileZipTest, NestedChineseTreeRoundTripsByteIdentical) {
  // Relative system paths (GBK) below the packed folder.
  std::map<std::string, std::string> files = {
      {"报表.txt", "第一张报表\r\n"},
      {"sub\\数据\\cells.bin", std::string("\0\x01\xFF\xFE data", 10)},
      {"sub\\empty.dat", ""},
      {"top.rpt", std::string(200000, 'r')},
  };
  for (const auto& [rel, bytes] : files) {
    std::string path = "c:\\src\\" + rel;
    // The folders are made through the local path, since WriteFileBytes gets a system path whose
    // parent has to exist.
    fs::create_directories(fs::path(text::LocalPath(path)).parent_path());
    vcl::WriteFileBytes(path, bytes);
  }
  {
    // The writer lives in its own scope so that the archive file is closed before it is opened for
    // reading.
    TFileZip zip("c:\\pack.zf");
    for (const auto& [rel, bytes] : files) zip.AddFile("c:\\src\\" + rel, rel);
    zip.Save();
    zip.Finish();
  }
  TFileUnZip unzip("c:\\pack.zf");
  std::string name;
  unzip.ExtractAll("c:\\unpacked\\", &name);
  std::map<std::string, std::string> packed = Tree(root() + "/c/src");
  std::map<std::string, std::string> unpacked = Tree(root() + "/c/unpacked");
  ASSERT_EQ(unpacked.size(), 4u);
  // Comparing inside EXPECT_TRUE keeps the 200000-byte content out of a failure message.
  EXPECT_TRUE(unpacked == packed);
  // Tree returns UTF-8 paths while the literals here are GBK, so the expected key is converted
  // first.
  EXPECT_EQ(unpacked.count(text::GbkToUtf8("sub/数据/cells.bin")), 1u);
  for (const auto& [rel, bytes] : files)
    EXPECT_EQ(vcl::ReadFileBytes("c:\\unpacked\\" + rel), bytes) << tw::testing::ShowGbk(rel);
}

TEST_F(FileZipTest, ClimbingOrAbsoluteNamesAreRefusedWithoutWriting) {
  fs::create_directories(root() + "/c/target");
  // The forms cover a climb with and without a leading backslash, a climb hidden behind a folder,
  // doubled and mixed separators, and a drive letter. In the third, "sub" and the first ".."
  // cancel out, and the second ".." would leave c:\target.
  const char* names[] = {"\\..\\evil.txt", "..\\evil.txt", "\\sub\\..\\..\\evil.txt",
                         "\\\\evil.txt", "\\/evil.txt", "\\c:\\evil.txt", "\\.\\..\\evil.txt"};
  for (const char* n : names) {
    std::string entry = std::string("fn=") + n + ";ab=;sz=3;dir=false";
    // Size, count and data agree with each other, so the name is the only reason left for a
    // refusal.
    std::string content = std::string("\0size=3;count=1\0", 16) + entry + '\0' + "bad";
    vcl::TStringStream archive(Craft(content));
    TFileUnZip unzip(archive);
    std::string name;
    try {
      unzip.ExtractAll("c:\\target", &name);
      // ADD_FAILURE records the problem and goes on, so the remaining names are still tried; FAIL
      // would end the test.
      ADD_FAILURE() << n;
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("压缩文件中的文件名无效"), std::string::npos) << n;
    }
    EXPECT_FALSE(LocalExists("c/evil.txt")) << n;
    // The root of the temporary tree is checked as well, in case a name climbs above the drive
    // folder.
    EXPECT_FALSE(LocalExists("evil.txt")) << n;
    EXPECT_TRUE(Tree(root() + "/c/target").empty()) << n;
  }
  // A climbing folder entry is refused too.
  std::string content = std::string("\0size=0;count=1\0", 16) + "fn=\\..\\up;ab=;sz=0;dir=true" + '\0';
  vcl::TStringStream archive(Craft(content));
  TFileUnZip unzip(archive);
  // The name argument may be null when the caller does not need it.
  EXPECT_THROW(unzip.ExtractAll("c:\\target", nullptr), Exception);
  EXPECT_FALSE(LocalExists("c/up"));
}

TEST_F(FileZipTest, EntryForms) {
  // No leading backslash, "TRUE" is no folder, a real folder entry, an empty file.
  std::string content = std::string("\0size=5;count=5\0", 16) +
                        "fn=x\\y.txt;ab=;sz=2;dir=false" + '\0' + "xy" +
                        "fn=\\T;ab=;sz=2;dir=TRUE" + '\0' + "tt" +
                        "fn=\\folder;ab=R;sz=0;dir=true" + '\0' +
                        "fn=\\folder\\in.txt;ab=r;sz=1;dir=false" + '\0' + "i" +
                        "fn=\\zero.txt;ab=;sz=0;dir=false" + '\0';
  // The stated total of 5 is the sum 2 + 2 + 0 + 1 + 0 of the five entries.
  vcl::TStringStream archive(Craft(content));
  TFileUnZip unzip(archive);
  std::string name;
  unzip.ExtractAll("c:\\t", &name);
  EXPECT_EQ(ReadLocal("c/t/x/y.txt"), "xy");
  EXPECT_EQ(ReadLocal("c/t/T"), "tt");
  EXPECT_TRUE(fs::is_directory(root() + "/c/t/folder"));
  EXPECT_EQ(ReadLocal("c/t/folder/in.txt"), "i");
  struct stat st;
  ASSERT_EQ(stat((root() + "/c/t/folder/in.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u) << "letters in either case";
  ASSERT_EQ(stat((root() + "/c/t/folder").c_str(), &st), 0);
  // The folder carries R too, yet the entry after it has to be written inside, which a read-only
  // folder would prevent.
  EXPECT_NE(st.st_mode & 0200, 0u) << "a folder stays writable";
  EXPECT_TRUE(fs::is_regular_file(root() + "/c/t/zero.txt"));
  EXPECT_EQ(fs::file_size(root() + "/c/t/zero.txt"), 0u);
  // Only the real folder entry supplies the name; the folder "x", implied by a file path, does
  // not.
  EXPECT_EQ(name, "folder");
}

TEST_F(FileZipTest, ReadOnlyTargetIsReplacedAndKeepsReadOnly) {
  WriteLocal("c/d/ro.txt", "new content");
  ASSERT_EQ(chmod((root() + "/c/d/ro.txt").c_str(), 0444), 0);
  // With an empty target ZipFileTo picks the archive path itself and returns it, so the result has
  // to be kept for unpacking.
  std::string archive = ZipFileTo("c:\\d\\ro.txt", "");
  ASSERT_FALSE(archive.empty());
  WriteLocal("c/t/ro.txt", "old");
  // The existing target is read-only, so a plain open for writing would fail for an ordinary user.
  ASSERT_EQ(chmod((root() + "/c/t/ro.txt").c_str(), 0444), 0);
  std::string name;
  UnzipFileTo(archive, "c:\\t", &name);
  EXPECT_EQ(ReadLocal("c/t/ro.txt"), "new content");
  struct stat st;
  ASSERT_EQ(stat((root() + "/c/t/ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only again";
}

TEST_F(FileZipTest, ZipFileToNamesAndNeverOverwrites) {
  WriteLocal("c/d/a.txt", "AAA");
  EXPECT_EQ(ZipFileTo("c:\\d\\a.txt", "c:\\d\\a.zftmp"), "c:\\d\\a.zftmp");
  // The wanted name is taken, so "_0" is put before the extension and the earlier archive stays as
  // it was.
  EXPECT_EQ(ZipFileTo("c:\\d\\a.txt", "c:\\d\\a.zftmp"), "c:\\d\\a_0.zftmp");
  // A name without a folder is placed beside the source file.
  EXPECT_EQ(ZipFileTo("c:\\d\\a.txt", "pack.bin"), "c:\\d\\pack.bin");
  EXPECT_EQ(ZipFileTo("c:\\d\\a.txt", "pack.bin"), "c:\\d\\pack_0.bin");
  EXPECT_EQ(ZipFileTo("c:\\d\\missing.txt", "x"), "");
  EXPECT_EQ(ZipFileTo("", "x"), "");
  std::string content = Content(ReadLocal("c/d/a.zftmp"));
  // The 48 bytes are 16 up to the end of the totals, 28 of description, a NUL and the 3 data
  // bytes.
  EXPECT_EQ(content, std::string("\0size=3;count=1\0fn=\\a.txt;ab=;sz=3;dir=false\0AAA", 48));
  // Unpacked into the temporary folder when no target is given.
  std::string name = "?";
  UnzipFileTo("c:\\d\\a_0.zftmp", "", &name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(ReadLocal("c/temp/a.txt"), "AAA");
  // A missing archive is ignored quietly, and the target folder is not even created.
  UnzipFileTo("c:\\d\\nothing.zftmp", "c:\\t", &name);
  EXPECT_FALSE(LocalExists("c/t"));
}

TEST_F(FileZipTest, NotAnArchiveAndTruncatedArchive) {
  vcl::TStringStream other("{EB71174D-FD89-468E-B932-42A8286CC74X}rest");
  try {
    TFileUnZip unzip(other);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "此文件不是一个压缩文件");
  }
  // An input shorter than the id must raise in the constructor too, not be compared past its end.
  vcl::TStringStream tiny("{EB71");
  EXPECT_THROW(TFileUnZip{tiny}, Exception);
  // The entry promises 10 bytes but only 5 follow, which shows up during extraction, not in the
  // constructor.
  std::string content = std::string("\0size=10;count=1\0", 17) + "fn=\\a;ab=;sz=10;dir=false" + '\0' + "short";
  vcl::TStringStream archive(Craft(content));
  TFileUnZip unzip(archive);
  EXPECT_THROW(unzip.ExtractAll("c:\\t", nullptr), vcl::EReadError);
  // This entry has no sz field, so the amount of data to read is unknown and extraction has to
  // raise.
  std::string badSize = std::string("\0size=1;count=1\0", 16) + "fn=\\a;ab=;dir=false" + '\0';
  vcl::TStringStream bad(Craft(badSize));
  TFileUnZip badUnzip(bad);
  EXPECT_THROW(badUnzip.ExtractAll("c:\\t2", nullptr), Exception);
}

TEST_F(FileZipTest, InflatingStopsAtTheLimit) {
  // Four MiB of zeros pack into a few KiB.
  const std::string zeros(4 << 20, '\0');
  const std::string packed =
      Craft(std::string("\0size=4194304;count=1\0", 22) + "fn=\\z.bin;ab=;sz=4194304;dir=false" +
            '\0' + zeros);
  // Confirms that the input really is small, so the limit tested below acts on inflated bytes and
  // not on the archive's size.
  ASSERT_LT(packed.size(), 64u << 10);
  {
    vcl::TStringStream archive(packed);
    // The limit of 1 MiB is a quarter of the entry, so the exception comes while the file is being
    // written.
    TFileUnZip unzip(archive, 1 << 20);
    try {
      unzip.ExtractAll("c:\\small", nullptr);
      ADD_FAILURE() << "inflated past the limit";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), kInflateLimitMessage);
    }
    EXPECT_FALSE(LocalExists("c/small/z.bin")) << "the cut file is removed";
  }
  // The same bytes unpack in full under the default limit, which proves that the archive itself is
  // valid.
  vcl::TStringStream archive(packed);
  TFileUnZip unzip(archive);
  unzip.ExtractAll("c:\\whole", nullptr);
  EXPECT_EQ(fs::file_size(root() + "/c/whole/z.bin"), zeros.size());
  // A text that never ends stops at its own limit.
  vcl::TStringStream endless(Craft(std::string(kMaxUnzipTextBytes + 1, 'h')));
  try {
    TFileUnZip never(endless);
    ADD_FAILURE() << "endless header taken";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), kInflateLimitMessage);
  }
}

TEST_F(FileZipTest, SizeBeyond32BitsRaises) {
  fs::create_directories(root() + "/c/big");
  std::string big = root() + "/c/big/huge.bin";
  { std::ofstream(big, std::ios::binary); }
  // truncate extends the file without writing data. Its size is 2^32 + 10, which would look like
  // 10 if cut to 32 bits.
  if (truncate(big.c_str(), (int64_t(1) << 32) + 10) != 0) GTEST_SKIP() << "no sparse files";
  for (const char* n : {"/c/big/half1.bin", "/c/big/half2.bin"}) {
    { std::ofstream(root() + n, std::ios::binary); }
    ASSERT_EQ(truncate((root() + n).c_str(), int64_t(3) << 30), 0);
  }
  vcl::TStringStream out;
  TFileZip zip(out);
  EXPECT_THROW(zip.AddFile("c:\\big\\huge.bin", ""), Exception);
  // One file of 3 GiB is 3221225472 bytes and still fits below 2^32, but a second one brings the
  // sum to 6442450944.
  zip.AddFile("c:\\big\\half1.bin", "a");
  EXPECT_EQ(zip.TotalSize(), uint32_t(3) << 30);
  EXPECT_THROW(zip.AddFile("c:\\big\\half2.bin", "b"), Exception) << "the total overflows";
  // The refused files leave the count untouched, so a failed AddFile does not half-register an
  // entry.
  EXPECT_EQ(zip.Count(), 1u);
}

TEST_F(FileZipTest, ProgressAndCancel) {
  WriteLocal("c/p/1.txt", "1");
  WriteLocal("c/p/2.txt", "2");
  vcl::TStringStream out;
  {
    TFileZip zip(out);
    zip.AddFile("c:\\p\\1.txt", "");
    zip.AddFile("c:\\p\\2.txt", "");
    Ref<testing::FakeProgress> progress = MakeRef<testing::FakeProgress>();
    zip.Progress = progress;
    zip.Save();
    // Progress advances by one per file, not per byte, and each file writes one log line.
    EXPECT_EQ(progress->max[0], 2);
    EXPECT_EQ(progress->position[0], 2);
    EXPECT_EQ(progress->logs.size(), 2u);
  }
  out.SetPosition(0);
  TFileUnZip unzip(out);
  Ref<testing::FakeProgress> progress = MakeRef<testing::FakeProgress>();
  // The fake cancels at the second check, after the first file is done and before the second is
  // created.
  progress->cancelAtCheck = 2;
  unzip.Progress = progress;
  try {
    unzip.ExtractAll("c:\\q", nullptr);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_TRUE(IsCancel(e));
  }
  EXPECT_EQ(ReadLocal("c/q/1.txt"), "1") << "what was extracted before stays";
  EXPECT_FALSE(LocalExists("c/q/2.txt"));
}

}  // namespace
}  // namespace tw::core
