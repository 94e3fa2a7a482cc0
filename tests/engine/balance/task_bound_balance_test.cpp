/*
 * Balances a small task with record sets, report models and loaded options, and checks the
 * figures, the unit headings and the return to the own data. SetUp installs the factory for
 * balance copies, sets the options and fills three reports, of which only B1 is balanced.
 * LoadOption turns the option texts into settings, SetOption hands them to the balance, and
 * BalanceByNames or AdjustToUnit then switches the reports. On the AdjustToUnit path tested here,
 * the copy is filled from a package file through PackageLoader and not by rounding.
 */
#include "engine/balance/task_bound_balance.h"

#include <gtest/gtest.h>

#include <map>

#include "core/commander.h"
#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/interfaced_object.h"
#include "core/key_value.h"
#include "core/work_folders.h"
#include "engine/balance/balance_fixture.h"
#include "model/task/data/balance_package.h"
#include "model/fixed_cells.h"
#include "model/prop_text.h"
#include "model/report/report_host.h"
#include "model/task/data/report_dataset_def.h"
#include "support/temp_root.h"

namespace tw::engine {
namespace {

using namespace testing;
using model::LoadUnitBalanceData;
using model::TUserBalanceDataS;

// Answers the task's options to its reports.
class OptionHost : public IReportHost {
 public:
  std::string GetOption(const std::string& name) override {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
  std::map<std::string, std::string> options;
};

class TaskBoundBalanceTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    SetBalanceDataFactory(core::Ref<IRptBalanceDataFactory>(new TRptBalanceDataFactoryImpl));
    // The two escapes in the heading text stand for blanks and are decoded when the option is
    // loaded.
    host.options = {{"AdjustRate", "10000"}, {"ReserveredDec", "2"}, {"Adjuststr", "单\\u20\\u20位:万元"}};
    // B1 takes part (A1 and C1 rounded, B1 kept); B2 does not; P1 is hidden.
    Add("B1", "basic", true, {{"A1", 'N'}, {"B1", 'N', false}, {"C1", 'I', true, "F_C1"}, {"D1", 'C'}},
        "单位:元");
    Add("B2", "basic", false, {{"A1", 'N'}}, "单位:元");
    Add("P1", "planar", true, {{"A1", 'N'}}, "").visible = false;
    // Values are filed under field names, so cell C1 is filled as F_C1. Divided by 10000, the
    // amounts of that cell fall on halves, 25000 on 2.5 and -15000 on -1.5, which shows how
    // rounding works on both sides of zero.
    Fill("B1", "001", {{"A1", "123456"}, {"B1", "123456"}, {"F_C1", "25000"}, {"D1", "甲"}});
    Fill("B1", "002", {{"A1", "-98765.4"}, {"F_C1", "-15000"}});
    Fill("B2", "001", {{"A1", "55555"}});
    Fill("P1", "001", {{"A1", "77777"}});
    tb = NewTaskBalance(core::Ref<model::ITask>(&task));
  }
  void TearDown() override {
    tb = nullptr;
    SetBalanceDataFactory(nullptr);
    TempRootTest::TearDown();
  }

  FakeReport& Add(const std::string& name, const std::string& type, bool needAdjust,
                  const std::vector<CellDef>& cells, const std::string& unitHead) {
    FakeReport& report = task.Add(name, type, needAdjust, cells);
    report.Model().SetHost(&host);
    // An empty text adds no heading at all, which is how P1 becomes a report without a unit.
    if (!unitHead.empty()) {
      auto head = std::make_unique<TFixCell>();
      head->SetText(unitHead);
      report.Model().AddHeader("UNIT", std::move(head), {0, 0, 100, 20});
    }
    report.UseTaskLayout();
    return report;
  }
  void Fill(const std::string& name, const std::string& unit, const std::map<std::string, std::string>& values) {
    IDataset& data = *task.Find(name)->Data();
    AppendBbhRow(data, "2026----", unit, "0", false, false);
    for (const auto& [field, value] : values) data.SetStringByName(field, value);
    data.Post(true);
  }
  TFixCell& Head(const std::string& name) {
    TReport& model = task.Find(name)->Model();
    // The cast holds because Add makes the UNIT heading a TFixCell. Ask only for a report that was
    // added with a heading text, which P1 was not.
    return static_cast<TFixCell&>(*model.GetHeader(model.IndexOfHeader("UNIT")));
  }
  std::string Value(const std::string& name, const std::string& unit, const std::string& field) {
    return UnitValue(*task.Find(name)->Data(), unit, field);
  }

  OptionHost host;
  FakeTask task;
  core::Ref<ITaskBalance> tb;
};

TEST_F(TaskBoundBalanceTest, SettingsComeFromTheTaskOptions) {
  TRoundBalanceOption option;
  option.AdjustToUnit = "02";
  tb->LoadOption(option);
  EXPECT_EQ(option.AdjustRate, 10000);
  EXPECT_EQ(option.ReserveredDec, 2);
  EXPECT_EQ(option.Adjuststr, "单  位:万元");
  EXPECT_EQ(option.AdjustToUnit, "02");
  EXPECT_FALSE(option.NeedBalanceInBalance);

  // The whole map is replaced, so AdjustRate is now missing and loads as 0. TRUE is accepted in
  // capitals, and a number that cannot be read, here x, becomes 0.
  host.options = {{"NeedBalanceInBalance", "TRUE"}, {"BalanceDegree", "3"}, {"MarginDistributeMethod", "1"},
                  {"ReserveredDec", "x"}};
  TRoundBalanceOption other;
  tb->LoadOption(other);
  EXPECT_TRUE(other.NeedBalanceInBalance);
  EXPECT_EQ(other.BalanceDegree, 3);
  EXPECT_EQ(other.MarginDistributeMethod, 1);
  EXPECT_EQ(other.ReserveredDec, 0);
  EXPECT_EQ(other.AdjustRate, 0);
}

TEST_F(TaskBoundBalanceTest, AFixtureTaskGoesToItsBalanceCopyAndBack) {
  // Contents and dataset objects are both kept: the first show that balancing did not write into
  // the own rows, the second that the same object returns.
  std::map<std::string, std::vector<std::vector<std::string>>> own;
  std::map<std::string, core::Ref<IDataset>> ownSets;
  for (auto& r : task.reports) {
    own[r->getName()] = Rows(*r->Data());
    ownSets[r->getName()] = r->Data();
  }
  TRoundBalanceOption option;
  tb->LoadOption(option);
  tb->SetOption(option);
  tb->BalanceByNames("*");

  TReport& b1 = task.Find("B1")->Model();
  EXPECT_TRUE(b1.BalanceFlag);
  EXPECT_EQ(b1.UnitDecimals, 2);
  EXPECT_EQ(Head("B1").GetDisplayText(), "单  位:万元");
  EXPECT_NE(task.Find("B1")->Data(), ownSets["B1"]);
  // 123456 / 10000 = 12.3456, which is 12.35 at two decimals; for unit 002, -98765.4 gives
  // -9.87654 and so -9.88.
  EXPECT_EQ(Value("B1", "001", "A1"), "12.35");
  EXPECT_EQ(Value("B1", "001", "B1"), "123456") << "a cell that keeps its unit";
  // The integer cell does not take the two decimals: 2.5 becomes 3, and for unit 002 -1.5 becomes
  // -2, so halves go away from zero.
  EXPECT_EQ(Value("B1", "001", "F_C1"), "3");
  EXPECT_EQ(Value("B1", "001", "D1"), "甲");
  EXPECT_EQ(Value("B1", "002", "A1"), "-9.88");
  EXPECT_EQ(Value("B1", "002", "F_C1"), "-2");
  EXPECT_EQ(task.Find("B2")->Data(), ownSets["B2"]) << "no NeedAdjust: no part";
  EXPECT_EQ(task.Find("P1")->Data(), ownSets["P1"]) << "hidden: no part";
  EXPECT_FALSE(task.Find("B2")->Model().BalanceFlag);

  tb->EndBalanceByNames("*");
  EXPECT_FALSE(b1.BalanceFlag);
  EXPECT_EQ(b1.UnitDecimals, -1);
  EXPECT_EQ(Head("B1").GetDisplayText(), "单位:元");
  for (auto& r : task.reports) {
    EXPECT_EQ(r->Data(), ownSets[r->getName()]) << r->getName();
    EXPECT_EQ(Rows(*r->Data()), own[r->getName()]) << r->getName();
  }
}

TEST_F(TaskBoundBalanceTest, TheCopyIsLaidOutLikeTheReportsRecordSet) {
  core::Ref<IDataset> copy = TRptBalanceDataFactoryImpl().CreateBalanceData(task.Find("B1"));
  core::Ref<IMetaData> own = task.Find("B1")->Data()->GetMetaData(), made = copy->GetMetaData();
  // An ASSERT, because the loop below indexes both layouts by the own field count.
  ASSERT_EQ(made->getFieldCount(), own->getFieldCount());
  for (int i = 0; i < own->getFieldCount(); ++i) {
    EXPECT_EQ(made->getFieldInfo(i).name, own->getFieldInfo(i).name);
    EXPECT_EQ(made->getFieldInfo(i).type, own->getFieldInfo(i).type);
  }
  EXPECT_EQ(copy->RecordCount(), 0);
  TTagInfo tag;
  EXPECT_TRUE(made->getTagInfoByName("MAININDEX", &tag));
}

TEST_F(TaskBoundBalanceTest, UnitRateAndAdjustOfTheReportObject) {
  core::Ref<IRptBalance> b1 = tb->GetRptBalanceByName("B1");
  core::Ref<IRptBalance> p1 = tb->GetRptBalanceByName("P1");
  // The rate is read from the heading text at the time of the call: 元 gives 1, and after the text
  // is changed to 万元 the same object gives 10000.
  EXPECT_EQ(b1->GetUnitRate(), 1);
  Head("B1").SetText("单位:万元");
  EXPECT_EQ(b1->GetUnitRate(), 10000);
  EXPECT_EQ(p1->GetUnitRate(), 1) << "no unit head";
  p1->ApplyUnitAdjust("adjustheadstr=单位:千元;dec=3");
  EXPECT_EQ(task.Find("P1")->Model().UnitDecimals, 3);
  // P1 is flagged for adjustment but hidden, and that keeps it out; ApplyUnitAdjust above still
  // works on it.
  EXPECT_FALSE(p1->NeedBalance());
  EXPECT_TRUE(b1->NeedBalance());
  EXPECT_FALSE(b1->CellNeedBalance(task.Find("B1")->Model().FindCell("B1")));
  EXPECT_TRUE(b1->CellNeedBalance(task.Find("B1")->Model().FindCell("A1")));
  EXPECT_FALSE(tb->GetRptBalanceByName("NOSUCH"));
}

// Stands in for the host's data-package loader: the package text holds "field=value" lines for
// unit 001, written into the balance copy of B1.
class PackageLoader : public core::TMyInterfacedObject, public core::ICommander {
 public:
  explicit PackageLoader(IRptBalance& balance) : TMyInterfacedObject(true), balance_(balance) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  void Execute(vcl::TObject*, const std::string& command, std::string& result) override {
    commands.push_back(command);
    // The command has the form "LoadDataPackage fn=..."; what follows the first blank is the
    // parameter text. Without a blank, find gives npos, npos + 1 wraps to 0 and the whole text is
    // used.
    const std::string text = core::file2str(core::GetParam(command.substr(command.find(' ') + 1), "fn"));
    // The balance copy has to be prepared before this runs. One call adds one row, for unit 001.
    IDataset& copy = *balance_.GetDataObject();
    AppendBbhRow(copy, "2026----", "001", "0", false, false);
    std::vector<std::string> lines;
    core::CutStrToList(text, "\r\n", &lines);
    for (const std::string& line : lines) copy.SetStringByName(core::TextBefore(line, "="), core::TextAfter(line, "="));
    copy.Post(true);
    result = "OK";
  }
  bool GetCommandState(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandVisible(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandChecked(vcl::TObject*, const std::string&) override { return false; }
  std::vector<std::string> commands;

 private:
  IRptBalance& balance_;
};

TEST_F(TaskBoundBalanceTest, APackageFromTheServerIsReadIntoTheBalanceCopy) {
  TRoundBalanceOption option;
  tb->LoadOption(option);
  tb->SetOption(option);
  const core::Ref<IDataset> own = task.Find("B1")->Data();
  TUserBalanceDataS package;
  std::string written;
  tb->SetOnDataRequest([&](model::ITask*, const std::string& command, core::IProgress*, std::string& p) {
    if (command == "hasbbhdata") p = "false";
    if (command == "get") {
      // The item's bbq, bbh and btype match the arguments given to LoadUnitBalanceData below. A1
      // is 12.34 here, while rounding the own 123456 would give 12.35, so the value found later
      // shows that the package was used.
      core::str2file("<dbc>\r\n<dbcItem bbq=2026---- bbh=001 btype=0>\r\n<ndtdata>\r\nA1=12.34\r\nF_C1=3\r\n"
                     "</ndtdata>\r\n</dbcItem>\r\n</dbc>\r\n",
                     core::GetParam(p, "fn"));
      // The text that was sent is kept behind the status, so fn stays in the answer.
      p = "status=ok;" + p;
    }
    if (command == "write") {
      // The temporary reference ends with this statement; tb keeps the object registered, so the
      // loader's reference to it stays valid.
      core::Ref<PackageLoader> loader(new PackageLoader(*tb->GetRptBalanceByName("B1")));
      LoadUnitBalanceData(package, core::GetParam(p, "fn"), "2026----", "001", "0", *loader);
      written = loader->commands.at(0);
    }
  });
  tb->AdjustToUnit("*", nullptr);
  EXPECT_EQ(written.rfind("LoadDataPackage fn=", 0), 0u);
  EXPECT_NE(task.Find("B1")->Data(), own);
  EXPECT_EQ(Value("B1", "001", "A1"), "12.34");
  EXPECT_EQ(Value("B1", "001", "F_C1"), "3");
  EXPECT_EQ(Head("B1").GetDisplayText(), "单  位:万元");
  tb->EndBalanceByNames("*");
  EXPECT_EQ(task.Find("B1")->Data(), own);
  EXPECT_EQ(Value("B1", "001", "A1"), "123456");
}

TEST_F(TaskBoundBalanceTest, ADamagedPackageIsRefusedWithNothingLoaded) {
  core::Ref<IRptBalance> b1 = tb->GetRptBalanceByName("B1");
  TRoundBalanceOption option;
  tb->LoadOption(option);
  b1->SetOption(&option);
  // Makes the empty copy, whose record count shows at the end whether anything was loaded.
  b1->PrepareBalanceData();
  const std::string file = core::getTempPath() + "damaged.dbc";
  // The closing tags are left out, so the item has no end.
  core::str2file("<dbc>\r\n<dbcItem bbq=2026---- bbh=001 btype=0>\r\n<ndtdata>\r\nA1=1\r\n", file);
  TUserBalanceDataS package;
  core::Ref<PackageLoader> loader(new PackageLoader(*b1));
  EXPECT_THROW(LoadUnitBalanceData(package, file, "2026----", "001", "0", *loader), core::Exception);
  // The package is refused before the loader is given a command, so the copy stays empty.
  EXPECT_TRUE(loader->commands.empty());
  EXPECT_EQ(b1->GetDataObject()->RecordCount(), 0);
}

}  // namespace
}  // namespace tw::engine
