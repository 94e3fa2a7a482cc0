/*
 * Checks the static text, button, status bar and splitter as children of a real form. The Form
 * struct builds a small window with the first three, and the splitter test adds its own bar to it.
 * Input is injected at screen positions and pumped through the message queue; results are then
 * read from the form's recorded messages, from the controls or from captured pixels. The pixel
 * checks depend on the positions that Form sets, so moving a control there means changing them
 * too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/my_button.h"
#include "ui/splitter_bar.h"
#include "ui/static_text.h"
#include "ui/status_bar.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

// A form that keeps the commands its controls send it.
class TTestForm : public TWindow {
 public:
  TTestForm() : TWindow(nullptr, 0, WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN) {}
  // WParam and LParam of each WM_COMMAND: the notice code is in the high word of the first, the
  // control's handle in the second.
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  int sizes = 0;

 protected:
  // Commands and sizes are noted and still passed on to TWindow; only painting ends here.
  // BeginPaint marks the area as painted, without which WM_PAINT would keep coming, and
  // WS_CLIPCHILDREN keeps the fill off the controls.
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_COMMAND) commands.emplace_back(m.WParam, m.LParam);
    if (m.Msg == WM_SIZE) ++sizes;
    if (m.Msg == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      RECT r = ClientRect();
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(Handle(), &ps);
      return;
    }
    TWindow::Dispatch(m);
  }
};

struct Form {
  std::unique_ptr<TTestForm> form = TWindow::Make<TTestForm>();
  std::unique_ptr<TStaticText> label;
  std::unique_ptr<TMyButton> button;
  std::unique_ptr<TStatusBar2> status;
  Form() {
    form->SetText("报表录入");
    form->SetBounds(40, 40, 320, 160);
    label = TWindow::Make<TStaticText>(form->Handle(), TStaticText::Kind::Text);
    label->SetText("填报单位：北京分公司");
    // Height -1 leaves the height to the label, which the first test expects to be 15.
    label->SetBounds(12, 14, 200, -1);
    button = TWindow::Make<TMyButton>(form->Handle());
    button->SetText("确定");
    button->SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    button->SetBounds(12, 44, 90, 28);
    status = TWindow::Make<TStatusBar2>(form->Handle());
    // Placed from the client size, so the form's bounds must be set before this.
    status->SetBounds(0, form->ClientHeight() - 22, form->ClientWidth(), 22);
    status->SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    status->AddPanel(120, "就绪");
    status->AddPanel(-1, "第1页，共3页");
    for (TWindow* w : {static_cast<TWindow*>(label.get()), static_cast<TWindow*>(button.get()),
                       static_cast<TWindow*>(status.get())})
      w->SetVisible(true);
    form->SetVisible(true);
  }
  // Destroying a parent window destroys its children, so the controls go while the form still
  // exists.
  ~Form() {
    status.reset();
    button.reset();
    label.reset();
  }
};

using Controls = UiTest;

TEST_F(Controls, TheStaticTextIsTheSystemsStaticWithTheGuiFont) {
  Form f;
  EXPECT_EQ(GetClassNameString(f.label->Handle()), "STATIC");
  EXPECT_TRUE(text::AnsiSameText(GetClassNameString(f.button->Handle()), "button"));
  EXPECT_EQ(f.label->Height(), 15);
  // WS_VISIBLE is masked out because Form has already shown the label.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(f.label->Handle(), GWL_STYLE)) & ~WS_VISIBLE, 0x42000300u);
  EXPECT_EQ(SendMessage(f.label->Handle(), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)));
  int notified = 0;
  f.label->OnNotify = [&](TWindow*) { ++notified; };
  InjectClickOnWindow(f.label->Handle());
  PumpMessages();
  EXPECT_EQ(notified, 1);
}

TEST_F(Controls, ASyntheticClickOnTheButtonReachesItsParentAsACommand) {
  Form f;
  int clicks = 0;
  f.button->SetOnClick([&](TWindow*) { ++clicks; });
  InjectClickOnWindow(f.button->Handle());
  PumpMessages();
  // Exactly one command is expected for the press and release together, and the check guards the
  // indexing below.
  ASSERT_EQ(f.form->commands.size(), 1u);
  EXPECT_EQ(HIWORD(f.form->commands[0].first), BN_CLICKED);
  EXPECT_EQ(f.form->commands[0].second, reinterpret_cast<LPARAM>(f.button->Handle()));
  EXPECT_EQ(clicks, 1);  // reported when the mouse button went down
}

TEST_F(Controls, StatusPanelsMakeTheirParts) {
  Form f;
  f.status->ClearPanels();
  for (int w : {100, -1, 50}) f.status->AddPanel(w, "x");
  int edges[3] = {};
  ASSERT_EQ(SendMessage(f.status->Handle(), SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
  // Parts are given as right edges, not widths: 100 ends the first, and -1 lets the second run to
  // the bar's end. The third then has no position to add its 50 to and is -1 as well.
  EXPECT_EQ(edges[0], 100);
  EXPECT_EQ(edges[1], -1);
  EXPECT_EQ(edges[2], -1);
  f.status->ClearPanels();
  for (int i = 0; i < 260; ++i) f.status->AddPanel(10, "");
  // Panels past 254 are dropped, so six of the 260 are not kept.
  EXPECT_EQ(f.status->PanelCount(), 254);
  f.status->SetPanelText(300, "out of range");
  f.status->ClearPanels();
  // Even with no panels the bar still reports one part.
  EXPECT_EQ(SendMessage(f.status->Handle(), SB_GETPARTS, 0, 0), 1);
}

// Pixels hold red in bits 16 to 23, while COLORREF holds it in the lowest byte, so 0x00FFE6C8
// becomes RGB(255, 230, 200). The stride counts pixels, not bytes, and the caller must keep x and
// y inside the picture.
COLORREF ColorAt(const BitmapPixels& p, int x, int y) {
  uint32_t v = p.data[y * p.stride + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

TEST_F(Controls, TheTestFormRendersToAPngWithTextAndButtonEdges) {
  Form f;
  HBITMAP shot = CaptureWindow(f.form->Handle());
  BitmapPixels p = GetBitmapPixels(shot);
  // Offsets are taken from the form's window rectangle, not its client area, because the picture
  // includes the caption and frame.
  auto origin = [&](HWND h) {
    RECT wr, cr;
    GetWindowRect(f.form->Handle(), &wr);
    GetWindowRect(h, &cr);
    return POINT{cr.left - wr.left, cr.top - wr.top};
  };
  POINT label = origin(f.label->Handle());
  // Counts pixels with red below 90 as text, which tells glyphs from the light background without
  // fixing their exact shape.
  int dark = 0;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 200; ++x)
      if (GetRValue(ColorAt(p, label.x + x, label.y + y)) < 90) ++dark;
  EXPECT_GT(dark, 80);  // the label's glyphs
  POINT button = origin(f.button->Handle());
  EXPECT_EQ(ColorAt(p, button.x, button.y), GetSysColor(COLOR_3DLIGHT));
  // The button is 90 by 28, so its last pixel is (89, 27); the next check looks one pixel further
  // in.
  EXPECT_EQ(ColorAt(p, button.x + 89, button.y + 27), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(ColorAt(p, button.x + 88, button.y + 26), GetSysColor(COLOR_BTNSHADOW));
  // The sampled area stays well inside the button, so its dark edges don't count as text.
  int buttonText = 0;
  for (int y = 6; y < 22; ++y)
    for (int x = 20; x < 70; ++x)
      if (GetRValue(ColorAt(p, button.x + x, button.y + y)) < 90) ++buttonText;
  EXPECT_GT(buttonText, 20);
  POINT status = origin(f.status->Handle());
  EXPECT_EQ(ColorAt(p, status.x + 1, status.y + 2), GetSysColor(COLOR_BTNSHADOW));  // sunken panel
  int statusText = 0;
  for (int y = 4; y < 20; ++y)
    for (int x = 4; x < 110; ++x)
      if (GetRValue(ColorAt(p, status.x + x, status.y + y)) < 90) ++statusText;
  EXPECT_GT(statusText, 20);
  if (const char* dir = std::getenv("TW_PICTURE_DIR")) SaveBitmapPng(shot, std::string(dir) + "/tw_ui_form.png");  // to look at
  DeleteObject(shot);
}

TEST_F(Controls, ASplitterStopsAtItsMarginsAndTellsItsParent) {
  Form f;
  auto bar = TWindow::Make<TSplitterBar>(f.form->Handle());
  bar->SetBounds(150, 0, 4, 80);
  bar->SetVisible(true);
  bar->NearMargin = 20;
  bar->SetFarMargin(30);
  int moved = 0;
  bar->OnMoved = [&](TWindow*) { ++moved; };
  int width = f.form->ClientWidth();
  // A point inside the bar, which is only 4 wide; it must be turned into screen coordinates for
  // the injected mouse.
  POINT p{1, 10};
  ClientToScreen(bar->Handle(), &p);
  // Taken before the press, so that it shows the screen without a tracking line.
  HBITMAP before = CaptureScreen();
  InjectMouseDown(MouseButton::Left, p.x, p.y);
  PumpMessages();  // the press takes the capture before the mouse moves on
  InjectMouseMove(p.x + 1000, p.y);
  PumpMessages();
  EXPECT_TRUE(bar->Dragging());
  // The offset counts from where the bar started. Its left edge can go no further than the width
  // less its own 4 and the margin of 30: at a client width of 300 that is 266, an offset of 116.
  EXPECT_EQ(bar->Offset(), width - 150 - 4 - 30);
  // Noted before the release, so that a WM_SIZE sent by the finished move shows as an increase.
  int sizesBefore = f.form->sizes;
  InjectMouseUp(MouseButton::Left, p.x + 1000, p.y);
  PumpMessages();
  EXPECT_EQ(bar->Left(), width - 4 - 30);
  EXPECT_EQ(moved, 1);
  EXPECT_GT(f.form->sizes, sizesBefore);
  EXPECT_EQ(GetCapture(), nullptr);
  // The tracking line drawn twice with not-xor leaves the screen as it was.
  HBITMAP after = CaptureScreen();
  BitmapPixels a = GetBitmapPixels(before), b = GetBitmapPixels(after);
  int differ = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.data[y * a.stride + x] != b.data[y * b.stride + x]) ++differ;
  EXPECT_EQ(differ, 0);
  DeleteObject(before);
  DeleteObject(after);
  // Dragged the other way past the near margin it stops there, while dragging and after.
  auto drag = [&](int dx, int* offset) {
    // Worked out anew for each drag, because the bar has moved since the last one.
    POINT q{1, 10};
    ClientToScreen(bar->Handle(), &q);
    InjectMouseDown(MouseButton::Left, q.x, q.y);
    PumpMessages();
    InjectMouseMove(q.x + dx, q.y);
    PumpMessages();
    EXPECT_TRUE(bar->Dragging());
    *offset = bar->Offset();
    // The offset has been read by now, while the drag was still under way.
    InjectMouseUp(MouseButton::Left, q.x + dx, q.y);
    PumpMessages();
    EXPECT_FALSE(bar->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
  };
  int offset = 0;
  drag(-1000, &offset);
  // The bar starts at its far stop this time: at a client width of 300 it goes from 266 to 20, an
  // offset of -246.
  EXPECT_EQ(offset, 20 - (width - 4 - 30));
  EXPECT_EQ(bar->Left(), 20);
  EXPECT_EQ(moved, 2);
  // When both margins cannot be met, the near margin wins.
  bar->NearMargin = width - 10;
  drag(1000, &offset);
  // The far stop, width - 34, now lies below the near one, width - 10. From 20 the bar therefore
  // goes to width - 10; at 300 that is 290, an offset of 270.
  EXPECT_EQ(offset, width - 10 - 20);
  EXPECT_EQ(bar->Left(), width - 10);
  EXPECT_EQ(moved, 3);
}

}  // namespace
}  // namespace tw::ui
