// The import's error log on a desktop where only a terminal editor opens text files: "是" shows
// the log in the program's own window instead of handing it to the editor, which would take
// over the terminal the program was started from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/excel/import_error_log.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "support/desktop_config.h"
#include "support/temp_root.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::output {
namespace {

class ImportErrorLogDesktopTest : public tw::testing::DesktopFixture<tw::testing::TempRootTest> {};

TEST_F(ImportErrorLogDesktopTest, WithOnlyATerminalEditorTheLogShowsInAWindowOfOurOwn) {
  if (std::system("command -v xdg-mime >/dev/null") != 0) GTEST_SKIP() << "no xdg-mime";
  const tw::testing::ScopedDesktopConfig desktop(root() + "/home");
  desktop.AssociateText("tvi.desktop", true);
  std::vector<std::string> asked;
  std::string shown;
  win::AnswerProvider previous = win::SetAnswerProvider([&](win::Question& q) {
    asked.push_back(q.kind + " " + q.text.substr(0, q.kind == "MessageBox" ? std::string::npos : 9));
    if (q.kind == "Dialog") shown = q.input;
    return q.kind == "MessageBox" ? win::IDYES : q.kind == "Dialog" ? win::IDOK : win::IDCANCEL;
  });
  TImportExcelError log;
  log.Add({"c:\\a.xlsx", "S1", "B2", 2, 3, "x", 4, "说明"});
  EXPECT_FALSE(log.ShowLog().empty());
  win::SetAnswerProvider(previous);
  EXPECT_EQ(asked, (std::vector<std::string>{"MessageBox 有部分表元未导入，要查看错误日志吗？", "Dialog TInfoForm"}));
  EXPECT_NE(shown.find("S1\tB2\t2\t3\tx\t未定义错误\t说明"), std::string::npos) << shown;
}

}  // namespace
}  // namespace tw::output
