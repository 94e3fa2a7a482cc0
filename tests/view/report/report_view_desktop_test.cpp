// The report view as a real window on a private X server through the desktop back end: the JB
// view shows as painted, dragging a column header's edge widens the column, the wheel scrolls,
// and Ctrl+C puts the selection on the clipboard, which another program reads as UTF-8.
#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "view/report/road_report.h"
#include "view/report/view_fixture.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::view::testing {
namespace {

using tw::testing::PumpUntil;

class ReportViewDesktop : public tw::testing::DesktopFixture<ViewTest> {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    if (!probe_) return;
    report_ = road_.OpenJB();
    ASSERT_NE(report_, nullptr);
  }

  void Run(const std::vector<std::string>& argv, std::string* output = nullptr) {
    tw::testing::XProgram program(argv, server_.Display());
    ASSERT_TRUE(program.Started()) << argv[0];
    ASSERT_TRUE(PumpUntil([&] { return program.Finished(); })) << argv[0];
    EXPECT_EQ(program.ExitCode(), 0) << argv[0];
    if (output) *output = program.Output();
  }
  // xdotool steps at a client point of a window.
  std::vector<std::string> MoveTo(win::HWND hwnd, int x, int y) {
    const win::POINT p = ui::testing::ScreenPoint(hwnd, x, y);
    return {"mousemove", std::to_string(p.x), std::to_string(p.y)};
  }
  void Xdotool(std::vector<std::vector<std::string>> steps) {
    std::vector<std::string> argv{"xdotool"};
    for (const auto& step : steps) argv.insert(argv.end(), step.begin(), step.end());
    Run(argv);
  }

  // The display's pixel at a client point of a window, as 0x00RRGGBB.
  uint32_t ScreenPixel(win::HWND hwnd, int x, int y) {
    const win::POINT p = ui::testing::ScreenPoint(hwnd, x, y);
    XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }
  void SaveScreenshot(const std::string& name) { tw::testing::SaveDisplayShot(probe_, name); }
  bool Viewable(win::HWND top) {
    const ::Window xid = win::DesktopWindowId(top);
    XWindowAttributes a;
    return xid && XGetWindowAttributes(probe_, xid, &a) && a.map_state == IsViewable;
  }

  TRoadTask road_;
  model::TReport* report_ = nullptr;
};

TEST_F(ReportViewDesktop, JBViewOnTheDesktop) {
  Show(*report_);
  view->SetBounds(30, 20, 400, 90);  // short: the wheel has something to scroll
  view->UpdateLayout();
  // The owner's copy command, as its accelerator would run it.
  view->OnKeyDown = [this](win::WPARAM key, bool& allow) {
    if (key == 'C' && (win::GetKeyState(win::VK_CONTROL) & 0x8000)) {
      view->CopyToClipboard();
      allow = false;
    }
  };
  ASSERT_TRUE(PumpUntil([&] { return Viewable(form->Handle()); }));

  // A click makes B1 the focus cell; its frame shows on the screen.
  const TRect b1 = view->Draw()->getContextCellByName("B1")->GetRect();
  const win::POINT b1Client = Client((b1.Left + b1.Right) / 2, (b1.Top + b1.Bottom) / 2);
  Xdotool({MoveTo(view->Handle(), b1Client.x, b1Client.y), {"click", "1"}});
  ASSERT_TRUE(PumpUntil([&] { return view->FocusName() == "B1"; }));
  const win::POINT frame = Client(b1.Left + 1, (b1.Top + b1.Bottom) / 2);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(view->Handle(), frame.x, frame.y) == 0x0000FF; }))
      << std::hex << ScreenPixel(view->Handle(), frame.x, frame.y);
  SaveScreenshot("report_view_focus");

  // Dragging the right edge of column B in the column header by 40 pixels widens B by 40.
  const int edge = colHeader->Items().Edge(2) + colHeader->ScrollOffset();
  const int before = report_->GetDraw().StoredColWidth(1);
  Xdotool({MoveTo(colHeader->Handle(), edge, 10), {"mousedown", "1"}, {"sleep", "0.1"},
           MoveTo(colHeader->Handle(), edge + 20, 10), {"sleep", "0.1"}, MoveTo(colHeader->Handle(), edge + 40, 10),
           {"sleep", "0.1"}, {"mouseup", "1"}});
  ASSERT_TRUE(PumpUntil([&] { return report_->GetDraw().StoredColWidth(1) != before; }));
  EXPECT_EQ(report_->GetDraw().StoredColWidth(1), before + 40);
  EXPECT_EQ(colHeader->GetItemSize(1), before + 40);
  EXPECT_TRUE(report_->GetDraw().Changed);

  // The wheel scrolls the view down.
  ASSERT_LT(view->VertPage(), view->VertRange());
  Xdotool({MoveTo(view->Handle(), b1Client.x, 40), {"click", "5"}});
  EXPECT_TRUE(PumpUntil([&] { return view->VertPos() > 0; }));
  EXPECT_EQ(rowHeader->ScrollOffset(), -view->VertPos());

  // Ctrl+C copies A1, B1 and D1 (C1 unselected: an empty column); xclip reads UTF-8.
  view->AddToSelection("A1");
  view->AddToSelection("D1");
  // Under heavy load the first key press has been seen to go unanswered: the copy is asked for
  // again until the clipboard answers (what it answers must still be exact).
  std::string text;
  EXPECT_TRUE(PumpUntil([&] {
    Xdotool({{"key", "ctrl+c"}});
    tw::testing::XProgram reader({"xclip", "-selection", "clipboard", "-o"}, server_.Display());
    if (!PumpUntil([&] { return reader.Finished(); })) return false;
    text = reader.Output();
    return reader.ExitCode() == 0 && !text.empty();
  }));
  EXPECT_EQ(text, reinterpret_cast<const char*>(u8"10\t30\t\t说明"));
  SaveScreenshot("report_view_desktop");
}

}  // namespace
}  // namespace tw::view::testing
