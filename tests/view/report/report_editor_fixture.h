#pragma once
// A fixed report editor in the view fixture's headless form, with the message boxes it shows
// answered and recorded.
#include <string>
#include <vector>

#include "platform/win/answers.h"
#include "view/report/report_editor.h"
#include "view/report/view_fixture.h"

namespace tw::view::testing {

class ReportEditorTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    win::SetAnswerProvider([this](win::Question& q) {
      shown.push_back(q.text);
      return answer;
    });
  }
  void TearDown() override {
    win::SetAnswerProvider(nullptr);
    ViewTest::TearDown();
  }
  // The editor shown over the report, as the fixture's view.
  TReportEditor& ShowEditor(model::TReport& report) {
    auto made = ui::TWindow::Make<TReportEditor>(form->Handle());
    editor = made.get();
    view = std::move(made);
    view->SetBounds(30, 20, 400, 300);
    view->SetVisible(true);
    view->SetOwner(&owner);
    log.Attach(*view);
    view->SetReport(&report, false);
    view->UpdateLayout();
    win::UpdateWindow(form->Handle());
    win::PumpMessages();
    return *editor;
  }
  model::TContextCell& Cell(const std::string& name) { return *view->Draw()->getContextCellByName(name); }
  std::string Value(const std::string& name) { return editor->GetCellValue(Cell(name)); }
  void Set(const std::string& name, const std::string& value) { editor->SetCellValue(Cell(name), value); }
  void Type(const std::string& text) {
    win::InjectText(text);
    win::PumpMessages();
  }

  TReportEditor* editor = nullptr;
  std::vector<std::string> shown;  // texts of the message boxes
  int answer = win::IDYES;
};

}  // namespace tw::view::testing
