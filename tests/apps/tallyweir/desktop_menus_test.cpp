// The window's commands by mouse and keyboard: the real host program on a private X server,
// logged in as the demo logs in (the account registered as the group, its company U1 open).
// A person opens the unit tree from the tool bar and picks the other company, whose December
// figures come from the server; finds a figure and replaces it; and restates the figures in
// thousands from the balance button's menu. The screen is checked where the tree, the cells,
// the tabs and the find form are; screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "platform/text/encoding.h"
#include "platform/xls/workbook_reader.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace {

using tw::testing::Spot;

// The tool bar (client coordinates), the unit tree and, with the tree shown, the report.
constexpr Spot kOpenUnit{13, 41}, kBalanceButton{234, 41}, kFind{430, 41}, kExportButton{359, 41}, kImportButton{384, 41};
constexpr Spot kPhone{324, 203};  // XXB B5, the unit's details shown first
constexpr int kBalanceThousands = 24;                         // the menu's first item, below the button
constexpr Spot kTreeGroup{110, 65}, kTreeSecond{123, 105};    // G01, and U2 below U1
constexpr Spot kSplitter{177, 400};                           // between the tree and the report
constexpr int kShift = 178;                                   // the report moves right by the tree
constexpr Spot kTabNav = tw::testing::kTabStrip;  // the tab strip's buttons and its first tab
constexpr Spot kShiftedTabBalance{199 + kShift, 680}, kTabNavShifted{kTabNav.x + kShift, 680};
constexpr Spot kShiftedD4{465 + kShift, 179}, kShiftedD5{465 + kShift, 204}, kShiftedD8{465 + kShift, 279};

// The menu bar's row and its titles' middles (client coordinates).
constexpr int kMenuBarRow = 12, kTitleHalf = 14;
constexpr Spot kMenuTitles[] = {{17, kMenuBarRow}, {64, kMenuBarRow}, {111, kMenuBarRow}, {158, kMenuBarRow}, {205, kMenuBarRow}};
enum Title { kFile, kEdit, kData, kView, kHelp };

class DesktopMenusTest : public tw::testing::DesktopRoadTest {
 protected:
  // The left edges of the menus shown (screen x), left to right; main is the program's window.
  std::vector<int> MenusShown(const std::string& main) {
    std::vector<int> lefts;
    const std::string ids = Run({"xdotool", "search", "--onlyvisible", "--class", "tallyweir"});
    for (size_t start = 0; start < ids.size();) {
      const size_t end = ids.find('\n', start);
      const std::string id = ids.substr(start, end - start);
      start = end == std::string::npos ? ids.size() : end + 1;
      const Box b = WindowBox(id);
      if (id != main && b.y > origin_.y + kMenuBarRow && b.y < origin_.y + kMenuBarRow + 20) lefts.push_back(b.x);
    }
    std::sort(lefts.begin(), lefts.end());
    return lefts;
  }
  // The one menu that shows drops from the title (its left edge under the title's).
  bool OnlyMenuUnder(const std::string& main, int title) {
    return WaitFor([&] {
      const std::vector<int> lefts = MenusShown(main);
      return lefts.size() == 1 && std::abs(lefts[0] - (origin_.x + kMenuTitles[title].x - kTitleHalf)) < kTitleHalf;
    }, 10);
  }
};

TEST_F(DesktopMenusTest, APersonOpensAnotherUnitReplacesAFigureAndBalancesInThousands) {
  StartLoggedIn();
  const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  FindReportWindow(main);
  const std::string navigation = TextMask(kTabNav);  // the tab strip's buttons before the tree shows

  // The folder button: the tree of the account's units, the group above its companies; the
  // open company stays open, the report moves right and is drawn whole.
  Click(kOpenUnit);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kTreeGroup, 60) > 40 && DarkAround(kTreeSecond, 60) > 40; }))
      << "the group and both companies";
  EXPECT_TRUE(WaitFor([&] { return TextMask(kTabNavShifted) == navigation; })) << "the tab strip moved whole";
  EXPECT_EQ(DarkAround(kSplitter, 1), 0) << "nothing left between the tree and the report";
  Shot("menus_unit_tree");

  // The other company, which the server holds December figures of.
  Click(kTreeSecond);
  EXPECT_FALSE(Window("^企业月报 - 东方精工有限公司（U2） - 2024年12月").empty()) << "the title names U2";
  Click(kShiftedTabBalance);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kShiftedD4) > 20 && DarkAround(kShiftedD8) > 20; })) << "U2's figures";
  Shot("menus_second_unit");

  // Find 60,000 (the closing receivables, D5) and replace it with 65,000; the total follows.
  const std::string d5 = TextMask(kShiftedD5), d8 = TextMask(kShiftedD8);
  Click(kFind);
  const std::string form = Window("^查找和替换$");
  ASSERT_FALSE(form.empty()) << "the find form";
  // Its face is one colour with its labels, nothing white beside them, and "查找内容" keeps off
  // its left edge.
  const Box face = WindowBox(form);
  auto inForm = [&](int x, int y) { return Spot{face.x - origin_.x + x, face.y - origin_.y + y}; };
  auto white = [](unsigned r, unsigned g, unsigned b) { return r > 0xF8 && g > 0xF8 && b > 0xF8; };
  auto dark = [](unsigned r, unsigned g, unsigned b) { return r < 0x60 && g < 0x60 && b < 0x60; };
  EXPECT_TRUE(WaitFor([&] { return PixelsAround(inForm(45, 30), 45, 30, dark) > 20; })) << "the label shows";
  EXPECT_EQ(PixelsAround(inForm(45, 30), 45, 30, white), 0) << "the face around the label";
  EXPECT_EQ(PixelsAround(inForm(4, 30), 4, 30, dark), 0) << "the label's left margin";
  Shot("menus_find_form");
  Type("60,000");
  Keys({"Return"});
  const Box box = WindowBox(form);
  const int cellX = origin_.x + kShiftedD5.x, cellY = origin_.y + kShiftedD5.y;
  EXPECT_FALSE(cellX >= box.x && cellX < box.x + box.w && cellY >= box.y && cellY < box.y + box.h)
      << "the form leaves the found cell in sight";
  Keys({"Tab"});
  Type("65,000");
  Keys({"Tab", "Tab", "Return"});  // "替换"
  EXPECT_TRUE(WaitFor([&] { return TextMask(kShiftedD5) != d5; })) << "D5 was replaced";
  Shot("menus_replaced");
  Keys({"Escape"});
  EXPECT_TRUE(Gone("^查找和替换$")) << "Escape closes the find form";
  EXPECT_TRUE(WaitFor([&] { return TextMask(kShiftedD8) != d8; })) << "the total follows";

  // The balance button's menu: thousands. The amounts lose three digits and their separator.
  const int before = DarkAround(kShiftedD4);
  const int shown = ShownWindows();
  Click(kBalanceButton);
  ASSERT_TRUE(WaitFor([&] { return ShownWindows() > shown; })) << "the balance menu";
  Shot("menus_balance_menu");
  Click({kBalanceButton.x + 30, kBalanceButton.y + kBalanceThousands});
  // The replaced figure is not saved yet: the balance asks first, and is told not to.
  ASSERT_FALSE(Window("^请确定$").empty()) << "the balance asks about the changed figures";
  Keys({"Tab", "Return"});
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kShiftedD4) > 10 && DarkAround(kShiftedD4) < before * 3 / 4; }))
      << "110,000.00 shows as 110.00";
  Shot("menus_thousands");
}

// The menu bar as in every desktop program: after a click on 视图, sliding the mouse along the
// titles without a click opens the menu under it and closes the one before; Left and Right move
// between the menus (round the ends); Escape closes the one open. One menu shows at a time.
TEST_F(DesktopMenusTest, OneMenuOpensAtATimeAlongTheMenuBar) {
  StartLoggedIn();
  const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  FindReportWindow(main);
  auto menusShown = [&] { return MenusShown(main); };
  auto onlyMenuUnder = [&](int title) { return OnlyMenuUnder(main, title); };
  auto hover = [&](int title) {
    Run({"xdotool", "mousemove", std::to_string(origin_.x + kMenuTitles[title].x), std::to_string(origin_.y + kMenuBarRow)});
  };
  Click({kMenuTitles[kView].x, kMenuBarRow});
  Shot("menus_bar_click");
  ASSERT_TRUE(onlyMenuUnder(kView)) << ::testing::PrintToString(menusShown());
  hover(kData);
  EXPECT_TRUE(onlyMenuUnder(kData)) << ::testing::PrintToString(menusShown());
  hover(kFile);
  EXPECT_TRUE(onlyMenuUnder(kFile)) << ::testing::PrintToString(menusShown());
  Shot("menus_bar_slide");
  Keys({"Right"});
  EXPECT_TRUE(onlyMenuUnder(kEdit)) << "Right: " << ::testing::PrintToString(menusShown());
  Keys({"Left", "Left"});
  EXPECT_TRUE(onlyMenuUnder(kHelp)) << "Left round the start: " << ::testing::PrintToString(menusShown());
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor([&] { return menusShown().empty(); }, 10)) << "Escape closes the menu";
}

// Without a mouse: Alt alone picks the first title, Right the next, Down opens its menu;
// Alt+D opens 数据; Alt+F and then S (上报数据(S)) submit the typed figure. The titles and
// the items show their letters underlined.
TEST_F(DesktopMenusTest, ASubmissionByTheKeysAloneThroughTheMenus) {
  StartLoggedIn();
  const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  FindReportWindow(main);
  Click(kPhone);
  TypeWithTabs({"010-77776666"});
  // The typed row as it shows with a caret blinking in it: on and off.
  const std::set<std::string> phone = TextMasks({kPhone.x - 104, kPhone.y});

  Keys({"alt"});
  Keys({"Right", "Down"});
  EXPECT_TRUE(OnlyMenuUnder(main, kEdit)) << "Alt, Right, Down: " << ::testing::PrintToString(MenusShown(main));
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor([&] { return MenusShown(main).empty(); }, 10)) << "Escape closes the menu";
  Keys({"alt+d"});
  EXPECT_TRUE(OnlyMenuUnder(main, kData)) << "Alt+D: " << ::testing::PrintToString(MenusShown(main));
  Shot("menus_keys_data");
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor([&] { return MenusShown(main).empty(); }, 10));

  const int before = Received();
  Keys({"alt+f"});
  ASSERT_TRUE(OnlyMenuUnder(main, kFile)) << "Alt+F: " << ::testing::PrintToString(MenusShown(main));
  Shot("menus_keys_file");
  Keys({"s"});
  // The details' audit question, when they do not pass: yes, submit.
  if (WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^请确定$")}).empty(); }, 2))
    Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return Received() == before + 1; })) << "the submission reached the server";
  EXPECT_FALSE(Window("^信息$").empty()) << "the submission says it went";
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
  // The keys are the report's again: the row shows as it did, at either phase of the caret.
  EXPECT_TRUE(ShowsAsOneOf({kPhone.x - 104, kPhone.y}, phone))
      << "the keys typed nothing into the report";
}

// On a 1024x768 screen the window opens inside it, also without a window manager: its right
// edge with the report area's close button is in reach.
TEST_F(DesktopMenusTest, TheWindowOpensInsideTheScreen) {
  StartLoggedIn();
  const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  const Box box = WindowBox(main);
  const int width = DisplayWidth(probe_, 0), height = DisplayHeight(probe_, 0);
  ASSERT_EQ(width, 1024);
  ASSERT_EQ(height, 768);
  EXPECT_GE(box.x, 0);
  EXPECT_GE(box.y, 0);
  EXPECT_LE(box.x + box.w, width);
  EXPECT_LE(box.y + box.h, height);
  FindMainWindow(main);
  EXPECT_LT(origin_.x + tw::testing::kReportClose.x, width) << "the report area's close button";
  Shot("window_inside_screen");
}

// Out of the box, what 导出 writes under the name it proposes comes back through 导入: the
// import ends with its information box and no question about a log, and the unit's figures are
// the workbook's again (a phone number typed after the export is put back; exported again, the
// workbook is the same cell for cell). The company's sales list is empty: its total row, whose
// figures the view shows as "0.00", is no row.
TEST_F(DesktopMenusTest, APersonExportsAndImportsTheWorkbookBack) {
  if (const char* home = std::getenv("HOME")) savedHome_ = home;
  home_ = root() + "/home";
  std::filesystem::create_directories(home_);
  setenv("HOME", home_.c_str(), 1);
  StartLoggedIn();
  const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  FindReportWindow(main);
  const std::string workbook =
      home_ + "/QYYB_" + text::GbkToUtf8("2024年12月") + "_" + text::GbkToUtf8("东方机械有限公司") + ".xlsx";
  auto exportBook = [&] {
    Click(kExportButton);
    ASSERT_FALSE(Window("^另存为$").empty()) << "the export's save dialog";
    Keys({"Return"});  // the name it proposes
    ASSERT_TRUE(Appears(workbook)) << workbook;
    ASSERT_FALSE(Window("^请确定$").empty()) << "the export says where it went";
    Keys({"Tab", "Return"});  // without opening it
    ASSERT_TRUE(Gone("^请确定$"));
  };
  exportBook();
  const std::string first = root() + "/first.xlsx";
  std::filesystem::rename(workbook, first);
  std::filesystem::copy_file(first, workbook);
  // A figure typed after the export: the import puts back what the workbook holds.
  Click(kPhone);
  TypeWithTabs({"010-12345678"});

  Click(kImportButton);
  const std::string open = Window("^打开$");
  ASSERT_FALSE(open.empty()) << "the import's open dialog";
  Shot("excel_import_open");
  // A double click on the workbook, the only one in the folder the export wrote to.
  const Spot mainOrigin = origin_;
  origin_ = ClientOrigin(open);
  Click({100, 80}, 2);
  origin_ = mainOrigin;
  const std::string done = Window("^信息$");
  Shot("excel_import_done");
  ASSERT_FALSE(done.empty()) << "the import's information box";
  EXPECT_EQ(Run({"xdotool", "search", "--name", "^请确定$"}), "") << "no question about a log";
  Keys({"Return"});
  ASSERT_TRUE(Gone("^信息$"));

  std::filesystem::remove(workbook);
  exportBook();
  const xls::Workbook before = xls::ReadWorkbook(text::SystemPath(first));
  const xls::Workbook after = xls::ReadWorkbook(text::SystemPath(workbook));
  ASSERT_EQ(after.SheetCount(), before.SheetCount());
  for (int i = 0; i < before.SheetCount(); ++i) {
    const xls::Sheet& a = before.GetSheet(i);
    const xls::Sheet& b = after.GetSheet(i);
    ASSERT_EQ(b.RowCount(), a.RowCount()) << a.Name();
    for (int row = 0; row < a.RowCount(); ++row)
      for (int col = 0; col < std::max(a.ColCount(), b.ColCount()); ++col)
        EXPECT_EQ(b.TextAt(row, col), a.TextAt(row, col)) << a.Name() << " " << row + 1 << ":" << col + 1;
  }
}

}  // namespace
