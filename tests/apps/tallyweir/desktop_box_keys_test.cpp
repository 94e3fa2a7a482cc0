// The program's boxes and dialogs by the keys, the real host program on a private X server:
// Escape in a box does what the box's own cancel does, whichever button stands second, and every
// button shows its letter; keys typed at once after the key that opens a dialog are the
// dialog's, whole and in order. Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/text/encoding.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::box_keys {
namespace {

constexpr Spot kPhone{324, 203};     // XXB B5, the unit's details shown first
constexpr Spot kUnitName{324, 125};  // XXB B2
// The first characters of XXB B4 (联系人) and B5: typing into the cell replaces them.
constexpr Spot kContactFront{236, 177}, kPhoneFront{236, 203};

class DesktopBoxKeysTest : public DesktopRoadTest {
 protected:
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
  // The titles of the windows that show, one a line: what took the keys when a name went astray.
  std::string ShownNames() {
    std::string names;
    const std::string ids = Run({"xdotool", "search", "--onlyvisible", "--name", "."});
    for (size_t at = 0, end; (end = ids.find('\n', at)) != std::string::npos; at = end + 1)
      names += ids.substr(at, end - at) + " " + Run({"xdotool", "getwindowname", ids.substr(at, end - at)});
    return names;
  }
  // Another control of the same account submits the unit with the settings ("rpt=XXB;B6=91",
  // one SetReportCellValues each) after this program opened the unit; answers the server's
  // packages afterwards.
  int AnotherControlSubmits(const std::vector<std::string>& settings) {
    std::vector<std::string> lines = SampleLogin(server_->url());
    lines.push_back("InitPlugIn serverurl=" + server_->url() + ";taskid=" + kSampleTaskId +
                    ";taskpublishdate=" + SamplePublishDate(serverRoot_) + ";bbq=202412--;userid=U1;btype=0;upid=G01;username=" +
                    text::GbkToUtf8("东方机械有限公司"));
    for (const std::string& setting : settings) lines.push_back("SetReportCellValues " + setting);
    lines.push_back("SubmitData silent=true;url=client/uploaddata.jsp");
    const int before = Received();
    const std::vector<std::string> output = RunHostProgram(root() + "/other-control", lines);
    EXPECT_EQ(Received(), before + 1) << ::testing::PrintToString(output);
    return Received();
  }
  // The scroll bars a window shows: the runs of the bars' grey across (a bar along the side) and
  // down (a bar along the foot) as wide as a bar, the place of each where most of them are.
  struct Bars {
    int sideX = -1, sideTop = 0, sideBottom = 0, sideRows = 0;  // the bar along the side, its track
    int footY = -1, footLeft = 0, footRight = 0, footColumns = 0;  // the bar along the foot, its track
    std::string Describe() const {
      return "side bar at x " + std::to_string(sideX) + " (" + std::to_string(sideRows) + " rows " +
             std::to_string(sideTop) + ".." + std::to_string(sideBottom) + "), foot bar at y " + std::to_string(footY) +
             " (" + std::to_string(footColumns) + " columns " + std::to_string(footLeft) + ".." +
             std::to_string(footRight) + ")";
    }
  };
  Bars BarsIn(const std::string& window) {
    const Box b = WindowBox(window);
    Bars bars;
    XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), b.x, b.y, b.w, b.h, AllPlanes, ZPixmap);
    if (!image) return bars;
    auto track = [&](int x, int y) { return (XGetPixel(image, x, y) & 0xFFFFFF) == 0xC8C8C8; };
    const auto barWide = [](int run) { return run >= 12 && run <= 22; };
    std::map<int, std::vector<int>> across, down;  // where runs start -> the rows (columns) they are on
    for (int y = 0; y < b.h; ++y)
      for (int x = 0, run = 0; x <= b.w; ++x) {
        if (x < b.w && track(x, y)) {
          ++run;
          continue;
        }
        if (barWide(run)) across[x - run].push_back(y);
        run = 0;
      }
    for (int x = 0; x < b.w; ++x)
      for (int y = 0, run = 0; y <= b.h; ++y) {
        if (y < b.h && track(x, y)) {
          ++run;
          continue;
        }
        if (barWide(run)) down[y - run].push_back(x);
        run = 0;
      }
    XDestroyImage(image);
    for (const auto& [x, rows] : across)
      if (static_cast<int>(rows.size()) > bars.sideRows)
        bars = Bars{x, rows.front(), rows.back(), static_cast<int>(rows.size()), bars.footY, bars.footLeft,
                    bars.footRight, bars.footColumns};
    for (const auto& [y, columns] : down)
      if (static_cast<int>(columns.size()) > bars.footColumns) {
        bars.footY = y;
        bars.footLeft = columns.front();
        bars.footRight = columns.back();
        bars.footColumns = static_cast<int>(columns.size());
      }
    return bars;
  }
  // Where the dark pixels (text) of a part of a window are.
  std::string InkIn(const std::string& window, int width, int height) {
    const Box b = WindowBox(window);
    const Spot saved = origin_;
    origin_ = {0, 0};
    std::string mask;
    PixelsAround({b.x + width / 2, b.y + height / 2}, width / 2, height / 2, [&](unsigned r, unsigned g, unsigned bl) {
      mask += r < 0x60 && g < 0x60 && bl < 0x60 ? '#' : '.';
      return false;
    });
    origin_ = saved;
    return mask;
  }
  void ClickAt(const std::string& window, int x, int y) {
    const Box b = WindowBox(window);
    Run({"xdotool", "mousemove", std::to_string(b.x + x), std::to_string(b.y + y), "click", "1"});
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
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
  const int received = AnotherControlSubmits({"rpt=XXB;B6=91"});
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
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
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
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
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
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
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

// Another person submitted the unit with a long name of the unit and figures in two statements;
// she typed another long name. The 数据合并 form that 合并 opens shows it all: its list reaches
// down to the form's buttons, with a scroll bar along its side (more lines than it has room for)
// and one along its foot (lines longer than its width); a click on either moves the lines in
// sight. 取消 leaves the server's package as it was.
TEST_F(DesktopBoxKeysTest, TheMergeFormScrollsToEveryLineWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
  const int received = AnotherControlSubmits(
      {"rpt=XXB;B2=Eastern Machinery Works Holding Company of the Northern District;B4=Wang Min Li;B6=91",
       "rpt=LR;C4=500001;C5=360001;C6=10001;C7=60001",
       "rpt=ZCFZ;C4=100001;C5=70001;C6=100001;C7=450001;C9=100001;C10=80001;C11=500001;C12=40001"});
  Click(kUnitName);
  TypeWithTabs({"Dongfang Machinery Limited Company of the Southern Industrial Park"});
  SubmitByTheKeys();
  ASSERT_TRUE(Shows("^合并处理$")) << "the merge question: " << ShownNames();
  Keys({"m"});
  // The merge first says that it cannot tell who changed what: every difference is listed.
  ASSERT_TRUE(Shows("^信息$")) << ShownNames();
  Keys({"Return"});
  const std::string form = Window("^数据合并$");
  ASSERT_FALSE(form.empty()) << "合并 opens the merge form: " << ShownNames();
  ASSERT_TRUE(WaitFor([&] { return DarkIn(form) > 200; }, 10)) << "the form is drawn";
  Shot("merge_form_long_lines");
  const Box box = WindowBox(form);
  Bars bars;
  WaitFor([&] { return (bars = BarsIn(form)).sideRows > 20 && bars.footColumns > 20; }, 5);
  ASSERT_GT(bars.sideRows, 20) << "a scroll bar along the list's side: " << bars.Describe();
  ASSERT_GT(bars.footColumns, 20) << "a scroll bar along the list's foot: " << bars.Describe();
  // The form's buttons take its last ninth (their row and the margins round it): the list and its
  // bar along the foot reach down to them, with no empty band between.
  EXPECT_GT(bars.footY, box.h * 8 / 9 - 40) << bars.Describe() << " in a form " << box.h << " high";
  EXPECT_GT(bars.sideX, box.w - 40) << "the list is as wide as the form: " << bars.Describe();
  // A click into the foot bar's track right of its thumb shows the lines' ends; one into the
  // side bar's track below its thumb shows the next lines.
  const std::string first = InkIn(form, bars.sideX, bars.footY);
  ClickAt(form, bars.footRight - 1, bars.footY + 6);
  EXPECT_TRUE(WaitFor([&] { return InkIn(form, bars.sideX, bars.footY) != first; }, 5)) << "the foot bar scrolls";
  Shot("merge_form_scrolled_right");
  const std::string ends = InkIn(form, bars.sideX, bars.footY);
  ClickAt(form, bars.sideX + 6, bars.sideBottom - 1);
  EXPECT_TRUE(WaitFor([&] { return InkIn(form, bars.sideX, bars.footY) != ends; }, 5)) << "the side bar scrolls";
  Shot("merge_form_scrolled_down");
  Keys({"Escape"});
  EXPECT_TRUE(Gone("^数据合并$"));
  EXPECT_EQ(Received(), received);
}

}  // namespace
}  // namespace tw::testing::box_keys
