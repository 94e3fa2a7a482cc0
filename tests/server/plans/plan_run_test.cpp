// Plans run on the fixture task's variable-length report "BB" (A2 code of group REGION, B2
// number): the code-group kind, the fixed-rows kind and its row copier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "core/strfunc.h"
#include "engine/calc/task_calc_engine.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "server/plans/codegroup_plan.h"
#include "server/plans/copy_cells.h"
#include "server/plans/fixrows_plan.h"
#include "server/plans/init_data_plans.h"
#include "server/plans/plan_classes.h"
#include "support/gbk_print.h"
#include "support/raised_message.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::server {
namespace {

using tw::testing::RaisedMessage;

const std::string kPlanFixture = std::string(TW_FIXTURES_DIR) + "/task29";
constexpr const char* kPlanTaskDir = "C:\\tasks\\t55";
constexpr const char* kPlanBbq = "202405--";

class PlanRunTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    engine::RegisterCalcEngine();
    RegisterInitDataPlans();
    ASSERT_TRUE(core::ShellCopyOrMove(kPlanFixture, kPlanTaskDir, false));
    // A2 takes its codes from REGION: 11 with two children, and 12.
    const std::string bbFile = std::string(kPlanTaskDir) + "\\_Reports\\BB.rpf";
    core::str2file(core::ReplaceAllStr(core::file2str(bbFile), "id=5\r\n", "id=5\r\ninput.type=code\r\ninput.CodeName=REGION\r\n"),
                   bbFile);
    core::ForceDir(std::string(kPlanTaskDir) + "\\_Resource");
    core::str2file("2\t2\r\n11\t北京市\r\n1101\t东城区\r\n1102\t西城区\r\n12\t天津市\r\n",
                   std::string(kPlanTaskDir) + "\\_Resource\\REGION.COD");
    task.LoadFromFolder(kPlanTaskDir, nullptr, true, true);
    model::TReportProxy& proxy = *task.FindReportProxy("BB");
    proxy.SetDataset(proxy.DefineFreshDataset(model::TDefineRpDataset(task.GetUseridLen())));
    rows = proxy.Dataset().get();
    task.AddBbhFields(kPlanBbq, "U1", "0", "单位", "");
    task.AddBbhFields(kPlanBbq, "S9", "9", "汇总", "");
    report = task.GetITask(false)->getReportByName("BB");
    ASSERT_TRUE(report);
  }

  void SetProperty(const char* name, const char* value) {
    task.FindReportProxy("BB")->GetReport()->Properties().setValue(name, value);
  }

  // Runs the plan of the text for a unit; the rows it added.
  int Run(const std::string& text, const char* unit = "U1", const char* type = "0") {
    TinitplaDataPlan* plan = plans.AddFromText(text);
    EXPECT_NE(plan, nullptr);
    if (!plan) return -1;
    plan->ConvertValue = convert;
    plan->AttachReport(report);
    const int added = plan->Execute(kPlanBbq, unit, "单位", type);
    plan->AttachReport(nullptr);
    return added;
  }

  // Every row of BB as "unit|code|amount|option", in index order.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    rows->setTag("MAININDEX");
    for (rows->First(); !rows->Eof(); rows->Next())
      out.push_back(Field("USERID") + "|" + Field("A2") + "|" + Field("B2") + "|" + Field("OPTION"));
    return out;
  }
  std::string Field(const char* name) {
    std::string v = rows->GetStringByName(name);
    v.erase(0, v.find_first_not_of(' '));
    return v.erase(v.find_last_not_of(' ') + 1);
  }

  model::TTask task;
  model::IDataset* rows = nullptr;
  core::Ref<model::IReport> report;
  TinitplaDataPlans plans;
  TPlanConvertValue convert;
};

TEST_F(PlanRunTest, CodeGroupAddsOneRowPerSelectedCode) {
  struct Case {
    const char* name;
    const char* options;  // after the base keys
    const char* autoSum;
    std::vector<std::string> codes;
  } cases[] = {
      {"the list, a code the group lacks skipped", "codes=11,1101,99,12,11", "false",
       {"11", "1101", "12"}},
      {"leaves only", "leafonly=true\r\ncodes=11,1101,12", "false", {"1101", "12"}},
      {"leaves only on an automatic-sum report", "codes=11,1101,12", "true", {"1101", "12"}},
      {"by a filter formula", "sltbyexp=true\r\nfilter.zzexp=\"LEFT(%CODE%,2)=\"\"11\"\"\"\r\ncodes=12",
       "false", {"11", "1101", "1102"}},
      {"leaves by a filter formula", "sltbyexp=true\r\nleafonly=true\r\nfilter.zzexp=\"LEFT(%code%,2)=\"\"11\"\"\"",
       "false", {"1101", "1102"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rows->ClearAll();
    SetProperty("D2SubHJ", c.autoSum);  // the report's automatic sums
    const std::string text = std::string("type=_codegroup\r\nwhen=,WManual\r\ncellid=5\r\n") + c.options;
    EXPECT_EQ(Run(text), static_cast<int>(c.codes.size()));
    std::vector<std::string> expected;
    for (const std::string& code : c.codes) expected.push_back("U1|" + code + "||");
    EXPECT_EQ(Rows(), expected);
  }
}

TEST_F(PlanRunTest, CodeGroupServesItsUnitTypeAndHonoursUniqueKeys) {
  const std::string text = "type=_codegroup\r\nwhen=,WManual\r\nwhenbbh=whenBasic\r\ncellid=5\r\ncodes=12";
  EXPECT_EQ(Run(text, "S9", "9"), 0);
  EXPECT_EQ(Run(text), 1);
  EXPECT_EQ(Run(text), 1);  // without unique keys a second run doubles the rows
  EXPECT_EQ(Rows(), (std::vector<std::string>{"U1|12||", "U1|12||"}));
  SetProperty("D2KeyUnique", "false");
  EXPECT_EQ(Run(text), 1);
  SetProperty("D2KeyUnique", "true");
  EXPECT_EQ(Run(text), 0);
  EXPECT_EQ(Run("type=_codegroup\r\nwhen=,WManual\r\ncellid=99\r\ncodes=12"), 0);  // no such cell
  EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(PlanRunTest, FixedRowsCopyTheirRowsWithCalcValuesAndRejections) {
  convert = [](TinitplaDataPlan&, bool, const std::string&, std::string& message,
               std::string& value, const std::string&) {
    if (value != "bad") return true;
    message = "不是数字";
    return false;
  };
  static_cast<model::TReport2&>(*task.FindReportProxy("BB")->GetReport()).CodeCellName = "A2";
  const std::string text =
      "type=_fixrows\r\nwhen=,WManual\r\ncells=A2,B2\r\n"
      "datas=\"r1=0101,10,extra\r\nr2=0102,calc 2*3\r\nr3=11,bad\r\nr4=0104\"";
  TinitplaDataPlan* plan = nullptr;
  EXPECT_EQ(Run(text), 4);
  plan = plans.GetItem(0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"U1|0101|10|", "U1|0102|6|", "U1|11|0|1",
                                              "U1|0104||"}));
  ASSERT_EQ(plan->Messages.size(), 1u);
  EXPECT_GBK_EQ(plan->Messages[0], "初始化报表BB的表元B2时出现错误，原因是：不是数字");
}

TEST_F(PlanRunTest, UniqueKeyCellsKeepRowsFromBeingAddedTwice) {
  // Rows of BB are keyed by their code A2.
  model::TReportProxy& proxy = *task.FindReportProxy("BB");
  static_cast<model::TReport2&>(*proxy.GetReport()).KeyCells = {"A2"};
  SetProperty("D2KeyUnique", "True");
  SetProperty("D2KeyCells", "A2");
  proxy.SetDataset(proxy.DefineFreshDataset(model::TDefineRpDataset(task.GetUseridLen())));
  rows = proxy.Dataset().get();
  const std::string text = "type=_fixrows\r\nwhen=,WManual\r\ncells=A2,B2\r\ndatas=\"r1=0101,1\r\nr2=0102,2\"";
  EXPECT_EQ(Run(text), 2);
  EXPECT_EQ(Run(text), 0);
  EXPECT_EQ(Rows().size(), 2u);
  // A key longer than A2 (20 bytes) cut inside a character is the key of the row it made.
  const std::string cut = "type=_fixrows\r\nwhen=,WManual\r\ncells=A2,B2\r\ndatas=r3=" + std::string(19, 'k') + "汉,3";
  EXPECT_EQ(Run(cut), 1);
  EXPECT_EQ(Run(cut), 0);
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_GBK_EQ(RaisedMessage([&] {
                  Run("type=_fixrows\r\nwhen=,WManual\r\ncells=A2,B2\r\ndatas=r1=,5");
                }),
                "关键字表元的值不能为空!");
}

TEST_F(PlanRunTest, AKeyCellThatIsNoDataCellRaisesBeforeAnyRow) {
  const std::string text = "type=_fixrows\r\nwhen=,WManual\r\ncells=*A2>C9,B2\r\ndatas=r1=0101,1";
  try {
    Run(text);
    ADD_FAILURE() << "no exception";
  } catch (const TCopyCellsCalcFactroy_Exception& e) {
    EXPECT_GBK_EQ(e.what(), "C9不是报表BB(变长表)的表元或者不存在!");
    EXPECT_GBK_EQ(e.ReportText, "BB(变长表)");
  }
  EXPECT_TRUE(Rows().empty());
}

TEST_F(PlanRunTest, CopyCellSpecifications) {
  struct Case {
    const char* spec;
    const char* source;
    const char* target;
    bool key;
  } cases[] = {{"*A1>B1", "A1", "B1", true}, {"C1", "C1", "C1", false}, {" B2 > C2 ", "B2", "C2", false}};
  for (const Case& c : cases) {
    const TCopyCellinfo info = ReadCopyCellinfo(c.spec);
    EXPECT_EQ(info.Source, c.source);
    EXPECT_EQ(info.Target, c.target);
    EXPECT_EQ(info.Key, c.key);
  }
}

// The host command interface that tells whether the server is new.
struct NewServerHost : model::ITaskCommandHost {
  std::string Execute(const std::string& command) override {
    asked = command;
    return answer;
  }
  std::string asked, answer;
};

TEST_F(PlanRunTest, AttachingAsksTheHostWhetherTheServerIsNew) {
  NewServerHost host;
  task.SetCommandHost(&host);
  for (const char* answer : {"false", "TRUE"}) {
    host.answer = answer;
    TinitplaDataPlan_FixRows plan;
    plan.AttachReport(report);
    EXPECT_EQ(host.asked, "getobjinfo objtype=server;ppt=isnewserver");
    EXPECT_EQ(plan.Options().getValueDef("isnewserver", ""),
              std::string(answer) == "TRUE" ? "true" : "");
  }
  task.SetCommandHost(nullptr);
}

TEST_F(PlanRunTest, EvaluateParamsReplacesTextFormulasByTheirValues) {
  TinitplaDataPlan_FixRows plan;
  plan.AttachReport(report);
  const std::string result = plan.EvaluateParams("a=LEFT(\"xyz\",2);b= ;c=12");
  core::TStringMap map(";", "=");
  map.mergeStr(result);
  EXPECT_EQ(map.getValueDef("a", ""), "xy");
  EXPECT_EQ(map.getValueDef("c", ""), "12");  // a number formula stays as written
}

}  // namespace
}  // namespace tw::server
