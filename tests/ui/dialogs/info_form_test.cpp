// The long-text information window: whoever answers for it hears the text it shows.
#include "ui/dialogs/info_form.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "ui/ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

class InfoFormTest : public UiTest {};

TEST_F(InfoFormTest, TheAnswerProviderHearsTheNameAndTheText) {
  std::vector<std::string> heard;
  SetAnswerProvider([&](Question& q) {
    heard = {q.kind, q.text, q.caption, q.input};
    return IDOK;
  });
  ShowInfoForm("下载数据出错:\r\nnet busy!", "信息");
  EXPECT_EQ(heard, (std::vector<std::string>{"Dialog", "TInfoForm", "信息", "下载数据出错:\r\nnet busy!"}));
}

// The button stands whole below the text, inside the window, as a button's size.
TEST_F(InfoFormTest, TheButtonShowsBelowTheText) {
  RECT button{}, memo{}, client{};
  SetAnswerProvider([&](Question& q) {
    GetClientRect(q.dialog, &client);
    HWND ok = GetDlgItem(q.dialog, IDOK);
    GetWindowRect(ok, &button);
    MapWindowPoints(nullptr, q.dialog, reinterpret_cast<POINT*>(&button), 2);
    GetWindowRect(GetDlgItem(q.dialog, 100), &memo);
    MapWindowPoints(nullptr, q.dialog, reinterpret_cast<POINT*>(&memo), 2);
    return IDOK;
  });
  ShowInfoForm("审核公式:  D8=D13", "审核详细信息");
  EXPECT_GE(button.bottom - button.top, 18);
  EXPECT_GE(button.right - button.left, 60);
  EXPECT_GE(button.top, memo.bottom);
  EXPECT_LE(button.bottom, client.bottom);
}

}  // namespace
}  // namespace tw::ui
