// The road's JB report in the fixed report editor as a real window on a private X server: A1
// clicked, 25 typed and Enter through the display's keyboard; C1 (= A1 + B1) shows the new sum
// on the display; Ctrl+Z on the display restores A1, C1 and C1's pixels. Screenshots in
// $TW_DESKTOP_SHOTS. The keys of the view and its in-place editor come through the display too:
// Tab and Shift+Tab from an open editor, arrows, Home/End, Enter, Escape, Delete, F2 and the
// editor's Ctrl+C/V/X.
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
  void ClickCell(const std::string& name) {
    const win::POINT at = Client(Centre(name).x, Centre(name).y);
    const win::POINT screen = ui::testing::ScreenPoint(view->Handle(), at.x, at.y);
    Xdotool({"mousemove", std::to_string(screen.x), std::to_string(screen.y), "click", "1"});
    ASSERT_TRUE(PumpUntil([&] { return view->FocusName() == name; })) << name;
  }
  // Presses keys (xdotool names) and waits until the view and its editor agree with the step.
  struct Step {
    std::vector<std::string> keys;  // "key" arguments, or {"type", TEXT}
    std::string focus;              // the focus cell after the step
    bool editing;                   // an editor is open after it
    std::string cell, value;        // a cell's value after it ("" cell: none checked)
  };
  void Play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      std::vector<std::string> args = s.keys;
      if (args.front() != "type") args.insert(args.begin(), "key");
      Xdotool(args);
      const std::string what = args[0] + " " + args[1];
      EXPECT_TRUE(PumpUntil([&] {
        return view->FocusName() == s.focus && editor->IsEditing() == s.editing && (s.cell.empty() || Value(s.cell) == s.value);
      })) << what << ": focus " << view->FocusName() << ", editing " << editor->IsEditing()
          << (s.cell.empty() ? "" : ", " + s.cell + " " + Value(s.cell));
    }
  }
};

TEST_F(RoadEditorDesktop, TabFromAnOpenEditorStoresTheValueAndMovesOn) {
  ClickCell("A1");
  Play({
      {{"type", "25"}, "A1", true, "", ""},
      {{"Tab"}, "B1", false, "A1", "25"},
      {{"type", "7"}, "B1", true, "", ""},
      {{"shift+Tab"}, "A1", false, "B1", "7"},
      {{"Tab"}, "B1", false, "A1", "25"},  // Tab without an editor moves once
  });
}

TEST_F(RoadEditorDesktop, TheViewAndEditorKeysComeThroughTheDisplay) {
  ClickCell("A1");
  Play({
      {{"Right"}, "B1", false, "", ""},
      {{"Left"}, "A1", false, "", ""},
      {{"F2"}, "A1", true, "", ""},
      {{"type", "9"}, "A1", true, "", ""},
      {{"Escape"}, "A1", false, "A1", "10"},  // the edit is dropped
      {{"F2"}, "A1", true, "", ""},
      {{"Home"}, "A1", true, "", ""},
      {{"type", "1"}, "A1", true, "", ""},
      {{"End"}, "A1", true, "", ""},
      {{"type", "2"}, "A1", true, "", ""},
      {{"Return"}, "B1", false, "A1", "1102"},
      {{"Delete"}, "B1", false, "B1", ""},
      {{"ctrl+z"}, "B1", false, "B1", "30"},
      // The editor's clipboard keys: A1's text copied, pasted behind a 5 in B1, then cut.
      {{"Left"}, "A1", false, "", ""},
      {{"F2"}, "A1", true, "", ""},
      {{"Home"}, "A1", true, "", ""},
      {{"shift+End"}, "A1", true, "", ""},
      {{"ctrl+c"}, "A1", true, "", ""},
      {{"End"}, "A1", true, "", ""},  // with a selection Escape stays in the edit box
      {{"Escape"}, "A1", false, "A1", "1102"},
      {{"Right"}, "B1", false, "", ""},
      {{"type", "5"}, "B1", true, "", ""},
      {{"ctrl+v"}, "B1", true, "", ""},
      {{"Return"}, "D1", false, "B1", "51102"},  // C1 is calculated: Enter passes it
      {{"Left"}, "B1", false, "", ""},
      {{"F2"}, "B1", true, "", ""},
      {{"Home"}, "B1", true, "", ""},
      {{"shift+End"}, "B1", true, "", ""},
      {{"ctrl+x"}, "B1", true, "", ""},
      {{"type", "4"}, "B1", true, "", ""},
      {{"Return"}, "D1", false, "B1", "4"},
  });
}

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
