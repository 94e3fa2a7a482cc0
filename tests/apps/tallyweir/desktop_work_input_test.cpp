// Input made while the program works goes, once it is ready, as if it had been made then: the
// real host program on a private X server, a download the report server holds (or the opening
// of another unit it never answers), and the person's clicks and keys made meanwhile. Two clicks
// made 1.5 s apart stay two clicks; an Escape typed after figures is the editor's, not the
// download's; a cancel of the opening reads as a cancel and the tree marks the unit still open.
// The unit tree opens its group by the keys as by the mouse. A second control reads back what
// the server holds. Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "platform/text/encoding.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::work_input {
namespace {

constexpr Spot kDownload{663, 41}, kTabBalance{199, 680};
constexpr Spot kBalanceC4{335, 179}, kBalanceD5{465, 204}, kBalanceTotalCaption{55, 279};  // ZCFZ C4, D5, A8
// The unit tree's rows (client coordinates) and, right of it, the unit's contact.
constexpr Spot kTreeGroup{110, 65}, kTreeFirst{123, 85}, kTreeSecond{123, 105};
constexpr Spot kShiftedContact{230 + 178, 177};
const char* const kCompanyTitle = "^企业月报 - 东方机械有限公司（U1） - 2024年12月";
const char* const kOtherTitle = "^企业月报 - 东方精工有限公司（U2） - 2024年12月";
const char* const kGroupTitle = "^企业月报 - 东方机械集团（G01） - 2024年12月";

// Two loops that keep two cores busy while they last, as other programs do on a loaded machine.
class BusyLoops {
 public:
  explicit BusyLoops(bool on) {
    for (int i = 0; on && i < 2; ++i)
      if (const pid_t pid = fork(); pid == 0) {
        static volatile unsigned long spins = 0;
        for (;;) spins = spins + 1;
      } else if (pid > 0) {
        pids_.push_back(pid);
      }
  }
  ~BusyLoops() {
    for (pid_t pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

class DesktopWorkInputTest : public DesktopRoadTest {
 protected:
  bool Shows(const std::string& title) {
    return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(title)}).empty();
  }
  void Open() {
    StartLoggedIn();
    const std::string main = Window(kCompanyTitle);
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
    FindReportWindow(main);
  }
  // The balance sheet with 95000 typed into the closing receivables.
  void OpenAtTheBalanceSheet() {
    ASSERT_NO_FATAL_FAILURE(Open());
    Click(kTabBalance);
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceTotalCaption, 30) > 20; })) << "the balance sheet";
    Click(kBalanceD5);
    Type("95000");
    Keys({"Return"});
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceD5) > 20; })) << "95000 shows";
  }
  // 下载 from the tool bar with the server holding its answer: 是 to the question about the
  // typed figure, and the progress window shows, drawn.
  void DownloadIntoAWait() {
    server_->SetSwitch("client/downloaddata.jsp", "hold=true");
    Click(kDownload);
    const std::string ask = Window("^请确定$");
    ASSERT_FALSE(ask.empty()) << "the download asks about the typed figure";
    ClickBoxButton(ask, 0, 2);
    std::string work;
    ASSERT_TRUE(WaitFor([&] { return !(work = WorkWindow()).empty(); }, 10)) << "the progress window shows";
    ASSERT_TRUE(WaitFor([&] { return DarkInTopStrip(work) > 40; }, 10)) << "the progress window is drawn";
  }
  // The server answers; the box that tells how the download went shows (its text copied),
  // answered by its button once the input held meanwhile had its chance to land in it.
  std::string AnswerTheDownloadsBox(const std::string& shot) {
    server_->SetSwitch("client/downloaddata.jsp", "clear=1");
    const std::string box = Window("^(信息|错误)$");
    if (box.empty()) return "(no box)";
    EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
    Shot(shot);
    Keys({"ctrl+c"});
    std::string said;
    WaitFor([&] { return !(said = Clipboard()).empty(); }, 5);
    ClickBoxButton(box, 0, 1);
    EXPECT_TRUE(Gone("^(信息|错误)$"));
    return said;
  }
  // Submitted by the 文件 menu's keys (the audit's question answered: submit all the same);
  // answers what another control then downloads for the balance sheet's cells.
  std::string SubmittedAndReadBack(const std::vector<std::string>& cells) {
    const int before = Received();
    Keys({"alt+f", "s"});
    if (WaitFor([&] { return Shows("^请确定$"); }, 3)) Keys({"Return"});
    EXPECT_TRUE(WaitFor([&] { return Received() == before + 1; })) << "the submission";
    if (!Window("^信息$").empty()) Keys({"Return"});
    EXPECT_TRUE(Gone("^信息$"));
    std::vector<std::string> lines = SampleLogin(server_->url());
    lines.push_back("InitPlugIn serverurl=" + server_->url() + ";taskid=" + kSampleTaskId + ";taskpublishdate=" +
                    SamplePublishDate(serverRoot_) + ";bbq=202412--;userid=U1;btype=0;upid=G01;loaddata=true;username=" +
                    text::GbkToUtf8("东方机械有限公司"));
    for (const std::string& cell : cells) lines.push_back("GetCellValue rpt=ZCFZ;cell=" + cell);
    const std::vector<std::string> output = RunHostProgram(root() + "/second-control", lines);
    std::string values;
    for (const std::string& cell : cells) {
      auto at = std::find(output.begin(), output.end(), "command: GetCellValue rpt=ZCFZ;cell=" + cell);
      at = std::find_if(at, output.end(), [](const std::string& line) { return line.rfind("result: ", 0) == 0; });
      values += cell + "=" + (at == output.end() ? "?" : at->substr(8)) + ";";
    }
    return values;
  }
  // Whether the row shows chosen in the tree that has the keys (white on blue).
  bool Chosen(Spot row) {
    return PixelsAround(row, 40, 6, [](unsigned r, unsigned, unsigned b) { return b > 0xC0 && r < 0x80; }) > 200;
  }
};

// How the person's input reaches the program during the download.
struct Pace {
  const char* name;
  const char* delay;  // xdotool's pause between keys, ms
  bool busy;          // two busy loops meanwhile
  bool click = true;  // a click on the closing receivables first (else the keys go to the cell the cursor is on)
};

class DesktopHeldClicksTest : public DesktopWorkInputTest, public ::testing::WithParamInterface<Pace> {};

// During the download the person clicks the closing receivables, clicks it again 1.5 s later
// because nothing happened, types 5000 and Enter. Once the download's box is answered the two
// clicks are two clicks (no editor opens on 95000): 5000 replaces the figure, and the server
// holds 5000 and the total that follows it.
TEST_P(DesktopHeldClicksTest, TwoClicksMadeApartDuringADownloadAreTwoClicks) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  BusyLoops loops(GetParam().busy);
  ASSERT_NO_FATAL_FAILURE(DownloadIntoAWait());
  const std::string x = std::to_string(origin_.x + kBalanceD5.x), y = std::to_string(origin_.y + kBalanceD5.y);
  Run({"xdotool", "mousemove", x, y, "click", "1"});
  usleep(1500 * 1000);
  Run({"xdotool", "mousemove", x, y, "click", "1", "key", "--delay", GetParam().delay, "5", "0", "0", "0", "Return"});
  ASSERT_FALSE(WorkWindow().empty()) << "the download was over before the person acted";
  AnswerTheDownloadsBox(std::string("held_clicks_box_") + GetParam().name);
  EXPECT_TRUE(WaitFor([&] { return WorkWindow().empty() && ShownWindows() == 1; }, 10));
  usleep(500 * 1000);
  Shot(std::string("held_clicks_landed_") + GetParam().name);
  EXPECT_EQ(SubmittedAndReadBack({"D5", "D8"}), "D5=5000.00;D8=5000.00;");
}

INSTANTIATE_TEST_SUITE_P(Paces, DesktopHeldClicksTest,
                         ::testing::Values(Pace{"keys_120ms", "120", false}, Pace{"keys_120ms_busy", "120", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class DesktopHeldEscapeTest : public DesktopWorkInputTest, public ::testing::WithParamInterface<Pace> {};

// During the download the person (clicks the closing receivables and) types 86, sees it is
// wrong, presses Escape (the editor's cancel), types 87 and Enter. The Escape is the editor's:
// the download goes on to its end and says how it went, and the cell stores 87; the server holds
// no figure the person did not type.
TEST_P(DesktopHeldEscapeTest, AnEscapeTypedAfterFiguresDuringADownloadIsTheEditors) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  const Spot cell = GetParam().click ? kBalanceD5 : kBalanceC4;
  if (!GetParam().click) Click(kBalanceC4);
  BusyLoops loops(GetParam().busy);
  ASSERT_NO_FATAL_FAILURE(DownloadIntoAWait());
  std::vector<std::string> input{"xdotool"};
  if (GetParam().click)
    input.insert(input.end(), {"mousemove", std::to_string(origin_.x + cell.x), std::to_string(origin_.y + cell.y), "click", "1"});
  input.insert(input.end(), {"key", "--delay", GetParam().delay, "8", "6", "Escape", "8", "7", "Return"});
  Run(input);
  usleep(500 * 1000);
  ASSERT_FALSE(WorkWindow().empty()) << "the Escape cancelled the download";
  const std::string said = AnswerTheDownloadsBox(std::string("held_escape_box_") + GetParam().name);
  EXPECT_NE(said, "(no box)") << "the download did not say how it went";
  EXPECT_EQ(said.find(text::GbkToUtf8("取消")), std::string::npos) << said;
  EXPECT_TRUE(WaitFor([&] { return WorkWindow().empty() && ShownWindows() == 1; }, 10));
  usleep(500 * 1000);
  Shot(std::string("held_escape_landed_") + GetParam().name);
  if (GetParam().click)
    EXPECT_EQ(SubmittedAndReadBack({"D5", "C4"}), "D5=87.00;C4=;");
  else
    EXPECT_EQ(SubmittedAndReadBack({"C4", "D5"}), "C4=87.00;D5=95000.00;");
}

INSTANTIATE_TEST_SUITE_P(Paces, DesktopHeldEscapeTest,
                         ::testing::Values(Pace{"click_120ms", "120", false}, Pace{"click_at_once", "0", false},
                                           Pace{"click_120ms_busy", "120", true}, Pace{"no_click_120ms", "120", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// During the download the person presses Escape with nothing typed before it: the download is
// cancelled, a box says so, and the typed figure stays; the server holds nothing new.
TEST_F(DesktopWorkInputTest, AnEscapeWithNothingTypedBeforeItCancelsTheDownloadAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  const std::string typed = TextMask(kBalanceD5);
  const int before = Received();
  ASSERT_NO_FATAL_FAILURE(DownloadIntoAWait());
  Keys({"Escape"});
  ASSERT_TRUE(WaitFor([&] { return WorkWindow().empty(); }, 10)) << "Escape ends the wait";
  const std::string box = Window("^信息$");
  ASSERT_FALSE(box.empty()) << "the cancel says so";
  EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
  Shot("escape_cancels_download");
  Keys({"ctrl+c"});
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == text::GbkToUtf8("下载已取消!"); }, 10)) << Clipboard();
  ClickBoxButton(box, 0, 1);
  EXPECT_TRUE(Gone("^信息$"));
  server_->SetSwitch("client/downloaddata.jsp", "clear=1");
  EXPECT_TRUE(WaitFor([&] { return TextMask(kBalanceD5) == typed; }, 10)) << "95000 stays";
  EXPECT_EQ(Received(), before);
}

class DesktopUnitTreeWorkTest : public DesktopWorkInputTest {
 protected:
  // 打开单位 from the 文件 menu: the tree shows the group and both companies.
  void ShowTree() {
    Keys({"alt+f", "o"});
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kTreeGroup, 60) > 40 && DarkAround(kTreeSecond, 60) > 40; })) << "the tree";
  }
  // Whether the tree marks the row (chosen, with the keys in the tree or not).
  bool Marked(Spot row) {
    return PixelsAround(row, 40, 6, [](unsigned r, unsigned g, unsigned b) {
             return (r == 51 && g == 153 && b == 255) || (r == 240 && g == 240 && b == 240);
           }) > 200;
  }
};

// The server never answers while the other company opens from the tree (Down, Return); Escape
// cancels the opening: the company stays open with its figures, a box says in words that the
// opening was cancelled, and the tree marks the company, the unit still open.
TEST_F(DesktopUnitTreeWorkTest, ACancelledOpeningSaysSoAndTheTreeMarksTheUnitStillOpen) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(ShowTree());
  const std::string contact = TextMask(kShiftedContact);
  server_->SetSwitch("client/downloaddata.do", "hold=true");
  Keys({"Down", "Return"});
  std::string work;
  ASSERT_TRUE(WaitFor([&] { return !(work = WorkWindow()).empty(); }, 30)) << "the opening waits for the server";
  ASSERT_TRUE(WaitFor([&] { return DarkInTopStrip(work) > 40; }, 10)) << "the progress window is drawn";
  Keys({"Escape"});
  const std::string box = Window("^信息$");
  ASSERT_FALSE(box.empty()) << "the cancel says so";
  EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
  Shot("unit_opening_cancelled_box");
  Keys({"ctrl+c"});
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == text::GbkToUtf8("打开单位已取消!"); }, 10)) << Clipboard();
  ClickBoxButton(box, 0, 1);
  EXPECT_TRUE(Gone("^信息$"));
  server_->SetSwitch("client/downloaddata.do", "clear=1");
  EXPECT_TRUE(Shows(kCompanyTitle)) << "the company stays open";
  EXPECT_FALSE(Shows(kOtherTitle));
  EXPECT_TRUE(WaitFor([&] { return TextMask(kShiftedContact) == contact; }, 10)) << "the company's figures";
  EXPECT_TRUE(WaitFor([&] { return Marked(kTreeFirst) && !Marked(kTreeSecond); }, 10)) << "the tree marks the open unit";
  Shot("unit_opening_cancelled_tree");
}

// The program started by commands that name the unit's group but not the registered unit (as a
// host page may): the tree shows the account's units under an unnamed root, the group among
// them. 文件 → 打开单位, then Down, Right, Down, Down and Return 0.6 s apart: the tree shows the
// open company inside its group, opened, as when started with the registered unit, and the keys
// go on from there to the other company, which opens.
TEST_F(DesktopUnitTreeWorkTest, TheTreeOfAProgramStartedWithoutItsRegisteredUnitShowsTheOpenUnitInItsGroup) {
  StartWithoutRegisteredUnit();
  const std::string main = Window(kCompanyTitle);
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  FindReportWindow(main);
  Click({20, 10});  // 文件
  Keys({"o"});      // 打开单位
  // The unnamed root, the group, and the company and the other one inside it.
  constexpr Spot kRoot{80, 65}, kGroup{110, 85}, kCompany{123, 105}, kOther{123, 125};
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kGroup, 60) > 40 && DarkAround(kOther, 50) > 40; }, 10))
      << "the group shows opened";
  EXPECT_TRUE(WaitFor([&] { return Marked(kCompany); }, 10)) << "the tree marks the open company";
  Shot("tree_without_registered_unit");
  Run({"xdotool", "key", "--delay", "600", "Down", "Right", "Down", "Down", "Return"});
  const bool opened = WaitFor([&] { return Shows(kOtherTitle) || Shows(kGroupTitle); });
  Shot("tree_without_registered_unit_keys");
  ASSERT_TRUE(opened) << "a unit opens";
  EXPECT_TRUE(Shows(kOtherTitle)) << "Return opened the group, not the other company";
  EXPECT_FALSE(Shows(kGroupTitle));
  EXPECT_FALSE(Marked(kRoot));
}

}  // namespace
}  // namespace tw::testing::work_input
