// The task's own onAfterOpen script (report_script fixture) walks the reports, fills JB of the
// current unit and appends rows to BB. The C++ wrappers read what it wrote, and the values
// travel through a data package into the task opened again.
#include <gtest/gtest.h>

#include "core/iterator.h"
#include "model/api/report_data_interfaces.h"
#include "core/file_funcs.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report_draw.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "platform/vcl/file_io.h"
#include "script/units/report/task_scripts_fixture.h"
#include "server/packages/data_package_loader.h"
#include "server/packages/data_package_maker.h"

namespace tw::script::testing {
namespace {

constexpr const char* kBbq = "202405--";
constexpr const char* kPackage = "c:\\tw\\road.pkg";

class OpenTaskScriptTest : public TaskScriptsTest {
 protected:
  void RunOnAfterOpen() {
    model::ITaskScripts* scripts = task->GetScriptMgr();
    ASSERT_NE(scripts, nullptr);
    model::TScriptEventArgs none;
    scripts->Run("onOpenTask", "onAfterOpen", none);
  }
  // The unit's BB rows through the wrapper, total rows included: code and amount.
  static std::vector<std::string> PlanarRows(model::ITask& t) {
    core::Ref<model::IReportData2> data = t.getReportByName("BB")->getData2();
    std::vector<std::string> rows;
    if (!data->seekBbh(kBbq, "U1", "0", true)) return rows;
    for (bool ok = data->First(); ok; ok = data->next())
      rows.push_back(data->getStringByName("A2") + "|" + data->getStringByName("B2"));
    return rows;
  }
};

TEST_F(OpenTaskScriptTest, ScriptWritesReachTheWrappersAndADataPackage) {
  RunOnAfterOpen();
  std::string expected;
  for (int i = 0; i < intf->getReportCount(); ++i) {
    core::Ref<model::IReport> report = intf->getReportbyIndex(i);
    expected += report->getName() + " " + report->getType();
    for (int j = 0; j < report->getDataCellCount(); ++j) {
      core::Ref<model::IContextCell> cell = report->getDataICell(j);
      expected += " " + cell->getname() + ":" + std::string(1, cell->getDataType());
    }
    expected += "\r\n";
  }
  EXPECT_EQ(vcl::ReadFileBytes("c:\\tw\\reports.txt"), expected);

  core::Ref<model::IReportData> jb = intf->getReportByName("JB")->getData();
  ASSERT_TRUE(jb->seekBbh(kBbq, "U1", "0"));
  EXPECT_EQ(jb->getStringByName("A1") + " " + jb->getStringByName("B1") + " " + jb->getStringByName("D1"),
            "12 8 脚本填写");
  EXPECT_EQ(PlanarRows(*intf), (std::vector<std::string>{"01|5", "02|10"}));

  server::TRpMakeDataPackage maker;
  maker.Task = intf;
  maker.Units = task->GetCurrentBbhIterator();
  maker.SaveToFile(kPackage);

  intf = nullptr;
  task = std::make_unique<model::TTask>();
  task->LoadFromFolder(kRoadDir, nullptr, true, true);
  intf = task->GetITask(false);
  server::TRpLoadDataPackage loader;
  loader.Task = intf;
  loader.LoadFromFile(kPackage);
  task->SelectBbh(kBbq, "U1", "0");
  model::TReport& report = *task->FindReportProxy("JB")->GetReport();
  EXPECT_EQ(report.FindDataCell("A1")->GetValue(), "12");
  EXPECT_EQ(report.FindDataCell("B1")->GetValue(), "8");
  EXPECT_EQ(report.FindDataCell("D1")->GetValue(), "脚本填写");
  EXPECT_EQ(PlanarRows(*intf), (std::vector<std::string>{"01|5", "02|10"}));
}

}  // namespace
}  // namespace tw::script::testing

namespace tw::script::testing {
namespace {

// Cell objects stand on the model's cell wrappers: a cell that is not placed in a drawing (a
// data cell itself) reaches a handler as nil, and one that is placed as a TContextCell.
TEST_F(OpenTaskScriptTest, OnlyPlacedCellsReachHandlersAsObjects) {
  core::str2file("procedure onCanEditCell(cl: TContextCell; var canedit: boolean);\r\n"
                 "begin if cl = nil then canedit := false else canedit := cl.getname = 'A1'; end;\r\n"
                 "begin end.\r\n",
                 TaskScriptFolder(kRoadDir) + "\\event\\onEditReport.spt");
  ReadTaskScripts();
  model::TReport& jb = *task->FindReportProxy("JB")->GetReport();
  for (model::TCell* cell : {static_cast<model::TCell*>(jb.FindDataCell("A1")),
                             static_cast<model::TCell*>(jb.GetDraw().getContextCellByName("A1"))}) {
    model::TScriptEventArgs args;
    args.Cell = cell;
    args.Flag("canedit") = true;
    task->GetScriptMgr()->Run("onEditReport", "onCanEditCell", args);
    EXPECT_EQ(args.Flag("canedit"), cell != jb.FindDataCell("A1"));
  }
}

}  // namespace
}  // namespace tw::script::testing
