/*
 * Makes data packages from a filled fake task and loads them into a second one, then compares
 * values, attachments, notes and questions. The source is adjusted before the package is made and
 * the target before it is loaded, so each side can differ from the other in structure, period or
 * type. Refused packages are checked against a snapshot of the target taken beforehand. The two
 * tasks live in separate folders, and a new target is made wherever an earlier load would hide a
 * missing write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/exception.h"
#include "core/fake_progress.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "core/work_folders.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "server/packages/data_package_format.h"
#include "server/packages/data_package_loader.h"
#include "server/packages/data_package_maker.h"
#include "server/packages/fake_task.h"
#include "server/packages/plugin_package_loader.h"
#include "support/disk_stand_in.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::server {
namespace {

using testing::FakeRow;
using testing::FakeTask;
using testing::FakeUnits;
using testing::MakeFixtureTask;

// The names hold a blank and, in the second unit, an equals sign, both of which have a meaning in
// the package's attribute lists.
const model::TBbh kUnit1{"0101", "第一 分厂", "0", "01", 0};
const model::TBbh kUnit2{"0102", "第二=分厂", "0", "01", 0};
// The content includes a closing cell tag and line breaks, so a reader that looked for the tag
// instead of counting the length would stop too early. It is 33 bytes long.
const std::string kAttachment = "PK\x03\x04 attachment \r\n</cell>\r\n bytes";

class DataPackageTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // The source is made with data and the target without.
    source = MakeFixtureTask("c:\\src", true);
    target = MakeFixtureTask("c:\\dst", false);
    WriteLocal("c/src/files/my plan.doc", kAttachment);
    core::ForceDir("c:\\pk");
    testing::FakeData& a = source->Report("A").data;
    ASSERT_TRUE(a.seekBbh(source->bbq, "0101", "0"));
    // The same attachment is reached in two ways: ATT holds name and kind as pairs, FILE1 holds a
    // path below the task's folder.
    a.setStringByName("ATT", "filename=my plan.doc;kind=doc");
    a.setStringByName("FILE1", "files\\my plan.doc");
  }
  void TearDown() override {
    // The providers capture locals of their tests by reference, so none may stay installed after
    // the test.
    win::SetAnswerProvider(nullptr);
    TempRootTest::TearDown();
  }

  // Makes a package of the given units from the source task.
  void Make(const std::string& file, std::vector<model::TBbh> units, bool zip = true) {
    TRpMakeDataPackage maker;
    maker.Task = core::Ref<model::ITask>(source.get());
    // The units are handed over as an iterator, and every call makes a new one from the list, as
    // it makes a new maker.
    maker.Units = core::Ref<core::IIterator>(new FakeUnits(std::move(units)));
    maker.Zip = zip;
    maker.SaveToFile(file);
  }
  void Load(const std::string& file) {
    TRpLoadDataPackage loader;
    loader.Task = core::Ref<model::ITask>(target.get());
    loader.LoadFromFile(file);
  }
  // Cell values and row tags of every report, the detail field left out.
  static std::vector<std::string> Values(FakeTask& task) {
    std::vector<std::string> out;
    for (auto& r : task.reports)
      for (const FakeRow& row : r->data.rows) {
        std::string text = r->name + "|" + row.bbq + "|" + row.id + "|" + row.type;
        for (const std::string& v : row.values) text += "|" + v;
        for (const char* f : {"SHTAG", "ISHJ", "USERNAME", "UPID"}) {
          text += std::string("|") + f + "=" + row.Get(f);
        }
        // Only the first character of OPTION is compared; the rest is left out of the text.
        text += "|OPTION1=" + row.Get("OPTION").substr(0, 1);
        out.push_back(text);
      }
    return out;
  }

  std::unique_ptr<FakeTask> source, target;
};

TEST_F(DataPackageTest, APackageLoadsIntoAFreshTaskWithTheSameValues) {
  // The first two files are compressed and the third is plain text. Load is not told which, so it
  // has to recognise the form from the content.
  for (const char* file : {"c:\\pk\\d.NDT", "c:\\pk\\d.SDT", "c:\\pk\\plain.NDT"}) {
    // Without a new target, the later rounds would compare values the first one had loaded.
    target = MakeFixtureTask("c:\\dst", false);
    Make(file, {kUnit1, kUnit2}, std::string(file).find("plain") == std::string::npos);
    Load(file);
    EXPECT_EQ(Values(*target), Values(*source)) << file;
    testing::FakeData& a = target->Report("A").data;
    ASSERT_TRUE(a.seekBbh(target->bbq, "0101", "0"));
    // The sender's path under files is replaced by the place where the loader put the content.
    EXPECT_EQ(a.getStringByName("FILE1"), "data\\temp\\my plan.doc") << file;
    EXPECT_EQ(a.getStringByName("ATT"), "filename=my plan.doc;kind=doc") << file;
    EXPECT_EQ(ReadLocal("c/dst/data/temp/my plan.doc"), kAttachment) << file;
    EXPECT_EQ(target->Report("A").contextCells["ATT"]->getProperty("cellfilelength"),
              std::to_string(kAttachment.size()));
    // The file is removed so that the next round's check can only pass if that load wrote it
    // again.
    vcl::DeleteFile("c:\\dst\\data\\temp\\my plan.doc");
  }
}

// A package made into a temporary file of the program (one it sends, then removes) is written whole
// without waiting for the disk: the next start removes such a file unread. One made into any other
// file reaches the disk, bytes and name, before it counts as made.
TEST_F(DataPackageTest, APackageIsWholeAndOnTheDiskUnlessItIsATemporaryFileOfTheProgram) {
  for (const auto& [file, synced] : {std::pair{core::getTempFileName(".tmp"), false},
                                     std::pair{std::string("c:\\pk\\kept.NDT"), true}}) {
    SCOPED_TRACE(file);
    target = MakeFixtureTask("c:\\dst", false);
    tw::testing::DiskStandIn disk(root());
    Make(file, {kUnit1, kUnit2});
    // For the kept file exactly one sync of the file and one of its folder are expected, for the
    // temporary one neither.
    EXPECT_EQ(disk.fileSyncs.load(), synced ? 1 : 0);
    EXPECT_EQ(disk.folderSyncs.load(), synced ? 1 : 0);
    Load(file);
    EXPECT_EQ(Values(*target), Values(*source));
    vcl::DeleteFile("c:\\dst\\data\\temp\\my plan.doc");
  }
}

// A file that travels on its own still gets its place in the temporary data folder, where its
// download puts it; the sender's path means nothing here.
TEST_F(DataPackageTest, AFileCellWithoutContentPointsAtItsPlaceInTheDataFolder) {
  // One byte more than 1 MB makes the attachment large enough to be left out when
  // KeepAllFilesInPackage is false.
  WriteLocal("c/src/files/my plan.doc", std::string(1024 * 1024 + 1, 'a'));
  TRpMakeDataPackage maker;
  maker.Task = core::Ref<model::ITask>(source.get());
  maker.Units = core::Ref<core::IIterator>(new FakeUnits({kUnit1}));
  maker.KeepAllFilesInPackage = false;
  maker.SaveToFile("c:\\pk\\separate.NDT");
  Load("c:\\pk\\separate.NDT");
  testing::FakeData& a = target->Report("A").data;
  ASSERT_TRUE(a.seekBbh(target->bbq, "0101", "0"));
  EXPECT_EQ(a.getStringByName("ATT"), "filename=my plan.doc;kind=doc");
  EXPECT_EQ(a.getStringByName("FILE1"), "data\\temp\\my plan.doc");
  // The cells already name the place, but the load itself creates no file there.
  EXPECT_FALSE(vcl::FileExists("c:\\dst\\data\\temp\\my plan.doc"));
}

// Archived file content is unpacked while the package is checked: damaged content refuses the
// package before any unit is written.
TEST_F(DataPackageTest, ArchivedFileContentIsCheckedBeforeAnythingIsWritten) {
  // Only the target expects archived content here, while the source writes the bytes as they are.
  // Unpacking them fails, just as it would with a damaged archive.
  target->Report("A").contextCells["ATT"]->properties["zip"] = "true";
  Make("c:\\pk\\damaged.NDT", {kUnit1, kUnit2});
  auto before = target->Snapshot();
  TRpLoadDataPackage loader;
  loader.Task = core::Ref<model::ITask>(target.get());
  EXPECT_NE(tw::testing::RaisedMessage([&] { loader.LoadFromFile("c:\\pk\\damaged.NDT"); }), "");
  EXPECT_EQ(target->Snapshot(), before);

  // Whole archived content loads and is unpacked into the data folder.
  source->Report("A").contextCells["ATT"]->properties["zip"] = "true";
  Make("c:\\pk\\archived.NDT", {kUnit1});
  TRpLoadDataPackage whole;
  whole.Task = core::Ref<model::ITask>(target.get());
  whole.LoadFromFile("c:\\pk\\archived.NDT");
  EXPECT_EQ(ReadLocal("c/dst/data/temp/my plan.doc"), kAttachment);
}

TEST_F(DataPackageTest, ThePlainTextCarriesTheHeadStructureAndEscapedValues) {
  // The package is written uncompressed so that its text can be searched.
  Make("c:\\pk\\plain.NDT", {kUnit1}, false);
  std::string text = ReadLocal("c/pk/plain.NDT");
  for (const char* expected : {
           "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nversion=3.0\r\nformat=txt\r\n"
           "guid=G-5\r\nmajorVersion=2\r\nuserid=0101\r\nusername=第一 分厂\r\nupid=01\r\n"
           "caption=月报\r\nbbq=202601\r\nbbhcount=0\r\n</head>\r\n<structure>\r\n",
           "<report name=A type=basic>\r\nhash=h1\r\ncells=V1/N/12/1,V2/I/6/2,V3/C/20/3,V4/D/8/4,"
           "MEMO/M/0/5,ATT/A/0/6,V5/N/12/7\r\n</report>\r\n",
           "<user id=0101 name=\"第一 分厂\" bbq=202601 type=0 upid=01 shtag=1 shtag2=1>\r\n",
           "<report name=A type=basic shtag=1>\r\n1234.5678,-7,行一\\r\\n行二\\t制表\\\\斜,20260131,,,,\r\n",
           "<report name=XXB type=xxb shtag=1>\r\n\"名称,\"\"0101\"\"\",12.5,\r\n",
           "<cell name=ATT length=33 filename=\"my plan.doc\" kind=doc hascontent=true>\r\n",
           "<report name=P type=planar>\r\n\"项目\\u200,x\",1.25,0,0,o0\r\n",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(DataPackageTest, AMismatchedStructureLoadsByCellName) {
  Make("c:\\pk\\d.NDT", {kUnit1});
  testing::FakeReport& a = target->Report("A");
  // The hash tells the loader that the structures differ.
  a.hash = "h2";
  // V3 moves from the third place to the second. Going by position would give it V2's -7.
  a.cells.erase(a.cells.begin() + 1);             // V2 removed
  a.AddCell("NEW", 'N', 10, 99);                  // a cell the package lacks
  Load("c:\\pk\\d.NDT");
  ASSERT_TRUE(a.data.seekBbh(target->bbq, "0101", "0"));
  EXPECT_EQ(a.data.getStringByName("V1"), "1234.5678");
  EXPECT_EQ(a.data.getStringByName("V3"), "行一\r\n行二\t制表\\斜");  // did not shift
  // A cell the package lacks is empty in a newly loaded record.
  EXPECT_EQ(a.data.getStringByName("NEW"), "");
}

TEST_F(DataPackageTest, RefusedPackagesChangeNothingAndSayWhy) {
  // The plain text serves the cases that change or cut a readable place; the compressed file below
  // serves those that damage the packed bytes.
  Make("c:\\pk\\d.NDT", {kUnit1, kUnit2}, false);
  std::string whole = ReadLocal("c/pk/d.NDT");
  Make("c:\\pk\\z.NDT", {kUnit1, kUnit2}, true);
  std::string zipped = ReadLocal("c/pk/z.NDT");
  // A target that already holds other data, so that a change would show.
  target = MakeFixtureTask("c:\\dst", true);
  auto before = target->Snapshot();

  // Each case changes one thing in a good package, so the message can be tied to that change.
  struct Case {
    std::string name, bytes;
    const char* message;
  } cases[] = {
      {"cut in a row", whole.substr(0, whole.find("项目\\u201")), kPackageNotWholeMessage},
      {"cut in a file cell", whole.substr(0, whole.find("attachment")), kPackageNotWholeMessage},
      {"cut before the end", whole.substr(0, whole.size() - 9), kPackageNotWholeMessage},
      {"cut compressed", zipped.substr(0, zipped.size() - 40), kPackageNotWholeMessage},
      {"damaged compressed", zipped.substr(0, zipped.size() - 60) + std::string(60, 'x'), kPackageNotWholeMessage},
      {"data without head", "<data>\r\n</data>\r\n", kBadPackageMessage},
      {"wrong version", std::string(whole).replace(whole.find("version=3.0"), 11, "version=2.0"), "数据包版本不正确!"},
      {"bad report type", std::string(whole).replace(whole.find("<report name=P type=planar>"), 27, "<report name=P type=basic>"), "report type not match!"},
      {"unit without id", std::string(whole).replace(whole.find("<user id=0102"), 13, "<user id="), "数据包中有单位代码为空或者报表期为空的数据"},
      {"file outside its folder", std::string(whole).replace(whole.find("filename=\"my plan.doc\""), 22, "filename=..\\x.doc"), kBadPackageMessage},
  };
  for (const Case& c : cases) {
    WriteLocal("c/pk/bad.NDT", c.bytes);
    // Each case gets its own loader, so nothing read from the previous file can affect the next.
    TRpLoadDataPackage loader;
    loader.Task = core::Ref<model::ITask>(target.get());
    EXPECT_EQ(tw::testing::RaisedMessage([&] { loader.LoadFromFile("c:\\pk\\bad.NDT"); }), c.message) << c.name;
    // The comparison covers the whole target, so a refusal that came only after the first unit was
    // written would show.
    EXPECT_EQ(target->Snapshot(), before) << c.name;
    EXPECT_FALSE(vcl::FileExists("c:\\x.doc"));
  }

  // The information table cannot be left out.
  target->Report("XXB").hash = "h9";
  TRpLoadDataPackage loader;
  loader.Task = core::Ref<model::ITask>(target.get());
  // An answer of 0 leaves the report out. For XXB that is not accepted, and the load ends with an
  // error instead of going on without it.
  loader.OnStructureQuestion = [](const std::string&, const std::string&, int* answer) { *answer = 0; };
  EXPECT_EQ(tw::testing::RaisedMessage([&] { loader.LoadFromFile("c:\\pk\\d.NDT"); }), "信息表必须导入!");
  EXPECT_EQ(target->Snapshot(), before);
}

TEST_F(DataPackageTest, AForeignHeadBeforeTheDataIsSkipped) {
  Make("c:\\pk\\d.NDT", {kUnit1}, false);
  std::string whole = ReadLocal("c/pk/d.NDT");
  // Starting at the data tag drops the package's own head and its structure section. The rows then
  // have to load without a list of cells from the sender.
  std::string data = whole.substr(whole.find("<data>"));
  WriteLocal("c/pk/foreign.NDT", "<head>\r\nID={00000000-0000-0000-0000-000000000000}\r\n</head>\r\n" + data);
  Load("c:\\pk\\foreign.NDT");
  testing::FakeData& a = target->Report("A").data;
  ASSERT_TRUE(a.seekBbh(target->bbq, "0101", "0"));
  EXPECT_EQ(a.getStringByName("V1"), "1234.5678");
}

TEST_F(DataPackageTest, ThePlugInLoaderTakesOnlyTheCurrentUnitOfTheRightTask) {
  Make("c:\\pk\\d.NDT", {kUnit1, kUnit2});
  std::vector<std::string> asked;
  int answer = win::IDNO;
  win::SetAnswerProvider([&](win::Question& q) {
    // Questions are collected by text, and the answer is read when the question comes, so the test
    // can change it between loads.
    asked.push_back(q.text);
    return answer;
  });
  // Another guid makes the package belong to a different task, which the loader asks about first.
  target->guid = "G-OTHER";
  auto before = target->Snapshot();
  {
    TRpPlugInDataPackageLoader loader(core::Ref<model::ITask>(target.get()), nullptr);
    EXPECT_THROW(loader.LoadFromFile("c:\\pk\\d.NDT", nullptr), core::Exception);
  }
  // Answering No raises an exception and leaves the target as it was.
  EXPECT_EQ(target->Snapshot(), before);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "读入的数据包与当前的报表任务不匹配！您需要强行导入吗？");

  answer = win::IDYES;
  // The list is emptied so that the count below covers the second load alone.
  asked.clear();
  TRpPlugInDataPackageLoader loader(core::Ref<model::ITask>(target.get()), nullptr);
  loader.LoadFromFile("c:\\pk\\d.NDT", nullptr);
  EXPECT_EQ(asked.size(), 2u);  // the task, then "not the current unit" once
  EXPECT_EQ(asked.back(), "数据无法读入:数据包不是当前报表户！");
  EXPECT_TRUE(target->Report("A").data.seekBbh(target->bbq, "0101", "0"));
  // Yes to the first question forces the package in but does not widen the choice of units: 0102
  // stays out.
  EXPECT_FALSE(target->Report("A").data.seekBbh(target->bbq, "0102", "0"));
  // The information table comes first in the list, before the reports that follow it.
  EXPECT_EQ(loader.LoadedReportNames(), (std::vector<std::string>{"XXB", "A", "P"}));
}

TEST_F(DataPackageTest, MatchByIdOnlyLoadsAnotherTypeIntoTheCurrentUnit) {
  // Both the information row and the report row get type 9, so that the package holds unit 0101
  // under a type the target's current unit does not have.
  source->Report("XXB").data.rows[0].type = "9";
  source->Report("A").data.rows[0].type = "9";
  Make("c:\\pk\\d.NDT", {{"0101", "", "9", "", 0}});
  target->bbq = "202602";  // another period: the loader asks
  std::vector<std::string> asked;
  win::SetAnswerProvider([&](win::Question& q) {
    asked.push_back(q.text);
    return win::IDYES;
  });
  TRpPlugInDataPackageLoader loader(core::Ref<model::ITask>(target.get()), nullptr);
  // With this set, the unit is matched by its id and the type 9 is not compared with the current
  // type 0.
  loader.MatchByIdOnly = true;
  loader.LoadFromFile("c:\\pk\\d.NDT", nullptr);
  // Only the period leads to a question; the differing type does not.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "数据包中的数据是202601期的，不是当前期202602期的数据，您确定要将数据装入到202602期吗?");
  testing::FakeData& a = target->Report("A").data;
  // The record is stored under the current period and type, 202602 and 0, not under the package's
  // 202601 and 9.
  ASSERT_TRUE(a.seekBbh("202602", "0101", "0"));
  EXPECT_EQ(a.getStringByName("V1"), "1234.5678");
}

TEST_F(DataPackageTest, TheMakerChecksTextLengthsAndCleansValues) {
  testing::FakeData& a = source->Report("A").data;
  ASSERT_TRUE(a.seekBbh(source->bbq, "0101", "0"));
  // V3 holds at most 20 bytes: 20 pass and 21 are refused. A lone first byte of a two-byte
  // character at the end is dropped, leaving 19. The text "ErR" in the number cell V1 is written
  // as an empty value.
  struct Case {
    std::string v3, v1;
    const char* message;
    const char* written;
  } cases[] = {
      {std::string(20, 'x'), "ErR", "", "<report name=A type=basic shtag=1>\r\n,-7,xxxxxxxxxxxxxxxxxxxx,"},
      {std::string(19, 'x') + "\xb1", "1", "", ",-7,xxxxxxxxxxxxxxxxxxx,"},
      {std::string(21, 'x'), "1", "在读取0101户的A表的V3表元的数据时，发现它的长度大于20个字符", ""},
  };
  for (const Case& c : cases) {
    a.setStringByName("V3", c.v3);
    a.setStringByName("V1", c.v1);
    // An empty message means the package was made without an exception.
    EXPECT_EQ(tw::testing::RaisedMessage([&] { Make("c:\\pk\\t.NDT", {kUnit1}, false); }), c.message) << c.v3;
    if (*c.written) {
      EXPECT_NE(ReadLocal("c/pk/t.NDT").find(c.written), std::string::npos) << c.v3;
    }
  }
  // No record matches unit 0999. A package without data is an error, and no file is left for it.
  EXPECT_EQ(tw::testing::RaisedMessage([&] { Make("c:\\pk\\none.NDT", {{"0999", "", "0", "", 0}}); }),
            "没有数据被打包!");
  EXPECT_FALSE(vcl::FileExists("c:\\pk\\none.NDT"));
}

// A text longer than the loading task's cell keeps (GBK bytes: a Chinese character takes two)
// loads cut on a whole character, with a line naming the cell, the text and what was kept; one
// at the limit loads whole.
TEST_F(DataPackageTest, ATextLongerThanTheCellKeepsLoadsCutOnAWholeCharacterAndIsNoted) {
  // With the sender's limit at 40 bytes the maker accepts these texts, so it is the loader that
  // meets the shorter limit of 20.
  source->Report("A").cells[2].dataLen = 40;  // V3: the sender's cell is longer
  testing::FakeData& a = source->Report("A").data;
  ASSERT_TRUE(a.seekBbh(source->bbq, "0101", "0"));
  // Ten characters take 20 bytes and fit. Eleven take 22 and lose the last one. With the leading
  // "a" ten characters make 21 bytes, and nine remain, 19 bytes in all, because the twentieth
  // would be half a character.
  struct Case {
    std::string value, kept;
  } cases[] = {
      {"一二三四五六七八九十", "一二三四五六七八九十"},
      {"十九八七六五四三二一一", "十九八七六五四三二一"},
      {"a十九八七六五四三二一", "a十九八七六五四三二"},  // 21 bytes: the last character would be cut in two
  };
  for (const Case& c : cases) {
    a.setStringByName("V3", c.value);
    Make("c:\\pk\\long.NDT", {kUnit1}, false);
    target = MakeFixtureTask("c:\\dst", false);
    auto progress = core::Ref<core::testing::FakeProgress>(new core::testing::FakeProgress);
    TRpLoadDataPackage loader;
    loader.Task = core::Ref<model::ITask>(target.get());
    loader.Progress = core::Ref<core::IProgress>(progress);
    loader.LoadFromFile("c:\\pk\\long.NDT");
    testing::FakeData& loaded = target->Report("A").data;
    ASSERT_TRUE(loaded.seekBbh(target->bbq, "0101", "0"));
    EXPECT_EQ(loaded.getStringByName("V3"), c.kept) << c.value;
    const bool whole = c.value == c.kept;
    const std::string note =
        "单位0101:表元:A->V3的值:" + c.value + "不合法,超过表元定义的长度!只保存了:" + c.kept;
    // The note goes both to the loader's list and to the progress log, once in each, and a text
    // that fits leaves none.
    EXPECT_EQ(loader.Notes(), whole ? std::vector<std::string>{} : std::vector<std::string>{note}) << c.value;
    EXPECT_EQ(std::count(progress->logs.begin(), progress->logs.end(), note), whole ? 0 : 1)
        << ::testing::PrintToString(progress->logs);
  }
}

// A report changed since its package was made: every value goes to the cell of its data id (a
// cell renamed or moved is followed), and every value that cannot go there (its cell gone, or of
// another type) is noted with its cell and why; cells the package does not name keep their
// values. A package made before ids were written goes by name.
TEST_F(DataPackageTest, AChangedReportGetsEachValueInTheCellOfItsIdOrANote) {
  testing::FakeData& sent = source->Report("A").data;
  ASSERT_TRUE(sent.seekBbh(source->bbq, "0101", "0"));
  // V1 and V5 are both number cells, and with different values an exchange between them becomes
  // visible.
  sent.setStringByName("V5", "99");
  Make("c:\\pk\\d.NDT", {kUnit1}, false);
  // The same package as one made before ids were written: "name/type/length" entries.
  std::string older = ReadLocal("c/pk/d.NDT");
  ASSERT_NE(older.find("cells="), std::string::npos);
  // The loop goes through the cells line of every report; starting the next search one character
  // further on keeps it from finding the same line again.
  for (size_t cells = older.find("cells="); cells != std::string::npos; cells = older.find("cells=", cells + 1)) {
    const size_t end = older.find("\r\n", cells);
    const std::string line = older.substr(cells, end - cells);
    std::string withoutIds;
    for (size_t from = 0; from < line.size();) {
      // The last entry has no comma behind it, so the end of the line is taken instead and the
      // loop ends after it.
      const size_t comma = std::min(line.find(',', from), line.size());
      const std::string entry = line.substr(from, comma - from);
      // Cutting at the last slash removes the id: V1/N/12/1 becomes V1/N/12. The first entry still
      // has "cells=" in front, which is kept.
      withoutIds += (from ? "," : "") + entry.substr(0, entry.rfind('/'));
      from = comma + 1;
    }
    older.replace(cells, end - cells, withoutIds);
  }
  WriteLocal("c/pk/older.NDT", older);
  const std::string v3 = "行一\r\n行二\t制表\\斜";
  using Change = std::function<void(testing::FakeTask&)>;
  // Looks the cell up by its present name, so after a rename it is found only under the new one.
  auto cell = [](testing::FakeTask& t, const char* name) -> model::TRpDataCellInfo& {
    testing::FakeReport& a = t.Report("A");
    return a.cells[a.IndexOf(name)];
  };
  struct Case {
    const char* name;
    const char* package;
    Change change;
    std::vector<std::pair<std::string, std::string>> values;  // A's cells after the load
    std::vector<std::string> notes;
    // False is needed for the swapped ids: a package that carries no ids cannot show that
    // difference, so the structures count as equal.
    bool asked = true;  // the structure question comes
  } cases[] = {
      {"cells renamed and moved", "c:\\pk\\d.NDT",
       [&](testing::FakeTask& t) {
         // Names change places while the ids stay. The value sent as V1 therefore ends up in the
         // cell now called V5, and 99 in the one called V1.
         std::swap(cell(t, "V1").name, cell(t, "V5").name);
         // The id is unchanged, so -7 follows the cell to its new name.
         cell(t, "V2").name = "W2";
       },
       {{"V5", "1234.5678"}, {"V1", "99"}, {"W2", "-7"}, {"V3", v3}},
       {}},
      {"a cell's id changed", "c:\\pk\\d.NDT",
       [&](testing::FakeTask& t) { cell(t, "V2").id += 100; },
       {{"V1", "1234.5678"}, {"V2", "old"}, {"V5", "99"}},
       {"单位0101:表元:A->V2的值:-7没有装入,当前报表中没有这个表元!"}},
      {"types changed", "c:\\pk\\d.NDT",
       [&](testing::FakeTask& t) {
         // The cell becomes a text long enough for the figure, so the changed type is the only
         // reason left for not loading it.
         cell(t, "V1").dataType = 'C';  // a figure is no text
         cell(t, "V1").dataLen = 20;
         cell(t, "V3").dataType = 'N';  // a text is no number
         cell(t, "V4").dataType = 'I';  // nor is a date
       },
       {{"V1", "old"}, {"V3", "old"}, {"V4", "old"}, {"V2", "-7"}},
       {"单位0101:表元:A->V1的值:1234.5678没有装入,表元的类型已由N改为C!",
        "单位0101:表元:A->V3的值:" + v3 + "没有装入,表元的类型已由C改为N!",
        "单位0101:表元:A->V4的值:20260131没有装入,表元的类型已由D改为I!"}},
      {"a cell removed and one added", "c:\\pk\\d.NDT",
       [](testing::FakeTask& t) {
         auto& cells = t.Report("A").cells;
         // The cells behind V2 move up by one place, yet V3 and V5 still receive their own values.
         cells.erase(cells.begin() + 1);  // V2
         t.Report("A").AddCell("NEW", 'N', 10, 99);
       },
       {{"V1", "1234.5678"}, {"V3", v3}, {"NEW", "old"}, {"V5", "99"}},
       {"单位0101:表元:A->V2的值:-7没有装入,当前报表中没有这个表元!"}},
      {"a package without ids, ids swapped", "c:\\pk\\older.NDT",
       [&](testing::FakeTask& t) { std::swap(cell(t, "V1").id, cell(t, "V5").id); },
       {{"V1", "1234.5678"}, {"V5", "99"}, {"V2", "-7"}},
       {},
       false},
      {"a package without ids, a number's cell now a text", "c:\\pk\\older.NDT",
       [&](testing::FakeTask& t) {
         cell(t, "V5").dataType = 'C';
         cell(t, "V5").dataLen = 20;
       },
       {{"V1", "1234.5678"}, {"V5", "old"}},
       {"单位0101:表元:A->V5的值:99没有装入,表元的类型已由N改为C!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target = MakeFixtureTask("c:\\dst", false);
    c.change(*target);
    testing::FakeData& a = target->Report("A").data;
    a.addBbh(target->bbq, "0101", "0", "");
    // Every cell starts with "old", so a cell the load left alone can be told from one it emptied.
    for (int k = 0; k < target->Report("A").getDataCellCount(); ++k) a.setStringByIndex(k, "old");
    TRpLoadDataPackage loader;
    loader.Task = core::Ref<model::ITask>(target.get());
    std::vector<std::string> asked;
    // The handler records the report and leaves the answer as it is, so the load goes on with the
    // default.
    loader.OnStructureQuestion = [&](const std::string& report, const std::string&, int*) { asked.push_back(report); };
    loader.LoadFromFile(c.package);
    EXPECT_EQ(asked, c.asked ? std::vector<std::string>{"A"} : std::vector<std::string>{});
    ASSERT_TRUE(a.seekBbh(target->bbq, "0101", "0"));
    for (const auto& [name, value] : c.values) EXPECT_EQ(a.getStringByName(name), value) << name;
    // The whole list is compared, so an extra note fails the case as well as a missing one.
    EXPECT_EQ(loader.Notes(), c.notes);
  }
}

// A package that names a cell twice loads the first value into it and notes the second, on a
// fixed report and on a list report's rows.
TEST_F(DataPackageTest, ACellThePackageNamesTwiceTakesTheFirstValueAndTheSecondIsNoted) {
  testing::FakeData& sent = source->Report("A").data;
  ASSERT_TRUE(sent.seekBbh(source->bbq, "0101", "0"));
  sent.setStringByName("V5", "99");
  // Named as V1 and known by its id.
  testing::FakeReport& a = source->Report("A");
  // The id is copied before the name is changed, because the lookup of V5 needs the old name.
  a.cells[a.IndexOf("V5")].id = a.cells[a.IndexOf("V1")].id;
  a.cells[a.IndexOf("V5")].name = "V1";
  testing::FakeReport& p = source->Report("P");
  // The rows are copied from the source for comparison with what arrives; only those of unit 0101
  // go into the package.
  const std::vector<std::vector<std::string>> rows = [&] {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : p.data.rows)
      if (row.id == "0101") out.push_back(row.values);
    return out;
  }();
  // The second column of the list report now has the name and id of the first, so each row names
  // that cell twice.
  p.cells[1].name = p.cells[0].name;
  p.cells[1].id = p.cells[0].id;
  Make("c:\\pk\\d.NDT", {kUnit1});
  TRpLoadDataPackage loader;
  loader.Task = core::Ref<model::ITask>(target.get());
  loader.LoadFromFile("c:\\pk\\d.NDT");
  testing::FakeData& got = target->Report("A").data;
  ASSERT_TRUE(got.seekBbh(target->bbq, "0101", "0"));
  EXPECT_EQ(got.getStringByName("V1"), "1234.5678");
  // No entry of the package names V5 any more, so the target's cell stays empty.
  EXPECT_EQ(got.getStringByName("V5"), "");
  const std::string twice = "没有装入,数据包中这个表元出现了两次!";
  ASSERT_FALSE(loader.Notes().empty());
  EXPECT_EQ(loader.Notes()[0], "单位0101:表元:A->V1的值:99" + twice);
  int rowNotes = 0;
  // Only notes on the list report's first cell that end with the "twice" reason are counted; other
  // notes do not disturb the count.
  for (const std::string& note : loader.Notes())
    if (note.find("P->" + p.cells[0].name) != std::string::npos && note.ends_with(twice)) ++rowNotes;
  testing::FakeReport& q = target->Report("P");
  ASSERT_EQ(q.data.rows.size(), rows.size());
  int written = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(q.data.rows[r].values[0], rows[r][0]);
    EXPECT_EQ(q.data.rows[r].values[1], "");
    // An empty second value loses nothing and is not noted, so only the filled ones are counted.
    written += !rows[r][1].empty();
  }
  // Without at least one filled value, the comparison below would hold with zero on both sides.
  EXPECT_GT(written, 0);
  EXPECT_EQ(rowNotes, written);
}

// Rows of a variable-length report go by data id as well: its cells renamed cross nothing.
TEST_F(DataPackageTest, RowsOfAChangedReportGoByDataId) {
  Make("c:\\pk\\d.NDT", {kUnit1}, false);
  testing::FakeReport& p = target->Report("P");
  // The names alone are exchanged and the ids stay where they are. Matching by name would put
  // 201.25 into the first column.
  std::swap(p.cells[0].name, p.cells[1].name);
  Load("c:\\pk\\d.NDT");
  ASSERT_EQ(p.data.rows.size(), 3u);
  EXPECT_EQ(p.data.rows[2].values, (std::vector<std::string>{"项目 2,x", "201.25"}));
}

// The plug-in asks before it loads a report whose structure changed: Yes loads it (a cell
// renamed takes its value), No leaves it out with a note, Cancel ends the load before anything is
// written.
TEST_F(DataPackageTest, ThePlugInAsksBeforeLoadingAChangedReport) {
  Make("c:\\pk\\d.NDT", {kUnit1});
  // The id stays, so the value can still be placed once the user agrees.
  target->Report("A").cells[target->Report("A").IndexOf("V1")].name = "W1";
  // The question quotes the caption, not the report's name A.
  target->Report("A").caption = "资产负债表";
  std::vector<std::string> asked;
  int answer = win::IDCANCEL;
  win::SetAnswerProvider([&](win::Question& q) {
    asked.push_back(q.text);
    return answer;
  });
  auto before = target->Snapshot();
  // The order matters: Cancel writes nothing and No leaves report A without a record, so both
  // checks need a target into which Yes has not yet loaded it.
  for (int given : {win::IDCANCEL, win::IDNO, win::IDYES}) {
    SCOPED_TRACE(given);
    answer = given;
    asked.clear();
    TRpPlugInDataPackageLoader loader(core::Ref<model::ITask>(target.get()), nullptr);
    const std::string raised = tw::testing::RaisedMessage([&] { loader.LoadFromFile("c:\\pk\\d.NDT", nullptr); });
    ASSERT_EQ(asked.size(), 1u);
    // Only the first line of the question is compared; the rest is cut off at the line break.
    EXPECT_EQ(asked[0].substr(0, asked[0].find("\r\n")), "数据包中“资产负债表”的结构与当前任务中的报表不同。");
    testing::FakeData& a = target->Report("A").data;
    if (given == win::IDCANCEL) {
      EXPECT_EQ(raised, "cancel");
      EXPECT_EQ(target->Snapshot(), before);
    } else if (given == win::IDNO) {
      EXPECT_EQ(raised, "");
      EXPECT_FALSE(a.seekBbh(target->bbq, "0101", "0"));
      // Leaving the report out is no error, but the loader records that its data was not loaded.
      EXPECT_EQ(loader.Reader().Notes(), std::vector<std::string>{"数据包中A表的结构与当前报表不同,该表的数据没有装入!"});
    } else {
      EXPECT_EQ(raised, "");
      ASSERT_TRUE(a.seekBbh(target->bbq, "0101", "0"));
      EXPECT_EQ(a.getStringByName("W1"), "1234.5678");
      EXPECT_TRUE(loader.Reader().Notes().empty());
    }
  }
}

TEST_F(DataPackageTest, ACancelledOrRefusedSaveKeepsTheOlderPackage) {
  WriteLocal("c/pk/keep.NDT", "older");
  auto progress = core::Ref<core::testing::FakeProgress>(new core::testing::FakeProgress);
  // The cancel takes effect at the second check, when the save has already started.
  progress->cancelAtCheck = 2;
  TRpMakeDataPackage maker;
  maker.Task = core::Ref<model::ITask>(source.get());
  maker.Units = core::Ref<core::IIterator>(new FakeUnits({kUnit1, kUnit2}));
  maker.Progress = core::Ref<core::IProgress>(progress);
  EXPECT_EQ(tw::testing::RaisedMessage([&] { maker.SaveToFile("c:\\pk\\keep.NDT"); }), "cancel");

  TRpMakeDataPackage audited;
  audited.Task = core::Ref<model::ITask>(source.get());
  audited.Units = core::Ref<core::IIterator>(new FakeUnits({kUnit1, kUnit2}));
  // The save stops at the second unit, after the first one has passed, so it too fails partway.
  audited.AuditMode = 0;  // unit 0102's information row is not marked audited
  EXPECT_EQ(tw::testing::RaisedMessage([&] { audited.SaveToFile("c:\\pk\\keep.NDT"); }),
            "用户：0102(第二=分厂)的数据没有通过审核，上报中止！");
  // Both failed saves were aimed at this file, and its old content has to survive them.
  EXPECT_EQ(ReadLocal("c/pk/keep.NDT"), "older");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(root() + "/c/pk")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no half-written package beside it
}

TEST_F(DataPackageTest, LargeAttachmentsTravelSeparatelyWhenAsked) {
  // 1048577 bytes, one more than 1 MB, is the size the package text shows below.
  WriteLocal("c/src/files/my plan.doc", std::string(1024 * 1024 + 1, 'a'));
  for (bool keepAll : {true, false}) {
    TRpMakeDataPackage maker;
    maker.Task = core::Ref<model::ITask>(source.get());
    maker.Units = core::Ref<core::IIterator>(new FakeUnits({kUnit1}));
    maker.Zip = false;
    maker.KeepAllFilesInPackage = keepAll;
    maker.SaveToFile("c:\\pk\\big.NDT");
    std::vector<std::string> separate;
    // The list of files to send separately is asked for after the save, which is what decides on
    // them.
    maker.GetSeparateCellFiles(&separate);
    std::string text = ReadLocal("c/pk/big.NDT");
    if (keepAll) {
      EXPECT_TRUE(separate.empty());
      EXPECT_NE(text.find("length=1048577 filename=\"my plan.doc\" kind=doc hascontent=true"), std::string::npos);
    } else {
      ASSERT_EQ(separate.size(), 1u);
      // The entry gives the name to store the file under and the task as guid and major version
      // joined by a dot, here G-5.2.
      EXPECT_NE(separate[0].find("to_fn=my plan.doc"), std::string::npos) << separate[0];
      EXPECT_NE(separate[0].find("taskid=G-5.2"), std::string::npos) << separate[0];
      // The cell is still listed in the package, but its body is empty and the mark says that the
      // content comes by another way.
      EXPECT_NE(text.find("hascontent=false>\r\n</cell>"), std::string::npos);
    }
  }
}

TEST_F(DataPackageTest, TheCounterShowsEveryUnitUpToAHundredThenEveryEleventh) {
  auto progress = core::Ref<core::testing::FakeProgress>(new core::testing::FakeProgress);
  TBbhCounter counter("已经导出%d户");
  counter.SetProgress(core::Ref<core::IProgress>(progress));
  // The first 100 calls each show a state. After that one in eleven does, at 111 and 122; the next
  // would be 133, so 130 calls give 102 states.
  for (int i = 0; i < 130; ++i) counter.Increment(true);
  ASSERT_EQ(progress->states.size(), 102u);
  EXPECT_EQ(progress->states[99], "已经导出100户");
  EXPECT_EQ(progress->states[100], "已经导出111户");
  EXPECT_EQ(progress->states[101], "已经导出122户");
}

TEST_F(DataPackageTest, TheHeadReadsIntoAMap) {
  Make("c:\\pk\\d.SDT", {kUnit1});
  core::TStringMap map("\r\n", "=");
  // Only the head is read into the map, here from a compressed file.
  TRpLoadDataPackage::ReadHeadToMap("c:\\pk\\d.SDT", &map);
  // The head writes its keys in lower case; the lookup finds them with other capitals.
  EXPECT_EQ(map.getValueDef("Guid", ""), "G-5");
  EXPECT_EQ(map.getValueDef("UserName", ""), "第一 分厂");
  EXPECT_EQ(map.getValueDef("Bbq", ""), "202601");
  // This file begins with the data section and has no head to read.
  WriteLocal("c/pk/nohead.NDT", "<data>\r\n<data>\r\n");
  EXPECT_EQ(tw::testing::RaisedMessage([&] { TRpLoadDataPackage::ReadHeadToMap("c:\\pk\\nohead.NDT", &map); }),
            kBadPackageMessage);
  // A file that cannot be read: named, with the reason, never taken for a malformed package.
  const std::string unread = tw::testing::RaisedMessage([&] { TRpLoadDataPackage::ReadHeadToMap("c:\\pk\\gone.NDT", &map); });
  EXPECT_NE(unread.find("gone.NDT"), std::string::npos) << unread;
  EXPECT_NE(unread, kBadPackageMessage);
}

TEST(DataPackageInflateTest, DataThatInflatesPastTheLimitIsRefused) {
  // A megabyte of one repeated letter packs into very few bytes, so the size of the packed data
  // says little about the size that comes out.
  std::string packed = DeflatePackageBytes(std::string(1 << 20, 'a'));
  // The limit itself is still allowed: 1048576 bytes pass with a limit of 1048576 and fail with
  // one byte less.
  EXPECT_EQ(InflatePackageBytes(packed, 1 << 20).size(), size_t(1) << 20);
  EXPECT_THROW(InflatePackageBytes(packed, (1 << 20) - 1), core::Exception);
  EXPECT_THROW(InflatePackageBytes(packed, 1000), core::Exception);
}

}  // namespace
}  // namespace tw::server
