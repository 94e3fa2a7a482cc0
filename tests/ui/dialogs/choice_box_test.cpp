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

// The program's choice boxes as they ask: the merge question of a submission, the audit question
// of a package, the duplicate rows of a download, a workbook import and a paste, the codes of a
// paste, an attachment, and a script's own captions. In each, Escape answers as the close box
// does, which the asking code takes as the box's cancel; every button and check box has a letter
// of its own; the text shows whole at the box's width.
TEST_F(ChoiceBoxTest, EveryBoxCancelsByEscapeShowsLettersAndWholeTexts) {
  const struct {
    const char* text;
    const char* checks;
    const char* buttons;
    int cancel;  // the button that cancels what the box asks
  } boxes[] = {
      {"在您填报数据期间已有其他人填报了该户数据，请选择合适的处理策略后再上报\x01\n"
       "合并：服务器数据与本地数据合并\r\n上报：直接上报覆盖覆盖服务器上数据\r\n取消：将终止上报",
       "", " 合并\r\n上报\r\n取消", 4},
      {"用户：U1(东方机械有限公司)的数据没有通过审核，是否上报此用户的数据？", "以后不再询问", "上报\r\n忽略此户\r\n中止", 4},
      {"您要初始化的数据：\"01\"已存在，请选择如何处理这行数据？", "以后不再询问", "覆盖\r\n忽略\r\n取消", 4},
      {"企业月报(BB)已有数据,请进行以下的操作：", "不再询问", "替换\r\n追加\r\n取消", 4},
      {"您要粘贴的数据：\"01\"已存在，请选择如何处理这行数据？\r\n（如果变长表关键字不允许重复，新增一行选项无效)",
       "以后不再询问", "覆盖\r\n忽略\r\n新加一行\r\n取消", 8},
      {"您要粘贴的数据在代码组中不存在，请选择如何处理这行数据？", "以后不再询问", "忽略\r\n取消", 2},
      {"您是要打开还是保存文件？", "", "打开\r\n保存\r\n取消", 4},
      {"继续计算吗？", "记住&R\r\n全部", "继续\r\n跳过\r\n停止", 4},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.buttons);
    bool asked = false;
    SetAnswerProvider([&](Question& q) {
      if (q.kind != "Dialog" || q.text != "8809") return 0;
      asked = true;
      HWND d = q.dialog;
      std::set<char> letters;
      int shown = 0;
      for (int id : {1, 2, 4, 8, 1000, 1001}) {
        HWND c = GetDlgItem(d, id);
        if (!IsWindowVisible(c)) continue;
        ++shown;
        const std::string caption = GetWindowTextString(c);
        const char letter = AccessKey(caption);
        EXPECT_NE(letter, 0) << caption;
        EXPECT_TRUE(letters.insert(letter).second) << "a second control on " << letter << ": " << caption;
      }
      EXPECT_GE(shown, 2);
      // The text as the box draws it, broken at its width, fits the text's window.
      HWND text = GetDlgItem(d, 1008);
      RECT r = GetWindowBoundsRect(text);
      HDC dc = GetDC(text);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(text, WM_GETFONT, 0, 0)));
      RECT need{0, 0, r.right - r.left, 0};
      DrawText(dc, GetWindowTextString(text).c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
      SelectObject(dc, old);
      ReleaseDC(text, dc);
      EXPECT_LE(need.bottom, r.bottom - r.top) << "the text is cut";
      EXPECT_LE(GetWindowBoundsRect(d).bottom - GetWindowBoundsRect(d).top, 768);
      // Escape, where the focus is as the box opens.
      MSG m{};
      m.hwnd = IsChild(d, GetFocus()) ? GetFocus() : d;
      m.message = WM_KEYDOWN;
      m.wParam = VK_ESCAPE;
      m.lParam = 1;
      IsDialogMessage(d, &m);
      return 0;
    });
    const int answer = ShowChoiceBox(box.text, "请确定", box.checks, box.buttons);
    EXPECT_TRUE(asked);
    EXPECT_EQ(answer & ~(kChoiceCheck1 | kChoiceCheck2), kChoiceClosed);
    EXPECT_TRUE(ChoiceCancelled(answer, box.cancel));
  }
}

}  // namespace
}  // namespace tw::ui
