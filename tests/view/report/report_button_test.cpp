// Report buttons: sizes that cells cut and give back, alignment, the flags of the info, and the
// editor's buttons over button cells at two zooms with a click running "onButtonClick".
#include "view/report/report_button.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/win/win.h"
#include "ui/my_button.h"
#include "view/report/report_editor_fixture.h"

namespace tw::view::testing {
namespace {

// A plain number is taken as pixels and ignores the second argument; a percentage is a share of
// it. The two halves, 50.5 to 50 and 51.5 to 52, together rule out both truncation and always
// rounding up.
TEST(ButtonSize, PixelsOrShares) {
  EXPECT_EQ(ParseButtonSize("40", 100), 40);
  EXPECT_EQ(ParseButtonSize("50%", 101), 50);  // 50.5: the even neighbour
  EXPECT_EQ(ParseButtonSize("50%", 103), 52);
  // FAIL() is reached only if nothing was thrown, so a silently accepted size fails the test too.
  try {
    ParseButtonSize("wide", 100);
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "既不是整数也不是百分比");
  }
}

class ReportButtonTest : public ReportEditorTest {};

TEST_F(ReportButtonTest, CutToTheCellAndGivenBack) {
  TReportButtonInfo info;
  // The cell ends at 60 while the button asks for 100, so the width is cut to 60.
  info.Right = 60;
  info.Bottom = 30;
  info.Width = 100;
  info.Height = 20;
  info.Visible = false;
  core::Ref<IReportButton> button = TReportButton::Create(info, form->Handle());
  EXPECT_EQ(button->GetWidth(), 60);
  EXPECT_TRUE(button->GetVisible());  // a new button shows whatever the info says
  // Only the cell's right edge and the flag change: the requested 100 now fits into 150 and comes
  // back in full.
  info.Right = 150;
  info.Visible = true;
  button->SetButtonInfo(info);
  EXPECT_EQ(button->GetWidth(), 100);
  // Centred in a cell 101 wide.
  info.Left = 0;
  info.Right = 101;
  info.Width = 50;
  info.HorzAlign = 2;
  button->SetButtonInfo(info);
  // (101 - 50) / 2 is 25.5, and the half pixel is dropped.
  EXPECT_EQ(button->GetLeft(), 25);
  // Width 0 keeps the current width; Visible false hides it now.
  info.Width = 0;
  info.Visible = false;
  button->SetButtonInfo(info);
  EXPECT_EQ(button->GetWidth(), 50);
  EXPECT_FALSE(button->GetVisible());
  // The rectangle holds edges, not a size: 14 - 4 gives the height 10.
  button->SetBoundsRect(win::RECT{5, 4, 25, 14});
  EXPECT_EQ(button->GetHeight(), 10);
}

// Stands in for the task's scripts: it claims just the click event and records the arguments of
// each run as one string.
struct TButtonScripts : model::ITaskScripts {
  std::vector<std::string> runs;
  bool HasEvent(const std::string& object, const std::string& event) override {
    return object == "onButtonClick" && event == "onButtonClick";
  }
  void Run(const std::string&, const std::string&, model::TScriptEventArgs& args) override {
    runs.push_back(args.Text("buttonName") + " " + args.Text("rptName"));
  }
};

TEST_F(ReportButtonTest, EditorButtonsFollowZoomAndRunTheScript) {
  model::TTask task;
  TButtonScripts scripts;
  task.SetScripts(&scripts);
  TTaskOwner taskOwner(task);
  auto* report = Keep(MakeGridReport());
  model::TCell* caption = report->GetOriginCell(1, 0);
  caption->SetPropText("Text=行1\r\ninput.type=Button\r\ninput.button.width=50%\r\ninput.button.height=16");
  ShowEditor(*report);
  editor->SetOwner(&taskOwner);
  for (float zoom : {1.0f, 2.0f}) {
    editor->SetZoom(zoom, zoom);
    // Runs the pending paint at the new zoom before the buttons are read. The count must stay 1 on
    // the second pass, so a zoom adds no second button for the cell.
    win::UpdateWindow(view->Handle());
    ASSERT_EQ(editor->ReportButtons().size(), 1u);
    IReportButton& button = *editor->ReportButtons()[0];
    const TRect cell = Cell("A2").GetRect();
    // The cell's rectangle is logical while the button is measured in device pixels, so it is
    // converted before comparing.
    const win::RECT shown = view->RectLogicalToDevice(win::RECT{cell.Left, cell.Top, cell.Right, cell.Bottom});
    const int w = shown.right - shown.left;
    EXPECT_EQ(button.GetWidth(), (w + 1) / 2) << zoom;
    EXPECT_EQ(button.GetLeft(), shown.left) << zoom;
    EXPECT_EQ(button.GetTop(), shown.top) << zoom;
    EXPECT_EQ(button.GetInfoText(), "A2");
    EXPECT_EQ(button.GetClickParam(), "JB");
  }
  auto& shown = static_cast<TReportButton&>(*editor->ReportButtons()[0]).Button();
  const win::POINT p = ui::testing::ScreenPoint(shown.Handle(), 3, 3);
  win::InjectMouseDown(win::MouseButton::Left, p.x, p.y);
  win::InjectMouseUp(win::MouseButton::Left, p.x, p.y);
  // Injected input waits in the message queue; the script cannot have run until it is pumped.
  win::PumpMessages();
  EXPECT_EQ(scripts.runs, (std::vector<std::string>{"A2 JB"}));
  // scripts is declared after task and so destroyed before it; the task must let go of the pointer
  // first.
  task.SetScripts(nullptr);
}

}  // namespace
}  // namespace tw::view::testing
