// The road's JB report in the fixed report editor as a real window on a private X server: A1
// clicked, 25 typed and Enter through the display's keyboard; C1 (= A1 + B1) shows the new sum
// on the display; Ctrl+Z on the display restores A1, C1 and C1's pixels. Screenshots in
// $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/win.h"
#include "support/pump_until.h"
#include "view/report/road_editor_fixture.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::view::testing {
namespace {

using tw::testing::PumpUntil;

class RoadEditorDesktop : public tw::testing::DesktopFixture<RoadEditor> {
 protected:
  void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    RunProgram(args);
  }
  // The display's pixels of a cell's inside (2 pixels in from its edges), as the screen shows
  // them now; empty when the display cannot be read.
  std::vector<uint32_t> ScreenCell(const std::string& name) {
    const TRect r = Cell(name).GetRect();
    const win::RECT d = view->RectLogicalToDevice(win::RECT{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
    const win::POINT at = ui::testing::ScreenPoint(view->Handle(), d.left, d.top);
    XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), at.x, at.y, d.right - d.left, d.bottom - d.top,
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<uint32_t> out;
    for (int y = 0; y < d.bottom - d.top; ++y)
      for (int x = 0; x < d.right - d.left; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }
  // The display shows the cell as the layer painted it.
  bool ScreenShowsCell(const std::string& name) {
    win::UpdateWindow(form->Handle());
    std::vector<uint32_t> painted = CellPixels(name), shown = ScreenCell(name);
    return !shown.empty() && shown == painted;
  }
  void SaveScreenshot(const std::string& name) { tw::testing::SaveDisplayShot(probe_, name); }
};

TEST_F(RoadEditorDesktop, TypedValueShowsTheNewSumOnTheDisplayAndCtrlZRestoresIt) {
  const std::string sum = Value("C1");
  ASSERT_TRUE(PumpUntil([&] { return ScreenShowsCell("C1"); })) << "the display shows the report";
  const std::vector<uint32_t> before = ScreenCell("C1");
  SaveScreenshot("road_desktop_before");

  const win::POINT a1 = Client(Centre("A1").x, Centre("A1").y);
  const win::POINT screen = ui::testing::ScreenPoint(view->Handle(), a1.x, a1.y);
  Xdotool({"mousemove", std::to_string(screen.x), std::to_string(screen.y), "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return view->FocusName() == "A1"; }));
  Xdotool({"type", "25"});
  ASSERT_TRUE(PumpUntil([&] { return editor->IsEditing(); }));
  Xdotool({"key", "Return"});
  ASSERT_TRUE(PumpUntil([&] { return !editor->IsEditing(); }));
  EXPECT_EQ(Value("A1"), "25");
  EXPECT_NE(Value("C1").find("55"), std::string::npos) << Value("C1");
  EXPECT_TRUE(PumpUntil([&] { return ScreenShowsCell("C1"); }));
  EXPECT_NE(ScreenCell("C1"), before) << "the new sum on the display";
  SaveScreenshot("road_desktop_typed");

  Xdotool({"key", "ctrl+z"});
  EXPECT_TRUE(PumpUntil([&] { return Value("A1") == "10"; }));
  EXPECT_EQ(Value("C1"), sum);
  EXPECT_TRUE(PumpUntil([&] { return ScreenCell("C1") == before; })) << "C1's pixels as before";
  SaveScreenshot("road_desktop_undone");
}

}  // namespace
}  // namespace tw::view::testing
