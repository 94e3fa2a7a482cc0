// The program's boxes and dialogs by the keys, the real host program on a private X server:
// Escape in a box does what the box's own cancel does, whichever button stands second, and every
// button shows its letter; keys typed at once after the key that opens a dialog are the
// dialog's, whole and in order. Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/text/encoding.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::box_keys {
namespace {

constexpr Spot kPhone{324, 203};  // XXB B5, the unit's details shown first
// The first characters of XXB B4 (联系人) and B5: typing into the cell replaces them.
constexpr Spot kContactFront{236, 177}, kPhoneFront{236, 203};

class DesktopBoxKeysTest : public DesktopRoadTest {
 protected:
  // A home folder of the test's own: the save dialogs propose their files there.
  void UseOwnHome() {
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    home_ = root() + "/home";
    std::filesystem::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
  }
  // xdotool typing the keys, then the name letter by letter and Enter, at the delay a key.
  static std::vector<std::string> KeysThenName(const char* delay, std::vector<std::string> keys, const std::string& name) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", delay};
    argv.insert(argv.end(), keys.begin(), keys.end());
    for (char c : name) argv.push_back(std::string(1, c));
    argv.push_back("Return");
    return argv;
  }
  // The names of the files with the extension in the home folder, sorted.
  std::vector<std::string> HomeFiles(const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_))
      if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The program logged in, the unit's details shown.
  void OpenTheUnit() {
    StartLoggedIn();
    const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : "no main window");
    FindReportWindow(main);
  }
  bool Shows(const std::string& title, int seconds = 30) {
    return WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(title)}).empty(); },
                   seconds);
  }
  // The titles of the windows that show, one a line: what took the keys when a name went astray.
  std::string ShownNames() {
    std::string names;
    const std::string ids = Run({"xdotool", "search", "--onlyvisible", "--name", "."});
    for (size_t at = 0, end; (end = ids.find('\n', at)) != std::string::npos; at = end + 1)
      names += ids.substr(at, end - at) + " " + Run({"xdotool", "getwindowname", ids.substr(at, end - at)});
    return names;
  }
  // Another control of the same account submits the unit's 职工人数 after this program opened
  // the unit; answers the server's packages afterwards.
  int AnotherControlSubmitsStaff(const std::string& staff) {
    std::vector<std::string> lines = SampleLogin(server_->url());
    lines.push_back("InitPlugIn serverurl=" + server_->url() + ";taskid=" + kSampleTaskId +
                    ";taskpublishdate=" + SamplePublishDate(serverRoot_) + ";bbq=202412--;userid=U1;btype=0;upid=G01;username=" +
                    text::GbkToUtf8("东方机械有限公司"));
    lines.push_back("SetReportCellValues rpt=XXB;B6=" + staff);
    lines.push_back("SubmitData silent=true;url=client/uploaddata.jsp");
    const int before = Received();
    const std::vector<std::string> output = RunHostProgram(root() + "/other-control", lines);
    EXPECT_EQ(Received(), before + 1) << ::testing::PrintToString(output);
    return Received();
  }
  // 上报数据 from the 文件 menu by the keys; the details' audit question, when they do not pass,
  // answered yes.
  void SubmitByTheKeys() {
    Keys({"alt+f", "s"});
    if (Shows("^请确定$", 3)) {
      Keys({"Return"});
      EXPECT_TRUE(Gone("^请确定$"));
    }
  }
};

// The merge question (合并 / 上报 / 取消) after another person submitted the unit: Escape
// submits nothing, as 取消 does; the question comes again at the next submission, whose 取消 is
// its letter C. The server keeps the other person's figures throughout.
TEST_F(DesktopBoxKeysTest, EscapeInTheMergeQuestionSubmitsNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenTheUnit());
  const int received = AnotherControlSubmitsStaff("91");
  Click(kPhone);
  TypeWithTabs({"010-77776666"});

  SubmitByTheKeys();
  ASSERT_TRUE(Shows("^合并处理$")) << "the merge question";
  Shot("box_keys_merge_question");
  Keys({"Escape"});
  EXPECT_TRUE(Gone("^合并处理$"));

  // The next submission asks again (the first ended without sending): then 取消 by its letter.
  SubmitByTheKeys();
  ASSERT_TRUE(Shows("^合并处理$")) << "the merge question again: " << Run({"xdotool", "search", "--onlyvisible", "--name", "."});
  EXPECT_EQ(Received(), received) << "Escape submitted the figures over the other person's";
  Keys({"c"});
  EXPECT_TRUE(Gone("^合并处理$")) << "C is 取消's letter";
  EXPECT_EQ(Received(), received);
}

// 导出到Excel by Alt+F, E with the name and Enter typed at once after it, at 0, 2 and 5 ms a
// key: the save dialog that the E opens takes the whole name, in order, and the workbook of that
// name is written; no letter reaches the report, whose cell shows as before. So does the find
// window, which is not modal, take the text typed at once after the key that opens it.
TEST_F(DesktopBoxKeysTest, ANameTypedAtOnceAfterTheKeyThatOpensTheSaveDialogIsItsWholeName) {
  UseOwnHome();
  ASSERT_NO_FATAL_FAILURE(OpenTheUnit());
  Click(kPhone);
  const std::set<std::string> phone = TextMasks(kPhone);
  for (const char* delay : {"0", "2", "5"}) {
    SCOPED_TRACE(delay);
    const std::string name = std::string("mybook") + delay;
    Run(KeysThenName(delay, {"alt+f", "e"}, name));
    const bool written = Appears(home_ + "/" + name + ".xlsx");
    if (!written) Shot("box_keys_name_not_written");
    ASSERT_TRUE(written) << Run({"ls", home_}) << ShownNames();
    ASSERT_TRUE(Shows("^请确定$")) << "the export says where it went";
    Keys({"alt+n"});
    EXPECT_TRUE(Gone("^请确定$"));
    EXPECT_TRUE(ShowsAsOneOf(kPhone, phone)) << "letters of the name reached the report";
  }
  for (const char* delay : {"0", "2", "5"}) {
    SCOPED_TRACE(delay);
    Run({"xdotool", "key", "--delay", delay, "alt+e", "f", "1", "2", "3"});
    ASSERT_TRUE(Shows("^查找和替换$"));
    Keys({"shift+Home", "ctrl+c"});
    EXPECT_TRUE(WaitFor([&] { return Clipboard() == "123"; }, 5)) << "查找内容 holds '" << Clipboard() << "'";
    Shot("box_keys_find_text_typed_at_once");
    Keys({"Escape"});
    EXPECT_TRUE(Gone("^查找和替换$"));
    EXPECT_TRUE(ShowsAsOneOf(kPhone, phone)) << "digits of the find text reached the report";
  }
  Shot("box_keys_names_typed_at_once");
  EXPECT_EQ(HomeFiles(".xlsx"), (std::vector<std::string>{"mybook0.xlsx", "mybook2.xlsx", "mybook5.xlsx"}));
}

// 打印 by Alt+F, P with Enter, the file's name and Enter typed at once after it, at 0, 2 and 5
// ms a key: the print form, which shows over the report without disabling it, takes the Enter;
// the save dialog that follows takes the whole name, and the PDF file of that name is written.
// No letter reaches the report.
TEST_F(DesktopBoxKeysTest, ANameTypedAtOnceThroughThePrintFormIsThePdfsWholeName) {
  UseOwnHome();
  ASSERT_NO_FATAL_FAILURE(OpenTheUnit());
  Click(kPhone);
  const std::set<std::string> phone = TextMasks(kPhoneFront);
  // Printing audits first: when the details do not pass, the question is answered by Escape.
  Keys({"alt+f", "p"});
  const bool audits = Shows("^请确定$", 3);
  if (audits) Keys({"Escape"});
  ASSERT_TRUE(Shows("^打印$")) << "the print form";
  Keys({"Escape"});
  ASSERT_TRUE(Gone("^打印$"));
  for (const char* delay : {"0", "2", "5"}) {
    SCOPED_TRACE(delay);
    const std::string name = std::string("mypaper") + delay;
    std::vector<std::string> keys{"alt+f", "p"};
    if (audits) keys.push_back("Escape");
    keys.push_back("Return");
    Run(KeysThenName(delay, keys, name));
    const bool written = Appears(home_ + "/" + name + ".pdf");
    if (!written) Shot("box_keys_pdf_not_written");
    ASSERT_TRUE(written) << Run({"ls", home_}) << ShownNames();
    EXPECT_TRUE(Gone("^打印到PDF文件$"));
    EXPECT_TRUE(ShowsAsOneOf(kPhoneFront, phone)) << "letters of the name reached the report";
  }
  Shot("box_keys_pdf_names_typed_at_once");
  EXPECT_EQ(HomeFiles(".pdf"), (std::vector<std::string>{"mypaper0.pdf", "mypaper2.pdf", "mypaper5.pdf"}));
}

// The find window still shows while the person went back to the report: Alt+E, F and the text
// typed at once after it are the find window's, over its old text, at 0, 2 and 5 ms a key; a
// click back into the report takes the keys typed at once after it there.
TEST_F(DesktopBoxKeysTest, TheFindWindowAskedForAgainTakesTheTextTypedAtOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenTheUnit());
  Keys({"alt+e", "f"});
  ASSERT_TRUE(Shows("^查找和替换$"));
  Type("123");
  for (const char* delay : {"0", "2", "5"}) {
    SCOPED_TRACE(delay);
    Click(kPhone);
    const std::set<std::string> phone = TextMasks(kPhoneFront);
    const std::string text = std::string("45") + delay;
    Run({"xdotool", "key", "--delay", delay, "alt+e", "f", "4", "5", delay});
    EXPECT_TRUE(ShowsAsOneOf(kPhoneFront, phone)) << "digits of the find text reached the report";
    Keys({"shift+Home", "ctrl+c"});
    EXPECT_TRUE(WaitFor([&] { return Clipboard() == text; }, 5)) << "查找内容 holds '" << Clipboard() << "'";
    Shot("box_keys_find_asked_again");
    // Back in the report, the keys typed at once are its own.
    Click(kContactFront);
    const std::set<std::string> contact = TextMasks(kContactFront);
    Run({"xdotool", "key", "--delay", delay, "7", delay, "Return"});
    EXPECT_TRUE(WaitFor([&] { return contact.count(TextMask(kContactFront)) == 0; }, 5)) << "the figure went into 联系人";
    EXPECT_TRUE(Shows("^查找和替换$"));
  }
}

}  // namespace
}  // namespace tw::testing::box_keys
