/*
 * Builds the scene that the task book tests share and takes it down again. SetUp registers the
 * calculation engine, opens the road task, lays out XXB, then puts a visible book into a host form
 * and hands it the task. Questions are recorded in asked and answered with answer, so a test
 * steers the code through one member and checks it through the others. A derived fixture calls
 * this SetUp first and this TearDown last, releasing its own windows in between.
 */
#pragma once
// The road task in a headless form with a task book (and, for the tests that want them, a tab set
// under it), the task book's notices recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/calc/task_calc_engine.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "platform/win/answers.h"
#include "platform/win/win.h"
#include "ui/controls/control_fixture.h"
#include "ui/ui_fixture.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/report/road_report.h"

namespace tw::view::testing {

class BookTest : public ui::UiTest {
 protected:
  void SetUp() override {
    ui::UiTest::SetUp();
    win::SetFixedFontMetrics(true);
    // answer is read when a question comes, so a test can change it at any time after SetUp.
    win::SetAnswerProvider([this](win::Question& q) {
      asked.push_back(q.text);
      return answer;
    });
    engine::RegisterCalcEngine();
    road = std::make_unique<TRoadTask>();
    ASSERT_NE(road->OpenJB(), nullptr);
    LayOut("XXB", 2, 3);
    form = ui::testing::MakeHostForm(520, 380);
    book = ui::TWindow::Make<TRpTaskBook>(form->Handle());
    book->SetBounds(0, 0, 500, 300);
    book->SetVisible(true);
    book->OnNotify = [this](vcl::TObject*, const std::string& name, std::string&, const std::string& param) {
      notices.emplace_back(name, param);
    };
    book->SetTask(&road->task);
  }
  void TearDown() override {
    // The book goes before its parent form, and the task after both, since the book was given its
    // address.
    book.reset();
    form.reset();
    road.reset();
    win::SetAnswerProvider(nullptr);
    ui::UiTest::TearDown();
  }

  // Gives a report without a layout rows of 24 and columns of 80 pixels.
  void LayOut(const std::string& name, int rows, int cols) {
    model::TReport* report = road->task.FindReportProxy(name)->GetReport();
    ASSERT_NE(report, nullptr);
    model::TReportDraw& draw = report->GetDraw();
    draw.SetOrigin(10, 10);
    for (int r = 0; r < rows; ++r) draw.SetStoredRowHeight(r, 24);
    for (int c = 0; c < cols; ++c) draw.SetStoredColWidth(c, 80);
  }
  void Pump() {
    win::UpdateWindow(form->Handle());
    win::PumpMessages();
  }
  TAbstractReportEditor* Current() { return book->GetCurrentView(); }
  // Empty while no view is current or the view has no report, so tests can compare names without a
  // null check.
  std::string CurrentName() { return Current() && Current()->Report() ? Current()->Report()->Name : std::string(); }

  std::unique_ptr<TRoadTask> road;
  std::unique_ptr<ui::testing::THostForm> form;
  std::unique_ptr<TRpTaskBook> book;
  std::vector<std::pair<std::string, std::string>> notices;
  std::vector<std::string> asked;
  int answer = win::IDYES;
};

}  // namespace tw::view::testing
