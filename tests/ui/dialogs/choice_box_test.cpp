#include "ui/dialogs/choice_box.h"

#include <deque>
#include <set>

#include "platform/win/win.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {
namespace {

class ChoiceBoxTest : public UiTest {};

struct ChoiceCase {
  const char* name;
  const char* buttons;
  const char* checks;
  int initial;
  bool exclusive;
  std::deque<int> presses;  // controls the user presses, in order; none: the default
  int expected;
};

TEST_F(ChoiceBoxTest, ResultBitsFollowButtonsAndChecks) {
  const ChoiceCase cases[] = {
      {"second button", "是\r\n否", "", 0, false, {2}, 2},
      {"close box", "是\r\n否", "", 0, false, {kAnswerCloseBox}, kChoiceClosed},
      {"fourth with first check", "甲\r\n乙\r\n丙\r\n丁", "记住\r\n全部", kChoiceCheck1, false, {8}, 8 | kChoiceCheck1},
      {"exclusive swaps the check", "是\r\n否", "记住\r\n全部", kChoiceCheck1, true, {1001, 1}, 1 | kChoiceCheck2},
      {"both checks", "甲\r\n乙\r\n丙", "记住\r\n全部", kChoiceCheck1, false, {1001, 4}, 4 | kChoiceCheck1 | kChoiceCheck2},
      {"uncheck then close", "是", "记住", kChoiceCheck1, false, {1000, kAnswerCloseBox}, kChoiceClosed},
      {"no answer takes the default button", "是\r\n否", "", 0, false, {}, 1},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<int> presses = c.presses;
    if (!presses.empty())
      SetAnswerProvider([&presses](Question& q) {
        if (q.kind != "Dialog" || q.text != "8809" || presses.empty()) return 0;
        int next = presses.front();
        presses.pop_front();
        return next;
      });
    else
      SetAnswerProvider(nullptr);
    EXPECT_EQ(ShowChoiceBoxEx("要继续吗？", "选择", c.checks, c.buttons, nullptr, c.initial, c.exclusive), c.expected);
    EXPECT_TRUE(presses.empty());
  }
}

TEST_F(ChoiceBoxTest, TwoButtonsStandRightAlignedWithoutChecks) {
  SetFixedFontMetrics(true);
  bool asked = false;
  SetAnswerProvider([&](Question& q) {
    HWND d = q.dialog;
    asked = true;
    EXPECT_EQ(GetWindowTextString(d), "选择");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 2)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 4)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 8)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1000)));
    RECT b1 = GetWindowBoundsRect(GetDlgItem(d, 1)), b2 = GetWindowBoundsRect(GetDlgItem(d, 2));
    EXPECT_EQ(b2.right, GetWindowClientWidth(d) - 10);
    EXPECT_EQ(b1.right, b2.left - 5);
    EXPECT_EQ(b1.top, b2.top);
    RECT text = GetWindowBoundsRect(GetDlgItem(d, 1008));
    EXPECT_GE(text.bottom - text.top, 50);
    EXPECT_EQ(b1.top, text.bottom + 17);
    EXPECT_EQ(GetWindowBoundsRect(d).bottom - GetWindowBoundsRect(d).top, b1.top + 60);
    return 2;
  });
  EXPECT_EQ(ShowChoiceBox("您是要打开还是保存文件？", "选择", "", "打开\r\n保存"), 2);
  EXPECT_TRUE(asked);
}

TEST_F(ChoiceBoxTest, Picture) {
  SetFixedFontMetrics(true);
  bool shown = false;
  SetAnswerProvider([&](Question& q) {
    SaveWindowPicture(q.dialog, "tw_choice_box.png");
    ExpectTextsPainted(q.dialog);  // the question, the check boxes and the buttons
    // The icon paints a picture, not a plain face.
    std::set<uint32_t> colours;
    RECT icon;
    GetClientRect(GetDlgItem(q.dialog, 8802), &icon);
    PixelsInClient(GetDlgItem(q.dialog, 8802), icon, [&colours](uint32_t v) { return colours.insert(v).second; });
    EXPECT_GT(colours.size(), 3u);
    shown = true;
    // The question icon stands left of the text.
    EXPECT_EQ(SendMessage(GetDlgItem(q.dialog, 8802), STM_GETICON, 0, 0),
              reinterpret_cast<LRESULT>(LoadIcon(ModuleInstance(), 8802)));
    EXPECT_NE(LoadIcon(ModuleInstance(), 8802), nullptr);
    return 1;
  });
  EXPECT_EQ(ShowChoiceBoxEx("数据已改变，是否需要上报？\r\n上报后不能再修改。", "请选择", "以后不再提示\r\n应用到全部报表",
                            "上报\r\n保存\r\n取消", nullptr, kChoiceCheck1, true),
            1 | kChoiceCheck1);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace tw::ui
