// More task services over the loaded fixture task: formulas of the code dictionary, its
// reload, view entries leaving the task, the registry of report entries, the first report
// still to fill in, the set-up setters and the rebuilt data factory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/interfaced_object.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/special_cells.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/server_code_mgr.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report_managers.h"
#include "model/task/loaded_task.h"
#include "model/task/data/report_data_factory.h"
#include "model/task/report_proxy.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// Answers "report:formula" so that a test sees which report evaluated it.
class NamingExpMgr : public IReportExpMgr {
 public:
  explicit NamingExpMgr(TReport& report) : Report_(report) {}
  bool IsCellExpEnabled(const TDataCell&) override { return false; }
  void SetReportData(IRpData*) override {}
  std::string CalcPostfix(const std::string& postfix) override {
    return Report_.Name + ":" + postfix;
  }

 private:
  TReport& Report_;
};

// Counts the cache clears asked of the server's code groups.
class CountingServerCodes : public core::TMyInterfacedObject, public IServerCodeMgr {
 public:
  CountingServerCodes() : core::TMyInterfacedObject(true) {}
  void SaveCodeGroupToFile(std::string_view, std::string_view, bool,
                           const core::TStringMap&) override {}
  bool IsNewStyle(std::string_view) override { return false; }
  void ClearCache(std::string_view groupName) override { cleared.emplace_back(groupName); }
  std::vector<std::string> cleared;
};

// A report that notes when it is freed.
class NotingReport : public TDataReport {
 public:
  explicit NotingReport(int* freed) : Freed_(freed) {}
  ~NotingReport() override { ++*Freed_; }

 private:
  int* Freed_;
};

class TaskServicesMoreTest : public LoadedTaskTest {
 protected:
  void SetUp() override {
    SetReportManagerCreators(
        [](TReport& report, bool) { return std::make_unique<NamingExpMgr>(report); }, {});
    LoadedTaskTest::SetUp();
  }
  void TearDown() override {
    SetServerCodeMgr(nullptr);
    SetReportManagerCreators({}, {});
    LoadedTaskTest::TearDown();
  }
  std::unique_ptr<TReportProxy> Entry(const std::string& name, int* freed) {
    auto entry = std::make_unique<TReportProxy>(task_, name, "basic", "", "", "", "");
    auto report = std::make_unique<NotingReport>(freed);
    report->Name = name;
    entry->AdoptReport(std::move(report));
    return entry;
  }
};

TEST_F(TaskServicesMoreTest, CodeFormulasEvaluateInTheNamedReport) {
  const struct {
    const char* report;
    const char* formula;
    const char* expected;
  } cases[] = {
      {"", "F1", "XXB:F1"},   {"jb", "F2", "JB:F2"}, {"NONE", "F3", ""},
      {"JB", "", ""},         {"JB", " ", ""},       {"", " ", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(task_.EvaluateCodeExp(c.report, c.formula), c.expected)
        << c.report << "/" << c.formula;
}

TEST_F(TaskServicesMoreTest, CodeGroupsAreFoundAndReloaded) {
  auto server = core::MakeRef<CountingServerCodes>();
  SetServerCodeMgr(server);
  TTask fresh;
  fresh.ReloadCodeDictionary();  // no dictionary yet: nothing to reload
  EXPECT_TRUE(server->cleared.empty());

  WriteLocal("c/tasks/t1/_Resource/UNIT.COD", "1\r\n1\t元\t2\t\r\n2\t万元\t4\tWY\r\n");
  TCode* unit = task_.FindCode("unit");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->Evaluate("JB", "F"), "JB:F");  // the dictionary evaluates through the task
  EXPECT_EQ(task_.FindCode("KM"), nullptr);

  WriteLocal("c/tasks/t1/_Resource/KM.COD", "1\r\n1\t现金\r\n");
  EXPECT_EQ(task_.FindCode("KM"), nullptr);  // listed when the dictionary was made
  ASSERT_NE(task_.FindTaskCodeGroup("UNIT"), nullptr);
  task_.ReloadCodeDictionary();
  EXPECT_EQ(server->cleared, std::vector<std::string>{""});
  ASSERT_NE(task_.FindCode("KM"), nullptr);
  EXPECT_EQ(task_.FindCode("KM")->Evaluate("", "G"), "XXB:G");
  ASSERT_NE(task_.FindTaskCodeGroup("UNIT"), nullptr);  // made again over the reloaded group
}

TEST_F(TaskServicesMoreTest, OnlyViewEntriesAreRemoved) {
  task_.AddReportEntry("VW", kViewType, "视图", "", "", "");
  task_.AddRuntimeReport("RV", "rptype_view", "", "", "", std::make_unique<TDataReport>());
  const int entries = task_.GetEntryCount();
  const int proxies = task_.GetReportProxyCount();
  const int dataReports = task_.GetDataReportCount();

  for (const char* name : {"JB", "BB", "CAL", "NONE", ""}) {
    EXPECT_FALSE(task_.RemoveViewReport(name)) << name;
  }
  EXPECT_FALSE(task_.ReportListChanged);
  EXPECT_NE(task_.FindReportProxy("JB"), nullptr);

  EXPECT_TRUE(task_.RemoveViewReport("vw"));
  EXPECT_EQ(task_.FindReportProxy("VW"), nullptr);
  EXPECT_EQ(task_.GetEntryCount(), entries - 1);
  EXPECT_EQ(task_.GetReportProxyCount(), proxies - 1);
  EXPECT_EQ(task_.GetDataReportCount(), dataReports);
  EXPECT_TRUE(task_.ReportListChanged);
  EXPECT_FALSE(task_.RemoveViewReport("VW"));

  EXPECT_TRUE(task_.RemoveViewReport("Rv"));  // one added at run time, type in any case
  EXPECT_EQ(task_.FindReportProxy("RV"), nullptr);
  EXPECT_EQ(task_.GetAddedReportCount(), 0);
}

TEST_F(TaskServicesMoreTest, RemovedViewLeavesTheRelationsOfTheReportsItShowed) {
  TReportProxy& view = task_.AddReportEntry("VW", kViewType, "", "", "", "");
  view.AdoptReport(std::make_unique<TDataReport>());
  TReport* shown = view.GetReport();
  ASSERT_NE(shown, nullptr);
  shown->SetRowCount(2);
  shown->SetColCount(1);
  auto* link = dynamic_cast<TLinkRptCell*>(&shown->PlaceNewCell("linkrpt", 1, 0));
  ASSERT_NE(link, nullptr);
  link->SetLinkedReportName("BB");
  task_.LinkReportRelations();
  TReportProxy* planar = task_.FindReportProxy("BB");
  ASSERT_EQ(planar->Relations.size(), 1u);
  EXPECT_EQ(planar->Relations[0], &view);

  ASSERT_TRUE(task_.RemoveViewReport("VW"));
  EXPECT_TRUE(planar->Relations.empty());
  task_.LinkReportRelations();  // reads every listed entry again
  EXPECT_TRUE(planar->Relations.empty());
}

TEST_F(TaskServicesMoreTest, RegisteredEntriesReplaceTheirNamesakes) {
  int freed = 0;
  task_.RegisterReportDataObject(Entry("A", &freed));
  task_.RegisterReportDataObject(Entry("B", &freed));
  task_.RegisterReportDataObject(nullptr);  // nothing to keep
  auto again = Entry("a", &freed);
  TReportProxy* newer = again.get();
  task_.RegisterReportDataObject(std::move(again));
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(task_.FindReportDataObject("A"), newer);
  EXPECT_NE(task_.FindReportDataObject("b"), nullptr);
  EXPECT_EQ(task_.FindReportDataObject("C"), nullptr);
  EXPECT_EQ(task_.FindReportProxy("A"), nullptr);  // kept apart from the task's reports

  task_.ClearReportDataObjects();
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(task_.FindReportDataObject("A"), nullptr);

  {
    TTask owner;
    owner.RegisterReportDataObject(
        std::make_unique<TReportProxy>(owner, "X", "basic", "", "", "", ""));
    auto report = std::make_unique<NotingReport>(&freed);
    owner.FindReportDataObject("X")->AdoptReport(std::move(report));
  }
  EXPECT_EQ(freed, 4);  // the task frees what it keeps
}

TEST_F(TaskServicesMoreTest, FirstIncompleteReportFollowsTheCurrentRows) {
  task_.SelectBbh(kBbq, "U1", "0");
  IDataset& xxb = *task_.XxbProxy()->Dataset();
  EXPECT_EQ(task_.FirstIncompleteDataReport(), 0);  // B1 of the information table is empty

  xxb.SetStringByName("B1", "3");
  xxb.Post(false);
  EXPECT_EQ(task_.FirstIncompleteDataReport(), 1);  // JB has no row of the unit

  IDataset& jb = *task_.FindReportProxy("JB")->Dataset();
  task_.AppendBbhRow(jb, kBbq, "U1", "0", false, false);
  jb.SetStringByName("A1", "12");
  jb.Post(false);
  EXPECT_EQ(task_.FirstIncompleteDataReport(), 1);  // B1 still empty
  jb.SetStringByName("B1", "有");
  jb.Post(false);
  EXPECT_EQ(task_.FirstIncompleteDataReport(), 2);  // a planar report always counts
}

TEST_F(TaskServicesMoreTest, SetupSetters) {
  task_.SetCurrentBbhName("新名称");
  EXPECT_EQ(task_.CurrentBbh.name, "新名称");

  task_.SetUpdateTime("2024-05-06");  // the time loaded: nothing changes
  EXPECT_FALSE(task_.OptionsChanged);
  task_.SetUpdateTime("2025-01-02");
  EXPECT_EQ(task_.UpdateTime, "2025-01-02");
  EXPECT_EQ(task_.GetOption("updateTime"), "2025-01-02");
  EXPECT_TRUE(task_.OptionsChanged);

  EXPECT_FALSE(task_.IsEditingLockInfo());
  task_.SetEditingLockInfo(true);
  EXPECT_TRUE(task_.IsEditingLockInfo());
  task_.SetEditingLockInfo(false);
  EXPECT_FALSE(task_.IsEditingLockInfo());

  task_.ReportListChanged = true;
  task_.ResetChangeFlags();
  EXPECT_FALSE(task_.OptionsChanged);
  EXPECT_FALSE(task_.ReportListChanged);
}

TEST_F(TaskServicesMoreTest, RefreshedFactoryBindsFreshDataObjects) {
  TTask idle;
  idle.RefreshDataFactory();  // no factory in use: none is made
  EXPECT_EQ(idle.ActiveDataFactory(), nullptr);

  for (const bool db : {false, true}) {
    if (db)
      task_.UseDbDataFactory();
    else
      task_.UseDefaultDataFactory();
    // The rows of the planar report are an object of the factory in both kinds.
    core::Ref<IRpData> old(task_.ActiveDataFactory()->FindData("BB"));
    ASSERT_TRUE(old);
    task_.RefreshDataFactory();
    ASSERT_NE(task_.ActiveDataFactory(), nullptr);
    EXPECT_EQ(task_.DbDataFactoryActive(), db);
    IRpData* fresh = task_.ActiveDataFactory()->FindData("BB");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old.get());
    EXPECT_EQ(task_.GetDataReport(1)->BoundData(), task_.ActiveDataFactory()->FindData("JB"));
  }
}

}  // namespace
}  // namespace tw::model
