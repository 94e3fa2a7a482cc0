// A back-up copy torn by a crash or a full disk (cut short, a byte of it changed) is never loaded
// nor sent: the program says so and names the copy, which stays as it was; the unit keeps the
// figures it opened with, and so does the server. Figures the server cannot read (its package cut
// on its disk) open with the reason, never as a blank unit she could type over and submit.
#include <gtest/gtest.h>

#include "apps/tallyweir/submission_crash_harness.h"
#include "platform/text/gbk.h"

namespace tw::testing::crash {
namespace {

TEST_F(SubmissionCrashTest, ATornCopyIsNeitherLoadedNorSentAndStaysAsItWas) {
  const std::string home = root() + "/home";
  const std::string zipped = root() + "/whole.NDT", plain = root() + "/plain.NDT";
  // The copies as the program makes them, of figures the server does not hold.
  ProgramRun maker(home, Start(true, {"SetCellValue rpt=JB;cell=A1;value=7", "makeDataPackage fn=" + zipped,
                                      "makeDataPackage fn=" + plain + ";needzip=false"}));
  ASSERT_FALSE(maker.Killed());
  const std::string zip = ReadAll(zipped), text = ReadAll(plain);
  ASSERT_NE(zip.find("format=zip"), std::string::npos);
  ASSERT_NE(text.find("</data>"), std::string::npos);
  std::string flipped = zip;
  flipped.back() = static_cast<char>(flipped.back() ^ 0x5a);
  const std::string headEnd = "</head>\r\n";
  const size_t body = zip.find(headEnd) + headEnd.size();
  const std::vector<std::pair<std::string, std::string>> torn{
      {"cut in its compressed body", zip.substr(0, body + (zip.size() - body) / 2)},
      {"cut in its checksum", zip.substr(0, zip.size() - 2)},
      {"a byte of its checksum changed", flipped},
      {"cut in its text", text.substr(0, text.size() / 2)},
      {"cut in its head", text.substr(0, text.find(headEnd))},
  };
  fs::create_directories(home + kUpload);
  for (const auto& [name, bytes] : torn) {
    SCOPED_TRACE(name);
    const std::string copy = home + kUpload + "/torn.NDT";
    {
      std::ofstream out(copy, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    ProgramRun run(home, Start(true, {"LoadDataPackage fn=" + copy, "GetCellValue rpt=JB;cell=A1", "SubmitData silent=true"}));
    ASSERT_FALSE(run.Killed());
    const std::vector<std::string> output = run.Output();
    bool said = false;
    for (const std::string& line : output)
      said = said || (line.find(U("数据包不完整或已损坏!")) != std::string::npos && line.find(U("文件保留在:")) != std::string::npos);
    EXPECT_TRUE(said);
    EXPECT_EQ(ResultOf(output, "GetCellValue rpt=JB;cell=A1"), "1");
    EXPECT_EQ(ReadAll(copy), bytes);
    // Nothing the copy holds reached the server: the unit's figures there are the seed's.
    ProgramRun reader(home + "-reader", Start(true, {"GetCellValue rpt=JB;cell=A1"}));
    ASSERT_FALSE(reader.Killed());
    EXPECT_EQ(ResultOf(reader.Output(), "GetCellValue rpt=JB;cell=A1"), "1");
  }
}

// The unit's package cut on the server's disk after it was stored, read when it came or indexed
// again at a start (its receipt naming the bytes it holds now): a fresh program opening the unit
// reads that the server cannot read them, no unit is open, and nothing she types is submitted.
TEST_F(SubmissionCrashTest, FiguresTheServerCannotReadOpenWithTheReasonNeverBlank) {
  std::string stored;
  for (const auto& e : fs::directory_iterator(serverRoot + "/received")) {
    const std::string bytes = e.is_regular_file() ? ReadAll(e.path().string()) : std::string();
    if (bytes.find("userid=U1\r\n") != std::string::npos && bytes.find("format=zip") != std::string::npos)
      stored = e.path().string();
  }
  ASSERT_FALSE(stored.empty());
  const std::string whole = ReadAll(stored), headEnd = "</head>\r\n";
  const std::string cut = whole.substr(0, whole.find(headEnd) + headEnd.size() + 12);
  {
    std::ofstream(stored, std::ios::binary | std::ios::trunc) << cut;
  }
  for (bool indexedAgain : {false, true}) {
    SCOPED_TRACE(indexedAgain ? "indexed again" : "read when it came");
    if (indexedAgain) {
      server.reset();
      const std::string name = fs::path(stored).filename().string();
      const std::string receipt = serverRoot + "/receipts/" + name.substr(0, name.find('-')) + ".txt";
      std::string lines = ReadAll(receipt);
      core::Md5Digest digest;
      core::Md5OfText(cut, digest);
      lines.replace(lines.find("md5=") + 4, 32, text::AnsiLowerCase(core::MD5DigestToHex(digest)));
      std::ofstream(receipt, std::ios::binary | std::ios::trunc) << lines;
      fs::remove(serverRoot + "/index.db");
      fs::remove(serverRoot + "/index.db-wal");
      server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
    }
    ProgramRun run(root() + (indexedAgain ? "/again" : "/first"),
                   Start(true, {"SetCellValue rpt=JB;cell=A1;value=9", "SubmitData silent=true"}));
    ASSERT_FALSE(run.Killed());
    const std::vector<std::string> output = run.Output();
    bool told = false;
    for (const std::string& line : output)
      told = told || (line.find(U("现在没有打开的单位")) != std::string::npos && line.find(U("无法读取")) != std::string::npos);
    EXPECT_TRUE(told) << ReadAll(run.outputFile);
    EXPECT_NE(ResultOf(output, "SubmitData silent=true"), "OK");
  }
  EXPECT_EQ(ReadAll(stored), cut);
}

}  // namespace
}  // namespace tw::testing::crash
