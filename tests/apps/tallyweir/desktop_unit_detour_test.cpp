// A typed figure survives a detour through a unit the server has nothing of: the real host
// program on a private X server, the person opens the other company (December figures on the
// server) from the unit tree, types over one of its figures, opens the group (nothing on the
// server for December: it starts afresh) and comes back. The figure still shows, and the
// download and the closing both ask about it first.
#include <gtest/gtest.h>

#include <string>

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::unit_detour {
namespace {

// The tool bar (client coordinates), the unit tree, and the report moved right by the tree.
constexpr Spot kOpenUnit{13, 41}, kDownload{663, 41};
constexpr Spot kTreeGroup{110, 65}, kTreeSecond{123, 105};  // G01, and U2 below U1
constexpr int kShift = 178;
constexpr Spot kShiftedTabBalance{199 + kShift, 680}, kShiftedD4{465 + kShift, 179}, kShiftedD5{465 + kShift, 204};

class DesktopUnitDetourTest : public DesktopRoadTest {};

TEST_F(DesktopUnitDetourTest, AFigureTypedBeforeOpeningAnEmptyUnitIsAskedAboutBeforeADownloadAndTheClosing) {
  StartLoggedIn();
  const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  FindReportWindow(main);
  Click(kOpenUnit);
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kTreeGroup, 60) > 40 && DarkAround(kTreeSecond, 60) > 40; }))
      << "the unit tree";

  // U2's December figures come from the server; 65000 typed over its closing receivables.
  Click(kTreeSecond);
  ASSERT_FALSE(Window("^企业月报 - 东方精工有限公司（U2） - 2024年12月").empty()) << "the title names U2";
  Click(kShiftedTabBalance);
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kShiftedD4) > 20 && DarkAround(kShiftedD5) > 20; })) << "U2's figures";
  const std::string served = TextMask(kShiftedD5);
  Click(kShiftedD5);
  Type("65000");
  Keys({"Return"});
  ASSERT_TRUE(WaitFor([&] { return TextMask(kShiftedD5) != served; })) << "65000 shows";
  const std::string typed = TextMask(kShiftedD5);

  // The group, of which the server holds no December figures, then U2 again.
  Click(kTreeGroup);
  ASSERT_FALSE(Window("^企业月报 - 东方机械集团（G01） - 2024年12月").empty()) << "the title names G01";
  Click(kTreeSecond);
  ASSERT_FALSE(Window("^企业月报 - 东方精工有限公司（U2） - 2024年12月").empty()) << "the title names U2 again";
  Click(kShiftedTabBalance);
  Shot("detour_back");
  ASSERT_TRUE(WaitFor([&] { return TextMask(kShiftedD5) == typed; })) << "65000 still shows";

  // 下载 asks before the server's figure comes back; 否 keeps 65000.
  Click(kDownload);
  const std::string ask = Window("^请确定$");
  ASSERT_FALSE(ask.empty()) << "the download asks about the typed figure";
  Shot("detour_download_asks");
  ClickBoxButton(ask, 1, 2);
  EXPECT_TRUE(Gone("^请确定$"));
  EXPECT_TRUE(NoWorkWindowWithin(5));
  EXPECT_EQ(TextMask(kShiftedD5), typed);

  // Closing asks as well; 否(N) closes without submitting.
  Keys({"alt+F4"});
  EXPECT_FALSE(Window("^请确定$").empty()) << "the closing asks about the typed figure";
  Keys({"alt+n"});
  EXPECT_TRUE(WaitFor([&] { return host_->Finished(); })) << "the window closes";
}

}  // namespace
}  // namespace tw::testing::unit_detour
