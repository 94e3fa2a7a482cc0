#pragma once
// The workspace on a headless host form, with the road's task folder copied under a temporary
// root (options "UserIdTitle" and "UserNameTitle" added) and helpers that open it with units.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "core/file_funcs.h"
#include "engine/calc/task_calc_engine.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/task/task.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "platform/win/answers.h"
#include "platform/win/win.h"
#include "server/packages/data_package_loader.h"
#include "server/packages/data_package_maker.h"
#include "support/temp_root.h"
#include "ui/controls/control_fixture.h"
#include "view/browser/browser_mgr.h"
#include "view/report/report_editors.h"
#include "view/workspace/workspace.h"
#include "support/test_paths.h"

namespace tw::view::testing {

inline constexpr const char* kRoadDir = "C:\\tasks\\road";
inline constexpr const char* kRoadBbq = "202405--";

class WorkspaceTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    engine::RegisterCalcEngine();
    RegisterReportEditors();
    model::TTask::SetAllRights(true);
    ASSERT_TRUE(core::ShellCopyOrMove(std::string(TW_FIXTURES_DIR) + "/road", kRoadDir, false));
    AddTaskOptions("UserIdTitle=单位编码\r\nUserNameTitle=填报单位\r\n");
    oldAnswers_ = win::SetAnswerProvider([this](win::Question& q) {
      asked.push_back(q.text);
      return answer;
    });
    form = ui::testing::MakeHostForm(800, 600);
    ws = ui::TWindow::Make<TRpWorkSpace>(form->Handle(), false);
    ws->SetBounds(0, 0, 800, 600);
  }
  void TearDown() override {
    ws.reset();
    form.reset();
    win::SetAnswerProvider(oldAnswers_);
    model::TTask::SetAllRights(false);
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    TempRootTest::TearDown();
  }

  // Lines added to the option block of the copied task file.
  void AddTaskOptions(const std::string& lines) {
    const std::string file = std::string(kRoadDir) + "\\Task.TSK";
    std::string content = core::file2str(file);
    const std::string mark = "<option>\r\n";
    const size_t at = content.find(mark);
    ASSERT_NE(at, std::string::npos);
    content.insert(at + mark.size(), lines);
    core::str2file(content, file);
  }

  // Opens the road task for the period with units U1 (base) and H1 (summary) under the
  // registered unit U0, and U2 under H1.
  void OpenWithUnits() {
    ASSERT_TRUE(ws->OpenTask(kRoadDir, std::string("bbq=") + kRoadBbq, nullptr));
    model::TTask& task = *ws->Task();
    task.AddBbhFields(kRoadBbq, "U1", "0", "一号单位", "U0");
    task.AddBbhFields(kRoadBbq, "H1", "9", "汇总单位", "U0");
    task.AddBbhFields(kRoadBbq, "U2", "0", "二号单位", "H1");
    ws->SelectBbq(kRoadBbq);
  }

  // The unit's data saved as its package, the task closed and opened again, the package loaded
  // and the unit made current.
  void SaveReopenAndLoad(const std::string& unit) {
    const std::string package = std::string(kRoadDir) + "\\" + unit + ".NDT";
    {
      server::TRpMakeDataPackage maker;
      maker.Task = ws->Task()->GetITask(false);
      maker.Units = ws->Task()->GetCurrentBbhIterator();
      maker.SaveToFile(package);
    }
    ASSERT_TRUE(ws->CloseTask());
    ASSERT_TRUE(ws->OpenTask(kRoadDir, std::string("bbq=") + kRoadBbq, nullptr));
    {
      server::TRpLoadDataPackage loader;
      loader.Task = ws->Task()->GetITask(false);
      loader.LoadFromFile(package);
    }
    ws->SelectBbq(kRoadBbq);
    ws->ChangeBbh(unit, "0");
  }

  // The current unit's BB gets the rows 01|5 and 02|-3 and sizes for its rows and columns (the
  // fixture keeps no layout), so a grid over it has room; answers BB's rows.
  model::IRpData2& FillBbRows() {
    model::TReportProxy& bb = *ws->Task()->FindReportProxy("BB");
    model::IRpData2& rows = *bb.GetPlanarData();
    for (const auto& [code, amount] : {std::pair{"01", "5"}, std::pair{"02", "-3"}}) {
      rows.AppendRow();
      rows.SetStringByName("A2", code);
      rows.SetStringByName("B2", amount);
      rows.Post();
    }
    model::TReportDraw& draw = bb.GetReport()->GetDraw();
    for (int r = 0; r < 2; ++r) draw.SetStoredRowHeight(r, 24);
    for (int c = 0; c < 3; ++c) draw.SetStoredColWidth(c, 80);
    return rows;
  }

  std::string CurrentUnit() const {
    model::TTask* task = ws->Task();
    return task ? task->CurrentBbh.id : "<no task>";
  }

  std::unique_ptr<ui::testing::THostForm> form;
  std::unique_ptr<TRpWorkSpace> ws;
  std::vector<std::string> asked;
  int answer = 0;

 private:
  win::AnswerProvider oldAnswers_;
};

}  // namespace tw::view::testing
