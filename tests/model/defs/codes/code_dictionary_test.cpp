/*
 * Exercises the dictionary that lists the code groups of a task's resource folder and loads a
 * group when it is first asked for. The fixture writes a small folder, installs a fake server
 * manager and then loads the folder. Groups named in a DCD file take a longer path: the dictionary
 * has the manager write a buffer file, loads the group from it and removes the file. The fake
 * records the requests, so the tests can tell how often the server was asked and with which
 * options.
 */
#include "model/defs/codes/code_dictionary.h"

#include <gtest/gtest.h>

#include <map>

#include "core/exception.h"
#include "core/interfaced_object.h"
#include "core/string_map.h"
#include "model/defs/codes/server_code_mgr.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_utils.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

// Stands in for the report server's code groups: lines per group and their style.
class FakeServerCodes : public core::TMyInterfacedObject, public IServerCodeMgr {
 public:
  FakeServerCodes() : core::TMyInterfacedObject(true) {}
  void SaveCodeGroupToFile(std::string_view groupName, std::string_view fileName, bool useCached,
                           const core::TStringMap& options) override {
    ++requests;
    lastUseCached = useCached;
    lastOptions = options.tostring();
    // An unknown group still gets a file, with nothing in it, which the dictionary then loads as
    // an empty group.
    const auto it = groups.find(std::string(groupName));
    vcl::WriteFileBytes(fileName, it == groups.end() ? "" : it->second.lines);
    // Noted here because the buffer file is gone again once the dictionary returns the group.
    bufferSeen = vcl::FileExists(fileName);
  }
  // New style goes with TAB-indented lines, old style with a first line of level widths. An
  // unknown group counts as old style.
  bool IsNewStyle(std::string_view groupName) override {
    const auto it = groups.find(std::string(groupName));
    return it != groups.end() && it->second.newStyle;
  }
  void ClearCache(std::string_view) override {}

  struct Group {
    std::string lines;
    bool newStyle = false;
  };
  // Keys match in exact case. A request for "units" still works because the dictionary passes on
  // the name as listed in the DCD file.
  std::map<std::string, Group> groups;
  int requests = 0;
  bool lastUseCached = false;
  bool bufferSeen = false;
  std::string lastOptions;
};

// The resource folder of a task: a level-width group, an indented one (also present as a
// level-width file), an options file and a list of server groups.
class CodeDictionaryTest : public tw::testing::TempRootTest {
 protected:
  // Paths written as c/task/... here are the ones the dictionary sees as c:\task\...
  void SetUp() override {
    TempRootTest::SetUp();
    WriteLocal("c/task/_Resource/REGION.COD",
               "2\t2\r\n1201\t和平区\r\n11\t北京市\r\n12\t天津市\r\n1101\t东城区\r\n");
    WriteLocal("c/task/_Resource/REGION.CO$", "code.topcodehzexp=top(@rpt)\r\n");
    WriteLocal("c/task/_Resource/Industry.ncd", "A\t农业\r\n\tA01\t种植\r\nB\t采矿\r\n");
    WriteLocal("c/task/_Resource/INDUSTRY.COD", "1\r\nZ\tnot used\r\n");
    // Each line is a set of key=value pairs. The line without a name adds no group, while
    // ..\escape is listed and refused only when it is asked for.
    WriteLocal("c/task/_Resource/server.DCD",
               "name=UNITS;style=new\r\nnote=no name\r\nname=..\\escape\r\nname=FLATS\r\n");
    WriteLocal("c/task/_Resource/UNITS.CO$", "code.topcodehzexp=top(@RPT,@cell)\r\n");
    WriteLocal("c/task/_Resource/sub/IGNORED.COD", "1\r\nx\r\n");
    fake = core::MakeRef<FakeServerCodes>();
    fake->groups["UNITS"] = {"U1\t总部\r\n\tU11\t分部\r\n", true};
    fake->groups["FLATS"] = {"2\r\nB2\tb\r\nA1\ta\r\n", false};
    dict.SetServerCodeMgr(fake);
    dict.LoadFolder("c:\\task\\_Resource");
  }

  core::Ref<FakeServerCodes> fake;
  TCodeDictionary dict;
};

TEST_F(CodeDictionaryTest, FolderListsEveryGroupOncePerSource) {
  EXPECT_EQ(dict.Folder(), "c:\\task\\_Resource\\");
  std::vector<std::string> names;
  for (int i = 0; i < dict.count(); ++i) names.push_back(dict.GetName(i));
  // The list is sorted and leaves out the subfolder. INDUSTRY and Industry both stay, as they come
  // from two files, though a lookup by either name finds one group.
  EXPECT_EQ(names, (std::vector<std::string>{"..\\escape", "FLATS", "INDUSTRY", "Industry",
                                             "REGION", "UNITS"}));
  EXPECT_EQ(dict.GetCodebyi(dict.count()), nullptr);
  EXPECT_TRUE(dict.HasServerGroupFile("server"));
  EXPECT_FALSE(dict.HasServerGroupFile("REGION"));
}

TEST_F(CodeDictionaryTest, GroupsLoadOnFirstUseWithTheIndentedFileFirst) {
  TCode* industry = dict.findCode("industry");
  ASSERT_NE(industry, nullptr);
  EXPECT_TRUE(industry->IsIndented());
  // The parent comes from the TAB before A01, which proves that the .ncd file was read and not the
  // .COD file of the same name.
  EXPECT_EQ(industry->getCodeParent("A01"), "A");
  EXPECT_EQ(dict.findCode("INDUSTRY"), industry);  // the group found last
  EXPECT_EQ(dict.findCode("Industry"), industry);
  TCode* region = dict.findCode("REGION");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->getCodeParent("1201"), "12");
  EXPECT_EQ(region, dict.CodeByName("region"));
  EXPECT_EQ(dict.findCode("none"), nullptr);
  try {
    dict.findCode("none", true);
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_GBK_EQ(e.what(), "没有找到代码组:none");
  }
  // Neither local groups nor an unknown name cause a server request.
  EXPECT_EQ(fake->requests, 0);
}

TEST_F(CodeDictionaryTest, CodeFieldsForFormulas) {
  struct Row {
    const char* group;
    const char* code;
    int n;
    const char* value;
  };
  // The number picks the field: 0 the text, -1 the depth, -2 the parent, -3 whether the code is a
  // leaf, -4 whether it is a top code. Numbers without a field, such as -5 or 3 here, and an
  // unknown group give an empty text instead of raising.
  for (const Row& r : {Row{"REGION", "1201", 0, "和平区"}, Row{"REGION", "1201", -1, "1"},
                       Row{"REGION", "1201", -2, "12"}, Row{"REGION", "12", -3, "FALSE"},
                       Row{"REGION", "12", -4, "TRUE"}, Row{"REGION", "1101", -4, "FALSE"},
                       Row{"REGION", "12", -5, ""}, Row{"REGION", "12", 3, ""},
                       Row{"FLATS", "A1", -3, "TRUE"}, Row{"NONE", "12", 0, ""}}) {
    SCOPED_TRACE(std::string(r.group) + " " + r.code + " " + std::to_string(r.n));
    EXPECT_GBK_EQ(dict.GetCodeField(r.group, r.code, r.n), r.value);
  }
}

TEST_F(CodeDictionaryTest, ServerGroupsComeThroughABufferFileThatIsRemoved) {
  std::vector<std::string> calls;
  dict.SetEvaluator([&](const std::string& rpt, const std::string& exp, std::string& result) {
    calls.push_back(rpt + "|" + exp);
    result = "U1";
  });
  TCode* units = dict.findCode("units");
  ASSERT_NE(units, nullptr);
  EXPECT_TRUE(fake->bufferSeen);
  EXPECT_TRUE(fake->lastUseCached);
  // While loading there is no report or cell yet, so both placeholders are filled with nothing and
  // top(@RPT,@cell) becomes top(,).
  EXPECT_EQ(calls, (std::vector<std::string>{"|top(,)"}));
  // The evaluated top code travels to the server together with the options of UNITS.CO$.
  EXPECT_EQ(fake->lastOptions, "code.topcode=U1\r\ncode.topcodehzexp=top(@RPT,@cell)");
  EXPECT_TRUE(units->IsIndented());
  EXPECT_EQ(units->getCodeParent("U11"), "U1");
  EXPECT_TRUE(units->AllowServerCodeCache());  // options file beside the buffer
  EXPECT_FALSE(vcl::FileExists("c:\\task\\_Resource\\UNITS.BUFFDCD"));
  // The evaluator reaches loaded groups.
  EXPECT_EQ(units->EvalTopCode("R1", "C1"), "U1");

  TCode* flats = dict.findCode("FLATS");
  ASSERT_NE(flats, nullptr);
  EXPECT_FALSE(flats->IsIndented());
  // B2 comes first in the server's lines; the level-width form is sorted on loading.
  EXPECT_EQ(flats->getCode(0), "A1");

  dict.ReloadServerGroup(dict.Folder(), *flats, false, "FLATS");
  EXPECT_FALSE(fake->lastUseCached);
  // One request each for UNITS and FLATS, and one for the reload.
  EXPECT_EQ(fake->requests, 3);
}

TEST_F(CodeDictionaryTest, UnknownServerGroupLoadsEmptyAndOutsideNamesAreRefused) {
  fake->groups.erase("FLATS");
  TCode* flats = dict.findCode("FLATS");
  ASSERT_NE(flats, nullptr);
  EXPECT_EQ(flats->count(), 0);
  // The name would put the buffer file outside the resource folder, so it is refused before the
  // manager is asked: the one request counted below is that of FLATS.
  EXPECT_THROW(dict.findCode("..\\escape"), core::Exception);
  EXPECT_EQ(fake->requests, 1);
  EXPECT_FALSE(vcl::FileExists("c:\\task\\escape.BUFFDCD"));
}

TEST_F(CodeDictionaryTest, WithoutAServerManagerServerGroupsAreEmpty) {
  TCodeDictionary plain;
  // The folder may be given with or without the final backslash; the fixture leaves it out.
  plain.LoadFolder("c:\\task\\_Resource\\");
  TCode* units = plain.findCode("UNITS");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->count(), 0);
}

TEST_F(CodeDictionaryTest, FailedLoadIsRetriedOnTheNextRequest) {
  WriteLocal("c/task/_Resource/REGION.COD", "x\r\n");
  // The first line must hold level widths, so "x" fails. The failed group must not count as
  // loaded, or the corrected file would not be read by the next findCode.
  EXPECT_THROW(dict.findCode("REGION"), core::Exception);
  WriteLocal("c/task/_Resource/REGION.COD", "2\r\n11\tok\r\n");
  TCode* region = dict.findCode("REGION");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->GetCodeTextByname("11"), "ok");
}

TEST(ServerCodeMgrTest, RegisteredManagerIsUsedByDefault) {
  EXPECT_FALSE(GetRegisteredServerCodeMgr());
  auto fake = core::MakeRef<FakeServerCodes>();
  SetServerCodeMgr(fake);
  EXPECT_EQ(GetRegisteredServerCodeMgr().get(), static_cast<IServerCodeMgr*>(fake.get()));
  // The registration outlives this test, so it is cleared for tests that expect no manager.
  SetServerCodeMgr(nullptr);
  EXPECT_FALSE(GetRegisteredServerCodeMgr());
}

}  // namespace
}  // namespace tw::model
