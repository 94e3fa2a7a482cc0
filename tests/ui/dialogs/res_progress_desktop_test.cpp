// The progress window on a private X server as a person reads it: its state line holds one
// line of the latest text, whatever was there before, and its log shows the line last added.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/busy_work.h"
#include "platform/win/win.h"
#include "ui/dialogs/res_progress.h"
#include "ui/ui_fixture.h"
#include "support/witness_window.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::ui {
namespace {

using namespace win;

class ResProgressDesktopTest : public testing::DesktopFixture<UiTest> {
 protected:
  // A progress window shown with the caption, as the program shows it.
  static std::unique_ptr<TResProgress> Shown() {
    auto p = TWindow::Make<TResProgress>();
    p->SetCaption("请稍等...");
    p->Show();
    return p;
  }
  // An area of a control in the window's client coordinates.
  static RECT AreaOf(const TResProgress& p, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(p.Handle(), id), &r);
    MapWindowPoints(nullptr, p.Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // The white strip left of the icon: where the state text is drawn.
  static RECT StateStrip(const TResProgress& p) {
    RECT strip = AreaOf(p, 8888);
    strip.right = AreaOf(p, 8803).left;
    return strip;
  }
  // What the display shows of the area once it shows the window as painted: '#' for ink, that
  // is, anything not in the background colour.
  std::string InkShown(const TResProgress& p, const RECT& area, COLORREF background) {
    EXPECT_TRUE(testing::PumpUntil([&] { return testing::ScreenMatches(probe_, p.Handle()); }));
    return testing::ShownMask(probe_, p.Handle(), area, [&](int r, int g, int b) {
      return r != GetRValue(background) || g != GetGValue(background) || b != GetBValue(background);
    });
  }
  std::string StateInk(const TResProgress& p) { return InkShown(p, StateStrip(p), GetSysColor(COLOR_WINDOW)); }
  // The first and last rows of the mask with ink; {-1, -1} without ink.
  static std::pair<int, int> InkRows(const std::string& mask) {
    int row = 0, first = -1, last = -1;
    for (size_t start = 0; start < mask.size(); ++row) {
      const size_t end = mask.find('\n', start);
      if (mask.find('#', start) < end) {
        if (first < 0) first = row;
        last = row;
      }
      start = end + 1;
    }
    return {first, last};
  }
  // The height of a line of the state text's font.
  static int LineHeight(const TResProgress& p) {
    HWND state = GetDlgItem(p.Handle(), TResProgress::kStateText);
    HDC dc = GetDC(state);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(state, WM_GETFONT, 0, 0)));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(state, dc);
    return tm.tmHeight;
  }
  // The ink of the text alone, drawn by the layer in the control's font and format on the
  // background colour, placed where the control draws it inside the area (client coordinates
  // of the window).
  static std::string InkAlone(const TResProgress& p, int id, const RECT& area, const RECT& textRect, UINT format,
                              COLORREF background, const std::string& text) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(GetDlgItem(p.Handle(), id), WM_GETFONT, 0, 0)));
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT r = textRect;
    OffsetRect(&r, -area.left, -area.top);
    DrawText(dc, text.c_str(), -1, &r, format);
    const BitmapPixels pixels = GetBitmapPixels(bitmap);
    const uint32_t back = (GetRValue(background) << 16) | (GetGValue(background) << 8) | GetBValue(background);
    std::string mask;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) mask += (pixels.data[y * pixels.stride + x] & 0xFFFFFF) != back ? '#' : '.';
      mask += '\n';
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return mask;
  }
  // The state line holding only the text.
  static std::string StateAlone(const TResProgress& p, const std::string& state) {
    return InkAlone(p, TResProgress::kStateText, StateStrip(p), AreaOf(p, TResProgress::kStateText),
                    DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, GetSysColor(COLOR_WINDOW), state);
  }
  // The inside of the log edit, in the window's client coordinates.
  static RECT LogInside(const TResProgress& p) {
    HWND log = GetDlgItem(p.Handle(), TResProgress::kLogEdit);
    RECT r;
    GetClientRect(log, &r);
    MapWindowPoints(log, p.Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};

// Each new state replaces the last on the strip: the line shows the new text as it looks
// alone, one line high, also after the whole window painted again.
TEST_F(ResProgressDesktopTest, EachStateReplacesTheLastOnOneLine) {
  auto p = Shown();
  const int line = LineHeight(*p);
  const std::vector<std::string> states = {"正在导入数据表…", "导入数据完成！", "正在提交数据到服务器，请稍等...",
                                           "下载数据"};
  for (size_t i = 0; i < states.size(); ++i) {
    p->ShowState(states[i]);
    const std::string ink = StateInk(*p);
    EXPECT_EQ(ink, StateAlone(*p, states[i])) << states[i] << " over " << (i ? states[i - 1] : "nothing");
    const auto [first, last] = InkRows(ink);
    EXPECT_GE(first, 0) << states[i];
    EXPECT_LE(last - first + 1, line) << states[i] << ": one line";
  }
  testing::SaveDisplayShot(probe_, "progress_state");
  RedrawWindow(p->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  EXPECT_EQ(StateInk(*p), StateAlone(*p, states.back())) << "a repaint draws the same";
}

// A state longer than the strip stays on its one line, cut at its end, nothing wrapped below.
TEST_F(ResProgressDesktopTest, ALongStateStaysOnItsLine) {
  auto p = Shown();
  const int line = LineHeight(*p);
  const std::string state = "正在提交数据到服务器，请稍等...正在提交数据到服务器，请稍等...正在提交数据到服务器，请稍等...";
  p->ShowState(state);
  const std::string ink = StateInk(*p);
  testing::SaveDisplayShot(probe_, "progress_long_state");
  EXPECT_EQ(ink, StateAlone(*p, state));
  const auto [first, last] = InkRows(ink);
  EXPECT_GE(first, 0);
  EXPECT_LE(last - first + 1, line) << "one line";
  const RECT text = AreaOf(*p, TResProgress::kStateText), strip = StateStrip(*p);
  EXPECT_LE(last, text.bottom - strip.top) << "nothing under the state line";
}

// The log shows the line added last, whole, at its top, as a log holding only that line shows it.
TEST_F(ResProgressDesktopTest, TheLogShowsItsLastLineWhole) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  auto p = Shown();
  p->ShowState("下载数据");
  const std::string last = "发送下载请求.......";
  for (const std::string& line : {std::string(), std::string(), std::string("发送下载请求 报表期:202412--  报表单位:U1"), last})
    p->AddLog(line);
  const RECT inside = LogInside(*p);
  RECT text = inside;
  text.left += 1;  // the edit's left margin
  EXPECT_EQ(InkShown(*p, inside, face), InkAlone(*p, TResProgress::kLogEdit, inside, text, DT_SINGLELINE | DT_NOPREFIX, face, last));
  testing::SaveDisplayShot(probe_, "progress_log");
}

// The box the work shows once the progress has gone: what the witness had when the box showed
// on the screen, and the person's Escape for it.
struct TBoxSeen {
  Display* probe = nullptr;
  std::string display;
  std::vector<HWND> others;
  bool shown = false;
  testing::Witnessed before;
  std::unique_ptr<testing::XProgram> escape;
} g_box;

void AnswerTheBoxOnceShown(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = GetActiveWindow();
  if (g_box.shown || !box || std::ranges::count(g_box.others, box) || !testing::ScreenMatches(g_box.probe, box)) return;
  g_box.shown = true;
  g_box.before = testing::WitnessSaw();
  g_box.escape = std::make_unique<testing::XProgram>(std::vector<std::string>{"xdotool", "key", "Escape"}, g_box.display);
}

// Two windows of the program, disabled under the progress of a command's work; the person
// clicks one and types 12 (or only types, the keys being with it) while the work waits, then
// the work fails and says so in a box. The box takes none of it, the window shows nothing of it
// while the box shows, and once the box is answered the window gets all of it, once.
TEST_F(ResProgressDesktopTest, InputMadeUnderTheProgressWaitsPastTheBoxAfterItForItsWindow) {
  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "a click and keys" : "keys alone");
    HWND second = testing::ShowWitnessWindow(300);
    HWND other = testing::ShowWitnessWindow();
    ASSERT_TRUE(testing::PumpUntil([&] { return testing::ScreenMatches(probe_, other); }));
    g_box = TBoxSeen{};
    g_box.probe = probe_;
    g_box.display = server_.Display();
    g_box.others = {other, second};
    int answer = 0;
    {
      BusyWork work;
      auto p = Shown();
      ASSERT_NO_FATAL_FAILURE(testing::ClickAndTypeIntoWitness(other, server_.Display(), click));
      p->Hide();
      const UINT_PTR timer = SetTimer(nullptr, 0, 100, &AnswerTheBoxOnceShown);
      answer = MessageBox(other, "下载失败", "错误", MB_OKCANCEL);
      KillTimer(nullptr, timer);
    }
    EXPECT_TRUE(g_box.shown);
    EXPECT_EQ(answer, IDCANCEL) << "the box took a key made before it showed";
    EXPECT_EQ(g_box.before.presses, 0) << "the click reached its window while the box showed";
    EXPECT_EQ(g_box.before.text, "") << "the keys reached their window while the box showed";
    testing::ExpectTheWitnessGetsTheClickAndTheKeys(click ? 1 : 0);
    g_box.escape.reset();
    DestroyWindow(other);
    DestroyWindow(second);
  }
}

}  // namespace
}  // namespace tw::ui
