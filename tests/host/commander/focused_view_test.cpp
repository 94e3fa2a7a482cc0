// Placeholders and page notices that read the focused report view, over a report in a headless
// view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/commander/test_commander.h"
#include "model/report/data_report.h"
#include "ui/controls/control_fixture.h"
#include "view/report/report_view.h"
#include "view/report/view_fixture.h"

namespace tw::host {
namespace {

using tw::testing::TTestCommander;

// Shows a small grid report in a view on a host form, focuses and selects B2, and gives the view
// to a test commander. The tests read it in two ways: echo returns its parameters after the
// placeholders are replaced, and workspace notices become page script calls that the callback
// collects in sent.
class FocusedViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report = view::testing::MakeGridReport(6, 4);
    form = ui::testing::MakeHostForm(400, 300);
    reportView = ui::TWindow::Make<view::TReportView>(form->Handle());
    reportView->SetBounds(0, 0, 380, 280);
    reportView->SetReport(report.get(), false);
    reportView->SetFocusCell("B2");
    // Selecting is a step of its own: the notice test expects B2 at the head of the selected
    // cells.
    reportView->AddToSelection("B2");
    c.view = reportView.get();
    c.SetPageScriptCall([this](const std::string&, const std::string& cmd, std::string&, const std::string& param) {
      sent.push_back(cmd + "|" + param);
    });
    c.SetScriptObjectName("page");
  }
  void TearDown() override {
    // The view goes before the form whose handle it was made on. The report is freed later, with
    // the fixture's members.
    reportView.reset();
    form.reset();
  }

  std::unique_ptr<model::TDataReport> report;
  std::unique_ptr<ui::testing::THostForm> form;
  std::unique_ptr<view::TReportView> reportView;
  TTestCommander c;
  std::vector<std::string> sent;
};

// $CELL is also the start of $CELLVALUE, so the longer name has to win: the last row gives 11B2,
// not B2VALUEB2.
TEST_F(FocusedViewTest, PlaceholdersTakeTheFocusedViewsReportCellAndText) {
  struct Case {
    const char* command;
    const char* result;
  } cases[] = {
      {"echo $RPT->$CELL=$CELLVALUE", "JB->B2=11"},
      {"echo r=$rpt;c=$Cell;v=$cellvalue", "r=JB;c=B2;v=11"},
      {"echo $CELLVALUE$CELL", "11B2"},
  };
  for (const Case& k : cases) EXPECT_EQ(c.Run(k.command), k.result) << k.command;
}

// A value that is the whole of a parameter is quoted and its inner quotes doubled, which keeps the
// semicolon inside v. With text after it, or with no parameter name before it, the value goes in
// as it is.
TEST_F(FocusedViewTest, ACellTextCannotAddParameters) {
  auto* cell = static_cast<model::TDataCell*>(report->FindCell("B2"));
  ASSERT_NE(cell, nullptr);
  cell->SetDataType('C');
  cell->SetValue("x;userid=\"admin\"");
  EXPECT_EQ(c.Run("echo v=$CELLVALUE;b=1"), "v=\"x;userid=\"\"admin\"\"\";b=1");
  EXPECT_EQ(c.Run("echo v=$CELLVALUE!;b=1"), "v=x;userid=\"admin\"!;b=1");  // not the whole value
  EXPECT_EQ(c.Run("echo $CELLVALUE"), "x;userid=\"admin\"");
}

TEST_F(FocusedViewTest, AVariableLengthReportGivesNoCellValue) {
  report->Type = "planar";
  EXPECT_EQ(c.Run("echo [$CELLVALUE] $RPT $CELL"), "[] JB B2");
}

// The ctrl notice passes on its own parameter B2 first, then lists the whole selection, B2,C3.
// With nothing selected, the focus notice names just the report.
TEST_F(FocusedViewTest, FocusAndCtrlSelectionNoticesNameTheSelectedCells) {
  reportView->AddToSelection("C3");
  std::string result;
  c.OnWorkspaceNotice(nullptr, "focuscell", result, "");
  c.ctrl = true;
  c.OnWorkspaceNotice(nullptr, "cellselected", result, "B2");
  reportView->ClearSelection();
  c.OnWorkspaceNotice(nullptr, "focuscell", result, "");
  EXPECT_EQ(sent, (std::vector<std::string>{"statechange|cell JB->B2,JB->C3", "cellselected|B2",
                                            "statechange|ctrlcell B2,C3", "statechange|report JB"}));
}

}  // namespace
}  // namespace tw::host
