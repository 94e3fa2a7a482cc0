// The desktop back end on a private X server: windows appear painted, the display's mouse and
// keyboard reach the controls, outside resizes lay the window out again, the clipboard is
// shared with another program and message boxes are real modal windows.
#include <cairo.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/text/encoding.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/dialogs/dialog_templates.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/modal_loop.h"
#include "support/pump_until.h"
#include "support/x_session.h"
#include "platform/win/win.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "support/x_screen.h"
#include <X11/extensions/Xfixes.h>

namespace tw::testing {
namespace {

using namespace win;

// Texts for other programs are UTF-8 whatever the execution character set.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

constexpr int kEditId = 101;
constexpr int kButtonId = 102;
constexpr int kStatusId = 103;

struct SampleCounts {
  int clicks = 0;
  std::vector<WPARAM> nextMenuKeys;  // the keys that led out of a menu the sample owns
  LRESULT nextMenuAnswer = 0;        // whether the sample takes them
};
SampleCounts g_counts;
std::function<void()> g_onClick;  // what the sample's button does besides counting

LRESULT SampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
        ++g_counts.clicks;
        if (g_onClick) g_onClick();
      }
      return 0;
    case WM_NEXTMENU:
      g_counts.nextMenuKeys.push_back(wParam);
      return g_counts.nextMenuAnswer;
    case WM_SIZE:
      // The status bar follows the bottom edge when told of the new size.
      SendMessage(GetDlgItem(hwnd, kStatusId), WM_SIZE, wParam, lParam);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

struct Sample {
  HWND top = nullptr, label = nullptr, edit = nullptr, button = nullptr, status = nullptr;
};

Sample MakeSample() {
  WNDCLASS wc{};
  if (!GetClassInfo(ModuleInstance(), "TwDesktopSample", &wc)) {
    wc.lpfnWndProc = SampleProc;
    wc.hInstance = ModuleInstance();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "TwDesktopSample";
    RegisterClass(wc);
  }
  Sample s;
  s.top = CreateWindowEx(0, "TwDesktopSample", "报表采集", WS_OVERLAPPEDWINDOW, 40, 30, 420, 240,
                         nullptr, nullptr, ModuleInstance(), nullptr);
  auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  s.label = CreateWindowEx(0, "STATIC", "单位名称:", WS_CHILD | WS_VISIBLE, 16, 20, 80, 20, s.top,
                           nullptr, ModuleInstance(), nullptr);
  s.edit = CreateWindowEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 100,
                          16, 240, 24, s.top, reinterpret_cast<HMENU>(kEditId), ModuleInstance(), nullptr);
  s.button = CreateWindowEx(0, "BUTTON", "上报", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 100, 60, 90,
                            28, s.top, reinterpret_cast<HMENU>(kButtonId), ModuleInstance(), nullptr);
  s.status = CreateStatusWindow(WS_CHILD | WS_VISIBLE, "就绪", s.top, kStatusId);
  for (HWND h : {s.label, s.edit, s.button, s.status}) SendMessage(h, WM_SETFONT, font, 0);
  ShowWindow(s.top, SW_SHOW);
  return s;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!server_.Start(&reason, Depth())) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(StartDesktop(server_.Display().c_str()));
    probe_ = XOpenDisplay(server_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
    g_counts = SampleCounts{};
    g_onClick = nullptr;
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    StopDesktop();
    if (probe_) XCloseDisplay(probe_);
  }

  virtual int Depth() const { return 24; }

  Sample Make() {
    Sample s = MakeSample();
    made_.push_back(s.top);
    return s;
  }

  // Runs another program against the display while the queue keeps running.
  std::string RunProgram(const std::vector<std::string>& argv, const std::string& input = "") {
    XProgram program(argv, server_.Display(), input);
    EXPECT_TRUE(program.Started()) << argv[0];
    EXPECT_TRUE(PumpUntil([&] { return program.Finished(); })) << argv[0];
    EXPECT_EQ(program.ExitCode(), 0) << argv[0];
    return program.Output();
  }

  bool Viewable(HWND top) {
    ::Window xid = DesktopWindowId(top);
    XWindowAttributes a;
    return xid && XGetWindowAttributes(probe_, xid, &a) && a.map_state == IsViewable;
  }

  bool ScreenMatches(HWND top) { return tw::testing::ScreenMatches(probe_, top); }

  // A picture of the whole display, to look at, when TW_DESKTOP_SHOTS names a folder.
  void SaveScreenshot(const std::string& name) {
    const char* folder = std::getenv("TW_DESKTOP_SHOTS");
    if (!folder) return;
    int width = DisplayWidth(probe_, 0), height = DisplayHeight(probe_, 0);
    XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), 0, 0, width, height, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    auto* data = cairo_image_surface_get_data(png);
    int stride = cairo_image_surface_get_stride(png);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        reinterpret_cast<uint32_t*>(data + y * stride)[x] = static_cast<uint32_t>(XGetPixel(image, x, y));
    cairo_surface_mark_dirty(png);
    cairo_surface_write_to_png(png, (std::string(folder) + "/" + name + ".png").c_str());
    cairo_surface_destroy(png);
    XDestroyImage(image);
  }

  void MapCharacters(const std::u32string& characters) {
    ASSERT_TRUE(tw::testing::MapCharacters(probe_, characters));
  }

  static POINT CentreOnScreen(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    POINT p{r.right / 2, r.bottom / 2};
    ClientToScreen(hwnd, &p);
    return p;
  }

  std::vector<std::string> ClickAt(POINT p) {
    return {"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"};
  }

  // The input made while work runs, read only once the box after it shows (below).
  void TypeBeforeABoxShows(Sample& s, bool clickFirst);

  XvfbServer server_;
  Display* probe_ = nullptr;
  std::vector<HWND> made_;
};

std::string TextOf(HWND hwnd) {
  std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

TEST_F(DesktopTest, WindowAppearsAsPainted) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  EXPECT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  // The desktop has no window manager here: the window sits where the layer put its client area.
  XWindowAttributes a;
  XGetWindowAttributes(probe_, DesktopWindowId(s.top), &a);
  POINT origin{0, 0};
  ClientToScreen(s.top, &origin);
  EXPECT_EQ(a.x, origin.x);
  EXPECT_EQ(a.y, origin.y);
  SaveScreenshot("window");
}

// A window opens inside the screen, no larger than it, wherever and however large it was asked
// for: without a window manager nothing else would bring a part past the edge into reach.
TEST_F(DesktopTest, WindowsOpenInsideTheScreen) {
  const int width = DisplayWidth(probe_, 0), height = DisplayHeight(probe_, 0);
  const RECT asked[] = {{60, 40, 60 + 1024, 40 + 720}, {900, 700, 1300, 1000}, {-50, -30, 250, 170}, {10, 10, 1500, 1000}};
  for (const RECT& r : asked) {
    Sample s = Make();
    ShowWindow(s.top, SW_HIDE);
    MoveWindow(s.top, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    ShowWindow(s.top, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
    RECT frame;
    GetWindowRect(s.top, &frame);
    XWindowAttributes a;
    XGetWindowAttributes(probe_, DesktopWindowId(s.top), &a);
    const std::string where = std::to_string(r.left) + "," + std::to_string(r.top);
    // A window manager frames the window itself, in frames of its own size.
    if (WindowManagerOfTests().empty()) {
      EXPECT_GE(frame.left, 0) << where;
      EXPECT_GE(frame.top, 0) << where;
      EXPECT_LE(frame.right, width) << where;
      EXPECT_LE(frame.bottom, height) << where;
      EXPECT_EQ(frame.right - frame.left, std::min<int>(r.right - r.left, width)) << where << ": as wide as asked when it fits";
    }
    EXPECT_GE(a.x, 0) << where;
    EXPECT_GE(a.y, 0) << where;
    EXPECT_LE(a.x + a.width, width) << where;
    EXPECT_LE(a.y + a.height, height) << where;
    EXPECT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); })) << where << ": laid out in its new size";
    DestroyWindow(s.top);
  }
}

// A screen of fewer bits per pixel gets the pixels in its own layout.
class ShallowDesktopTest : public DesktopTest {
 protected:
  int Depth() const override { return 16; }
};

TEST_F(ShallowDesktopTest, WindowAppearsAsPainted) {
  Sample s = Make();
  EXPECT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
}

TEST_F(DesktopTest, ClicksAndTypingReachTheControls) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  RunProgram(ClickAt(CentreOnScreen(s.button)));
  EXPECT_TRUE(PumpUntil([] { return g_counts.clicks == 1; }));

  MapCharacters(U"中文");
  RunProgram(ClickAt(CentreOnScreen(s.edit)));
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == s.edit; }));
  RunProgram({"xdotool", "type", Utf8(u8"中文 Ab1")});
  EXPECT_TRUE(PumpUntil([&] { return TextOf(s.edit) == "中文 Ab1"; })) << text::GbkToUtf8(TextOf(s.edit));
  RunProgram({"xdotool", "key", "BackSpace", "BackSpace"});
  EXPECT_TRUE(PumpUntil([&] { return TextOf(s.edit) == "中文 A"; })) << text::GbkToUtf8(TextOf(s.edit));
  EXPECT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  SaveScreenshot("typed");
}

TEST_F(DesktopTest, ResizeFromOutsideLaysTheWindowOut) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  RunProgram({"xdotool", "windowsize", std::to_string(DesktopWindowId(s.top)), "520", "330"});
  RECT client{};
  EXPECT_TRUE(PumpUntil([&] {
    GetClientRect(s.top, &client);
    return client.right == 520 && client.bottom == 330;
  }));
  RECT bar;
  GetWindowRect(s.status, &bar);
  POINT bottom{client.right, client.bottom};
  ClientToScreen(s.top, &bottom);
  EXPECT_EQ(bar.right, bottom.x);
  EXPECT_EQ(bar.bottom, bottom.y);
  EXPECT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  SaveScreenshot("resized");
}

// A list's scroll bar thumb held by the display's mouse follows it, off the bar too, and the
// list scrolls with it; the mouse is the list's own until the button comes up.
TEST_F(DesktopTest, AScrollBarThumbFollowsTheMouseThatHoldsIt) {
  Sample s = Make();
  HWND list = CreateWindowEx(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 210, 50, 150, 130,
                             s.top, nullptr, ModuleInstance(), nullptr);
  const int count = 60;
  for (int i = 0; i < count; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  RECT inside, r;
  GetClientRect(list, &inside);
  GetWindowRect(list, &r);
  const int last = count - inside.bottom / static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  const std::string x = std::to_string(r.right - 1 - arrow / 2);
  auto top = [&] { return static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0)); };
  // The thumb of a list at its top starts just below the up arrow.
  RunProgram({"xdotool", "mousemove", x, std::to_string(r.top + 1 + arrow + 3), "mousedown", "1"});
  EXPECT_TRUE(PumpUntil([&] { return GetCapture() == list; }));
  RunProgram({"xdotool", "mousemove", x, std::to_string(r.top + 1 + arrow + 23)});
  EXPECT_TRUE(PumpUntil([&] { return top() > 0 && top() < last; })) << top();
  EXPECT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  SaveScreenshot("thumb_dragged");
  RunProgram({"xdotool", "mousemove", std::to_string(r.right + 40), std::to_string(r.bottom + 60), "mouseup", "1"});
  EXPECT_TRUE(PumpUntil([&] { return top() == last && GetCapture() == nullptr; })) << top();
}

TEST_F(DesktopTest, MovesAndCloseRequestsFromTheDesktop) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  ::Window xid = DesktopWindowId(s.top);
  RunProgram({"xdotool", "windowmove", std::to_string(xid), "200", "150"});
  EXPECT_TRUE(PumpUntil([&] {
    POINT origin{0, 0};
    ClientToScreen(s.top, &origin);
    return origin.x == 200 && origin.y == 150;
  }));
  // The close box of a window manager asks the program to close the window.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = xid;
  close.xclient.message_type = XInternAtom(probe_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(probe_, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(probe_, xid, False, NoEventMask, &close);
  XFlush(probe_);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(s.top); }));
  // The X window goes with it (once the server has taken the program's request).
  EXPECT_TRUE(PumpUntil([&] {
    XWindowAttributes a;
    return !XGetWindowAttributes(probe_, xid, &a);
  }));
}

TEST_F(DesktopTest, ClipboardIsSharedWithAnotherProgram) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  ASSERT_TRUE(OpenClipboard(s.top));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, "报表数据\r\n第二行");
  CloseClipboard();
  EXPECT_EQ(RunProgram({"xclip", "-selection", "clipboard", "-o"}), Utf8(u8"报表数据\n第二行"));

  // Another program offers text: reading the clipboard takes it over.
  XProgram offer({"xclip", "-quiet", "-selection", "clipboard", "-i"}, server_.Display(),
                 Utf8(u8"外部文本\n下一行"));
  ASSERT_TRUE(offer.Started());
  std::string got;
  EXPECT_TRUE(PumpUntil([&] { return GetClipboardData(CF_TEXT, &got) && got == "外部文本\r\n下一行"; }))
      << text::GbkToUtf8(got);
}

// A timer that clicks a control of a modal window (or types keys) once the window shows on
// the display.
struct PendingClick {
  std::string windowClass;
  int control = 0;
  HWND owner = nullptr;
  std::string display;
  std::vector<std::string> keys;  // typed instead of the click when given
  bool ownerWasDisabled = false;
  std::unique_ptr<XProgram> click = nullptr;
  std::function<void(HWND)> seen = nullptr;  // looks at the window before it is clicked
};
PendingClick* g_pending = nullptr;

void ClickWhenShown(HWND, UINT, UINT_PTR, DWORD) {
  PendingClick& c = *g_pending;
  if (c.click) return;
  ForEachThreadWindow(0, [&](HWND h) {
    if (GetClassNameString(h) != c.windowClass || !IsWindowVisible(h) || !DesktopWindowId(h)) return true;
    c.ownerWasDisabled = !IsWindowEnabled(c.owner);
    if (c.seen) c.seen(h);
    if (!c.keys.empty()) {
      std::vector<std::string> command{"xdotool", "key"};
      command.insert(command.end(), c.keys.begin(), c.keys.end());
      c.click = std::make_unique<XProgram>(command, c.display);
      return false;
    }
    HWND button = GetDlgItem(h, c.control);
    if (!button) return true;
    RECT r;
    GetClientRect(button, &r);
    POINT p{r.right / 2, r.bottom / 2};
    ClientToScreen(button, &p);
    c.click = std::make_unique<XProgram>(
        std::vector<std::string>{"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y),
                                 "click", "1"},
        c.display);
    return false;
  });
}

// Runs a modal window while the timer clicks the control; answers what the run answered.
template <typename Run>
auto RunWhileClicking(PendingClick& pending, Run run) {
  g_pending = &pending;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, ClickWhenShown);
  auto answer = run();
  KillTimer(nullptr, timer);
  g_pending = nullptr;
  // The program ends its input (a key goes up) before the next step begins.
  if (pending.click) {
    EXPECT_TRUE(PumpUntil([&] { return pending.click->Finished(); }));
  }
  return answer;
}

TEST_F(DesktopTest, MessageBoxIsARealModalWindow) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  PendingClick pending{"TwMessageBox", IDNO, s.top, server_.Display(), {}};
  HICON shownIcon = nullptr;
  pending.seen = [&](HWND box) {
    if (const char* dir = std::getenv("TW_PICTURE_DIR")) {
      UpdateWindow(box);
      HBITMAP shot = CaptureWindow(box);
      SaveBitmapPng(shot, std::string(dir) + "/tw_desktop_message_box.png");
      DeleteObject(shot);
    }
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (HICON icon = reinterpret_cast<HICON>(SendMessage(c, STM_GETICON, 0, 0))) shownIcon = icon;
  };
  int answer = RunWhileClicking(pending, [&] {
    return MessageBox(s.edit, "数据已改变是否需要上报?", "提示", MB_YESNOCANCEL | MB_ICONQUESTION);
  });
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(shownIcon, LoadIcon(nullptr, IDI_QUESTION));
  EXPECT_TRUE(pending.ownerWasDisabled);
  EXPECT_TRUE(IsWindowEnabled(s.top));
}

// Every kind of box the program asks with shows a letter on each of its buttons, no two alike,
// and Escape answers as the box's cancel does (No where it has no Cancel, its only button where
// it has one).
TEST_F(DesktopTest, EveryMessageBoxHasLettersAndEscapeCancels) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  const struct {
    UINT flags;
    int cancel;
  } boxes[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.flags);
    PendingClick pending{"TwMessageBox", 0, s.top, server_.Display(), {"Escape"}};
    std::string letters;
    int buttons = 0;
    pending.seen = [&](HWND shown) {
      for (HWND c = GetWindow(shown, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetClassNameString(c) != WC_BUTTON) continue;
        ++buttons;
        const char letter = AccessKey(TextOf(c));
        EXPECT_NE(letter, 0) << TextOf(c);
        EXPECT_EQ(letters.find(letter), std::string::npos) << TextOf(c);
        letters += letter;
      }
    };
    EXPECT_EQ(RunWhileClicking(pending, [&] { return MessageBox(s.top, "成功上报数据!", "信息", box.flags); }), box.cancel);
    EXPECT_GT(buttons, 0);
  }
}

// A small modal dialog (160 by 60 units) with the caption and the items.
DialogTemplate SmallDialog(const char* caption, std::vector<DialogItem> items) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.cx = 160;
  t.cy = 60;
  t.caption = caption;
  t.items = std::move(items);
  return t;
}

INT_PTR EndsWithSeven(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(dialog, 7);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

TEST_F(DesktopTest, ModalDialogsWaitForTheUser) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  const DialogTemplate t = SmallDialog(
      "选择", {{"STATIC", "继续吗?", IDC_STATIC, WS_VISIBLE, 0, 8, 8, 140, 10},
           {"BUTTON", "确定", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 20, 36, 50, 14},
           {"BUTTON", "取消", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 90, 36, 50, 14}});
  PendingClick pending{WC_DIALOG, IDOK, s.top, server_.Display(), {}};
  INT_PTR result = RunWhileClicking(pending, [&] {
    return DialogBoxIndirectParam(ModuleInstance(), &t, s.top, EndsWithSeven, 0);
  });
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(pending.ownerWasDisabled);
  EXPECT_TRUE(IsWindowEnabled(s.top));
}

INT_PTR EndsWithItsCommand(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

// Ends the modal dialog with 99 when the key never reached it, so that the test fails
// instead of waiting for ever.
void GiveUpOnTheDialog(HWND, UINT, UINT_PTR, DWORD) {
  ForEachThreadWindow(0, [](HWND h) {
    if (GetClassNameString(h) == WC_DIALOG && IsWindowVisible(h)) EndDialog(h, 99);
    return true;
  });
}

// While a modal window runs its keys are its own: also a key that still reaches the disabled
// owner (the X server moves the keyboard to the new window only once it shows) and one typed
// after a message handled in the modal loop put the focus back into the owner.
TEST_F(DesktopTest, KeysTypedWhileAModalWindowRunsAreItsOwn) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  const DialogTemplate t = SmallDialog(
      "详细信息", {{"EDIT", "", 100, WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY, 0, 8, 8, 140, 20},
           {"BUTTON", "确定", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 55, 36, 50, 14}});
  struct Case {
    std::vector<std::string> keys;
    bool focusBeneath;
  } cases[] = {{{"--window", std::to_string(DesktopWindowId(s.top)), "Escape"}, false}, {{"Escape"}, true}};
  for (const Case& c : cases) {
    PendingClick pending{WC_DIALOG, 0, s.top, server_.Display(), c.keys};
    if (c.focusBeneath) pending.seen = [&](HWND) { SetFocus(s.edit); };
    UINT_PTR watchdog = SetTimer(nullptr, 0, 20000, GiveUpOnTheDialog);
    INT_PTR result = RunWhileClicking(pending, [&] {
      return DialogBoxIndirectParam(ModuleInstance(), &t, s.top, EndsWithItsCommand, 0);
    });
    KillTimer(nullptr, watchdog);
    EXPECT_EQ(result, IDCANCEL) << c.keys.front();
    EXPECT_TRUE(pending.ownerWasDisabled);
  }
}

// A tool window that shows after a modal dialog took over (and takes the display's keyboard as
// it shows) does not take the dialog's keys: they belong to the innermost modal window.
TEST_F(DesktopTest, KeysBelongToTheModalWindowNotToAToolWindowShownAfterIt) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  const DialogTemplate t = SmallDialog(
      "请确定", {{"BUTTON", "确定", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 20, 36, 50, 14},
           {"BUTTON", "取消", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 90, 36, 50, 14}});
  HWND tool = nullptr;
  PendingClick pending{WC_DIALOG, 0, s.top, server_.Display(), {"Escape"}};
  pending.seen = [&](HWND) {
    tool = CreateWindowEx(WS_EX_TOOLWINDOW, "TwDesktopSample", "审核结果", WS_POPUP | WS_CAPTION | WS_SYSMENU, 500,
                          320, 220, 120, s.top, nullptr, ModuleInstance(), nullptr);
    made_.push_back(tool);
    ShowWindow(tool, SW_SHOW);
    // The display hands the keyboard to the new window before the key is typed.
    EXPECT_TRUE(PumpUntil([&] { return Viewable(tool) && GetFocus() == tool; }));
  };
  UINT_PTR watchdog = SetTimer(nullptr, 0, 20000, GiveUpOnTheDialog);
  INT_PTR result = RunWhileClicking(pending, [&] {
    return DialogBoxIndirectParam(ModuleInstance(), &t, s.top, EndsWithItsCommand, 0);
  });
  KillTimer(nullptr, watchdog);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(IsWindowVisible(tool));  // the tool window stays; only the keys went past it
}

// A press that opens a modal window, as a sheet tab does when leaving the sheet runs its audit
// under a progress window: its release comes while the owner is disabled.
INT_PTR g_pressModal = 0;

INT_PTR EndsWhenTheButtonIsUp(HWND dialog, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) SetTimer(dialog, 1, 20, nullptr);
  if (msg == WM_TIMER && !(GetKeyState(VK_LBUTTON) & 0x8000)) EndDialog(dialog, IDOK);
  return msg == WM_INITDIALOG;
}

LRESULT PressOpensModalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_LBUTTONDOWN) return DefWindowProc(hwnd, msg, wParam, lParam);
  SetCapture(hwnd);
  const DialogTemplate t = SmallDialog("请稍等...", {{"STATIC", "正在审核", IDC_STATIC, WS_VISIBLE, 0, 8, 8, 140, 10}});
  UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, GiveUpOnTheDialog);
  g_pressModal = DialogBoxIndirectParam(ModuleInstance(), &t, GetParent(hwnd), EndsWhenTheButtonIsUp, 0);
  KillTimer(nullptr, watchdog);
  return 0;
}

// The press's window loses the mouse to the modal window and the release is not lost: the next
// click goes where it is made, with the button up.
TEST_F(DesktopTest, APressThatOpensAModalWindowKeepsNoHoldOnTheMouse) {
  Sample s = Make();
  WNDCLASS wc{};
  if (!GetClassInfo(ModuleInstance(), "TwPressOpensModal", &wc)) {
    wc.lpfnWndProc = PressOpensModalProc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = "TwPressOpensModal";
    RegisterClass(wc);
  }
  HWND tab = CreateWindowEx(0, "TwPressOpensModal", "", WS_CHILD | WS_VISIBLE, 220, 60, 120, 28, s.top, nullptr,
                            ModuleInstance(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  g_pressModal = 0;
  RunProgram(ClickAt(CentreOnScreen(tab)));
  ASSERT_TRUE(PumpUntil([] { return g_pressModal != 0; }));
  EXPECT_EQ(g_pressModal, IDOK) << "the release never counted";
  EXPECT_EQ(GetCapture(), nullptr);
  RunProgram(ClickAt(CentreOnScreen(s.edit)));
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == s.edit; })) << "the click went to " << GetClassNameString(GetFocus());
}

// The button starts work under a progress window (the other windows disabled, the queue run
// so that it paints) while the person, not waiting, clicks the field and types, before the
// progress window shows (the program busy) or while it shows: the click and the keys wait for
// the work and then land in the field.
TEST_F(DesktopTest, InputTypedAheadWaitsForTheWorkUnderAProgressWindow) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  const POINT button = CentreOnScreen(s.button), edit = CentreOnScreen(s.edit);
  for (const bool busyFirst : {true, false}) {
    SetWindowText(s.edit, "");
    SetFocus(s.button);
    std::unique_ptr<XProgram> person;
    bool worked = false, progressHadTheKeyboard = false;
    g_onClick = [&] {
      if (busyFirst) {
        while (!person->Finished()) usleep(5000);
      }
      EnableWindow(s.top, FALSE);
      HWND progress = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "TwDesktopSample", "请稍等...",
                                     WS_POPUP | WS_CAPTION, 120, 160, 240, 80, s.top, nullptr, ModuleInstance(), nullptr);
      ShowWindow(progress, SW_SHOW);
      PumpUntil([&] {
        progressHadTheKeyboard |= GetFocus() == progress;
        return Viewable(progress) && person->Finished();
      });
      worked = true;
      DestroyWindow(progress);
      EnableWindow(s.top, TRUE);
    };
    person = std::make_unique<XProgram>(
        std::vector<std::string>{"xdotool", "mousemove", std::to_string(button.x), std::to_string(button.y), "click",
                                 "1", "mousemove", std::to_string(edit.x), std::to_string(edit.y), "click", "1",
                                 "type", "--delay", "20", "4711"},
        server_.Display());
    ASSERT_TRUE(PumpUntil([&] { return worked; }));
    EXPECT_TRUE(PumpUntil([&] { return TextOf(s.edit) == "4711"; }))
        << "busy first: " << busyFirst << ", the field holds \"" << TextOf(s.edit) << "\"";
    EXPECT_EQ(GetFocus(), s.edit);
    EXPECT_FALSE(progressHadTheKeyboard);
  }
}

std::unique_ptr<XProgram> g_answer;  // the person answering the box
std::string g_boxDisplay;
void AnswerTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  g_answer = std::make_unique<XProgram>(std::vector<std::string>{"xdotool", "key", "Escape"}, g_boxDisplay);
}

// The button starts work (the window disabled) while the person types into the field, or clicks
// the field first and types, the keys being elsewhere; the program, too busy to read the input
// then, reads it only after the box that follows the work showed. It was made for the field, not
// for the box, which waits for its own answer (here Escape); then the click and the keys land in
// the field. The press is not lost under the box, nor does it come apart from its keys.
void DesktopTest::TypeBeforeABoxShows(Sample& s, bool clickFirst) {
  const std::string display = server_.Display();
  SetWindowText(s.edit, "");
  g_boxDisplay = display;
  const POINT edit = CentreOnScreen(s.edit);
  int answer = 0;
  g_onClick = [&] {
    SetFocus(clickFirst ? s.button : s.edit);  // the keys where the report keeps them, or elsewhere
    EnableWindow(s.top, FALSE);
    std::vector<std::string> input{"xdotool"};
    if (clickFirst) input.insert(input.end(), {"mousemove", std::to_string(edit.x), std::to_string(edit.y), "click", "1"});
    input.insert(input.end(), {"type", "--delay", "20", "42\n"});
    XProgram person(input, display);
    while (!person.Finished()) usleep(5000);  // busy: the input waits at the display
    EnableWindow(s.top, TRUE);
    SetTimer(nullptr, 0, 1500, &AnswerTheBox);
    answer = MessageBox(s.top, "成功上报数据!", "信息", MB_OKCANCEL);
  };
  RunProgram(ClickAt(CentreOnScreen(s.button)));
  ASSERT_TRUE(PumpUntil([&] { return answer != 0; }));
  EXPECT_EQ(answer, IDCANCEL) << "the box took the Enter typed before it showed";
  EXPECT_TRUE(PumpUntil([&] { return TextOf(s.edit) == "42"; })) << "the field holds \"" << TextOf(s.edit) << "\"";
  EXPECT_EQ(GetFocus(), s.edit);
  g_answer.reset();
}

TEST_F(DesktopTest, KeysTypedBeforeABoxShowedAreNotTheBoxs) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  TypeBeforeABoxShows(s, false);
}

TEST_F(DesktopTest, AClickAndKeysMadeBeforeABoxShowedWaitForItAndLandWhole) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  TypeBeforeABoxShows(s, true);
}

bool g_waited = false;
void EndTheWait(HWND, UINT, UINT_PTR, DWORD) { g_waited = true; }

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A click on a window disabled for work (no modal window answers for it) waits for the work;
// a loop that waits meanwhile sleeps instead of turning over the held click, and the click comes
// once the window is enabled again.
TEST_F(DesktopTest, ALoopWaitingWhileAClickWaitsForTheWorkSleeps) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  EnableWindow(s.top, FALSE);
  RunProgram(ClickAt(CentreOnScreen(s.button)));
  g_waited = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 1000, &EndTheWait);
  const double before = ThreadCpuSeconds();
  RunModalLoop([] { return g_waited; });
  const double spent = ThreadCpuSeconds() - before;
  KillTimer(nullptr, timer);
  EXPECT_LT(spent, 0.3) << "seconds of work over one second of waiting";
  EXPECT_EQ(g_counts.clicks, 0);
  EnableWindow(s.top, TRUE);
  EXPECT_TRUE(PumpUntil([&] { return g_counts.clicks == 1; })) << "the click after the work";
}

// A cursor of our own picture: a red square with its point at 3, 4.
HCURSOR MakeRedCursor() {
  HBITMAP color = CreateImageBitmap(16, 16, true);
  BitmapPixels px = GetBitmapPixels(color);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) px.data[y * px.stride + x] = 0xFFFF0000u;
  MarkBitmapChanged(color);
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
  ICONINFO info;
  info.fIcon = FALSE;
  info.xHotspot = 3;
  info.yHotspot = 4;
  info.hbmColor = color;
  info.hbmMask = mask;
  HCURSOR cursor = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(mask);
  return cursor;
}

TEST_F(DesktopTest, CursorsOfOurOwnPicturesShowOnTheDisplay) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  POINT p{40, 40};
  ClientToScreen(s.top, &p);
  RunProgram({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y)});
  HCURSOR cursor = MakeRedCursor();
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  unsigned long centre = 0;
  int width = 0, hotX = -1, hotY = -1;
  EXPECT_TRUE(PumpUntil([&] {
    SetCursor(cursor);
    XFixesCursorImage* image = XFixesGetCursorImage(probe_);
    if (!image) return false;
    width = image->width;
    hotX = image->xhot;
    hotY = image->yhot;
    centre = image->pixels[8 * image->width + 8];
    XFree(image);
    // The display's own cursor is 16 wide too: wait for the one with our hot spot, which the
    // server shows only once the pointer's window has taken it.
    return width == 16 && hotX == 3 && hotY == 4;
  }));
  EXPECT_EQ(hotX, 3);
  EXPECT_EQ(hotY, 4);
  EXPECT_EQ(centre & 0xFFFFFFFFul, 0xFFFF0000ul);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  DestroyIcon(cursor);
}

TEST_F(DesktopTest, FileDialogsAreRealWindows) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(s.top); }));
  const std::string folder = ::testing::TempDir() + "tw_file_dialog";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  char file[260] = "报表.txt";
  OPENFILENAME ofn;
  ofn.hwndOwner = s.top;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder.c_str();
  PendingClick pending{WC_DIALOG, IDOK, s.top, server_.Display(), {}};
  BOOL chosen = RunWhileClicking(pending, [&] { return GetSaveFileName(&ofn); });
  EXPECT_TRUE(chosen);
  EXPECT_EQ(std::string(file), folder + "/报表.txt");
  EXPECT_TRUE(pending.ownerWasDisabled);
}

TEST_F(DesktopTest, PopupMenusAreChosenWithTheKeyboard) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  SetFocus(s.edit);
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, 0, 201, "复制\tCtrl+C");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_GRAYED, 202, "粘贴");
  AppendMenu(menu, 0, 203, "删除");
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_CHECKED, 301, "按行");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "排序");
  struct Case {
    std::vector<std::string> keys;
    UINT chosen;
  } cases[] = {{{"Down", "Down", "Return"}, 203},  // over the separator and the grey item
               {{"Down", "Escape"}, 0},
               {{"Up", "Up", "Return"}, 203},
               {{"Up", "Return", "Return"}, 301},  // into the sub-menu
               {{"Up", "Right", "Left", "Escape"}, 0}};
  for (const Case& c : cases) {
    PendingClick pending{"TwPopupMenu", 0, s.top, server_.Display(), c.keys};
    POINT at{60, 80};
    ClientToScreen(s.top, &at);
    UINT chosen = RunWhileClicking(pending, [&] {
      return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, s.top, nullptr));
    });
    EXPECT_EQ(chosen, c.chosen) << c.keys.front();
  }
  DestroyMenu(menu);
}

// A click beside an open popup menu, once the menu shows.
struct BesideClick {
  POINT at;
  std::string display;
  std::unique_ptr<XProgram> click;
};
BesideClick* g_beside = nullptr;

void ClickBesideTheMenu(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_beside || g_beside->click) return;
  ForEachThreadWindow(0, [](HWND h) {
    if (GetClassNameString(h) != "TwPopupMenu" || !IsWindowVisible(h) || !DesktopWindowId(h)) return true;
    g_beside->click = std::make_unique<XProgram>(
        std::vector<std::string>{"xdotool", "mousemove", std::to_string(g_beside->at.x), std::to_string(g_beside->at.y),
                                 "click", "1"},
        g_beside->display);
    return false;
  });
}

// The click that dismisses a popup menu is not lost: it also reaches the window it was made on.
TEST_F(DesktopTest, AClickBesideAPopupMenuClosesItAndReachesTheWindowUnderIt) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, 0, 201, "复制");
  BesideClick beside{CentreOnScreen(s.button), server_.Display(), nullptr};
  g_beside = &beside;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, ClickBesideTheMenu);
  POINT at{250, 120};
  ClientToScreen(s.top, &at);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, s.top, nullptr));
  KillTimer(nullptr, timer);
  g_beside = nullptr;
  EXPECT_EQ(chosen, 0u);
  ASSERT_NE(beside.click, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return beside.click->Finished() && g_counts.clicks == 1; })) << g_counts.clicks;
  DestroyMenu(menu);
}

// Pixels of the window's client area (as the layer painted it) that differ from the colour.
int InkPixels(HDC dc, int width, int height, COLORREF background) {
  HDC copy = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  BitmapPixels pixels = GetBitmapPixels(bitmap);
  const uint32_t paper = (GetRValue(background) << 16) | (GetGValue(background) << 8) | GetBValue(background);
  int ink = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ink += (pixels.data[y * pixels.stride + x] & 0xFFFFFF) != paper ? 1 : 0;
  SelectObject(copy, old);
  DeleteObject(bitmap);
  DeleteDC(copy);
  return ink;
}

// Left and Right that lead out of a menu ask its owner: a menu bar that takes them closes the menu
// (to open the next one itself); any other owner leaves the menu open.
TEST_F(DesktopTest, LeftAndRightOutOfAMenuAskItsOwner) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, 0, 201, "复制");
  AppendMenu(menu, 0, 203, "删除");
  struct Case {
    LRESULT taken;
    std::vector<std::string> keys;
    UINT chosen;
    std::vector<WPARAM> asked;
  } cases[] = {{1, {"Down", "Right", "Return"}, 0, {VK_RIGHT}},
               {1, {"Left", "Return"}, 0, {VK_LEFT}},
               {0, {"Down", "Right", "Left", "Down", "Return"}, 203, {VK_RIGHT, VK_LEFT}}};
  for (const Case& c : cases) {
    g_counts = SampleCounts{};
    g_counts.nextMenuAnswer = c.taken;
    PendingClick pending{"TwPopupMenu", 0, s.top, server_.Display(), c.keys};
    POINT at{60, 80};
    ClientToScreen(s.top, &at);
    UINT chosen = RunWhileClicking(pending, [&] {
      return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, s.top, nullptr));
    });
    EXPECT_EQ(chosen, c.chosen) << c.keys[1];
    EXPECT_EQ(g_counts.nextMenuKeys, c.asked) << c.keys[1];
    PumpMessages();  // the keys after the menu closed go to the window
  }
  DestroyMenu(menu);
}

// A menu opened while another shows takes its place: the first one closes, nothing chosen.
HWND g_firstMenu = nullptr;
bool g_firstMenuGone = false;
std::string g_display;
void OpenASecondMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  if (g_firstMenu) return;
  ForEachThreadWindow(0, [](HWND h) {
    if (GetClassNameString(h) != "TwPopupMenu" || !IsWindowVisible(h) || !DesktopWindowId(h)) return true;
    g_firstMenu = h;
    return false;
  });
  if (!g_firstMenu) return;
  KillTimer(nullptr, timer);
  HMENU second = CreatePopupMenu();
  AppendMenu(second, 0, 301, "按行");
  XProgram escape({"xdotool", "key", "Escape"}, g_display);
  TrackPopupMenu(second, TPM_RETURNCMD, 300, 300, 0, nullptr, nullptr);
  PumpUntil([&] { return escape.Finished(); });
  g_firstMenuGone = !IsWindow(g_firstMenu);
  // The first menu waits for a key of its own when it stayed.
  if (!g_firstMenuGone) RunToEnd({"xdotool", "key", "Escape"}, g_display);
  DestroyMenu(second);
}

TEST_F(DesktopTest, AMenuOpenedWhileAnotherShowsTakesItsPlace) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, 0, 201, "复制");
  g_firstMenu = nullptr;
  g_firstMenuGone = false;
  g_display = server_.Display();
  SetTimer(nullptr, 0, 50, OpenASecondMenu);
  POINT at{60, 80};
  ClientToScreen(s.top, &at);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, s.top, nullptr), 0);
  EXPECT_NE(g_firstMenu, nullptr);
  EXPECT_TRUE(g_firstMenuGone) << "the first menu closed when the second opened";
  DestroyMenu(menu);
}

TEST_F(DesktopTest, PopupMenuCaptionsShowWhole) {
  Sample s = Make();
  ASSERT_TRUE(PumpUntil([&] { return ScreenMatches(s.top); }));
  // The caption alone, as the menu draws its captions, on a page of the menu's colour.
  const std::string caption = "导出到工作簿";
  HDC screen = GetDC(nullptr);
  HDC page = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 30);
  HGDIOBJ oldBitmap = SelectObject(page, bitmap);
  HGDIOBJ oldFont = SelectObject(page, GetStockObject(DEFAULT_GUI_FONT));
  RECT all{0, 0, 300, 30}, text{10, 4, 300, 26};
  FillRect(page, &all, GetSysColorBrush(COLOR_MENU));
  SetTextColor(page, GetSysColor(COLOR_MENUTEXT));
  SetBkMode(page, TRANSPARENT);
  DrawText(page, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER);
  const int whole = InkPixels(page, 300, 30, GetSysColor(COLOR_MENU));
  SelectObject(page, oldFont);
  SelectObject(page, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(page);
  ReleaseDC(nullptr, screen);
  ASSERT_GT(whole, 50);

  // The menu's one item shows every pixel of it: the window is wide enough for its caption.
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, 0, 201, caption.c_str());
  int shown = -1;
  PendingClick pending{"TwPopupMenu", 0, s.top, server_.Display(), {"Escape"}};
  pending.seen = [&](HWND h) {
    RECT r;
    GetClientRect(h, &r);
    HDC dc = GetDC(h);
    shown = InkPixels(dc, r.right, r.bottom, GetSysColor(COLOR_MENU));
    ReleaseDC(h, dc);
  };
  POINT at{60, 80};
  ClientToScreen(s.top, &at);
  RunWhileClicking(pending, [&] { return TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, s.top, nullptr); });
  EXPECT_EQ(shown, whole);
  DestroyMenu(menu);
}

}  // namespace
}  // namespace tw::testing
