// The pick-one form: caption and prompt from the kind, items by file name, the detail box
// following the selection, typed texts, Cancel and the detail toggle.
#include <gtest/gtest.h>

#include <functional>

#include "output/tools/select_show_form.h"
#include "platform/win/win.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

// Plays the user of a modal dialog: a test queues callbacks with Script, calls ShowSelectDialog,
// then checks the ok flag and the chosen text. Each callback stands for one round, works on the
// live controls and returns the control id that answers it. Script must come first, because the
// provider it installs is what answers the dialog. Describer fills the detail box and logs each
// item it was asked about, so the box can be checked against the requests.
class SelectShowTest : public ui::UiTest {
 protected:
  // Starting again from round 0 lets one test script several dialogs in turn. The list is captured
  // by copy, but locals the callbacks take by reference must outlive the dialog.
  void Script(std::vector<std::function<int(HWND)>> rounds) {
    round = 0;
    SetAnswerProvider([this, rounds](Question& q) {
      if (q.kind != "Dialog" || q.text != kSelectShowTemplate) return IDCANCEL;
      // Once the rounds are used up the answer is Cancel, so a dialog that asks more often than
      // expected ends with ok false.
      return round < rounds.size() ? rounds[round++](q.dialog) : IDCANCEL;
    });
  }
  static std::string Detail(HWND d) { return ui::GetWindowTextString(GetDlgItem(d, kSelectShowDetail)); }
  static int Height(HWND d) {
    const RECT r = ui::GetWindowBoundsRect(d);
    return r.bottom - r.top;
  }
  // The handler describes an item by its name; calls are recorded.
  TSelectChangeEvent Describer() {
    return [this](const std::string& selected, std::vector<std::string>& lines) {
      calls.push_back(selected);
      lines = {"[" + selected + "]", "第二行"};
    };
  }
  size_t round = 0;
  std::vector<std::string> calls;
};

TEST_F(SelectShowTest, DetailFollowsTheCursor) {
  std::vector<std::string> details;
  bool painted = false;
  Script({[&](HWND d) {
    EXPECT_EQ(ui::GetWindowTextString(d), "选择导入Excel脚本");
    EXPECT_EQ(ui::GetWindowTextString(GetDlgItem(d, kSelectShowPrompt)), "请选择一个导入Excel脚本：");
    HWND combo = GetDlgItem(d, kSelectShowCombo);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
    // The first item is already described here, before any key is sent.
    details.push_back(Detail(d));
    SetFocus(combo);
    // A key message makes the combo notify its dialog; CB_SETCURSEL would move the selection
    // without that notification.
    SendMessage(combo, WM_KEYDOWN, VK_DOWN, 0);  // the user moves the cursor down
    details.push_back(Detail(d));
    SendMessage(combo, WM_KEYDOWN, VK_DOWN, 0);
    details.push_back(Detail(d));
    SetFixedFontMetrics(true);
    ui::SaveWindowPicture(d, "tw_select_show.png");
    ui::ExpectTextsPainted(d);
    painted = true;
    return IDOK;
  }});
  bool ok = true;
  std::string chosen = "x";
  ShowSelectDialog("导入Excel脚本", {"C:\\tasks\\road\\脚本一.ini", "脚本二.ini", "D:\\a\\b\\三.ini"}, ok, chosen,
                   Describer());
  EXPECT_TRUE(ok);
  EXPECT_EQ(chosen, "三.ini");
  EXPECT_EQ(calls, (std::vector<std::string>{"脚本一.ini", "脚本二.ini", "三.ini"}));
  EXPECT_EQ(details, (std::vector<std::string>{"[脚本一.ini]\r\n第二行", "[脚本二.ini]\r\n第二行", "[三.ini]\r\n第二行"}));
  EXPECT_TRUE(painted);
}

TEST_F(SelectShowTest, TypedTextEmptyListAndCancel) {
  Script({[](HWND d) {
    // This text matches no item, so it must come back exactly as typed.
    SetDlgItemText(d, kSelectShowCombo, "自己输入的.ini");
    return IDOK;
  }});
  bool ok = true;
  std::string chosen;
  ShowSelectDialog("脚本", {"a.ini", "b.ini"}, ok, chosen, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(chosen, "自己输入的.ini");

  Script({[](HWND d) {
    EXPECT_EQ(SendMessage(GetDlgItem(d, kSelectShowCombo), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Detail(d), "");
    return IDOK;
  }});
  // With no items OK still counts as accepted, giving an empty text, and the handler is not
  // called.
  ShowSelectDialog("脚本", {}, ok, chosen, Describer());
  EXPECT_TRUE(ok);
  EXPECT_EQ(chosen, "");
  EXPECT_TRUE(calls.empty());

  for (int answer : {IDCANCEL, kAnswerCloseBox}) {
    Script({[answer](HWND) { return answer; }});
    // Both start with the opposite of the expected result, which shows that cancelling resets
    // them.
    ok = true;
    chosen = "x";
    ShowSelectDialog("脚本", {"a.ini"}, ok, chosen, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(chosen, "");
  }
}

TEST_F(SelectShowTest, DetailLinkTogglesTheBox) {
  std::vector<int> heights;
  std::vector<bool> shown;
  auto look = [&](HWND d) {
    heights.push_back(Height(d));
    shown.push_back(IsWindowVisible(GetDlgItem(d, kSelectShowDetail)));
  };
  Script({[&](HWND d) {
            // Answering with the link's id keeps the dialog going: the next round sees the box
            // toggled.
            look(d);
            return kSelectShowDetailLink;
          },
          [&](HWND d) {
            look(d);
            // The OK button must have moved up with the shrunken window, or it would be cut off.
            EXPECT_LE(ui::GetWindowBoundsRect(GetDlgItem(d, IDOK)).bottom, ui::GetWindowClientHeight(d));
            return kSelectShowDetailLink;
          },
          [&](HWND d) {
            look(d);
            return IDOK;
          }});
  bool ok = true;
  std::string chosen;
  ShowSelectDialog("脚本", {"a.ini"}, ok, chosen, nullptr);
  ASSERT_EQ(heights.size(), 3u);
  EXPECT_EQ(heights[0] - heights[1], kSelectShowDetailHeight);
  EXPECT_EQ(heights[2], heights[0]);
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
  // The selection survives both toggles.
  EXPECT_EQ(chosen, "a.ini");
}

}  // namespace
}  // namespace tw::output
