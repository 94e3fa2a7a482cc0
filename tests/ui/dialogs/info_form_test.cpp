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

}  // namespace
}  // namespace tw::ui
