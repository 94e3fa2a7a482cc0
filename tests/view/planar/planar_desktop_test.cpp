// BB on the desktop back end under a private X server: Insert, a code and an amount typed
// through the display's keyboard, Enter; the row's formula cell and the total row repaint, and
// the display shows it (checked by its pixels).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "planar_fixture.h"
#include "platform/win/desktop/desktop.h"
#include "support/pump_until.h"
#include "support/x_session.h"
#include "ui/ui_fixture.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::view::testing {
namespace {

using tw::testing::PumpUntil;

class PlanarDesktop : public tw::testing::DesktopFixture<PlanarTest> {
 protected:
  void Run(const std::vector<std::string>& argv) { RunProgram(argv); }
  // A rectangle of a child window in the form's client coordinates.
  win::RECT InForm(win::HWND child, win::RECT r) {
    win::MapWindowPoints(child, form->Handle(), reinterpret_cast<win::POINT*>(&r), 2);
    return r;
  }
  // The dark pixels (text) the display shows inside a rectangle of the form, border lines
  // left out.
  int DarkPixels(win::RECT area) {
    win::InflateRect(&area, -2, -2);
    XImage* image = XGetImage(probe_, win::DesktopWindowId(form->Handle()), area.left, area.top,
                              area.right - area.left, area.bottom - area.top, AllPlanes, ZPixmap);
    if (!image) return -1;
    int dark = 0;
    for (int y = 0; y < area.bottom - area.top; ++y)
      for (int x = 0; x < area.right - area.left; ++x) {
        XColor c;
        c.pixel = XGetPixel(image, x, y);
        XQueryColor(probe_, DefaultColormap(probe_, 0), &c);
        dark += c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000;
      }
    XDestroyImage(image);
    return dark;
  }
};

TEST_F(PlanarDesktop, ATypedRowRepaintsItsFormulaAndTheTotalRow) {
  AddTotalRow();
  ShowEditor();
  const win::RECT formula = InForm(Grid().Handle(), Grid().CellRect(0, 2));
  model::TReportDraw& draw = *editor->Draw();
  const TRect total = draw.AreaToRect(2, 2, 1, 1);
  const win::RECT totalCell = InForm(editor->Handle(), editor->RectLogicalToDevice({total.Left, total.Top, total.Right, total.Bottom}));
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  EXPECT_EQ(DarkPixels(formula), 0);
  const int totalBefore = DarkPixels(totalCell);  // "0"

  win::RECT first = Grid().CellRect(0, 0);
  win::POINT at{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
  win::ClientToScreen(Grid().Handle(), &at);
  Run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return win::GetFocus() == Grid().Handle(); }));
  Run({"xdotool", "key", "Insert"});
  Run({"xdotool", "type", "01"});
  Run({"xdotool", "key", "Tab"});
  Run({"xdotool", "type", "5"});
  Run({"xdotool", "key", "Tab", "Return"});
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 1; }));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|5|10"}));
  EXPECT_EQ(TotalText(2), "10");
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  ui::SaveWindowPicture(form->Handle(), "planar_typed_row.png");
  EXPECT_GT(DarkPixels(formula), 10);
  EXPECT_GT(DarkPixels(totalCell), totalBefore);  // "10"
}

}  // namespace
}  // namespace tw::view::testing
