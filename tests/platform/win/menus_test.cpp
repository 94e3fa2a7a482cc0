/*
 * Exercises popup menus from two sides: the stored items, reached by position, by command id and
 * through sub-menus, and the tracking of a menu, where an answer provider stands in for the user's
 * choice. The window fixture records the messages its windows receive, and the tracking test
 * clears that record before each step whose messages it counts.
 */
#include <gtest/gtest.h>

#include "window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

using Menus = WindowTest;

TEST_F(Menus, ItemsKeepCaptionsStatesAndSubMenus) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 100, "打开");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "导出");
  AppendMenu(sub, MF_STRING | MF_GRAYED, 200, "Excel");
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_EQ(GetMenuItemID(menu, 0), 100u);
  // An item that opens a sub-menu has no command id of its own, so the lookup gives -1.
  EXPECT_EQ(GetMenuItemID(menu, 2), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(menu, 2), sub);
  char caption[16];
  MENUITEMINFO info;
  info.fMask = MIIM_STRING | MIIM_STATE | MIIM_DATA;
  info.dwTypeData = caption;
  info.cch = sizeof caption;
  ASSERT_TRUE(GetMenuItemInfo(menu, 200, FALSE, &info));  // found in the sub-menu
  EXPECT_EQ(std::string(caption), "Excel");
  EXPECT_EQ(info.fState & MFS_GRAYED, MFS_GRAYED);
  CheckMenuItem(menu, 100, MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 100, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  MENUITEMINFO data;
  data.fMask = MIIM_DATA;
  data.dwItemData = 77;
  // Written by position 0 and read back by command 100: both ways must reach the same item.
  SetMenuItemInfo(menu, 0, TRUE, &data);
  MENUITEMINFO back;
  back.fMask = MIIM_DATA;
  GetMenuItemInfo(menu, 100, FALSE, &back);
  EXPECT_EQ(back.dwItemData, 77u);
  RemoveMenu(menu, 2, MF_BYPOSITION);
  EXPECT_TRUE(IsMenu(sub));  // removing keeps the sub-menu
  EXPECT_TRUE(DestroyMenu(menu));
  // The sub-menu was detached above, so destroying the parent does not reach it and it needs a
  // call of its own.
  EXPECT_TRUE(DestroyMenu(sub));
  EXPECT_FALSE(IsMenu(menu));
}

TEST_F(Menus, APopupMenuAsksTheProviderAndPostsTheCommand) {
  HWND owner = Top(0, 0, 50, 50);
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 100, "打开");
  AppendMenu(menu, MF_STRING | MF_GRAYED, 101, "关闭");
  PumpMessages();
  RecorderLog().clear();
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);  // no provider: nothing chosen
  EXPECT_EQ(Messages(owner, {WM_INITMENUPOPUP}).size(), 1u);
  int count = -1;
  SetAnswerProvider([&](Question& q) {
    count = GetMenuItemCount(q.menu);
    return q.kind == "PopupMenu" ? 100 : 0;
  });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 100);
  EXPECT_EQ(count, 2);
  RecorderLog().clear();
  // Without TPM_RETURNCMD the result only tells success and the command is posted to the owner, so
  // it takes a pump to arrive.
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr));
  PumpMessages();
  ASSERT_EQ(Messages(owner, {WM_COMMAND}).size(), 1u);
  SetAnswerProvider([](Question&) { return 101; });  // a grey item is never chosen
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  DestroyMenu(menu);
}

}  // namespace
}  // namespace tw::testing
