// The grid on the desktop back end under a private X server: a value typed into a cell and
// Enter store it in its record, the wheel scrolls, and the screen shows what the grid painted;
// the grid's moving keys come through the display's keyboard.
#include <gtest/gtest.h>
#include <functional>
#include <string>

#include "grid_fixture.h"
#include "platform/win/desktop/desktop.h"
#include "support/pump_until.h"
#include "support/x_session.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tw::view {
namespace {

using namespace win;

using ::tw::testing::PumpUntil;

// Each test runs against its own X server. probe_ is a separate Xlib connection that reads the
// screen without going through the back end. The tests create host_ themselves, after SetUp has
// started the desktop its windows need.
class RpGridDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!server_.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(StartDesktop(server_.Display().c_str()));
    probe_ = XOpenDisplay(server_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
  }
  void TearDown() override {
    // The grid's windows go first, while the desktop still runs; left to the member destructors
    // they would outlive StopDesktop.
    host_.reset();
    StopDesktop();
    // TearDown also runs after a skipped SetUp, where probe_ is still null.
    if (probe_) XCloseDisplay(probe_);
  }
  // Runs xdotool with the arguments while the queue keeps running.
  void XDoTool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ::tw::testing::XProgram program(args, server_.Display());
    ASSERT_TRUE(program.Started());
    // Waiting pumps messages so that the grid can handle input while xdotool runs. The grid may
    // still have events to handle once the program has finished, so the tests then wait for the
    // result itself.
    EXPECT_TRUE(PumpUntil([&] { return program.Finished(); }));
    EXPECT_EQ(program.ExitCode(), 0) << args[1];
  }
  POINT OnScreen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(host_->Handle(), &p);
    return p;
  }
  void ClickCell(int row, int column) {
    const RECT r = host_->grid->CellRect(row, column);
    const POINT p = OnScreen(r.left + 20, r.top + 10);
    XDoTool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
  }
  // The colour the display shows at a client point of the grid.
  COLORREF ScreenPixel(int x, int y) {
    const POINT p = OnScreen(x, y);
    XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    // RGB leaves the top byte zero, so this value equals no colour it can build and a failed read
    // cannot match an expected one.
    if (!image) return 0xFFFFFFFF;
    const unsigned long v = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // The pixel holds red in bits 16 to 23 while COLORREF holds it in the lowest byte: 0xFF8040
    // becomes RGB(0xFF, 0x80, 0x40), which is 0x4080FF.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }

  ::tw::testing::XvfbServer server_;
  Display* probe_ = nullptr;
  std::unique_ptr<testing::GridHost> host_;
};

TEST_F(RpGridDesktop, ATypedValueAndEnterAreStoredAndTheWheelScrolls) {
  host_ = std::make_unique<testing::GridHost>(40, 10);
  testing::GridHost& h = *host_;
  h.grid->EditorWindows = true;
  // Enter then goes to the cell below, which is why the edit ends in (2, 1).
  h.grid->EnterDown = true;
  ASSERT_TRUE(PumpUntil([&] { return DesktopWindowId(h.form->Handle()) != 0; }));
  ClickCell(1, 1);
  ASSERT_TRUE(PumpUntil([&] { return h.Current() == std::pair<int, int>(1, 1); }));
  // The first character is typed into the grid and opens the editor; the second waits until
  // editing has begun, so that it lands in the editor.
  XDoTool({"type", "4"});
  ASSERT_TRUE(PumpUntil([&] { return h.grid->IsEditing(); }));
  XDoTool({"type", "2"});
  ASSERT_TRUE(PumpUntil([&] { return h.grid->LastEditor->Edit->GetText() == "42"; }));
  XDoTool({"key", "Return"});
  // Records count from 1 and columns from 0, so grid row 1 shows record 2.
  EXPECT_TRUE(PumpUntil([&] { return h.rows.ValueOf(2, 1) == "42"; })) << h.rows.ValueOf(2, 1);
  EXPECT_FALSE(h.grid->IsEditing());
  EXPECT_EQ(h.Current(), (std::pair<int, int>{2, 1}));

  const POINT p = OnScreen(100, 50);
  // X reports the wheel turned down as button 5. One notch scrolls three rows, so r4 follows r1 at
  // the top.
  XDoTool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "5"});
  EXPECT_TRUE(PumpUntil([&] { return h.Window().front() == "r4"; })) << h.Window().front();

  // The screen: white cells, the focus frame of the current cell, the texts of the rows.
  const RECT current = h.grid->CellRect(2, 1);
  // The current cell keeps its place in the window while the records move under it. The first
  // pixel is waited for because the painting may reach the screen after the rows have changed.
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(current.left + 10, current.top + 1) == RGB(0, 0, 0); }));
  EXPECT_EQ(ScreenPixel(current.right - 3, current.top + 10), RGB(255, 255, 255));
  int dark = 0;
  const RECT first = h.grid->CellRect(0, 0);
  // The image starts at the client origin, so its coordinates equal the grid's and the cell's
  // right and bottom serve as its size.
  XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), OnScreen(0, 0).x, OnScreen(0, 0).y,
                            static_cast<unsigned>(first.right), static_cast<unsigned>(first.bottom), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  for (int y = 1; y < first.bottom; ++y)
    for (int x = 1; x < first.right; ++x) dark += (XGetPixel(image, x, y) & 0xFF) < 0x60;
  XDestroyImage(image);
  EXPECT_GT(dark, 8);  // "r4"
}

TEST_F(RpGridDesktop, TheMovingKeysComeThroughTheDisplay) {
  host_ = std::make_unique<testing::GridHost>(40, 10);
  testing::GridHost& h = *host_;
  ASSERT_TRUE(PumpUntil([&] { return DesktopWindowId(h.form->Handle()) != 0; }));
  ClickCell(1, 1);
  ASSERT_TRUE(PumpUntil([&] { return h.Current() == std::pair<int, int>(1, 1); }));
  const std::string top = h.Window().front();
  struct Step {
    const char* key;
    std::function<bool()> done;
  };
  const int rows = h.grid->RowCount();
  // Each step starts where the one before it ended, so the order matters: from (1, 1) the column
  // goes 2, 1, 2, 0, last. Next and Prior are the X names of Page Down and Page Up.
  const Step steps[] = {
      {"Down", [&] { return h.Current() == std::pair<int, int>(2, 1); }},
      {"Up", [&] { return h.Current() == std::pair<int, int>(1, 1); }},
      {"Right", [&] { return h.Current().second == 2; }},
      {"Left", [&] { return h.Current().second == 1; }},
      {"Tab", [&] { return h.Current().second == 2; }},
      {"Home", [&] { return h.Current().second < 1; }},
      {"End", [&] { return h.Current().second == h.grid->ColCount() - 1; }},
      {"Next", [&] { return h.Current().first == rows - 1 && h.Window().front() != top; }},
      {"Prior", [&] { return h.Current().first == 0 && h.Window().front() == top; }},
  };
  for (const Step& s : steps) {
    XDoTool({"key", s.key});
    EXPECT_TRUE(PumpUntil(s.done)) << s.key << ": " << h.Current().first << "," << h.Current().second << " "
                                   << h.Window().front();
  }
}

}  // namespace
}  // namespace tw::view
