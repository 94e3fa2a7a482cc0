/*
 * Drives TOleFile through attachment records: the word OLEFILE and a space, a 16-character header
 * length, header lines giving the file's name and length, then its bytes. The fixture answers the
 * folder callback with c:\cells\R1 inside a temporary root, so a successful load leaves a local
 * copy that ReadLocal can check, and Save turns that copy back into a record. Malformed records
 * must raise and leave an earlier copy and its name alone, while zero-length records and missing
 * copies pass silently.
 */
#include "model/defs/ole_file.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "platform/text/encoding.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_stream.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

class OleFileTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    file.SetFolderCallback([this] {
      ++folderAsks;
      return std::string("c:\\cells\\R1");
    });
  }
  // A record with the given header (its length field computed) and file bytes.
  static std::string Record(const std::string& header, const std::string& bytes) {
    // For a.txt with no bytes the header is 14 + 2 + 9 = 25 characters, so the length field holds
    // "25" and 14 spaces.
    return "OLEFILE " + Field16(std::to_string(header.size())) + header + bytes;
  }
  static std::string Field16(std::string text) {
    text.resize(16, ' ');
    return text;
  }
  std::string Save() {
    vcl::TStringStream out("");
    file.SaveToStream(out);
    return out.DataString();
  }
  void Load(const std::string& record) {
    vcl::TStringStream in(record);
    file.LoadFromStream(in);
  }

  TOleFile file;
  int folderAsks = 0;
};

TEST_F(OleFileTest, RecordsRoundTripByteForByte) {
  // The explicit length keeps the bytes after the embedded NUL, which construction from a plain
  // literal would drop.
  const std::string binary("a\r\nb\0c\xFF", 7);
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"a.txt", ""},
                                    {"数据.bin", binary},
                                    {"big.dat", std::string(100000, 'x')}}) {
    SCOPED_TRACE(tw::testing::ShowGbk(name));
    const std::string record =
        Record("filename=" + name + "\r\nfilelen=" + std::to_string(bytes.size()), bytes);
    Load(record);
    EXPECT_EQ(file.GetFileName(), name);
    EXPECT_EQ(ReadLocal(text::GbkToUtf8("c/cells/R1/" + name)), bytes);
    // Equality pins the written header too: filename before filelen, one CRLF between them, none
    // at the end, and spaces padding the length field.
    EXPECT_EQ(Save(), record);
  }
  // Three loads ask the callback once, so the first answer is kept for the later ones.
  EXPECT_EQ(folderAsks, 1);
}

TEST_F(OleFileTest, AttachmentWithoutLocalCopyWritesNothing) {
  EXPECT_EQ(Save(), "");
  // A name alone is not enough: with no file under it, saving writes nothing, not even a
  // zero-length record, and the display text is the upload prompt.
  file.SetFileName("gone.txt");
  EXPECT_TRUE(file.IsFileMissing());
  EXPECT_EQ(Save(), "");
  EXPECT_GBK_EQ(file.DisplayText(), "双击上传附件");
}

TEST_F(OleFileTest, ZeroLengthRecordSetsNothing) {
  Load("OLEFILE " + Field16("0"));
  EXPECT_EQ(file.GetFileName(), "");
  // A length field that is not a number counts as zero instead of raising.
  Load("OLEFILE " + Field16("x"));
  EXPECT_EQ(file.GetFileName(), "");
}

TEST_F(OleFileTest, ReadingReplacesTheLocalCopyAndAHeaderWithoutLengthTakesTheRest) {
  Load(Record("filename=a.txt\r\nfilelen=3", "old"));
  Load(Record("filename=a.txt", "new bytes"));
  EXPECT_EQ(ReadLocal("c/cells/R1/a.txt"), "new bytes");
}

TEST_F(OleFileTest, BadRecordsRaiseAndKeepTheOldCopy) {
  Load(Record("filename=a.txt\r\nfilelen=3", "old"));
  struct Row {
    std::string record;
    const char* message;  // nullptr: the stream's read error
  };
  // The rows cover a wrong tag, a cut tag, a cut length field, 5 bytes where filelen promises 10,
  // a negative length, and names that hold a path or are absent.
  for (const Row& r : {Row{"OLEFILX " + Field16("5"), "不是合法的OLEFILE格式!"},
                       Row{"OLE", nullptr},
                       Row{"OLEFILE 12", nullptr},
                       Row{Record("filename=a.txt\r\nfilelen=10", "short"), nullptr},
                       Row{Record("filename=a.txt\r\nfilelen=-1", ""), "不是合法的OLEFILE格式!"},
                       Row{Record("filename=..\\..\\evil.txt\r\nfilelen=1", "x"),
                           "不合法的附件文件名:..\\..\\evil.txt"},
                       Row{Record("filename=sub\\a.txt\r\nfilelen=1", "x"),
                           "不合法的附件文件名:sub\\a.txt"},
                       Row{Record("filelen=1", "x"), "不合法的附件文件名:"}}) {
    SCOPED_TRACE(tw::testing::ShowGbk(r.record));
    try {
      Load(r.record);
      ADD_FAILURE() << "accepted";
    } catch (const vcl::EReadError&) {
      EXPECT_EQ(r.message, nullptr);
    } catch (const core::Exception& e) {
      // Fatal, because the next line uses the message as text and a row that expects a read error
      // has none.
      ASSERT_NE(r.message, nullptr) << e.what();
      EXPECT_GBK_EQ(e.what(), r.message);
    }
  }
  EXPECT_EQ(ReadLocal("c/cells/R1/a.txt"), "old");
  EXPECT_EQ(file.GetFileName(), "a.txt");
  // From c:\cells\R1 the two parent steps lead to c:\evil.txt, which is where that name would land
  // if it were followed.
  EXPECT_FALSE(vcl::FileExists("c:\\evil.txt"));
}

TEST_F(OleFileTest, NoFolderIsAnError) {
  TOleFile bare;
  vcl::TStringStream in(Record("filename=a.txt\r\nfilelen=1", "x"));
  try {
    bare.LoadFromStream(in);
    ADD_FAILURE();
  } catch (const core::Exception& e) {
    EXPECT_GBK_EQ(e.what(), "请设置文件路径");
  }
}

TEST_F(OleFileTest, AssignCopyAndDelete) {
  WriteLocal(text::GbkToUtf8("c/in/报告.doc"), "doc bytes");
  // A source that does not exist leaves the name empty and raises nothing.
  file.AssignFile("c:\\in\\missing.doc");
  EXPECT_EQ(file.GetFileName(), "");
  file.AssignFile("c:\\in\\报告.doc");
  EXPECT_GBK_EQ(file.GetFileName(), "报告.doc");
  EXPECT_FALSE(file.IsFileMissing());
  EXPECT_GBK_EQ(file.DisplayText(), "报告.doc");
  EXPECT_GBK_EQ(file.GetLocalPath(), "c:\\cells\\R1\\报告.doc");

  file.CopyTo("c:\\out\\deep\\copy.doc");
  EXPECT_EQ(ReadLocal("c/out/deep/copy.doc"), "doc bytes");
  // The path differs from the local one only in letter case, so both must count as one file;
  // opening the target for writing first would empty the source.
  file.CopyTo("C:\\CELLS\\r1\\报告.doc");  // the local copy itself
  EXPECT_EQ(ReadLocal(text::GbkToUtf8("c/cells/R1/报告.doc")), "doc bytes");

  file.DeleteLocalFile();
  EXPECT_EQ(file.GetFileName(), "");
  EXPECT_FALSE(vcl::FileExists("c:\\cells\\R1\\报告.doc"));
}

}  // namespace
}  // namespace tw::model
