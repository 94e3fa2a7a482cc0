#include "platform/zip/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <functional>

#include "support/temp_root.h"
#include "support/zip_entry_patch.h"

namespace zipfile {
namespace {

class ZipTest : public tw::testing::TempRootTest {
 protected:
  bool ExistsLocal(const std::string& relative) const {
    return std::filesystem::exists(root() + "/" + relative);
  }
};

TEST_F(ZipTest, FilesAndBytesComeBackUnderTheirNames) {
  std::string binary("a\0b\xff\r\n", 6);
  WriteLocal("c/src/data.bin", binary);
  ZipWriter writer("c:\\out\\pack.zip");
  writer.AddFile("dir\\data.bin", "c:\\src\\data.bin");
  writer.AddBytes("请求.txt", "line1\r\nline2\r\n");
  writer.Close();
  EXPECT_FALSE(ExistsLocal("c/out/pack.zip.part"));

  ZipReader reader("c:\\out\\pack.zip");
  ASSERT_EQ(reader.Count(), 2);
  EXPECT_EQ(reader.Name(0), "dir/data.bin");
  EXPECT_EQ(reader.Name(1), "请求.txt");
  EXPECT_EQ(reader.Read(0), binary);
  EXPECT_EQ(reader.Read(1), "line1\r\nline2\r\n");

  ZipReader inMemory(ZipReader::FromBytes{}, ReadLocal("c/out/pack.zip"), "memory");
  ASSERT_EQ(inMemory.Count(), 2);
  EXPECT_EQ(inMemory.Read(0), binary);
  EXPECT_THROW(ZipReader(ZipReader::FromBytes{}, "not a zip", "memory"), ZipError);

  std::vector<std::string> written = reader.ExtractAll("c:\\unpacked");
  EXPECT_EQ(written.size(), 2u);
  EXPECT_EQ(ReadLocal("c/unpacked/dir/data.bin"), binary);
  // Local paths are UTF-8, the stored name GBK.
  EXPECT_EQ(ReadLocal(reinterpret_cast<const char*>(u8"c/unpacked/请求.txt")), "line1\r\nline2\r\n");
}

TEST_F(ZipTest, EveryCompressionLevelReadsBackTheSameBytes) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "cl=JB->A" + std::to_string(i) + ";bbq=202401--\r\n";
  size_t sizes[2] = {};
  for (int level : {1, 9}) {
    ZipWriter writer("c:\\out\\level.zip");
    writer.CompressionLevel = level;
    writer.AddBytes("lines.txt", text);
    writer.Close();
    ZipReader reader("c:\\out\\level.zip");
    EXPECT_EQ(reader.Read(0), text) << level;
    sizes[level == 9] = ReadLocal("c/out/level.zip").size();
  }
  EXPECT_LT(sizes[1], text.size() / 4);
  EXPECT_LE(sizes[1], sizes[0]);
}

TEST_F(ZipTest, AnArchiveWithoutEntriesIsStillAnArchive) {
  ZipWriter writer("c:\\out\\empty.zip");
  writer.Close();
  EXPECT_EQ(ZipReader("c:\\out\\empty.zip").Count(), 0);
}

TEST_F(ZipTest, AFailedWriteKeepsTheOlderArchive) {
  WriteLocal("c/out/pack.zip", "older");
  ZipWriter writer("c:\\out\\pack.zip");
  EXPECT_THROW(writer.AddFile("x", "c:\\missing.bin"), ZipError);
  writer.AddBytes("a", "b");
  // A folder where the temporary file must go makes the write fail.
  std::filesystem::create_directories(root() + "/c/out/pack.zip.part/x");
  EXPECT_THROW(writer.Close(), ZipError);
  EXPECT_EQ(ReadLocal("c/out/pack.zip"), "older");
}

TEST_F(ZipTest, NoArchiveAndDamagedArchivesAreRefused) {
  EXPECT_THROW(ZipReader("c:\\nothing.zip"), ZipError);
  WriteLocal("c/text.zip", "this is not a zip archive at all");
  EXPECT_THROW(ZipReader("c:\\text.zip"), ZipError);
  // The reason in the system's own words, for its messages.
  try {
    ZipReader reader("c:\\text.zip");
    ADD_FAILURE() << "opened";
  } catch (const ZipError& e) {
    EXPECT_EQ(e.Reason(), "不是zip格式的文件") << e.what();
  }
}

TEST_F(ZipTest, NamesThatLeaveTheFolderWriteNothing) {
  for (const char* bad : {"../escape.txt", "/etc/escape.txt", "a/../../escape.txt", "c:\\x.txt"}) {
    ZipWriter writer("c:\\bad.zip");
    writer.AddBytes("good.txt", "fine");
    writer.AddBytes(bad, "evil");
    writer.Close();
    ZipReader reader("c:\\bad.zip");
    EXPECT_THROW(reader.ExtractAll("c:\\target"), ZipError) << bad;
    EXPECT_FALSE(ExistsLocal("c/target/good.txt")) << bad;
    EXPECT_FALSE(ExistsLocal("c/escape.txt")) << bad;
    EXPECT_FALSE(ExistsLocal("escape.txt")) << bad;
  }
}

// Many entries that inflate well (or one read many times) cannot pass the reader's total.
TEST_F(ZipTest, TheReadersTotalBoundsEveryEntryTogether) {
  ZipWriter writer("c:\\many.zip");
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) writer.AddBytes(name, std::string(4000, '\0'));
  writer.Close();
  EXPECT_EQ(ZipReader::kMaxTotalBytes, size_t{0x7fffffff});

  ZipReader whole("c:\\many.zip");
  whole.SetTotalLimit(10000);
  EXPECT_THROW(whole.ExtractAll("c:\\out"), ZipError);
  EXPECT_FALSE(ExistsLocal("c/out/a.bin"));  // refused before anything is written

  ZipReader reads("c:\\many.zip");
  reads.SetTotalLimit(10000);
  EXPECT_EQ(reads.Read(0).size(), 4000u);
  EXPECT_EQ(reads.Read(0).size(), 4000u);
  EXPECT_THROW(reads.Read(1), ZipError);  // 12000 bytes in all

  ZipReader enough("c:\\many.zip");
  enough.SetTotalLimit(12000);
  EXPECT_EQ(enough.ExtractAll("c:\\out").size(), 3u);
}

// A few hundred bytes that would give megabytes: a method other than deflate packs a long run
// of zeros in almost nothing. The archive's size bounds what its reads may give.
TEST_F(ZipTest, ASmallArchiveCannotGiveMoreThanDeflateCould) {
  const std::string path = root() + "/c/bomb.zip";
  std::filesystem::create_directories(root() + "/c");
  const std::string zeros(8 << 20, '\0');
  int code = 0;
  zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  for (const char* name : {"a.bin", "b.bin"}) {
    zip_source_t* source = zip_source_buffer(archive, zeros.data(), zeros.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name, source, 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_BZIP2, 9), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
  const size_t size = ReadLocal("c/bomb.zip").size();
  ASSERT_LT(size * ZipReader::kMaxInflateRatio, zeros.size());

  EXPECT_THROW(ZipReader("c:\\bomb.zip").ExtractAll("c:\\out"), ZipError);
  EXPECT_FALSE(ExistsLocal("c/out/a.bin"));
  ZipReader reads(ZipReader::FromBytes{}, ReadLocal("c/bomb.zip"), "memory");
  EXPECT_THROW(reads.Read(0), ZipError);
  // What deflate could give is still read.
  ZipWriter writer("c:\\zeros.zip");
  writer.AddBytes("a.bin", zeros);
  writer.Close();
  EXPECT_EQ(ZipReader("c:\\zeros.zip").Read(0), zeros);
}

// An entry whose bytes are not of the size or the CRC the directory states is refused by name,
// on every road that reads it (a read from a file, from memory, an extraction), and a size
// larger than the bytes commits no memory for what never arrives.
TEST_F(ZipTest, AnEntryOfAnotherSizeOrCrcIsRefusedByName) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "row " + std::to_string(i) + "\n";
  ZipWriter writer("c:\\good.zip");
  writer.AddBytes("first.txt", "fine");
  writer.AddBytes("dir/second.txt", text);
  writer.Close();
  const std::string good = ReadLocal("c/good.zip");
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* says;
    const char* reason;  // in the system's own words
  } cases[] = {
      {"smaller", [](std::string& a) { tw::testing::SetZipEntrySize(a, "dir/second.txt", 1); }, "size differs",
       "大小与目录不符（文件已损坏）"},
      {"larger", [](std::string& a) { tw::testing::SetZipEntrySize(a, "dir/second.txt", 16u << 20); }, "size differs",
       "大小与目录不符（文件已损坏）"},
      {"crc", [](std::string& a) { tw::testing::FlipZipEntryCrc(a, "dir/second.txt"); }, "CRC", "CRC校验错误（文件已损坏）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = good;
    c.damage(damaged);
    WriteLocal("c/damaged.zip", damaged);
    ZipReader reader("c:\\damaged.zip");
    EXPECT_EQ(reader.Read(0), "fine");
    for (const ZipReader* r : {&reader, new ZipReader(ZipReader::FromBytes{}, damaged, "memory")}) {
      try {
        r->Read(1);
        ADD_FAILURE() << "read";
      } catch (const ZipError& e) {
        EXPECT_NE(std::string(e.what()).find(std::string("dir/second.txt: ") + c.says), std::string::npos) << e.what();
        EXPECT_EQ(e.Reason(), std::string("dir/second.txt: ") + c.reason);
      }
      if (r != &reader) delete r;
    }
    EXPECT_THROW(ZipReader("c:\\damaged.zip").ExtractAll("c:\\out"), ZipError);
    EXPECT_FALSE(ExistsLocal("c/out/dir/second.txt"));
    EXPECT_FALSE(ExistsLocal("c/out/first.txt"));  // nothing of a damaged archive is written
  }
}

}  // namespace
}  // namespace zipfile
