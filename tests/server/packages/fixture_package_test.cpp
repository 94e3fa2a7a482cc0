// Data packages over a real task folder (tests/fixtures/task29) through the model's wrappers:
// what one copy of the task sends, a fresh copy receives, and a bad package changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/progress.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "server/packages/data_package_loader.h"
#include "server/packages/data_package_maker.h"
#include "server/packages/fake_task.h"
#include "server/packages/plugin_package_loader.h"
#include "support/raised_message.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::server {
namespace {

const std::string kFixture = std::string(TW_FIXTURES_DIR) + "/task29";
constexpr const char* kBbq = "202405--";
// Both units have type "0", which is why the helpers below select them with a literal "0".
const std::vector<model::TBbh> kUnits = {{"U1", "一号单位", "0", "", 0},
                                         {"U2", "二号 单位", "0", "", 0}};

class FixturePackageTest : public tw::testing::TempRootTest {
 protected:
  // Source and target are two folder copies loaded as separate tasks. Units and values are entered
  // into source alone, so what target later shows for them came through a package.
  void SetUp() override {
    TempRootTest::SetUp();
    // A failed copy returns from SetUp at once, and gtest then skips the test body.
    for (const char* dir : {"C:\\tasks\\src", "C:\\tasks\\dst"})
      ASSERT_TRUE(core::ShellCopyOrMove(kFixture, dir, false));
    core::ForceDir("c:\\pk");
    source.LoadFromFolder("C:\\tasks\\src", nullptr, true, true);
    target.LoadFromFolder("C:\\tasks\\dst", nullptr, true, true);
    for (const model::TBbh& u : kUnits) source.AddBbhFields(kBbq, u.id, u.type_, u.name, u.upid);
    // The texts hold a comma and double quotes for U1 and a CR LF for U2, so equal values after
    // loading also show that such characters survive the trip.
    Enter("U1", "42.5", "北京,\"东城\"", {{"0101", "10"}, {"0102", "-2.25"}});
    Enter("U2", "-7", "行一\r\n行二", {{"0201", "3"}});
  }

  void Enter(const std::string& id, const std::string& a1, const std::string& b1,
             const std::vector<std::pair<std::string, std::string>>& rows) {
    // The unit is selected first because the values go to the task's current unit. Fixed cells are
    // saved together by SaveCurrentData, while planar rows are posted one by one.
    source.SelectBbh(kBbq, id, "0");
    model::TReportProxy& jb = *source.FindReportProxy("JB");
    jb.GetReport()->FindDataCell("A1")->SetValue(a1);
    jb.GetReport()->FindDataCell("B1")->SetValue(b1);
    jb.SaveCurrentData();
    model::IRpData2& bb = *source.FindReportProxy("BB")->GetPlanarData();
    for (const auto& [code, amount] : rows) {
      bb.AppendRow();
      bb.SetStringByName("A2", code);
      bb.SetStringByName("B2", amount);
      bb.Post();
    }
  }

  // Every unit's fixed values and planar rows, in one comparable text.
  static std::vector<std::string> Values(model::TTask& task) {
    std::vector<std::string> out;
    // Each unit is selected in turn, so the task is left on U2 and a caller must select again
    // before editing another unit.
    for (const model::TBbh& u : kUnits) {
      task.SelectBbh(kBbq, u.id, "0");
      model::TReport& jb = *task.FindReportProxy("JB")->GetReport();
      out.push_back(u.id + "|" + jb.FindDataCell("A1")->GetValue() + "|" +
                    jb.FindDataCell("B1")->GetValue());
      model::IRpData2& bb = *task.FindReportProxy("BB")->GetPlanarData();
      for (bb.First(); !bb.Eof(); bb.Next())
        out.push_back(u.id + "|" + bb.GetStringByName("A2") + "|" + bb.GetStringByName("B2"));
    }
    return out;
  }

  void Make(const std::string& file) {
    source.SelectBbh(kBbq, "U1", "0");
    TRpMakeDataPackage maker;
    maker.Task = source.GetITask(false);
    // FakeUnits runs through its list once and can't be rewound, so each package needs a new one.
    maker.Units = core::Ref<core::IIterator>(new testing::FakeUnits(kUnits));
    maker.SaveToFile(file);
  }
  void Load(const std::string& file) {
    TRpLoadDataPackage loader;
    loader.Task = target.GetITask(false);
    loader.LoadFromFile(file);
  }

  model::TTask source, target;
};

TEST_F(FixturePackageTest, AFreshCopyOfTheTaskReceivesTheSameValuesForEveryUnit) {
  Make("c:\\pk\\d.NDT");
  Load("c:\\pk\\d.NDT");
  const std::vector<std::string> sent = Values(source);
  // Five lines: one of fixed values for each of the two units, plus two planar rows for U1 and one
  // for U2. Without this check, two empty results would also compare equal.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(Values(target), sent);
}

TEST_F(FixturePackageTest, ACutOffPackageChangesNothing) {
  Make("c:\\pk\\d.NDT");
  // A whole package goes in first, so target already holds both units and has something to lose.
  Load("c:\\pk\\d.NDT");
  source.SelectBbh(kBbq, "U1", "0");
  // A1 changes from 42.5 to 999 in source only, so a partly loaded second package would show up in
  // target's values.
  source.FindReportProxy("JB")->GetReport()->FindDataCell("A1")->SetValue("999");
  source.FindReportProxy("JB")->SaveCurrentData();
  Make("c:\\pk\\d2.NDT");
  const std::string bytes = core::file2str("c:\\pk\\d2.NDT");
  // Keeps the first half, rounded down: 1001 bytes would leave 500.
  core::str2file(bytes.substr(0, bytes.size() / 2), "c:\\pk\\cut.NDT");
  const std::vector<std::string> before = Values(target);
  EXPECT_EQ(tw::testing::RaisedMessage([&] { Load("c:\\pk\\cut.NDT"); }), "数据包不完整或已损坏!");
  EXPECT_EQ(Values(target), before);
}

}  // namespace
}  // namespace tw::server

namespace tw::server {
namespace {

TEST_F(FixturePackageTest, APackageOfAnotherTaskIsRefusedWithNothingLoaded) {
  Make("c:\\pk\\d.NDT");
  std::vector<std::string> asked;
  // Records each question and answers No, so the mismatch ends in a refusal instead of a forced
  // import.
  win::SetAnswerProvider([&](win::Question& q) {
    asked.push_back(q.text);
    return win::IDNO;
  });
  // Only target's Guid changes, after the package was made from source, so the two no longer
  // match.
  target.Guid = "{00000000-0000-4000-8000-00000000FFFF}";
  TRpPlugInDataPackageLoader loader(target.GetITask(false), nullptr);
  EXPECT_THROW(loader.LoadFromFile("c:\\pk\\d.NDT", nullptr), core::Exception);
  // The provider captures asked by reference and stays installed until replaced, so it must be
  // removed before asked goes out of scope.
  win::SetAnswerProvider(nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{"读入的数据包与当前的报表任务不匹配！您需要强行导入吗？"});
  EXPECT_TRUE(loader.LoadedReportNames().empty());
  // The unit never reached the information table.
  EXPECT_FALSE(tw::testing::RaisedMessage([&] { target.SelectBbh(kBbq, "U1", "0"); }).empty());
}

}  // namespace
}  // namespace tw::server
