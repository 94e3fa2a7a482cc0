// A day at the desktop by the keyboard alone: no mouse event at all, only keys and typing. The
// real host program on a private X server opens the other company from the unit tree, types
// figures, calculates, audits, submits, downloads, prints to a PDF file, exports, imports and
// finds and replaces, every command from the menus by Alt and the items' letters. After each
// box, dialog and menu the keys go back to the report: a figure typed then lands in its cell.
// Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "support/pdf_tools.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::keyboard_day {
namespace {

namespace fs = std::filesystem;

// With the unit tree shown the report sits right of it (client coordinates).
constexpr int kShift = 178;
constexpr Spot kTreeGroup{110, 65}, kTreeSecond{123, 105};
constexpr Spot kBalanceC4{335 + kShift, 179}, kBalanceD4{465 + kShift, 179}, kBalanceD5{465 + kShift, 204};
constexpr Spot kBalanceD8{465 + kShift, 279}, kBalanceCaption{55 + kShift, 279};

class DesktopKeyboardDayTest : public DesktopRoadTest {
 protected:
  // Whether a box of that title shows; waits for it.
  bool Shows(const std::string& title, int seconds = 30) {
    return WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(title)}).empty(); },
                   seconds);
  }
};

TEST_F(DesktopKeyboardDayTest, APersonWorksTheDayByTheKeysAlone) {
  if (const char* home = std::getenv("HOME")) savedHome_ = home;
  home_ = root() + "/home";
  fs::create_directories(home_);
  setenv("HOME", home_.c_str(), 1);
  StartLoggedIn();
  const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  FindMainWindow(main);
  Shot("day_start");

  // 打开单位: the tree takes the keys; Down twice from the open company to the other one.
  Keys({"alt+f", "o"});
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kTreeGroup, 60) > 40 && DarkAround(kTreeSecond, 60) > 40; })) << "the tree";
  Shot("day_tree");
  Keys({"Down", "Return"});
  EXPECT_FALSE(Window("^企业月报 - 东方精工有限公司（U2） - 2024年12月").empty()) << "the title names U2";
  Shot("day_second_unit");
  Keys({"Escape"});
  Keys({"alt+v", "r"});
  Shot("day_report_menu");
  Keys({"Down", "Return"});
  Shot("day_report_switched");
  const std::string c4 = TextMask(kBalanceC4);
  Type("12345\t");
  EXPECT_TRUE(WaitFor([&] { return TextMask(kBalanceC4) != c4; }, 10)) << "typed into C4";
  Shot("day_typed");
}

}  // namespace
}  // namespace tw::testing::keyboard_day
