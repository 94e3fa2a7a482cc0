// The report by a spreadsheet user's hands, the real host program on a private X server, keys
// 30 ms apart: a drag straight down a column or along a row selects what it covers; Ctrl+Insert
// copies, Shift+Insert pastes and Shift+Delete cuts as Ctrl+C, Ctrl+V and Ctrl+X do; the paste's
// question in the sales list answers to its access letters. Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/text/encoding.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::sheet_hands {
namespace {

constexpr Spot kTabBalance{199, 680}, kBalanceTotalCaption{55, 279};  // ZCFZ A8
// ZCFZ C4 .. C7 (the opening figures) and D4 (a closing one).
constexpr Spot kBalanceC4{335, 179}, kBalanceC7{335, 254}, kBalanceD4{465, 179}, kBalanceC6{335, 229};
constexpr Spot kTabSales{325, 681}, kSalesCode{95, 153}, kSalesTotalAmount{440, 653};

class DesktopSheetHandsTest : public DesktopRoadTest {
 protected:
  // Keys as a quick person types them: 30 ms apart.
  void Keys30(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "30"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
  }
  bool Shows(const std::string& title, int seconds = 30) {
    return WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(title)}).empty(); },
                   seconds);
  }
  // The program logged in, the unit's details shown, then the report on the tab.
  void OpenAt(Spot tab) {
    StartLoggedIn();
    const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : "no main window");
    FindReportWindow(main);
    Click(tab);
  }
  // The balance sheet with the opening figures typed in (C4 .. C7).
  void OpenAtTheBalanceSheet() {
    ASSERT_NO_FATAL_FAILURE(OpenAt(kTabBalance));
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceTotalCaption, 30) > 20; })) << "the balance sheet";
    const char* figures[] = {"150000", "80000", "120000", "450000"};
    for (int row = 0; row < 4; ++row) {
      Click({kBalanceC4.x, kBalanceC4.y + 25 * row});
      Type(figures[row]);
      Keys30({"Return"});
    }
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceC7) > 20; })) << "the opening figures";
    Shot("sheet_balance");
  }
  // A drag with the left button from one spot to the other, the pointer moved in steps a hand
  // makes.
  void Drag(Spot from, Spot to) {
    std::vector<std::string> argv{"xdotool", "mousemove", std::to_string(origin_.x + from.x), std::to_string(origin_.y + from.y),
                                  "mousedown", "1"};
    for (int step = 1; step <= 8; ++step) {
      argv.insert(argv.end(), {"sleep", "0.03", "mousemove", std::to_string(origin_.x + from.x + (to.x - from.x) * step / 8),
                               std::to_string(origin_.y + from.y + (to.y - from.y) * step / 8)});
    }
    argv.insert(argv.end(), {"sleep", "0.03", "mouseup", "1"});
    Run(argv);
    usleep(400 * 1000);
  }
  // Empties the clipboard, so that a copy that did nothing shows.
  void ClearClipboard() { Run({"xclip", "-selection", "clipboard", "/dev/null"}); }
};

// A drag straight down the opening column (C4 to C7), along the fourth row (C4 to D4) and across
// both with a drift: the cells it covers are selected, and 复制 (Ctrl+C) copies them all.
TEST_F(DesktopSheetHandsTest, ADragDownAColumnOrAlongARowSelectsWhatItCovers) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  struct Case {
    const char* name;
    Spot from, to;
    const char* copied;
  };
  const Case cases[] = {
      {"down_the_column", kBalanceC4, kBalanceC7, "150,000.00\n80,000.00\n120,000.00\n450,000.00"},
      {"along_the_row", kBalanceC4, kBalanceD4, "150,000.00\t"},
      {"down_with_drift", kBalanceC4, {kBalanceC7.x + 10, kBalanceC7.y}, "150,000.00\n80,000.00\n120,000.00\n450,000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(kBalanceC6);  // a click elsewhere first: the selection starts afresh
    ClearClipboard();
    Drag(c.from, c.to);
    Shot(std::string("sheet_drag_") + c.name);
    Keys30({"ctrl+c"});
    EXPECT_TRUE(WaitFor([&] { return Clipboard() == c.copied; }, 5)) << "copied '" << Clipboard() << "'";
  }
}

// The other keys spreadsheets copy, paste and cut by: Ctrl+Insert copies C4, Shift+Insert pastes
// it into C6, Shift+Delete cuts C6 (its figure goes to the clipboard and the cell empties).
TEST_F(DesktopSheetHandsTest, InsertAndDeleteWithCtrlOrShiftCopyPasteAndCut) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  const std::string c4 = TextMask(kBalanceC4), c6 = TextMask(kBalanceC6);
  ASSERT_NE(c4, c6);
  Click(kBalanceC4);
  ClearClipboard();
  Keys30({"ctrl+Insert"});
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == "150,000.00"; }, 5)) << "Ctrl+Insert copied '" << Clipboard() << "'";
  Click(kBalanceC6);
  Keys30({"shift+Insert"});
  EXPECT_TRUE(WaitFor([&] { return TextMask(kBalanceC6) == c4; }, 5)) << "Shift+Insert pastes into C6";
  Shot("sheet_keys_pasted");
  ClearClipboard();
  Keys30({"shift+Delete"});
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == "150,000.00"; }, 5)) << "Shift+Delete cut '" << Clipboard() << "'";
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kBalanceC6) == 0; }, 5)) << "the cut cell empties";
  Shot("sheet_keys_cut");
}

// Two rows of a product the sales list holds already, pasted: the question for the first (以后不再
// 询问, 覆盖, 忽略, 新加一行, 取消) shows over the paste's progress window and answers to its access
// letters: Alt+D ticks 以后不再询问, Alt+N adds the row; the second row is added without asking.
TEST_F(DesktopSheetHandsTest, ThePastesQuestionAnswersToItsAccessLetters) {
  ASSERT_NO_FATAL_FAILURE(OpenAt(kTabSales));
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kSalesTotalAmount) > 5; })) << "the total row";
  const std::string none = TextMask(kSalesTotalAmount);
  Click(kSalesCode);
  Type("0101\t3\t250\tlathe");
  Keys30({"Return"});
  ASSERT_TRUE(WaitFor([&] { return TextMask(kSalesTotalAmount) != none; })) << "the first sale is summed";
  usleep(500 * 1000);
  const std::string one = TextMask(kSalesTotalAmount);
  Run({"sh", "-c", "printf '0101\\t2\\t100\\t\\tmill\\n0101\\t4\\t100\\t\\tdrill\\n' | xclip -selection clipboard"});
  Click(kSalesCode);
  Keys30({"ctrl+v"});
  const std::string ask = Window("^请确定$");
  ASSERT_FALSE(ask.empty()) << "the paste asks about the product the list holds";
  ASSERT_TRUE(WaitFor([&] { return DarkIn(ask) > 40; }, 10)) << "the question is drawn";
  usleep(800 * 1000);
  Shot("sheet_paste_question");
  Keys30({"alt+d", "alt+n"});
  EXPECT_TRUE(Gone("^请确定$")) << "Alt+N answers 新加一行";
  EXPECT_FALSE(Shows("^请确定$", 3)) << "Alt+D ticked 以后不再询问: the second row asks nothing";
  EXPECT_TRUE(NoWorkWindowWithin(10));
  EXPECT_TRUE(WaitFor([&] { return TextMask(kSalesTotalAmount) != one; }, 10)) << "the rows are added to the sum";
  Shot("sheet_paste_added");
}

}  // namespace
}  // namespace tw::testing::sheet_hands
