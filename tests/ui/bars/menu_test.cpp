/*
 * Tests popup menus built from markup, from the parsed items down to the Win32 menus behind them.
 * Most tests load a text, attach a recording commander and then open a menu, either by popping it
 * up with a prepared answer or by sending WM_INITMENUPOPUP to the shared popup list window.
 * Opening runs the menu's own command first and then refreshes the items' states from the
 * commander, so the order of these two steps matters. Checks look at both the item objects and the
 * Win32 menu, because a state has to reach both.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "support/recording_commander.h"
#include "support/temp_root.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/menu_loader.h"
#include "ui/ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

// Chooses the item with the given command identifier in the next popup menu shown.
void ChooseNext(int id) {
  // The identifier is captured by value, since the question comes after this function has
  // returned; questions of another kind get 0.
  SetAnswerProvider([id](Question& q) { return q.kind == "PopupMenu" ? id : 0; });
}

UINT StateOf(TMenuItem* item) {
  MENUITEMINFO info;
  info.fMask = MIIM_STATE;
  // FALSE makes this a lookup by command identifier in the parent's menu, so hidden neighbours do
  // not shift the result.
  if (!GetMenuItemInfo(item->Parent()->GetHandle(), static_cast<UINT>(item->CommandId()), FALSE, &info)) return 0xFFFF;
  return info.fState;
}

// The identifiers in a Win32 menu, in order.
std::vector<UINT> Win32Ids(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    MENUITEMINFO info;
    info.fMask = MIIM_ID;
    // TRUE makes this a lookup by position, which is what gives the order.
    GetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &info);
    ids.push_back(info.wID);
  }
  return ids;
}

using Menus = UiTest;

TEST_F(Menus, MarkupBuildsNestedItemsSeparatorsAndCommands) {
  TRpPopupMenu menu;
  LoadPopupMenuText(&menu,
                    "<item caption=文件>\r\n"
                    "<item caption=新建 command=NewFile hint=新建一个报表/>\r\n"
                    "<item caption=- />\r\n"
                    "<item caption=打开 command=OpenFile enabled=False/>\r\n"
                    "<item caption=关闭 command=CloseFile enabled=false/>\r\n"
                    "</item>\r\n"
                    "# a comment line\r\n"
                    "<item caption=帮助 command=Help/>\r\n");
  // A line ending in "/>" is a whole item, one ending in ">" opens a body that runs to "</item>".
  // The # line adds nothing, so two items remain at the top.
  ASSERT_EQ(menu.Count(), 2);
  TMenuItem* file = menu.GetItem(0);
  EXPECT_EQ(file->GetCaption(), "文件");
  ASSERT_EQ(file->Count(), 4);
  EXPECT_EQ(file->GetItem(0)->Command, "NewFile");
  EXPECT_EQ(file->GetItem(0)->Hint, "新建一个报表");
  EXPECT_EQ(file->GetItem(1)->GetCaption(), "-");
  EXPECT_TRUE(file->GetItem(2)->Enabled());  // only the exact "false" disables
  EXPECT_FALSE(file->GetItem(3)->Enabled());
  EXPECT_EQ(StateOf(file->GetItem(3)) & MFS_GRAYED, MFS_GRAYED);
  EXPECT_EQ(menu.GetItem(1)->Command, "Help");
  EXPECT_EQ(GetMenuItemCount(file->GetHandle()), 4);
  // A nested item's own menu handle is the submenu hung into its parent, so a change through
  // either one shows in both.
  EXPECT_EQ(GetSubMenu(menu.GetHandle(), 0), file->GetHandle());
}

TEST_F(Menus, ABlankLineInsideABodyDoesNotSwallowTheItemsAfterIt) {
  TRpPopupMenu menu;
  LoadPopupMenuText(&menu,
                    "<item caption=编辑>\n"
                    "<item caption=复制 command=copy/>\n"
                    "\n"
                    "<item caption=粘贴 command=paste/>\n"
                    "</item>\n"
                    "<item caption=视图 command=view/>\n");
  // The blank line neither ends the body nor the text: two items stand inside it and two at the
  // top.
  ASSERT_EQ(menu.Count(), 2);
  ASSERT_EQ(menu.GetItem(0)->Count(), 2);
  EXPECT_EQ(menu.GetItem(0)->GetItem(1)->Command, "paste");
  EXPECT_EQ(menu.GetItem(1)->Command, "view");
}

TEST_F(Menus, AnUnclosedBodyEndsWithTheText) {
  TRpPopupMenu menu;
  LoadPopupMenuText(&menu, "<item caption=A>\n<item caption=B>\n<item caption=C command=c/>");
  // A and B are both still open when the text ends, so C lies two levels down: A holds B, and B
  // holds C.
  ASSERT_EQ(menu.Count(), 1);
  ASSERT_EQ(menu.GetItem(0)->Count(), 1);
  EXPECT_EQ(menu.GetItem(0)->GetItem(0)->GetItem(0)->Command, "c");
}

class MenuFiles : public testing::TempRootTest {
 protected:
  // The answer provider is dropped and the queue emptied before the base class tears down its
  // temporary root.
  void TearDown() override {
    SetAnswerProvider(nullptr);
    PumpMessages();
    TempRootTest::TearDown();
  }
};

TEST_F(MenuFiles, AFileGivesTheHeaderCommandAndIconsFromItsFolder) {
  // WriteLocal takes the path below the temporary root; the menu code reaches the same file as
  // c:\skin\menu.txt.
  WriteLocal("c/skin/menu.txt",
             "<? command=listreport>\n<item caption=新建 command=NewFile icon=new.bmp/>\n"
             "<item caption=外部 icon=..\\new.bmp/>\n");
  HBITMAP icon = CreateImageBitmap(12, 12, false);
  ASSERT_TRUE(SaveBitmapBmp(icon, text::LocalPath("c:\\skin\\new.bmp")));
  // This file exists, so the missing icon of the second item comes from its name being refused and
  // not from a failed search.
  ASSERT_TRUE(SaveBitmapBmp(icon, text::LocalPath("c:\\new.bmp")));
  DeleteObject(icon);
  TRpPopupMenu menu;
  LoadPopupMenuFile(&menu, "c:\\skin\\menu.txt");
  EXPECT_EQ(menu.Command, "listreport");
  ASSERT_EQ(menu.Count(), 2);
  MENUITEMINFO info;
  info.fMask = MIIM_CHECKMARKS;
  ASSERT_TRUE(GetMenuItemInfo(menu.GetHandle(), static_cast<UINT>(menu.GetItem(0)->CommandId()), FALSE, &info));
  EXPECT_NE(info.hbmpUnchecked, nullptr);
  // Starts from an empty structure, because the handle found for the first item would otherwise
  // still be there if the next call filled nothing in.
  info = MENUITEMINFO{};
  info.fMask = MIIM_CHECKMARKS;
  GetMenuItemInfo(menu.GetHandle(), static_cast<UINT>(menu.GetItem(1)->CommandId()), FALSE, &info);
  EXPECT_EQ(info.hbmpUnchecked, nullptr);  // a name climbing out of the skin is no file

  TRpPopupMenu fromText;
  LoadPopupMenuText(&fromText, "<? command=listreport>\n<item caption=x/>\n");
  EXPECT_EQ(fromText.Command, "");  // text in memory has no header
}

TEST_F(Menus, ChoosingAnItemRunsOnlyThatMenusCommand) {
  testing::TRecordingCommander commander;
  TRpPopupMenu a, b;
  LoadPopupMenuText(&a, "<item caption=甲 command=CmdA/>");
  LoadPopupMenuText(&b, "<item caption=乙 command=CmdB/>");
  // Both menus are alive and share one popup list window, so an identifier has to belong to one
  // item across all of them.
  EXPECT_NE(a.GetItem(0)->CommandId(), b.GetItem(0)->CommandId());
  a.SetCommander(&commander);
  b.SetCommander(&commander);
  std::vector<TMenuItem*> clicked;
  b.OnItemClick = [&](TMenuItem* item) { clicked.push_back(item); };
  b.Owner = PopupListWindow();
  // The answer has to be in place before the menu pops up, as the choice is asked for while it is
  // open.
  ChooseNext(b.GetItem(0)->CommandId());
  b.PopupAtCursor();
  PumpMessages();
  // Opening b raises OnItemClick for b itself, but its empty command does not get to the
  // commander: the first entry there is already the chosen item.
  EXPECT_EQ(commander.Commands(), std::vector<std::string>{"CmdB"});
  EXPECT_EQ(commander.executed[0].first, b.GetItem(0));
  // Opening the menu runs the menu's own (empty) command first, then the chosen item.
  ASSERT_EQ(clicked.size(), 2u);
  EXPECT_EQ(clicked[0], &b);
  EXPECT_EQ(clicked[1], b.GetItem(0));
}

TEST_F(Menus, ADisabledCommandIsNotRun) {
  testing::TRecordingCommander commander;
  commander.disabled.insert("print");
  TRpPopupMenu menu;
  LoadPopupMenuText(&menu, "<item caption=打印 command=print/>");
  menu.SetCommander(&commander);
  menu.ExecuteItem(menu.GetItem(0));
  EXPECT_TRUE(commander.executed.empty());
  // The commander was asked for the state once, and the answer kept the command from running.
  EXPECT_EQ(commander.stateQueries, 1);
}

TEST_F(Menus, OpeningASubmenuRefreshesItsItemsFromTheCommander) {
  testing::TRecordingCommander commander;
  commander.hidden.insert("hide");
  commander.disabled.insert("grey");
  commander.checked.insert("tick");
  TRpPopupMenu menu;
  LoadPopupMenuText(&menu,
                    "<item caption=视图 command=viewmenu>\n<item caption=A command=hide/>\n<item caption=B command=grey/>\n"
                    "<item caption=C command=tick/>\n<item caption=D/>\n</item>");
  TMenuItem* view = menu.GetItem(0);
  menu.SetCommander(&commander);
  // This is the message Windows sends just before a submenu drops, with the menu handle in wParam;
  // sending it by hand runs the refresh without showing anything.
  SendMessage(PopupListWindow(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->GetHandle()), 0);
  EXPECT_EQ(commander.Commands(), std::vector<std::string>{"viewmenu"});  // the submenu's own command
  EXPECT_FALSE(view->GetItem(0)->Visible());
  EXPECT_FALSE(view->GetItem(1)->Enabled());
  EXPECT_TRUE(view->GetItem(2)->Checked());
  EXPECT_EQ(StateOf(view->GetItem(1)) & MFS_GRAYED, MFS_GRAYED);
  EXPECT_EQ(StateOf(view->GetItem(2)) & MFS_CHECKED, MFS_CHECKED);
  // The hidden item is taken out of the Win32 menu, so three of four are left, while the item
  // object stays at index 0.
  EXPECT_EQ(GetMenuItemCount(view->GetHandle()), 3);
  EXPECT_EQ(commander.visibleQueries, 3);  // the item without a command is not asked about
}

TEST_F(Menus, AHiddenItemComesBackAtItsFormerPosition) {
  TRpPopupMenu menu;
  LoadPopupMenuText(&menu, "<item caption=A/>\n<item caption=B/>\n<item caption=C/>");
  std::vector<UINT> before = Win32Ids(menu.GetHandle());
  // B goes first and A second, and they return in the same order. B therefore comes back while A
  // is still missing: its index among the items is 1, but in the Win32 menu, which holds only C,
  // it belongs at position 0.
  menu.GetItem(1)->SetVisible(false);
  menu.GetItem(0)->SetVisible(false);
  EXPECT_EQ(Win32Ids(menu.GetHandle()).size(), 1u);
  menu.GetItem(1)->SetVisible(true);
  menu.GetItem(0)->SetVisible(true);
  EXPECT_EQ(Win32Ids(menu.GetHandle()), before);
}

// A commander whose submenu command refills the submenu, as the report list does.
class TRefillingCommander : public testing::TRecordingCommander {
 public:
  // Not owned; while it is null the command is only recorded.
  TMenuItem* target = nullptr;
  void Execute(vcl::TObject* sender, const std::string& command, std::string& result) override {
    TRecordingCommander::Execute(sender, command, result);
    if (command != "listreport" || !target) return;
    // This runs in the middle of opening the submenu, so the code that opens it must not hold on
    // to items it read before the command.
    target->Clear();
    target->Add("表一")->Command = "open 1";
    target->Add("表二")->Command = "open 2";
  }
};

TEST_F(Menus, ASubmenuThatRefillsItselfShowsTheNewItemsWithTheirStates) {
  TRefillingCommander commander;
  commander.disabled.insert("open 2");
  TRpPopupMenu menu;
  LoadPopupMenuText(&menu, "<item caption=报表 command=listreport>\n<item caption=旧 command=old/>\n</item>");
  // The item exists only after the text is loaded, so the target cannot be set earlier.
  commander.target = menu.GetItem(0);
  menu.SetCommander(&commander);
  SendMessage(PopupListWindow(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.GetItem(0)->GetHandle()), 0);
  TMenuItem* reports = menu.GetItem(0);
  ASSERT_EQ(reports->Count(), 2);
  EXPECT_TRUE(reports->GetItem(0)->Enabled());
  // Only the new items can carry this state, which shows that the refresh comes after the refill.
  EXPECT_FALSE(reports->GetItem(1)->Enabled());
  EXPECT_EQ(GetMenuItemCount(reports->GetHandle()), 2);
}

TEST_F(Menus, WithoutACommanderOpeningChangesNothing) {
  TRpPopupMenu menu;
  LoadPopupMenuText(&menu, "<item caption=视图 command=v>\n<item caption=A command=a/>\n</item>");
  int clicks = 0;
  menu.OnItemClick = [&](TMenuItem*) { ++clicks; };
  SendMessage(PopupListWindow(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.GetItem(0)->GetHandle()), 0);
  // The submenu has a command, yet without a commander not even the click event is raised.
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(menu.GetItem(0)->GetItem(0)->Visible());
}

TEST_F(Menus, ThePopupListWindowLivesWhileAPopupExists) {
  EXPECT_EQ(PopupListWindow(), nullptr);
  {
    TRpPopupMenu a;
    HWND w = PopupListWindow();
    EXPECT_NE(w, nullptr);
    { TRpPopupMenu b; EXPECT_EQ(PopupListWindow(), w); }
    // The end of b does not take the window along, because a still needs it; it goes with the last
    // popup.
    EXPECT_EQ(PopupListWindow(), w);
  }
  EXPECT_EQ(PopupListWindow(), nullptr);
}

}  // namespace
}  // namespace tw::ui
