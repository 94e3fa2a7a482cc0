#pragma once
// The control over the road task with unit U1 open and JB shown (JB: C1 = A1 + B1), for the
// commands that work on an open task.
#include <algorithm>
#include <string>

#include "host/commands/startup_fixture.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/book/tab_set.h"
#include "view/workspace/workspace.h"

namespace tw::host::testing {

class OpenTaskTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    OpenRoad();
  }
  // Opens the task's copy (again, after a test changed its files) with JB shown.
  void OpenRoad() {
    if (ws) ws->CloseTask();
    control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + "\\;" +
                        "bbq=202405--;userid=U1;btype=0;username=一号单位;upid=");
    ASSERT_NE(c->Task(), nullptr);
    ws = c->Workspace();
    ws->GetTabset().SelectReport("JB");
    boxes.clear();
    c->steps.clear();
  }
  void TearDown() override {
    if (ws) ws->CloseTask();
    StartUpTest::TearDown();
  }
  // U1 as a restricted unit: JB's B1 is only readable for it, JB's D1 and BB's B2 are locked.
  void RestrictUnit() {
    for (const char* which : {"unit", "login"}) Run(std::string("CellPerM init ") + which + " table:W=*\r\ncells:JB.R=B1");
    Run("SetLockInfo jb.cells=D1;bb.cells=B2");
    ASSERT_FALSE(c->Task()->CanEditCell(*c->Task()->FindReport("JB"), "B1"));
    ASSERT_FALSE(c->Task()->CanEditCell(*c->Task()->FindReport("JB"), "D1"));
    ASSERT_TRUE(c->Task()->CanEditCell(*c->Task()->FindReport("JB"), "A1"));
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  model::TDataCell& Cell(const std::string& report, const std::string& cell) {
    return *c->Task()->FindReportProxy(report)->GetReport()->FindDataCell(cell);
  }
  std::string Stored(const std::string& report, const std::string& cell) { return Cell(report, cell).GetValue(); }
  int Count(const std::string& step) { return static_cast<int>(std::count(c->steps.begin(), c->steps.end(), step)); }

  view::TRpWorkSpace* ws = nullptr;
};

}  // namespace tw::host::testing
