/*
 * Gives the audit tests a real list view over a real task in a temporary root, while the
 * application around it is replaced by two recorders. The list asks THostStandIn for the task, the
 * panel and the work area, and steers the report views through the TBookStandIn inside it. Both
 * recorders append plain strings, so a test can compare what was asked and in which order. SetUp
 * stops after binding the task: a test calls AuditAll itself when it wants results, and may change
 * the task or the host before that.
 */
#pragma once
// The road's task audited into an audit list, with stand-ins for the task book and the
// workspace that keep what the list asks of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audit/task_audit.h"
#include "engine/calc/task_calc_engine.h"
#include "model/report/report.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/win/win.h"
#include "road/road_task.h"
#include "support/temp_root.h"
#include "view/audit/audit_host.h"
#include "view/audit/audit_list_view.h"

namespace tw::view::testing {

// Each call becomes one string, a verb followed by its arguments separated by blanks, for example
// "row BB 1 0" for record 1 and kind 0. Tests compare whole sequences, so an extra call or a
// changed order fails them.
class TBookStandIn : public IAuditJumpTarget {
 public:
  std::string CurrentReport() override { return current; }
  void ShowReport(const std::string& report) override {
    calls.push_back("show " + report);
    // Moving current along lets CurrentReport give the answer a book would give after the switch.
    current = report;
  }
  void ShowPlanarRow(const std::string& report, int recNo, const std::vector<std::string>& cells,
                     int kind) override {
    std::string call = "row " + report + " " + std::to_string(recNo) + " " + std::to_string(kind);
    for (const std::string& c : cells) call += " " + c;
    calls.push_back(call);
  }
  void ClearRowMarks() override { calls.push_back("clear rows"); }
  void SetCellDrawState(TAuditCellDrawState callback) override { drawState = std::move(callback); }
  void RepaintCells(const std::string& report, const std::vector<std::string>& cells) override {
    std::string call = "repaint " + report;
    for (const std::string& c : cells) call += " " + c;
    calls.push_back(call);
  }
  void FocusCell(const std::string& report, const std::string& cell) override {
    calls.push_back("focus " + report + " " + cell);
  }
  // The audit bits the views would draw the cell with now.
  uint32_t Bits(const std::string& report, const std::string& cell) const {
    // The callback adds its bits to the state it is handed. Starting from 0, the result is exactly
    // what the list set, and it stays 0 when no callback is installed.
    uint32_t state = 0;
    if (drawState) drawState(report, cell, state);
    return state;
  }

  std::string current = "XXB";
  std::vector<std::string> calls;
  TAuditCellDrawState drawState;
};

class THostStandIn : public IAuditHost {
 public:
  model::TTask* CurrentTask() override { return task; }
  IAuditJumpTarget* TaskBook() override { return target ? target : &book; }
  bool IsReadOnly() override { return readOnly; }
  win::HWND InfoPanel() override { return panel; }
  win::RECT ClientArea() override { return area; }
  void HideInfoPanel() override { notices.push_back("hide panel"); }
  void Notify(const std::string& event, const std::string& param) override {
    notices.push_back(event + " " + param);
  }
  void SetNoteEditing(bool on) override { notices.push_back(on ? "editing on" : "editing off"); }
  void RefreshReport(const std::string& report) override { notices.push_back("refresh " + report); }
  void FocusReport() override { notices.push_back("focus report"); }

  model::TTask* task = nullptr;
  TBookStandIn book;
  IAuditJumpTarget* target = nullptr;  // a real task book's target instead of the stand-in
  bool readOnly = false;
  win::HWND panel = nullptr;
  win::RECT area{0, 0, 800, 600};
  std::vector<std::string> notices;
};

// host is declared before list and so outlives it, which matters because the list keeps using the
// pointer given to Create.
class AuditViewTest : public tw::testing::TempRootTest {
 protected:
  static constexpr const char* kDir = "C:\\tasks\\audit";
  static constexpr const char* kBbq = "202405--";

  void SetUp() override {
    TempRootTest::SetUp();
    // Drains messages left on this thread before the test creates its own windows.
    win::PumpMessages();
    // The engine is registered before the task is created. TearDown takes the creators out again,
    // since they are shared beyond this fixture and would reach the next test.
    engine::RegisterCalcEngine();
    road::WriteRoadTaskFolderTo(kDir);
    task_ = std::make_unique<model::TTask>();
    model::TTask& task = *task_;
    road::OpenRoadAuditUnit(task, kDir, kBbq);
    // The host must know the task before BindTask, which gets it from there.
    host.task = &task;
    list = TAuditListView::Create(&host);
    list->BindTask();
  }
  void TearDown() override {
    // The list goes before the task it is bound to.
    list.reset();
    task_.reset();
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    win::PumpMessages();
    win::SetAnswerProvider(nullptr);
    TempRootTest::TearDown();
  }

  // Every report audited in both kinds into the list.
  void AuditAll() { engine::AuditAllReports(*task_, list.get(), nullptr, true, true, false); }
  // Tests find lines by tag and so do not depend on the order of the results. The first match
  // wins; -1 means that no line has the tag.
  int LineOf(const std::string& tag) const {
    for (int i = 0; i < list->GetItemCount(); ++i)
      if (list->getErrorAuditInfo(i)->tag == tag) return i;
    return -1;
  }
  std::string Column(int line, int column) const {
    return static_cast<ui::TListView&>(*list).GetItemText(line, column);
  }

  std::unique_ptr<model::TTask> task_;
  THostStandIn host;
  std::unique_ptr<TAuditListView> list;
};

}  // namespace tw::view::testing
