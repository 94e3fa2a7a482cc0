/*
 * Checks the reading of a balance package, a tagged text with one item per unit, and the handing
 * of one unit's data to a loader. Parse fills the collection with items, which are found by
 * period, unit and type. LoadUnitBalanceData reads a package file, picks the unit, writes its data
 * to a temporary file and runs a command naming that file. The recording host reads the file while
 * the command runs, because it is gone afterwards.
 */
#include "model/task/data/balance_package.h"

#include <gtest/gtest.h>

#include "core/commander.h"
#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/interfaced_object.h"
#include "core/key_value.h"
#include "core/work_folders.h"
#include "platform/vcl/file_utils.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

// Three items: a full one, one without metadata or "ds", and a second one for the first unit. The
// tag names are spelled as the parser expects them.
const char* const kPackage =
    "<dbc>\r\n"
    "<dbcItem bbq=2026---- bbh=001 btype=0 ds=SWPH taskid=T1>\r\n"
    "<dbcMeta>\r\n"
    "<surportedItems>\r\n"
    "<rpt name=B1>\r\n"
    "<calcexp>\r\n"
    "A1=B1+C1\r\n"
    "A2=B2\r\n"
    "</calcexp>\r\n"
    "<auditexp>\r\n"
    "A1>=0\r\n"
    "</auditexp>\r\n"
    "</rpt>\r\n"
    "<rpt name=B2>\r\n"
    "</rpt>\r\n"
    "</surportedItems>\r\n"
    "<unBalnceItems isAllOk=true>\r\n"
    "<rpt name=B3>\r\n"
    "<calcexp>\r\n"
    "X\r\n"
    "</calcexp>\r\n"
    "</rpt>\r\n"
    "</unBalnceItems>\r\n"
    "</dbcMeta>\r\n"
    "<ndtdata>\r\n"
    "first unit's data\r\n"
    "</ndtdata>\r\n"
    "</dbcItem>\r\n"
    "\r\n"
    "<dbcItem bbq=2026---- bbh=002 btype=9>\r\n"
    "<ndtdata>\r\n"
    "second\r\n"
    "</ndtdata>\r\n"
    "</dbcItem>\r\n"
    "<dbcItem bbq=2026---- bbh=001 btype=0>\r\n"
    "<ndtdata>\r\n"
    "again\r\n"
    "</ndtdata>\r\n"
    "</dbcItem>\r\n"
    "</dbc>\r\n";

TEST(BalancePackageTest, ReadsItemsMetadataAndData) {
  TUserBalanceDataS package;
  package.Parse(kPackage);
  // The repeated unit is kept as an item of its own.
  ASSERT_EQ(package.Count(), 3);
  const TUserBalanceData& first = package.Item(0);
  EXPECT_EQ(first.Key(), "2026----;001;0");
  EXPECT_EQ(first.Ds, "SWPH");
  EXPECT_EQ(first.TaskId, "T1");
  // The data keeps its last line break, whereas the expression texts below lose theirs.
  EXPECT_EQ(first.PackageData, "first unit's data\r\n");
  const TBalaceTaskInfo& supported = first.Meta.SupportedItems.Reports;
  ASSERT_EQ(supported.Count(), 2);
  EXPECT_EQ(supported.Item(0).CalcExp, "A1=B1+C1\r\nA2=B2");
  EXPECT_EQ(supported.Item(0).AuditExp, "A1>=0");
  // The name is found without regard to case; a report without a calcexp block has an empty text.
  EXPECT_EQ(supported.Find("b2")->CalcExp, "");
  EXPECT_TRUE(first.Meta.UnBalanceItems.IsAllOk);
  EXPECT_EQ(first.Meta.UnBalanceItems.Reports.Find("B3")->CalcExp, "X");
  EXPECT_EQ(package.Item(1).Ds, "");
  // Without metadata the flag is false.
  EXPECT_FALSE(package.Item(1).Meta.UnBalanceItems.IsAllOk);
}

TEST(BalancePackageTest, FindsTheFirstItemOfAUnit) {
  TUserBalanceDataS package;
  package.Parse(kPackage);
  // Items 0 and 2 both match; the earlier one wins.
  EXPECT_EQ(package.Find("2026----", "001", "0")->PackageData, "first unit's data\r\n");
  EXPECT_EQ(package.IndexOf("2026----", "002", "9"), 1);
  // Unit 002 exists with type 9, but all three parts have to match.
  EXPECT_EQ(package.IndexOf("2026----", "002", "0"), -1);
  EXPECT_EQ(package.Find("2025----", "001", "0"), nullptr);
}

TEST(BalancePackageTest, ABlockWithoutItsClosingTagStopsTheParse) {
  struct Case {
    // Appended after the closing </dbc>, so the three good items are read before the parse meets
    // the damaged one.
    std::string tail;
    std::string message;
  };
  const Case cases[] = {
      {"<dbcItem bbq=2027---- bbh=1 btype=0>\r\n<ndtdata>\r\nx\r\n</ndtdata>\r\n", "not find </dbcItem>!"},
      {"<dbcItem bbq=2027---- bbh=1 btype=0>\r\n<ndtdata>\r\nx\r\n</dbcItem>\r\n", "not find </ndtdata>!"},
      {"<dbcItem bbq=2027---- bbh=1 btype=0>\r\n<dbcMeta>\r\n<unBalnceItems>\r\n</dbcMeta>\r\n</dbcItem>\r\n",
       "not find </unBalnceItems>!"},
  };
  for (const Case& c : cases) {
    TUserBalanceDataS package;
    EXPECT_EQ(tw::testing::RaisedMessage([&] { package.Parse(std::string(kPackage) + c.tail); }), c.message);
    EXPECT_EQ(package.Count(), 3) << "the items read before stay";
  }
}

// Records the commands it runs and what the data file held when the command ran.
class RecordingHost : public core::TMyInterfacedObject, public core::ICommander {
 public:
  RecordingHost() : TMyInterfacedObject(true) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  void Execute(vcl::TObject*, const std::string& command, std::string& result) override {
    commands.push_back(command);
    // The parameters start after the first space: "LoadDataPackage fn=X;lockload=false" gives X.
    fileName = core::GetParam(command.substr(command.find(' ') + 1), "fn");
    // Read now, since LoadUnitBalanceData deletes the file once the command has returned.
    data = core::file2str(fileName);
    result = answer;
  }
  bool GetCommandState(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandVisible(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandChecked(vcl::TObject*, const std::string&) override { return false; }

  std::vector<std::string> commands;
  std::string fileName, data, answer = "OK";
};

class UnitBalanceDataTest : public tw::testing::TempRootTest {
 protected:
  static std::string Temp(const std::string& name) { return core::getTempPath() + name; }
};

TEST_F(UnitBalanceDataTest, TheUnitsDataGoesToTheLoaderThroughATemporaryFile) {
  core::str2file(kPackage, Temp("answer.dbc"));
  TUserBalanceDataS package;
  core::Ref<RecordingHost> host(new RecordingHost);
  LoadUnitBalanceData(package, Temp("answer.dbc"), "2026----", "002", "9", *host);
  ASSERT_EQ(host->commands.size(), 1u);
  EXPECT_EQ(host->commands[0], "LoadDataPackage fn=" + host->fileName + ";lockload=false");
  // Exactly the second item's data, without its tags.
  EXPECT_EQ(host->data, "second\r\n");
  EXPECT_FALSE(vcl::FileExists(host->fileName));
  EXPECT_EQ(package.Count(), 3);
}

TEST_F(UnitBalanceDataTest, AMissingUnitOrADamagedPackageLoadsNothing) {
  // The opening tag at the end has no closing one. Unit 001 stands before it, yet asking for that
  // unit still raises the parser's message and loads nothing.
  core::str2file(std::string(kPackage) + "<dbcItem bbq=1>\r\n", Temp("damaged.dbc"));
  core::str2file(kPackage, Temp("answer.dbc"));
  TUserBalanceDataS package;
  core::Ref<RecordingHost> host(new RecordingHost);
  EXPECT_EQ(tw::testing::RaisedMessage(
                [&] { LoadUnitBalanceData(package, Temp("answer.dbc"), "2026----", "003", "0", *host); }),
            kMsgBadBalancePackage);
  EXPECT_EQ(tw::testing::RaisedMessage(
                [&] { LoadUnitBalanceData(package, Temp("damaged.dbc"), "2026----", "001", "0", *host); }),
            "not find </dbcItem>!");
  // A missing file gives the same message as a unit that is not in the package.
  EXPECT_EQ(tw::testing::RaisedMessage(
                [&] { LoadUnitBalanceData(package, Temp("missing.dbc"), "2026----", "001", "0", *host); }),
            kMsgBadBalancePackage);
  // None of the three failures got as far as the loader.
  EXPECT_TRUE(host->commands.empty());
  // The loader reports failure through its result text; the part after "EXCEPTION " becomes the
  // message of the exception raised here.
  host->answer = "EXCEPTION 数据包格式错误";
  EXPECT_EQ(tw::testing::RaisedMessage(
                [&] { LoadUnitBalanceData(package, Temp("answer.dbc"), "2026----", "001", "0", *host); }),
            "数据包格式错误");
  // The temporary file is removed on failure as well.
  EXPECT_FALSE(vcl::FileExists(host->fileName));
}

}  // namespace
}  // namespace tw::model
