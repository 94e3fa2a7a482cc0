/*
 * Checks the memory, string and file streams against shared rules: reads and writes move one
 * common position, Read may return fewer bytes than asked, and ReadBuffer raises instead. The file
 * tests run in a temporary root whose c folder stands for drive C, so the same file is reached by
 * a GBK Windows path through the streams and by a local UTF-8 path through WriteLocal, ReadLocal
 * and stat. Where a test creates a file, WriteLocal runs first because it also makes the folder,
 * which fmCreate does not. The last test holds ReadFileBytes and TryReadFileBytes to a plain
 * lookup-then-open reader over a table of names.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_stream.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace vcl {
namespace {

TEST(MemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Position(), 5);
  EXPECT_EQ(m.Size(), 5);
  // With 5 bytes held, -2 from the end is position 3, so asking for 8 gets the 2 bytes left. The
  // zeros buf started with end the text for EXPECT_STREQ.
  m.Seek(-2, TSeekOrigin::soEnd);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_STREQ(buf, "lo");
  EXPECT_EQ(m.Read(buf, 8), 0);
  // Writing beyond the end leaves zeros in the gap.
  m.Seek(7, TSeekOrigin::soBeginning);
  m.WriteBuffer("!", 1);
  EXPECT_EQ(m.View(), std::string_view("hello\0\0!", 8));
  // Cutting below the position pulls it back to the new end, here from 8 to 3.
  m.SetSize(3);
  EXPECT_EQ(m.Position(), 3);
  EXPECT_EQ(m.View(), "hel");
  EXPECT_THROW(m.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  m.SetPosition(0);
  // 3 bytes are held and 4 are wanted: ReadBuffer raises where Read would return 3.
  EXPECT_THROW(m.ReadBuffer(buf, 4), EReadError);
}

TEST(StringStream, OverwriteKeepsTheTail) {
  TStringStream s("abcdef");
  s.Seek(2, TSeekOrigin::soBeginning);
  s.WriteString("XY");
  EXPECT_EQ(s.DataString(), "abXYef");
  // The write ended at 4, so this returns the last 2 bytes and leaves the position at 6, where the
  // next write extends the string.
  EXPECT_EQ(s.ReadString(10), "ef");
  s.WriteString("gh");
  EXPECT_EQ(s.DataString(), "abXYefgh");
}

TEST(Stream, CopyFromWholeSourceAndCount) {
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  TStringStream src(big);
  src.Seek(100, TSeekOrigin::soBeginning);
  TMemoryStream all;
  // A count of 0 means the whole source from its start, so the position 100 set above must not
  // shorten the copy. A count above 0 starts at the source's current position.
  EXPECT_EQ(all.CopyFrom(src, 0), 200000);
  EXPECT_EQ(all.View(), big);
  src.Seek(10, TSeekOrigin::soBeginning);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(src, 5), 5);
  EXPECT_EQ(part.View(), big.substr(10, 5));
  src.Seek(-3, TSeekOrigin::soEnd);
  // Only 3 of the 5 bytes are left, and a counted copy raises rather than stopping short.
  EXPECT_THROW(part.CopyFrom(src, 5), EReadError);
}

using FileStreamTest = tw::testing::TempRootTest;

TEST_F(FileStreamTest, CreateWriteReopenRead) {
  WriteLocal("c/dir/keep", "");
  {
    TFileStream f("c:\\dir\\文件.bin", fmCreate);
    f.WriteBuffer("0123456789", 10);
    EXPECT_EQ(f.Size(), 10);
    f.SetSize(4);
    EXPECT_EQ(f.Position(), 4);
  }
  EXPECT_TRUE(std::filesystem::exists(root() + "/c/dir/" + text::GbkToUtf8("文件.bin")));
  TFileStream r("C:\\DIR\\文件.bin", fmOpenRead | fmShareDenyWrite);
  char buf[16] = {};
  EXPECT_EQ(r.Read(buf, 16), 4);
  EXPECT_STREQ(buf, "0123");
  EXPECT_EQ(r.Seek(1, TSeekOrigin::soBeginning), 1);
  EXPECT_EQ(r.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "12");
  {
    // The inner scope closes w before the file is read back. Its 2 bytes land after the 4 that
    // SetSize kept.
    TFileStream w("c:\\dir\\文件.bin", fmOpenReadWrite);
    w.Seek(0, TSeekOrigin::soEnd);
    w.WriteBuffer("45", 2);
  }
  EXPECT_EQ(ReadFileBytes("c:\\dir\\文件.bin"), "012345");
}

// The stream may have fetched more from the file than it handed out, yet its position must count
// only the bytes handed out. The trace is: read 3 (at 3), write 3 (at 6), read "gh" (at 8), back 4
// (at 4), read "YZgh" (at 8), read 12000 (at 12008).
TEST_F(FileStreamTest, ReadAheadKeepsPositionsAndWritesExact) {
  WriteLocal("c/r/keep", "");
  std::string data(20000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  WriteFileBytes("c:\\r\\f.bin", data);
  TFileStream f("c:\\r\\f.bin", fmOpenReadWrite);
  char buf[16] = {};
  ASSERT_EQ(f.Read(buf, 3), 3);
  EXPECT_EQ(f.Position(), 3);
  f.WriteBuffer("XYZ", 3);  // lands right after the bytes handed out
  EXPECT_EQ(f.Position(), 6);
  ASSERT_EQ(f.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), data.substr(6, 2));
  f.Seek(-4, TSeekOrigin::soCurrent);
  ASSERT_EQ(f.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "YZ" + data.substr(6, 2));
  std::string big(12000, '\0');
  EXPECT_EQ(f.Read(big.data(), 12000), 12000);  // across the read-ahead and a direct read
  EXPECT_EQ(big, data.substr(8, 12000));
  EXPECT_EQ(f.Position(), 12008);
  // The new end lies 2 past the position, so the next read gives 2 bytes and the one after it 0,
  // whatever was read ahead before the cut.
  f.SetSize(12010);
  EXPECT_EQ(f.Read(buf, 16), 2);
  EXPECT_EQ(f.Read(buf, 16), 0);
  f.SetPosition(0);
  std::string all(20000, '\0');
  EXPECT_EQ(f.ReadAll(all.data(), 20000), 12010);
  EXPECT_EQ(all.substr(0, 8), "abcXYZgh");
}

TEST_F(FileStreamTest, OpenErrorsNameTheFile) {
  try {
    TFileStream f("c:\\nowhere\\x.txt", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open file \"c:\\nowhere\\x.txt\""),
              std::string::npos);
  }
  EXPECT_THROW(TFileStream("c:\\nowhere\\x.txt", fmCreate), EFCreateError);
  WriteLocal("c/d/f", "");
  EXPECT_THROW(TFileStream("c:\\d", fmOpenRead), EFOpenError);  // a folder is no file
}

TEST_F(FileStreamTest, WriteFileBytesReplacesWholeAndKeepsMode) {
  WriteLocal("c/a.txt", "old");
  std::string local = root() + "/c/a.txt";
  // The content is replaced through a new file, which would bring its own mode, so the 0640 set
  // here has to be carried over.
  ASSERT_EQ(chmod(local.c_str(), 0640), 0);
  WriteFileBytes("c:\\a.txt", "new content");
  EXPECT_EQ(ReadLocal("c/a.txt"), "new content");
  struct stat st;
  ASSERT_EQ(stat(local.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Only the file itself remains: the temporary file was renamed over it.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(root() + "/c")) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
  // A folder in the way is refused and stays.
  WriteLocal("c/sub/x", "");
  EXPECT_THROW(WriteFileBytes("c:\\sub", "x"), EFCreateError);
  // Preset so that the check below shows a failed read emptying the caller's string.
  std::string bytes = "x";
  EXPECT_FALSE(TryReadFileBytes("c:\\none", &bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(FileStreamTest, MemoryStreamFiles) {
  WriteLocal("c/m/keep", "");
  TMemoryStream m;
  m.WriteBuffer("\x01\x02\x00\x03", 4);
  m.SaveToFile("c:\\m\\数据.dat");
  TMemoryStream back;
  back.LoadFromFile("c:\\m\\数据.dat");
  EXPECT_EQ(back.View(), std::string_view("\x01\x02\x00\x03", 4));
  EXPECT_EQ(back.Position(), 0);
}


// A whole file read the way it was read before files were opened as written first: the path
// looked up (LocalPath), then opened; the bytes or the message ReadFileBytes raises.
std::string ReadThroughLookup(const std::string& name) {
  // A folder opens and passes fstat without an error, so errno then still holds what the lookup
  // left, or this 0, which is reported as EIO.
  errno = 0;
  int fd = ::open(text::LocalPath(name).c_str(), O_RDONLY | O_CLOEXEC);
  std::string bytes;
  int err = 0;
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      // What the lookup left in errno names the failure, as ReadFileBytes has it.
      err = errno ? errno : EIO;
    } else {
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
          err = errno;
          break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
      }
    }
    ::close(fd);
  } else {
    err = errno;
  }
  // The prefix keeps an empty file, "bytes:", apart from a failure, whose text is the exception's
  // message.
  if (err == 0) return "bytes:" + bytes;
  return "Cannot open file \"" + name + "\". " + std::strerror(err);
}

TEST_F(FileStreamTest, FilesReadAsTheyReadAfterALookup) {
  WriteLocal("c/f/a.txt", "as written");
  WriteLocal("c/f/Mixed.TXT", "mixed");
  WriteLocal("c/f/empty", "");
  WriteLocal("c/f/" + text::GbkToUtf8("文件.txt"), "gbk");
  WriteLocal("c/f/Sub/b.txt", "sub");
  // These two names differ only in case: an exact spelling must pick its own file, while "Two"
  // matches neither exactly and takes whichever the lookup chooses.
  WriteLocal("c/g/two", "lower");
  WriteLocal("c/g/TWO", "upper");
  const std::string f = root() + "/c/f/";
  ASSERT_EQ(symlink((f + "nowhere").c_str(), (f + "dangling").c_str()), 0);
  // A link to itself fails with a link-loop error, unlike the dangling link, which fails as a
  // missing file.
  ASSERT_EQ(symlink((f + "loop").c_str(), (f + "loop").c_str()), 0);
  ASSERT_EQ(symlink((f + "a.txt").c_str(), (f + "link").c_str()), 0);
  ASSERT_EQ(symlink((f + "Sub").c_str(), (f + "sublink").c_str()), 0);
  const std::string names[] = {
      "c:\\f\\a.txt", "C:\\F\\A.TXT", "c:/f/a.txt", "c:\\f\\mixed.txt", "c:\\f\\Mixed.TXT",
      "c:\\f\\empty", "c:\\f\\文件.txt", "c:\\f\\sub\\B.TXT", "c:\\f\\Sub\\b.txt",
      "c:\\g\\two", "c:\\g\\TWO", "c:\\g\\Two", "c:\\f\\none.txt", "c:\\nodir\\x",
      "c:\\f", "C:\\F", "c:\\f\\", "c:\\f\\Sub", "c:\\F\\sub", "c:\\f\\a.txt\\", "c:\\f\\a.txt\\x",
      "c:\\f\\dangling", "c:\\f\\loop", "c:\\f\\link", "c:\\f\\LINK", "c:\\f\\sublink\\b.txt",
      "c:\\f\\" + std::string(300, 'n'), "", "c:", "c:\\", "\\f\\a.txt", root() + "/c/f/a.txt",
      root() + "/C/F/A.TXT"};
  for (const std::string& name : names) {
    const std::string expected = ReadThroughLookup(name);
    std::string got;
    try {
      got = "bytes:" + ReadFileBytes(name);
    } catch (const EFOpenError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, expected) << name;
    std::string bytes = "old";
    EXPECT_EQ(TryReadFileBytes(name, &bytes), expected.rfind("bytes:", 0) == 0) << name;
    // On success the bytes must equal the reference; on failure the preset "old" must be gone,
    // leaving the bare prefix.
    EXPECT_EQ("bytes:" + bytes, expected.rfind("bytes:", 0) == 0 ? expected : "bytes:") << name;
  }
  // Spot checks of the table's reference.
  EXPECT_EQ(ReadFileBytes("C:\\F\\A.TXT"), "as written");
  EXPECT_EQ(ReadFileBytes("c:\\g\\TWO"), "upper");
  EXPECT_THROW(ReadFileBytes("c:\\f\\loop"), EFOpenError);
}

}  // namespace
}  // namespace vcl
