/*
 * Tests the cool bar as a whole: a skin's configuration file is loaded into bands holding a menu
 * bar, a tool bar, a combo box, texts, a picture and a web bar. Most tests build a Host, which
 * loads the file and attaches a recording commander, then click, open menus or send messages and
 * compare the commands that arrive. Popup menus are answered by a provider that must be installed
 * before the menu opens. Others check layout, images, saved band visibility and the choice of a
 * web address. Messages have to be pumped after each action, since injected input and repeated
 * refreshes arrive through the queue.
 */
#include "ui/bars/rp_cool_bar.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "core/exception.h"
#include "core/rp_property.h"
#include "platform/win/win.h"
#include "support/recording_commander.h"
#include "ui/bars/accel_table.h"
#include "ui/bars/rp_menu_bar.h"
#include "ui/bars/rp_static_text.h"
#include "ui/bars/rp_tool_bar.h"
#include "ui/bars/skin_fixture.h"
#include "ui/bars/url_probe.h"
#include "ui/bars/web_tool_bar.h"
#include "ui/controls/my_combobox.h"
#include "ui/static_text.h"

namespace tw::ui {
namespace {

using namespace win;

// The host's panel: a plain window that holds the cool bar.
struct Host {
  std::unique_ptr<TWindow> form = TWindow::MakeTopLevel();
  std::unique_ptr<TRpCoolBar> bar;
  // Declared last, so it is the first member to be destroyed; the destructor drops the bar before
  // that.
  testing::TRecordingCommander commander;

  explicit Host(const std::string& coolBarFile) {
    form->SetBounds(0, 0, 640, 200);
    form->SetVisible(true);
    bar = TWindow::Make<TRpCoolBar>(form->Handle());
    // The bar gets its width before loading, so the bands are laid out for the window they will
    // stand in.
    bar->SetWidth(form->ClientWidth());
    bar->LoadFromFile(coolBarFile);
    bar->SetVisible(true);
    bar->SetCommander(&commander);
    PumpMessages();
  }
  ~Host() {
    // The bar holds a pointer to the commander and is a child of the form, so it goes while both
    // are still alive.
    bar.reset();
    PumpMessages();
  }
  // Null when the band is missing or holds a window of another type.
  TRpToolBar* Tools() const { return dynamic_cast<TRpToolBar*>(bar->FindBand("tools")); }
  TrpMenuBar* MenuBar() const { return dynamic_cast<TrpMenuBar*>(bar->FindBand("menu")); }
};

// Clicks the middle of a tool bar button (or a point that far from its right edge).
void ClickButton(TToolBar2* bar, int index, int fromRight = -1) {
  RECT r{};
  SendMessage(bar->Handle(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  // With fromRight = 4 and a right edge at 200 the click lands at x = 196; the default of -1 takes
  // the middle.
  int x = fromRight >= 0 ? r.right - fromRight : (r.left + r.right) / 2;
  InjectClickAt(bar->Handle(), x, (r.top + r.bottom) / 2);
  PumpMessages();
}

// Chooses the item with this command in whatever popup menu shows next.
void ChooseCommandIn(TMenuItem* menu, const std::string& command) {
  // Only the direct items are searched, and without a match 0 stays, which chooses nothing. The
  // identifier is fixed now, so the menu must not be rebuilt before it opens.
  int id = 0;
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->GetItem(i)->Command == command) id = menu->GetItem(i)->CommandId();
  SetAnswerProvider([id](Question& q) { return q.kind == "PopupMenu" ? id : 0; });
}

using CoolBar = SkinTest;

TEST_F(CoolBar, TheSkinBuildsItsBandsInOrder) {
  EXPECT_EQ(CoolBarFile(), "c:\\skin\\coolbar.cfg");
  Host host(CoolBarFile());
  TRpCoolBar& bar = *host.bar;
  ASSERT_EQ(bar.BandCount(), 6);
  const char* names[] = {"menu", "tools", "unit", "title", "logo", "web"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bar.GetBandName(i), names[i]);
  EXPECT_EQ(bar.GetBandText(0), "菜单");
  ASSERT_NE(host.MenuBar(), nullptr);
  EXPECT_EQ(host.MenuBar()->ButtonCount(), 2);
  ASSERT_NE(host.Tools(), nullptr);
  EXPECT_EQ(host.Tools()->ButtonCount(), 5);
  EXPECT_EQ(host.Tools()->GetButtonName(4), "print");
  EXPECT_TRUE(host.Tools()->ShowHint());
  EXPECT_NE(dynamic_cast<TMyCombobox*>(bar.FindBand("unit")), nullptr);
  EXPECT_EQ(bar.FindBand("title")->GetText(), "报表录入");
  auto* logo = dynamic_cast<TRpStaticText*>(bar.FindBand("logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Command(), "about");
  EXPECT_NE(dynamic_cast<TWebToolBar*>(bar.FindBand("web")), nullptr);
  // The web band is hidden by the skin itself, before any saved visibility is applied.
  EXPECT_FALSE(bar.IsBandVisible("web"));
  EXPECT_TRUE(bar.IsBandVisible("tools"));
  // A name that is not there counts as hidden and gives a null band, with no exception.
  EXPECT_FALSE(bar.IsBandVisible("nosuchband"));
  EXPECT_EQ(bar.FindBand("nosuchband"), nullptr);
  // Band widths: the combo box's own (set from the attribute), the static text's attribute.
  auto bandWidth = [&](int index) {
    REBARBANDINFO info;
    // Only the fields named in the mask are filled in, here cx, the band's width.
    info.fMask = RBBIM_SIZE;
    SendMessage(bar.Handle(), RB_GETBANDINFO, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    return static_cast<int>(info.cx);
  };
  EXPECT_EQ(bandWidth(2), 120);
  EXPECT_EQ(bandWidth(3), 300);
  EXPECT_EQ(bandWidth(4), 20);
}

TEST_F(CoolBar, AButtonAMenuItemAndAShortcutEachReachTheCommander) {
  Host host(CoolBarFile());
  ClickButton(host.Tools(), 0);  // 保存
  TRpPopupMenu* menu = host.MenuBar()->Menu();
  // Prepared before the click, because the menu opens and asks within ClickButton.
  ChooseCommandIn(menu->GetItem(0), "OpenTask");
  ClickButton(host.MenuBar(), 0);  // 文件 drops its menu
  SetAnswerProvider(nullptr);
  TAccelTable keys;
  // The table is not part of the cool bar, so it needs the commander for itself.
  keys.SetCommander(&host.commander);
  keys.AddShortcut("CTRL+SHIFT+F5", "calculateall");
  InjectKeyDown(VK_CONTROL);
  InjectKeyDown(VK_SHIFT);
  MSG press;
  press.message = WM_KEYDOWN;
  // 112 + 4 = 116, the virtual key of F5; the modifiers come from the two injected presses above.
  press.wParam = VK_F1 + 4;
  EXPECT_TRUE(keys.TranslateShortcut(press));
  InjectKeyUp(VK_SHIFT);
  InjectKeyUp(VK_CONTROL);
  EXPECT_EQ(host.commander.Commands(), (std::vector<std::string>{"SaveData", "OpenTask", "calculateall"}));
  // The sender tells the ways apart: a button reports its tool bar, a menu choice the item itself.
  EXPECT_EQ(host.commander.executed[0].first, host.Tools());
  EXPECT_EQ(host.commander.executed[1].first, menu->GetItem(0)->GetItem(0));
}

TEST_F(CoolBar, TheDropDownArrowOpensTheButtonsMenuAndTheFaceClicks) {
  Host host(CoolBarFile());
  TRpToolBar* tools = host.Tools();
  ChooseCommandIn(tools->Menus()[0].get(), "printpreview");
  ClickButton(tools, 4, 4);  // on the arrow
  EXPECT_EQ(host.commander.Commands(), std::vector<std::string>{"printpreview"});
  ClickButton(tools, 4, 30);  // on the face
  // The provider would still choose printpreview if a menu opened; that print alone is added shows
  // that the face opens none.
  EXPECT_EQ(host.commander.Commands(), (std::vector<std::string>{"printpreview", "print"}));
}

// In a window narrower than its buttons the tool bar puts them on further rows: each button
// lies whole inside the bar and clicks, and the cool bar grows to hold the rows.
TEST_F(CoolBar, TheToolBarWrapsItsButtonsInANarrowWindow) {
  Host host(CoolBarFile());
  TRpToolBar* tools = host.Tools();
  const std::vector<std::string> commands = {"SaveData", "calculateall", "readonlyswitch", "print"};
  // Runs in step with the commands above, so the button of index 4 is print; index 1 is left out,
  // as it has no command in that list.
  const int buttons[] = {0, 2, 3, 4};
  int wideHeight = 0;
  struct Case {
    int width;
    // The first case has to be a wide one, since the narrow ones compare their height with it. The
    // last returns to 640 and shows that the rows fold back into one.
    bool wraps;
  } cases[] = {{640, false}, {150, true}, {90, true}, {640, false}};
  for (const Case& c : cases) {
    host.form->SetWidth(c.width);
    host.bar->SetWidth(host.form->ClientWidth());
    // Lets the layout settle, as the rows and rectangles below are read from the finished bar.
    PumpMessages();
    const int rows = static_cast<int>(SendMessage(tools->Handle(), TB_GETROWS, 0, 0));
    EXPECT_EQ(rows > 1, c.wraps) << c.width;
    // Two coordinate systems: the first rectangle is the tool bar's own client area, where the
    // buttons are measured, the second its place inside the cool bar.
    RECT bar = tools->ClientRect(), inCool = tools->GetBoundsRect();
    EXPECT_LE(inCool.right, host.bar->ClientWidth()) << c.width;
    EXPECT_LE(inCool.bottom, host.bar->Height()) << c.width;
    if (!c.wraps) wideHeight = host.bar->Height();
    else EXPECT_GT(host.bar->Height(), wideHeight) << c.width;
    // Emptied for each width, so that the comparison at the end sees this round's clicks only.
    host.commander.executed.clear();
    for (int i : buttons) {
      RECT r{};
      ASSERT_TRUE(SendMessage(tools->Handle(), TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
      EXPECT_TRUE(r.left >= 0 && r.right <= bar.right && r.bottom <= bar.bottom) << c.width << " button " << i;
      ClickButton(tools, i, i == 4 ? 30 : -1);  // the print button's face, not its arrow
    }
    EXPECT_EQ(host.commander.Commands(), commands) << c.width;
  }
}

TEST_F(CoolBar, APictureBandRunsItsCommand) {
  Host host(CoolBarFile());
  InjectClickOnWindow(host.bar->FindBand("logo")->Handle());
  PumpMessages();
  EXPECT_EQ(host.commander.Commands(), std::vector<std::string>{"about"});
}

TEST_F(CoolBar, CommandStatesRefreshTheButtons) {
  // Set before the bar exists, so that the bar's refresh runs by the test clock from the start.
  UseTestClock(1000);
  Host host(CoolBarFile());
  TRpToolBar* tools = host.Tools();
  host.commander.disabled.insert("SaveData");
  host.commander.hidden.insert("calculateall");
  host.commander.hidden.insert("helpmenu");
  // Asks for the states at once, without waiting for the timed refresh.
  host.bar->UpdateCommandStates();
  EXPECT_FALSE(tools->IsButtonEnabled(0));
  EXPECT_FALSE(tools->IsButtonVisible(2));
  EXPECT_TRUE(tools->IsButtonEnabled(4));
  EXPECT_FALSE(host.MenuBar()->IsButtonVisible(1));
  EXPECT_TRUE(host.MenuBar()->IsButtonVisible(0));  // 文件 has no command: not asked
  // The bar asks again by itself every half second.
  host.commander.disabled.insert("print");
  PumpMessages();
  // Pumping alone changes nothing while the clock stands still; the new state shows only after the
  // 500 ms.
  EXPECT_TRUE(tools->IsButtonEnabled(4));
  AdvanceTestClock(500);
  PumpMessages();
  PumpMessages();
  EXPECT_FALSE(tools->IsButtonEnabled(4));
  // A disabled button does not click.
  ClickButton(tools, 0);
  // This also shows that asking for states runs no command.
  EXPECT_TRUE(host.commander.executed.empty());
}

TEST_F(CoolBar, BandVisibilityIsSavedToAndReloadedFromThePropertyMap) {
  core::TRpProperty map;
  {
    // The first host is gone before the second is made, so the map is the only way the state can
    // pass between them.
    Host host(CoolBarFile());
    host.bar->LoadBandVisibility(map);
    EXPECT_TRUE(host.bar->IsBandVisible("web"));  // nothing stored: every band shows
    host.bar->ShowBandByName("tools", false);
    host.bar->ShowBandByName("nosuchband", false);
    host.bar->SaveBandVisibility(map);
  }
  // The default is true, so false can only come from a stored value.
  EXPECT_FALSE(map.getBool("bandvisible.tools", true));
  EXPECT_EQ(map.getValueDef("bandvisible.menu", ""), "true");
  // One entry for each of the six bands, the visible ones too; the unknown name has added none.
  EXPECT_EQ(map.count(), 6);
  Host again(CoolBarFile());
  again.bar->LoadBandVisibility(map);
  EXPECT_FALSE(again.bar->IsBandVisible("tools"));
  // The map holds true for this band from the first host, which overrules the skin that hides it.
  EXPECT_TRUE(again.bar->IsBandVisible("web"));
  for (int i = 0; i < 6; ++i) map.setbool("bandvisible." + again.bar->GetBandName(i), false);
  again.bar->LoadBandVisibility(map);  // none would show: all show
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(again.bar->IsBandVisible(again.bar->GetBandName(i)));
}

TEST_F(CoolBar, TheBandSwitchMenuIsBuiltOnceAndSwitchesBands) {
  Host host(CoolBarFile());
  std::vector<std::string> captions;
  int chosen = 0;
  // Runs while the menu is open: it reads the captions and picks the second entry, whose
  // identifier is not known before the menu has been built.
  SetAnswerProvider([&](Question& q) {
    if (q.kind != "PopupMenu") return 0;
    captions.clear();
    for (int i = 0; i < GetMenuItemCount(q.menu); ++i) {
      char text[64] = {};
      // Made anew for each item, because the call overwrites the buffer length in cch.
      MENUITEMINFO info;
      info.fMask = MIIM_TYPE | MIIM_ID;
      info.dwTypeData = text;
      info.cch = sizeof text;
      GetMenuItemInfo(q.menu, static_cast<UINT>(i), TRUE, &info);
      captions.emplace_back(text);
      if (i == 1) chosen = static_cast<int>(info.wID);
    }
    return chosen;
  });
  SendMessage(host.bar->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(host.bar->Handle()), 0);
  PumpMessages();
  // The first band has a text and shows it; the others appear under their names, even the title
  // band, whose window has a text of its own.
  EXPECT_EQ(captions, (std::vector<std::string>{"菜单", "tools", "unit", "title", "logo", "web"}));
  // The choice travels as a command with the band's name behind it, so the commander and not the
  // menu decides what happens to the band.
  EXPECT_EQ(host.commander.Commands(), std::vector<std::string>{"showbandSwitch tools"});
  TRpPopupMenu* first = host.bar->ContextMenu();
  SendMessage(host.bar->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(host.bar->Handle()), 0);
  // The same object after a second opening: the menu is kept and not built again.
  EXPECT_EQ(host.bar->ContextMenu(), first);
}

TEST_F(CoolBar, AnUnknownBandTypeStopsTheLoadAndKeepsTheBandsBefore) {
  WriteLocal("c/skin/bad.cfg",
             "<band name=title type=static text=x>\n<band name=tools type=ToolBar fn=tools.txt>\n"
             "<band name=late type=static text=y>\n");
  // Made without Host, whose constructor loads the file and would throw before there was a bar to
  // look at.
  std::unique_ptr<TWindow> form = TWindow::MakeTopLevel();
  auto bar = TWindow::Make<TRpCoolBar>(form->Handle());
  try {
    bar->LoadFromFile("c:\\skin\\bad.cfg");
    FAIL() << "no exception";
  } catch (const core::Exception& e) {
    // The type is compared by exact case: toolbar is a known one, ToolBar is not.
    EXPECT_STREQ(e.what(), "unknown band type:ToolBar");
  }
  // Lines take effect in order: title is in place when the second line throws, and late is not
  // reached.
  EXPECT_EQ(bar->BandCount(), 1);
}

TEST_F(CoolBar, AWebBandTakesTheFirstReachableAddressWithoutBlocking) {
  std::vector<std::pair<std::string, int>> asked;
  // The probe may be called from another thread, so it and the checks at the end both hold this
  // lock. The list and the lock are declared before the host and outlive it.
  std::mutex m;
  SetUrlProbe([&](const std::string& address, int timeout) {
    std::lock_guard lock(m);
    asked.emplace_back(address, timeout);
    return false;
  });
  Host host(CoolBarFile());
  auto* web = dynamic_cast<TWebToolBar*>(host.bar->FindBand("web"));
  // Waits at most 500 times 10 ms, about 5 s, and pumps in between so that the result can reach
  // the window.
  for (int i = 0; i < 500 && web->GetUrl().empty(); ++i) {
    usleep(10000);
    PumpMessages();
  }
  EXPECT_EQ(web->GetUrl(), "c:\\skin\\page.html");
  std::lock_guard lock(m);
  // The one web address was asked and refused; the local page was then taken without a probe.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, "http://127.0.0.1:9/unreachable");
  EXPECT_LE(asked[0].second, TWebToolBar::kProbeTimeoutMs);
}

TEST_F(CoolBar, AWebBandShowsAnAddressThatAnswers) {
  // Only the first address answers, so the bar must stop there and not go on to the local page.
  SetUrlProbe([](const std::string& address, int) { return address == "http://127.0.0.1:9/unreachable"; });
  Host host(CoolBarFile());
  auto* web = dynamic_cast<TWebToolBar*>(host.bar->FindBand("web"));
  for (int i = 0; i < 500 && web->GetUrl().empty(); ++i) {
    usleep(10000);
    PumpMessages();
  }
  EXPECT_EQ(web->GetUrl(), "http://127.0.0.1:9/unreachable");
}

TEST_F(CoolBar, TheToolBarShowsTheSkinImagesWithHotAndDisabledStripsSwapped) {
  Host host(CoolBarFile());
  TRpToolBar* tools = host.Tools();
  auto hot = reinterpret_cast<HIMAGELIST>(SendMessage(tools->Handle(), TB_GETHOTIMAGELIST, 0, 0));
  auto grey = reinterpret_cast<HIMAGELIST>(SendMessage(tools->Handle(), TB_GETDISABLEDIMAGELIST, 0, 0));
  ASSERT_NE(hot, nullptr);
  ASSERT_NE(grey, nullptr);
  // Draws the list's first image into a 16 x 16 bitmap and reads the pixel at (8, 8), with the top
  // byte masked off, so that only the colour is compared.
  auto centre = [](HIMAGELIST list) {
    HBITMAP target = CreateImageBitmap(16, 16, false);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
    // The bitmap is taken out of the device context before that is deleted and the pixels are
    // read.
    SelectObject(dc, old);
    DeleteDC(dc);
    BitmapPixels p = GetBitmapPixels(target);
    // Copied out before the bitmap is deleted.
    unsigned v = p.data[8 * p.stride + 8] & 0xFFFFFF;
    DeleteObject(target);
    return v;
  };
  EXPECT_EQ(centre(hot), kHotColours[0]);    // from image_disable
  EXPECT_EQ(centre(grey), kGreyColours[0]);  // from image_hot
}

TEST_F(CoolBar, TheCoolBarRendersToAPng) {
  Host host(CoolBarFile());
  host.commander.disabled.insert("calculateall");
  host.bar->UpdateCommandStates();
  HBITMAP shot = CaptureWindow(host.bar->Handle());
  BitmapPixels p = GetBitmapPixels(shot);
  ASSERT_NE(p.data, nullptr);
  // The first tool bar button's image sits inside the picture in its own colour.
  RECT wr, tr, button{};
  // The button's rectangle is relative to the tool bar, the picture to the cool bar. The
  // difference of the two window corners leads from one to the other: a tool bar 30 to the right
  // puts x = 5 at column 35.
  GetWindowRect(host.bar->Handle(), &wr);
  GetWindowRect(host.Tools()->Handle(), &tr);
  SendMessage(host.Tools()->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
  int found = 0;
  for (int y = button.top; y < button.bottom; ++y)
    for (int x = button.left; x < button.right; ++x)
      if ((p.data[(tr.top - wr.top + y) * p.stride + (tr.left - wr.left + x)] & 0xFFFFFF) == kNormalColours[0]) ++found;
  // A threshold and not an exact count, as only part of the button's area is image.
  EXPECT_GT(found, 50);
  if (const char* dir = std::getenv("TW_PICTURE_DIR")) SaveBitmapPng(shot, std::string(dir) + "/tw_cool_bar.png");  // to look at
  DeleteObject(shot);
}

TEST_F(CoolBar, AContextMenuFileReplacesTheBandSwitchMenu) {
  WriteLocal("c/skin/context.txt", "<item caption=刷新 command=refresh/>\n");
  WriteLocal("c/skin/with_menu.cfg",
             "<? contextmenu=context.txt autocontextmenu=false>\n<band name=tools type=toolbar fn=tools.txt>\n");
  Host host("c:\\skin\\with_menu.cfg");
  // The menu is there right after loading, before any right click has asked for it.
  ASSERT_NE(host.bar->ContextMenu(), nullptr);
  EXPECT_FALSE(host.bar->AutoContextMenu);
  ChooseCommandIn(host.bar->ContextMenu(), "refresh");
  SendMessage(host.bar->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(host.bar->Handle()), 0);
  PumpMessages();
  // Choosing from the file's menu sends its own command, and no showbandSwitch appears.
  EXPECT_EQ(host.commander.Commands(), std::vector<std::string>{"refresh"});
}

TEST_F(CoolBar, TooltipsShowTheButtonHints) {
  Host host(CoolBarFile());
  NMTTDISPINFO info;
  info.hdr.code = TTN_NEEDTEXT;
  info.hdr.idFrom = 3;  // the button of index 2
  // Plays the tooltip's part: the tool bar answers the request by pointing lpszText at the hint.
  SendMessage(host.Tools()->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  ASSERT_NE(info.lpszText, nullptr);
  EXPECT_STREQ(info.lpszText, "全部计算");
}

TEST_F(CoolBar, ASeparatorLineWithAMenuTakesTheMenu) {
  WriteLocal("c/skin/sep.txt", "<button command=a caption=甲>\n<button type=sep menu=print.txt>\n");
  std::unique_ptr<TWindow> form = TWindow::MakeTopLevel();
  auto bar = TWindow::Make<TRpToolBar>(form->Handle());
  bar->LoadFromFile("c:\\skin\\sep.txt");
  // The separator counts as a button, so its index is 1.
  ASSERT_EQ(bar->ButtonCount(), 2);
  ASSERT_EQ(bar->Menus().size(), 1u);
  // The menu belongs to the line that names it, here the separator, and not to the button before
  // it.
  EXPECT_EQ(bar->GetButtonMenu(1), bar->Menus()[0]->GetHandle());
  EXPECT_EQ(bar->GetButtonMenu(0), nullptr);
}

}  // namespace
}  // namespace tw::ui
