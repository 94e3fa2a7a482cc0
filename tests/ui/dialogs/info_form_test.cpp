// The long-text information window: whoever answers for it hears the text it shows.
#include "ui/dialogs/info_form.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "ui/ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

class InfoFormTest : public UiTest {};

TEST_F(InfoFormTest, TheAnswerProviderHearsTheNameAndTheText) {
  std::vector<std::string> heard;
  SetAnswerProvider([&](Question& q) {
    heard = {q.kind, q.text, q.caption, q.input};
    return IDOK;
  });
  ShowInfoForm("下载数据出错:\r\nnet busy!", "信息");
  EXPECT_EQ(heard, (std::vector<std::string>{"Dialog", "TInfoForm", "信息", "下载数据出错:\r\nnet busy!"}));
}

// The button stands whole below the text, inside the window, as a button's size.
TEST_F(InfoFormTest, TheButtonShowsBelowTheText) {
  RECT button{}, memo{}, client{};
  SetAnswerProvider([&](Question& q) {
    GetClientRect(q.dialog, &client);
    HWND ok = GetDlgItem(q.dialog, IDOK);
    GetWindowRect(ok, &button);
    MapWindowPoints(nullptr, q.dialog, reinterpret_cast<POINT*>(&button), 2);
    GetWindowRect(GetDlgItem(q.dialog, 100), &memo);
    MapWindowPoints(nullptr, q.dialog, reinterpret_cast<POINT*>(&memo), 2);
    return IDOK;
  });
  ShowInfoForm("审核公式:  D8=D13", "审核详细信息");
  EXPECT_GE(button.bottom - button.top, 18);
  EXPECT_GE(button.right - button.left, 60);
  EXPECT_GE(button.top, memo.bottom);
  EXPECT_LE(button.bottom, client.bottom);
}

// The strip on top carries the information picture, and the text keeps clear of the left edge.
TEST_F(InfoFormTest, TheStripShowsThePictureAndTheTextStandsClearOfTheEdge) {
  int pictureInk = -1, firstInkColumn = -1;
  SetAnswerProvider([&](Question& q) {
    UpdateWindow(q.dialog);
    HBITMAP shot = CaptureWindow(q.dialog);
    const BitmapPixels px = GetBitmapPixels(shot);
    // The client area's place in the picture of the whole window.
    POINT client{0, 0};
    ClientToScreen(q.dialog, &client);
    RECT frame;
    GetWindowRect(q.dialog, &frame);
    auto ink = [&](int x, int y) {
      const uint32_t p = px.data[(y + client.y - frame.top) * px.stride + x + client.x - frame.left];
      return ((p >> 16) & 0xFF) < 0xC0;  // the picture is blue, the text black
    };
    pictureInk = 0;
    for (int y = 0; y < 57; ++y)
      for (int x = 0; x < 60; ++x) pictureInk += ink(x, y);
    // Counted from the white panel's inside (its sunken edge is ink of its own).
    POINT panel{0, 0};
    ClientToScreen(GetDlgItem(q.dialog, 102), &panel);
    const int inside = panel.x - client.x;
    for (int x = inside; x < inside + 60 && firstInkColumn < 0; ++x)
      for (int y = 60; y < 80; ++y)
        if (ink(x, y)) {
          firstInkColumn = x - inside;
          break;
        }
    SaveWindowPicture(q.dialog, "tw_info_form.png");  // to look at
    DeleteObject(shot);
    return IDOK;
  });
  ShowInfoForm("审核公式:  D8=D13\r\n审核详细信息:", "审核详细信息");
  EXPECT_GT(pictureInk, 50);
  EXPECT_GE(firstInkColumn, 8);
}

// Where no window manager draws a frame, the form still shows its edges on a white sheet: the
// face colour runs around the white panel, whose edge is sunk (a dark line inside the face).
TEST_F(InfoFormTest, TheFaceAndTheSunkenEdgeBorderTheWhitePanel) {
  int whiteOnTheRim = -1, darkEdge = -1;
  SetAnswerProvider([&](Question& q) {
    UpdateWindow(q.dialog);
    HBITMAP shot = CaptureWindow(q.dialog);
    const BitmapPixels px = GetBitmapPixels(shot);
    POINT client{0, 0};
    ClientToScreen(q.dialog, &client);
    RECT frame, area;
    GetWindowRect(q.dialog, &frame);
    GetClientRect(q.dialog, &area);
    auto pixel = [&](int x, int y) {
      const uint32_t p = px.data[(y + client.y - frame.top) * px.stride + x + client.x - frame.left];
      return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    const COLORREF white = GetSysColor(COLOR_WINDOW), shadow = GetSysColor(COLOR_BTNSHADOW);
    whiteOnTheRim = darkEdge = 0;
    for (int y = 0; y < area.bottom; ++y) {
      whiteOnTheRim += (pixel(0, y) == white) + (pixel(2, y) == white) + (pixel(area.right - 1, y) == white);
      for (int x = 3; x < 10; ++x) darkEdge += y == 100 && pixel(x, y) == shadow;
    }
    for (int x = 0; x < area.right; ++x) whiteOnTheRim += (pixel(x, 0) == white) + (pixel(x, 2) == white);
    DeleteObject(shot);
    return IDOK;
  });
  ShowInfoForm("审核公式:  D8=D13", "审核详细信息");
  EXPECT_EQ(whiteOnTheRim, 0);
  EXPECT_EQ(darkEdge, 1);
}

}  // namespace
}  // namespace tw::ui
