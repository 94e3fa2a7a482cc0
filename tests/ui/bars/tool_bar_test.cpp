/*
 * Drives a tool bar inside a cool bar through window messages and injected clicks. Bars builds a
 * visible form that holds the cool bar, which in turn holds the tool bar, and it logs the index of
 * each reported click. A test that clicks adds its buttons first, then calls Insert, then Click,
 * because Insert sizes the band from the buttons present at that moment. Popup menus are answered
 * by a provider that counts them instead of waiting for a user.
 */
#include "ui/bars/tool_bar.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "ui/bars/cool_bar.h"
#include "ui/bars/menu_item.h"
#include "ui/ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

// Members are destroyed in reverse order, so the tool bar goes before its parent cool bar, and
// that before the form. The click handler captures this, so a Bars object must stay where it was
// built.
struct Bars {
  std::unique_ptr<TWindow> form = TWindow::MakeTopLevel();
  std::unique_ptr<TCoolBar2> cool;
  std::unique_ptr<TToolBar2> bar;
  std::vector<int> clicks;
  Bars() {
    form->SetBounds(0, 0, 500, 120);
    form->SetVisible(true);
    cool = TWindow::Make<TCoolBar2>(form->Handle());
    cool->SetWidth(480);
    cool->SetVisible(true);
    bar = TWindow::Make<TToolBar2>(cool->Handle());
    bar->OnButtonClick = [this](TToolBar2*, int index) { clicks.push_back(index); };
  }
  void Insert() {
    // Text is switched on before the width is taken, so that the band has room for the captions.
    bar->SetShowText(true);
    cool->InsertBand(-1, bar.get(), "", bar->TotalButtonsWidth(), false, false);
    bar->SetVisible(true);
    PumpMessages();
  }
  // Clicks the middle of a button, or a point fromRight pixels in from its right edge. The
  // rectangle is asked from the control, so the click follows the real layout.
  void Click(int index, int fromRight = -1) {
    RECT r{};
    SendMessage(bar->Handle(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    InjectClickAt(bar->Handle(), fromRight >= 0 ? r.right - fromRight : (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PumpMessages();
  }
};

// Counts the popup menus shown (only those of one menu when given); none is chosen.
void CountPopups(int* shown, HMENU only = nullptr) {
  // The provider keeps the pointer, so the counter must outlive every popup that may still be
  // asked for.
  SetAnswerProvider([shown, only](Question& q) {
    if (q.kind == "PopupMenu" && (!only || q.menu == only)) ++*shown;
    return 0;
  });
}

std::string ButtonText(TToolBar2* bar, int index) {
  char text[64] = {};
  // TB_GETBUTTONTEXT wants a command identifier, not an index, and the bar numbers its commands
  // from 1: index 2 is command 3. The message takes no buffer size, so a caption must fit in 63
  // bytes and a zero.
  SendMessage(bar->Handle(), TB_GETBUTTONTEXT, static_cast<WPARAM>(index + 1), reinterpret_cast<LPARAM>(text));
  return text;
}

using ToolBars = UiTest;

// The captionless button and the separator still take indexes 0 and 1, so the caption of the third
// must be found at 2. An index past the end gives an empty name.
TEST_F(ToolBars, AnEmptyCaptionKeepsLaterCaptionsOnTheirButtons) {
  Bars b;
  b.bar->AddButton("first", -1, "", "");
  b.bar->AddSeparator();
  b.bar->AddButton("print", -1, "打印", "打印报表");
  EXPECT_EQ(b.bar->ButtonCount(), 3);
  EXPECT_EQ(ButtonText(b.bar.get(), 2), "打印");
  EXPECT_EQ(b.bar->GetButtonName(2), "print");
  EXPECT_EQ(b.bar->GetButtonName(7), "");
}

TEST_F(ToolBars, AClickComesBackAsTheButtonIndex) {
  Bars b;
  b.bar->AddButton("a", -1, "甲", "");
  b.bar->AddButton("b", -1, "乙", "");
  b.Insert();
  b.Click(1);
  EXPECT_EQ(b.clicks, std::vector<int>{1});
  // A disabled button swallows the click, so the log still holds only the first one.
  b.bar->SetButtonEnabled(1, false);
  b.Click(1);
  EXPECT_EQ(b.clicks, std::vector<int>{1});
  EXPECT_FALSE(b.bar->IsButtonEnabled(1));
}

TEST_F(ToolBars, ADropDownButtonOpensItsMenuOnlyFromTheArrow) {
  Bars b;
  TPopupMenu menu;
  menu.Add("预览");
  b.bar->AddDropDownButton("print", -1, "打印", "");
  b.bar->SetButtonMenu(0, menu.GetHandle(), nullptr);
  b.Insert();
  int shown = 0;
  CountPopups(&shown, menu.GetHandle());
  // Four pixels from the right edge is on the arrow, which opens the menu and reports no click; 30
  // pixels in is on the button's body, which does the reverse.
  b.Click(0, 4);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(b.clicks.empty());
  b.Click(0, 30);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(b.clicks, std::vector<int>{0});
}

TEST_F(ToolBars, PressingAMenuButtonAgainClosesItsMenuAndAThirdPressOpensIt) {
  Bars b;
  TPopupMenu menu;
  menu.Add("一");
  b.bar->AddButton("menu", -1, "菜单", "");
  b.bar->SetButtonMenu(0, menu.GetHandle(), nullptr);
  b.Insert();
  int shown = 0;
  CountPopups(&shown);
  RECT r{};
  SendMessage(b.bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(b.bar->Handle(), &p);
  InjectMouseMove(p.x, p.y);  // the cursor stays over the button
  b.Click(0);
  EXPECT_EQ(shown, 1);
  // The second press counts as the one that closes the menu, so nothing new is shown; the third
  // starts afresh.
  b.Click(0);
  EXPECT_EQ(shown, 1);
  b.Click(0);
  EXPECT_EQ(shown, 2);
}

TEST_F(ToolBars, ShowingTextRebuildsTheButtonsInOrderWithTheirStates) {
  Bars b;
  b.bar->AddButton("a", -1, "甲", "");
  b.bar->AddCheckButton("b", -1, "乙", "");
  b.bar->AddButton("c", -1, "丙", "");
  b.bar->SetButtonEnabled(1, false);
  b.bar->SetButtonVisible(2, false);
  // The states are set before the switch, so they survive only if the rebuild carries them over.
  b.bar->SetShowText(true);
  ASSERT_EQ(b.bar->ButtonCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.bar->GetButtonName(i), std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(ButtonText(b.bar.get(), 1), "乙");
  EXPECT_FALSE(b.bar->IsButtonEnabled(1));
  EXPECT_FALSE(b.bar->IsButtonVisible(2));
  TBBUTTONINFO info;
  info.dwMask = TBIF_STYLE;
  ASSERT_TRUE(b.bar->GetButtonInfo(1, info));
  EXPECT_EQ(info.fsStyle & (BTNS_SHOWTEXT | TBSTYLE_CHECK), BTNS_SHOWTEXT | TBSTYLE_CHECK);
}

TEST_F(ToolBars, AStripLowerThanNinePixelsGivesNoImages) {
  Bars b;
  HBITMAP low = CreateImageBitmap(32, 8, false);
  HBITMAP tall = CreateImageBitmap(32, 16, false);
  b.bar->SetBitmaps(low, nullptr, nullptr);
  b.bar->SetUseImages(true);
  EXPECT_EQ(SendMessage(b.bar->Handle(), TB_GETIMAGELIST, 0, 0), 0);
  b.bar->SetBitmaps(tall, tall, nullptr);
  b.bar->SetUseImages(true);
  auto list = reinterpret_cast<HIMAGELIST>(SendMessage(b.bar->Handle(), TB_GETIMAGELIST, 0, 0));
  ASSERT_NE(list, nullptr);
  // Images are square: 32 pixels wide by 16 high makes two.
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  // The strips remain the caller's to delete after SetBitmaps.
  DeleteObject(low);
  DeleteObject(tall);
}

TEST_F(ToolBars, BandsShowCaptionsAndFixedBandsHaveNoGripper) {
  Bars b;
  b.bar->AddButton("a", -1, "甲", "");
  auto second = TWindow::Make<TToolBar2>(b.cool->Handle());
  second->AddButton("b", -1, "乙", "");
  b.cool->InsertBand(-1, b.bar.get(), "工具", 100, false, false);
  // The two true flags ask for a fixed band on a new row, seen below as RBBS_NOGRIPPER and
  // RBBS_BREAK with a header of only 2 pixels.
  b.cool->InsertBand(-1, second.get(), "", 80, true, true);
  EXPECT_EQ(b.cool->BandCount(), 2);
  EXPECT_EQ(b.cool->GetBandText(0), "工具");
  EXPECT_EQ(b.cool->GetBandText(5), "");
  REBARBANDINFO info;
  info.fMask = RBBIM_STYLE | RBBIM_HEADERSIZE;
  SendMessage(b.cool->Handle(), RB_GETBANDINFO, 1, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.cxHeader, 2u);
  EXPECT_TRUE(info.fStyle & RBBS_NOGRIPPER);
  EXPECT_TRUE(info.fStyle & RBBS_BREAK);
  b.cool->ShowBand(1, false);
  EXPECT_FALSE(b.cool->IsBandVisible(1));
  EXPECT_TRUE(b.cool->IsBandVisible(0));
  EXPECT_FALSE(b.cool->IsBandVisible(9));
}

TEST_F(ToolBars, ATallerBarGivesItsBandTheNewHeight) {
  Bars b;
  b.bar->AddButton("a", -1, "甲", "");
  b.Insert();
  // Only the tool bar is touched here, so the new height has to reach the band without a call to
  // the cool bar.
  b.bar->SetHeight(40);
  REBARBANDINFO info;
  info.fMask = RBBIM_CHILDSIZE;
  SendMessage(b.cool->Handle(), RB_GETBANDINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.cyMinChild, 40u);
}

}  // namespace
}  // namespace tw::ui
