/*
 * Checks a progress bar, a tooltip, an image list and radio buttons by sending them messages and
 * comparing their state, their pixels or the notices their parent logs. The controls with windows
 * sit under the fixture's sink window. Injected mouse input is pumped before its effect is
 * checked, and the tooltip test also moves a test clock by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "sink.h"

namespace tw::testing {
namespace {

using namespace win;

using SmallControls = ControlTest;

TEST_F(SmallControls, ProgressBarKeepsItsPositionInsideTheRange) {
  HWND bar = Make(PROGRESS_CLASS, 0, 10, 10, 200, 16);
  struct Step {
    UINT msg;
    WPARAM w;
    LPARAM l;
    int pos;
  } steps[] = {
      {PBM_SETRANGE32, 0, 10000, 0}, {PBM_SETPOS, 5000, 0, 5000},   {PBM_DELTAPOS, 6000, 0, 10000},
      {PBM_SETPOS, static_cast<WPARAM>(-5), 0, 0}, {PBM_SETSTEP, 4000, 0, 0}, {PBM_STEPIT, 0, 0, 4000},
      {PBM_STEPIT, 0, 0, 8000},      {PBM_STEPIT, 0, 0, 2000},  // past the end it wraps around
  };
  // The steps share one bar, so their order matters: 5000 + 6000 is held at 10000 and -5 at 0, but
  // stepping from 8000 by 4000 gives 12000, which comes round to 2000.
  for (const Step& s : steps) {
    SendMessage(bar, s.msg, s.w, s.l);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), s.pos) << s.msg;
  }
  PBRANGE range;
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 10000);
  EXPECT_EQ(range.iLow, 0);
  // The message returns the previous limits packed into two words, and the position, 2000 until
  // now, is pulled down to the new maximum of 100.
  EXPECT_EQ(SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100)), MAKELONG(0, 10000));
  EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 100);
  SendMessage(bar, PBM_SETPOS, 50, 0);
  PaintNow(parent_);
  HBITMAP shot = CaptureWindow(bar);
  BitmapPixels p = GetBitmapPixels(shot);
  COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  // A COLORREF has red in its low byte and these pixels have blue there, so the colour is
  // repacked. At 50 of 100 a bar 200 wide is filled to about x = 100, between the two samples.
  uint32_t want = (GetRValue(hi) << 16) | (GetGValue(hi) << 8) | GetBValue(hi);
  EXPECT_EQ(p.data[8 * p.stride + 50] & 0xFFFFFF, want);   // the done half
  EXPECT_NE(p.data[8 * p.stride + 150] & 0xFFFFFF, want);  // the rest
  DeleteObject(shot);
}

TEST_F(SmallControls, TooltipAsksTheToolsWindowForItsTextWhenTheMouseRests) {
  UseTestClock(1000);
  HWND tool = Make(WC_STATIC, 0, 20, 20, 100, 30, 9);
  HWND tip = Keep(CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, parent_, nullptr,
                                 nullptr, nullptr));
  TOOLINFO ti;
  ti.uFlags = TTF_SUBCLASS;
  // The tool is an area of the parent and not a window, so uId is just a number that tells it
  // apart. TTF_SUBCLASS lets the tip watch the parent's mouse messages itself.
  ti.hwnd = parent_;
  ti.uId = 5;
  ti.rect = RECT{20, 20, 120, 50};
  ti.lpszText = LPSTR_TEXTCALLBACK;
  ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  SetSinkAnswer([](NMHDR* h) -> LRESULT {
    if (h->code == TTN_GETDISPINFO) reinterpret_cast<NMTTDISPINFO*>(h)->lpszText = const_cast<char*>("保存数据");
    return 0;
  });
  (void)tool;
  POINT p{30, 5};
  ClientToScreen(parent_, &p);
  InjectMouseMove(p.x, p.y);  // over the parent, outside the tool
  PumpMessages();
  POINT q{50, 30};
  ClientToScreen(parent_, &q);
  // The static lies over the tool's area and lets the mouse through to the parent.
  InjectMouseMove(q.x, q.y);
  PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tip));
  // Pumping alone leaves the tip hidden, because its delay runs on the test clock.
  AdvanceTestClock(600);
  PumpMessages();
  ASSERT_TRUE(IsWindowVisible(tip));
  char text[32];
  GetWindowText(tip, text, sizeof text);
  EXPECT_STREQ(text, "保存数据");
  std::vector<UINT> want = {TTN_GETDISPINFO, TTN_SHOW};
  EXPECT_EQ(SinkCodes(WM_NOTIFY), want);
  InjectClick(MouseButton::Left, q.x, q.y);
  PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(SmallControls, ImageListCutsAStripAndLeavesTheMaskColourOut) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 2);
  ASSERT_NE(list, nullptr);
  HBITMAP strip = CreateImageBitmap(12, 4, false);
  BitmapPixels s = GetBitmapPixels(strip);
  // Column 0 of each 4-wide image gets the mask colour and the others a blue of 85, 170 or 255, so
  // image 2, drawn below, is pure 0x0000FF.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) s.data[y * s.stride + x] = x % 4 == 0 ? 0xFF00FF : 0x0000FF * (x / 4 + 1) / 3;
  MarkBitmapChanged(strip);
  EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  EXPECT_EQ(cx, 4);
  HBITMAP target = CreateImageBitmap(4, 4, false);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 4, 4};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(ImageList_Draw(list, 2, dc, 0, 0, ILD_TRANSPARENT));
  EXPECT_FALSE(ImageList_Draw(list, 3, dc, 0, 0, ILD_NORMAL));
  SelectObject(dc, old);
  DeleteDC(dc);
  BitmapPixels t = GetBitmapPixels(target);
  EXPECT_EQ(t.data[0] & 0xFFFFFF, 0xFFFFFFu);  // the masked column shows the white below
  EXPECT_EQ(t.data[1] & 0xFFFFFF, 0x0000FFu);
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  DeleteObject(strip);
  DeleteObject(target);
}

TEST_F(SmallControls, AutomaticRadioButtonsOfAGroupCheckOneAtATime) {
  // Two groups, each started by WS_GROUP: {1, 2, 3} and {4, 5}.
  HWND radios[5];
  for (int i = 0; i < 5; ++i)
    radios[i] = Make(WC_BUTTON, BS_AUTORADIOBUTTON | (i == 0 || i == 3 ? WS_GROUP : 0), 10, 10 + 20 * i, 80, 16, i + 1);
  SendMessage(radios[0], BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(radios[3], BM_SETCHECK, BST_CHECKED, 0);
  // This clears the first button. The click on the fifth clears the fourth but leaves the third
  // checked, since a group ends where the next WS_GROUP begins.
  SendMessage(radios[2], BM_CLICK, 0, 0);
  SendMessage(radios[4], BM_CLICK, 0, 0);
  UINT want[5] = {BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SendMessage(radios[i], BM_GETCHECK, 0, 0), static_cast<LRESULT>(want[i])) << i;
}

}  // namespace
}  // namespace tw::testing
