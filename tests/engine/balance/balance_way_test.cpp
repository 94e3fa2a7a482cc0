/*
 * Opens the balance choice dialog through SelectBalanceWay and answers it from a callback instead
 * of a user. The callback given to SetAnswerProvider receives the live dialog window, may check a
 * radio button or read the controls, and returns the button to press; the string that
 * SelectBalanceWay then returns is compared. The provider has to be set before each call, and the
 * fixture removes it after the test.
 */
#include "engine/balance/balance_way.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/win/win.h"
#include "support/dialog_keys.h"
#include "ui/window_utils.h"

namespace tw::engine {
namespace {

using namespace win;

class BalanceWayTest : public ::testing::Test {
 protected:
  // The provider lambdas capture locals of the test body by reference, so none may stay registered
  // once the body has returned.
  void TearDown() override { SetAnswerProvider(nullptr); }
};

TEST_F(BalanceWayTest, TheChoiceConfirmedIsAnswered) {
  struct Case {
    bool hasUnitData;
    int click;  // a radio button to check first, 0 none
    int press;
    std::string expected;
  };
  // With click 0 the preselected button decides: LOAD when there is unit data, ROUNDBALANCE when
  // there is none. A cancelled or closed dialog gives an empty string, even after a radio button
  // was checked.
  const Case cases[] = {
      {true, 0, IDOK, "LOAD"},
      {true, kBalanceWayGet, IDOK, "ROUNDBALANCE"},
      {true, kBalanceWayRound, IDOK, "ROUND"},
      {false, 0, IDOK, "ROUNDBALANCE"},
      {false, kBalanceWayRound, IDOK, "ROUND"},
      {true, kBalanceWayRound, IDCANCEL, ""},
      {false, 0, kAnswerCloseBox, ""},
  };
  for (const Case& c : cases) {
    SetAnswerProvider([&](Question& q) {
      if (q.kind != "Dialog" || q.text != "TFRMBALANCEWAY") return 0;
      if (c.click) CheckRadioButton(q.dialog, kBalanceWayLoad, kBalanceWayRound, c.click);
      return c.press;
    });
    EXPECT_EQ(SelectBalanceWay(c.hasUnitData), c.expected) << c.hasUnitData << " " << c.click;
  }
}

TEST_F(BalanceWayTest, WithoutAnEarlierResultTwoChoicesAreOffered) {
  for (bool hasUnitData : {true, false}) {
    SetAnswerProvider([&](Question& q) {
      HWND d = q.dialog;
      EXPECT_EQ(ui::GetWindowTextString(d), "舍位平衡");
      EXPECT_EQ(ui::GetWindowClientWidth(d), 358);
      EXPECT_EQ(ui::GetWindowClientHeight(d), 123);
      // IsWindowVisible is also false while a parent window is hidden, so this holds only because
      // the dialog is already on screen when the provider runs.
      EXPECT_EQ(IsWindowVisible(GetDlgItem(d, kBalanceWayLoad)) != FALSE, hasUnitData);
      EXPECT_EQ(ui::GetWindowTextString(GetDlgItem(d, kBalanceWayGet)), hasUnitData ? "重新舍位平衡(&R)" : "舍位平衡(&R)");
      const int getTop = ui::GetWindowBoundsRect(GetDlgItem(d, kBalanceWayGet)).top;
      const int roundTop = ui::GetWindowBoundsRect(GetDlgItem(d, kBalanceWayRound)).top;
      // With the load choice hidden the other two move up, by 56 - 46 = 10 and 82 - 77 = 5.
      EXPECT_EQ(getTop, hasUnitData ? 56 : 46);
      EXPECT_EQ(roundTop, hasUnitData ? 82 : 77);
      EXPECT_EQ(IsDlgButtonChecked(d, hasUnitData ? kBalanceWayLoad : kBalanceWayGet), BST_CHECKED);
      EXPECT_EQ(tw::testing::DialogKeyFaults(d), std::vector<std::string>{}) << "by the keys alone";
      return IDCANCEL;
    });
    EXPECT_EQ(SelectBalanceWay(hasUnitData), "");
  }
}

}  // namespace
}  // namespace tw::engine
