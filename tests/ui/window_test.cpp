/*
 * Tests the TWindow base class on live windows: window classes and styles, painting, message
 * dispatch, reflection to child controls, events, errors, timers, cursors and the canvas. Small
 * subclasses defined here watch the message path: one records selected messages in Dispatch, one
 * counts the keys that get past the object, and one throws. A test creates windows with Make,
 * sends or injects messages, and compares the records, the window's state or the pixels of its
 * picture. UiTest resets the clock, capture and answer provider after each test, so tests may
 * change them freely.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/exception.h"
#include "platform/win/win.h"
#include "ui/screen.h"
#include "ui/window_panel.h"
#include "ui/win_canvas.h"
#include "ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

// A window that records what its message methods receive.
class TRecordingWindow : public TWindow {
 public:
  using TWindow::TWindow;
  // The recorded messages in order of arrival. Dispatch lists which ones are kept, so a test
  // waiting for another message must add it there.
  std::vector<UINT> handled;
  LRESULT reflectedAnswer = 0;
  bool failOnUser = false;

 protected:
  // Records first, then sets the answer or throws, and last calls the base class. A message that
  // throws is therefore recorded but never reaches TWindow. For the two reflected messages the
  // answer is already in Result when the base class runs.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_COMMAND || m.Msg == CN_NOTIFY || m.Msg == CN_CTLCOLORSTATIC || m.Msg == WM_COMMAND ||
        m.Msg == WM_USER + 1 || m.Msg == WM_TIMER) {
      handled.push_back(m.Msg);
      if (m.Msg == CN_CTLCOLORSTATIC || m.Msg == CN_COMMAND) m.Result = reflectedAnswer;
      if (m.Msg == WM_USER + 1 && failOnUser) throw core::Exception("处理失败");
    }
    TWindow::Dispatch(m);
  }
};

// Adds nothing: it serves as a second class name and as a window without painting of its own.
class TOtherWindow : public TWindow {
 public:
  using TWindow::TWindow;
};

using Window = UiTest;

// The window class is named after the C++ class, and two objects of one class share it.
TEST_F(Window, EachClassGetsItsOwnWindowClassOnce) {
  auto a = TWindow::Make<TRecordingWindow>(nullptr, 0, WS_POPUP);
  auto b = TWindow::Make<TRecordingWindow>(nullptr, 0, WS_POPUP);
  auto c = TWindow::Make<TOtherWindow>(nullptr, 0, WS_POPUP);
  EXPECT_EQ(GetClassNameString(a->Handle()), "TRecordingWindow");
  EXPECT_EQ(GetClassNameString(b->Handle()), "TRecordingWindow");
  EXPECT_EQ(GetClassNameString(c->Handle()), "TOtherWindow");
  WNDCLASS wc;
  ASSERT_TRUE(GetClassInfo(ModuleInstance(), "TRecordingWindow", &wc));
  EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS | CS_OWNDC));
  EXPECT_EQ(TWindow::FromHandle(a->Handle()), a.get());
  // Kept apart because the object is gone when the handle is checked: destroying the object must
  // destroy its window.
  HWND h = a->Handle();
  a.reset();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(Window, TheFixedFormsHaveTheirStyles) {
  auto top = TWindow::MakeTopLevel();
  // The styles are 32 bits wide, but GetWindowLongPtr answers a pointer-sized signed value, hence
  // the casts.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(top->Handle(), GWL_STYLE)), WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(top->Handle(), GWL_EXSTYLE)), 0x300u);
  auto panel = TWindow::Make<TWindowPanel>(top->Handle());
  EXPECT_EQ(GetClassNameString(panel->Handle()), "TWindowPanel");
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(panel->Handle(), GWL_STYLE)), WS_CHILD | WS_CLIPCHILDREN);
  EXPECT_EQ(panel->ParentHandle(), top->Handle());
}

// A panel's room no child covers shows the panel's colour again when it is painted, not what
// was drawn there before (another window's picture, say).
// A window with no painting of its own (a splitter bar) covers what its place showed before.
TEST_F(Window, AWindowThatDrawsNothingShowsItsClassColour) {
  auto top = TWindow::MakeTopLevel();
  top->SetBounds(0, 0, 200, 200);
  auto bare = TWindow::Make<TOtherWindow>(top->Handle(), 0, WS_CHILD | WS_VISIBLE);
  bare->SetBounds(10, 10, 5, 80);
  top->SetVisible(true);
  UpdateWindow(top->Handle());
  // Paints the window black behind its back, so that the colour found later can come only from the
  // redraw.
  HDC dc = GetDC(bare->Handle());
  RECT all{0, 0, 5, 80};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(bare->Handle(), dc);
  // RDW_ERASE has the background drawn again, and RDW_UPDATENOW does it before the call returns,
  // so the picture needs no message pump.
  RedrawWindow(bare->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HBITMAP shot = CaptureWindow(bare->Handle());
  const BitmapPixels p = GetBitmapPixels(shot);
  const COLORREF c = GetSysColor(COLOR_BTNFACE);
  // A COLORREF keeps red in its low byte, while the picture's pixels are 0x00RRGGBB, so the
  // channels are put in the other order before comparing.
  const uint32_t faceRgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  int face = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) face += (p.data[y * p.stride + x] & 0xFFFFFF) == faceRgb;
  DeleteObject(shot);
  // The window has no border, so its picture is 5 by 80 and all 400 pixels must have the face
  // colour.
  EXPECT_EQ(face, 5 * 80);
}

TEST_F(Window, PanelPaintsItsColourWhereNoChildIs) {
  auto top = TWindow::MakeTopLevel();
  top->SetBounds(0, 0, 300, 200);
  auto panel = TWindow::Make<TWindowPanel>(top->Handle(), false);
  panel->SetBounds(10, 10, 200, 100);
  auto child = TWindow::Make<TWindowPanel>(panel->Handle(), false);
  // The child covers x 50 to 200 of the panel, which leaves a strip 50 wide and 100 high that the
  // panel must paint itself.
  child->SetBounds(50, 0, 150, 100);
  top->SetVisible(true);
  panel->SetVisible(true);
  child->SetVisible(true);
  UpdateWindow(top->Handle());
  HDC dc = GetDC(panel->Handle());
  RECT all{0, 0, 200, 100};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  DeleteObject(red);
  ReleaseDC(panel->Handle(), dc);
  // RDW_ALLCHILDREN repaints the child too, so both parts of the panel are drawn anew.
  RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  HBITMAP shot = CaptureWindow(panel->Handle());
  const BitmapPixels p = GetBitmapPixels(shot);
  int red_left = 0, face = 0;
  const COLORREF c = GetSysColor(COLOR_BTNFACE);
  const uint32_t faceRgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = p.data[y * p.stride + x] & 0xFFFFFF;
      // Pure red in the picture's byte order.
      red_left += v == 0xFF0000 ? 1 : 0;
      face += v == faceRgb ? 1 : 0;
    }
  DeleteObject(shot);
  EXPECT_EQ(red_left, 0);
  // Strip and child together: 50 * 100 + 150 * 100 = 20000 pixels. Counting the face colour also
  // catches a strip left in some colour other than red.
  EXPECT_EQ(face, 200 * 100);
}

// An std::logic_error passes through the window procedure to the caller of SendMessage and no
// message box is asked for, unlike the core::Exception in
// ProgramErrorsInMessagesAreShownToTheUser.
TEST_F(Window, OtherErrorsAreNotTheWindowsToShow) {
  class TThrows : public TWindow {
   public:
    using TWindow::TWindow;

   protected:
    void Dispatch(TMessage& m) override {
      if (m.Msg == WM_USER + 2) throw std::logic_error("bug");
      TWindow::Dispatch(m);
    }
  };
  auto w = TWindow::Make<TThrows>(nullptr, 0, WS_POPUP);
  bool asked = false;
  // Stands in for the user at message boxes. It refers to a local variable, which is fine because
  // TearDown removes the provider.
  SetAnswerProvider([&](Question&) {
    asked = true;
    return 0;
  });
  EXPECT_THROW(SendMessage(w->Handle(), WM_USER + 2, 0, 0), std::logic_error);
  EXPECT_FALSE(asked);
}

// A control's notification goes to its parent, which passes it on to the control as a CN_ message
// and returns the control's answer. The control is found by its handle: in lParam for WM_COMMAND
// and WM_CTLCOLORSTATIC, in hwndFrom for WM_NOTIFY.
TEST_F(Window, ChildNotificationsAreReflectedToTheControl) {
  auto parent = TWindow::Make<TRecordingWindow>(nullptr, 0, WS_POPUP | WS_VISIBLE);
  auto child = TWindow::Make<TRecordingWindow>(parent->Handle(), 0, WS_CHILD | WS_VISIBLE);
  child->reflectedAnswer = 77;
  LRESULT r = SendMessage(parent->Handle(), WM_COMMAND, MAKEWPARAM(5, 0), reinterpret_cast<LPARAM>(child->Handle()));
  EXPECT_EQ(r, 77);
  EXPECT_EQ(child->handled, std::vector<UINT>{CN_COMMAND});
  // The parent sees the plain message and the child the reflected one, once each.
  EXPECT_EQ(parent->handled, std::vector<UINT>{WM_COMMAND});
  NMHDR header;
  header.hwndFrom = child->Handle();
  SendMessage(parent->Handle(), WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(child->handled.back(), CN_NOTIFY);
  // A brush answer to the reflected colour message is used; 0 leaves the default colours.
  HDC dc = GetDC(parent->Handle());
  child->reflectedAnswer = 1234;
  EXPECT_EQ(SendMessage(parent->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                        reinterpret_cast<LPARAM>(child->Handle())),
            1234);
  child->reflectedAnswer = 0;
  EXPECT_EQ(SendMessage(parent->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                        reinterpret_cast<LPARAM>(child->Handle())),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
  ReleaseDC(parent->Handle(), dc);
}

// Counts the key messages that reach the procedure under the object's window procedure.
int g_defaultKeys = 0;
// Passes each message on to DefWindowProc, so the window behaves normally while keys are counted.
// The counter is global, so a test must reset it before use.
LRESULT CountKeys(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_KEYDOWN) ++g_defaultKeys;
  return DefWindowProc(h, msg, w, l);
}

class TKeyWindow : public TWindow {
 public:
  using TWindow::TWindow;

 protected:
  // Names a window class whose own procedure is CountKeys, and registers it on first use. A
  // registered class outlives the window, so later calls find it and return early.
  void GetWindowClassName(std::string& name) override {
    name = "TwKeyCounter";
    WNDCLASS wc;
    if (GetClassInfo(ModuleInstance(), name.c_str(), &wc)) return;
    wc = WNDCLASS{};
    wc.lpfnWndProc = CountKeys;
    wc.lpszClassName = "TwKeyCounter";
    RegisterClass(wc);
  }
};

// The handler sees both keys. 'A' is allowed and goes on to CountKeys, VK_DELETE is refused and
// stops before it, so the count is 1.
TEST_F(Window, AKeyRefusedByOnKeyDownNeverReachesTheDefaultProcedure) {
  auto w = TWindow::Make<TKeyWindow>(nullptr, 0, WS_POPUP);
  g_defaultKeys = 0;
  std::vector<WPARAM> keys;
  w->SetOnKeyDown([&](WPARAM key, bool& allow) {
    keys.push_back(key);
    allow = key != VK_DELETE;
  });
  SendMessage(w->Handle(), WM_KEYDOWN, 'A', 0);
  SendMessage(w->Handle(), WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(keys, (std::vector<WPARAM>{'A', VK_DELETE}));
  EXPECT_EQ(g_defaultKeys, 1);
}

TEST_F(Window, EventsFireForTheirMessages) {
  auto w = TWindow::Make<TRecordingWindow>(nullptr, 0, WS_POPUP | WS_VISIBLE);
  std::vector<std::string> events;
  w->SetOnResize([&](TWindow*) { events.push_back("resize"); });
  w->OnMouseDown = [&](TWindow*, WPARAM, int x, int y) { events.push_back("down " + std::to_string(x) + "," + std::to_string(y)); };
  w->OnMouseUp = [&](TWindow*, WPARAM, int, int) { events.push_back("up"); };
  w->SetOnDblClick([&](TWindow*) { events.push_back("dbl"); });
  w->OnSetFocus = [&](TWindow*) { events.push_back("focus"); };
  w->SetOnKillFocus([&](TWindow*, HWND) { events.push_back("kill"); });
  w->SetBounds(10, 10, 120, 80);
  // MAKELPARAM packs x low and y high, so the handler must receive 3,4.
  SendMessage(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  SendMessage(w->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
  SendMessage(w->Handle(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 4));
  w->SetFocus();
  // Giving the focus to no window is what raises the kill event.
  win::SetFocus(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"resize", "down 3,4", "up", "dbl", "focus", "kill"}));
  EXPECT_EQ(w->Left(), 10);
  EXPECT_EQ(w->Width(), 120);
  // A plain popup has no frame, so the client height equals the full height of 80.
  EXPECT_EQ(w->ClientHeight(), 80);
}

// A core::Exception thrown while a message is handled ends in a message box with its text, and
// SendMessage returns normally instead of throwing.
TEST_F(Window, ProgramErrorsInMessagesAreShownToTheUser) {
  auto w = TWindow::Make<TRecordingWindow>(nullptr, 0, WS_POPUP);
  w->failOnUser = true;
  std::string shown;
  UINT flags = 0;
  SetAnswerProvider([&](Question& q) {
    shown = q.text;
    flags = q.flags;
    return 0;
  });
  SendMessage(w->Handle(), WM_USER + 1, 0, 0);
  EXPECT_EQ(shown, "处理失败");
  EXPECT_EQ(flags, 0x40040u);
}

TEST_F(Window, TimersReachTheObjectWhenTheTestClockPasses) {
  // Set before the timer starts, so that its 200 ms are counted on the test clock from 0.
  UseTestClock(0);
  auto w = TWindow::Make<TRecordingWindow>(nullptr, 0, WS_POPUP);
  SetTimer(w->Handle(), 1, 200, nullptr);
  // At 199 the timer is not due; one more millisecond makes it 200. Timer messages come through
  // the queue, so each step needs a pump before the check.
  AdvanceTestClock(199);
  PumpMessages();
  EXPECT_TRUE(w->handled.empty());
  AdvanceTestClock(1);
  PumpMessages();
  EXPECT_EQ(w->handled, std::vector<UINT>{WM_TIMER});
}

TEST_F(Window, RecreatingTheHandleKeepsPlaceFontAndVisibility) {
  auto parent = TWindow::Make<TRecordingWindow>(nullptr, 0, WS_POPUP | WS_VISIBLE);
  auto w = TWindow::Make<TRecordingWindow>(parent->Handle(), 0, WS_CHILD | WS_VISIBLE);
  w->SetBounds(5, 6, 70, 20);
  HFONT font = CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
  SendMessage(w->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  HWND old = w->Handle();
  // Creates a new window for the same object. The style given lacks WS_VISIBLE, yet the window
  // must be visible again because the old one was.
  w->CreateHandle(parent->Handle(), WS_EX_CLIENTEDGE, WS_CHILD);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_NE(w->Handle(), old);
  // Left 5 plus width 70 gives right 75, and top 6 plus height 20 gives bottom 26.
  EXPECT_EQ(w->GetBoundsRect(), (RECT{5, 6, 75, 26}));
  EXPECT_TRUE(w->GetVisible());
  EXPECT_EQ(SendMessage(w->Handle(), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  // The font belongs to the test, so the window using it goes first and the font is deleted after
  // it.
  w.reset();
  DeleteObject(font);
}

TEST_F(Window, TheScreenCursorOverridesEveryWindowsCursor) {
  auto w = TWindow::Make<TRecordingWindow>(nullptr, 0, WS_POPUP | WS_VISIBLE);
  w->SetBounds(400, 300, 50, 50);
  // Inside the window, which covers x 400 to 450 and y 300 to 350; its cursor counts only while
  // the mouse is over it.
  InjectMouseMove(410, 310);
  PumpMessages();
  EXPECT_EQ(CursorShapeId(GetCursor()), IDC_ARROW);
  // Takes effect at once, without another mouse move.
  w->SetCursor(IDC_HAND);
  EXPECT_EQ(CursorShapeId(GetCursor()), IDC_HAND);
  Screen().SetCursor(IDC_WAIT);
  EXPECT_EQ(CursorShapeId(GetCursor()), IDC_WAIT);
  InjectMouseMove(411, 311);
  EXPECT_EQ(CursorShapeId(GetCursor()), IDC_WAIT);
  Screen().SetCursor(0);  // the mouse is over the window: its own cursor at once
  EXPECT_EQ(CursorShapeId(GetCursor()), IDC_HAND);
}

TEST_F(Window, TheCanvasDrawsOnTheWindow) {
  auto w = TWindow::Make<TRecordingWindow>(nullptr, 0, WS_POPUP | WS_VISIBLE);
  w->SetBounds(0, 0, 40, 40);
  // Works off the messages from showing the window before anything is drawn on it.
  PumpMessages();
  TWinCanvas* c = w->Canvas();
  ASSERT_NE(c->Handle(), nullptr);
  c->Brush.Color = clRed;
  c->FillRect(RECT{0, 0, 10, 10});
  EXPECT_EQ(c->Pixel(5, 5), RGB(255, 0, 0));
  // Canvas answers the same object again, so its brush and pen settings last between calls.
  EXPECT_EQ(w->Canvas(), c);
  c->Brush.Color = RGB(0, 0, 255);  // a changed brush is made anew
  c->FillRect(RECT{0, 0, 10, 10});
  EXPECT_EQ(c->Pixel(5, 5), RGB(0, 0, 255));
  c->Pen.Color = RGB(0, 128, 0);
  c->MoveTo(0, 20);
  c->LineTo(30, 20);
  // LineTo leaves out its end point, so the pixel is read well inside the line from 0 to 30.
  EXPECT_EQ(c->Pixel(10, 20), RGB(0, 128, 0));
  c->Pen.Mode = TPenMode::pmNotXor;
  c->MoveTo(0, 20);
  c->LineTo(30, 20);  // the same line again in not-xor: green becomes ~(green ^ green) = white
  EXPECT_EQ(c->Pixel(10, 20), RGB(255, 255, 255));
}

}  // namespace
}  // namespace tw::ui
