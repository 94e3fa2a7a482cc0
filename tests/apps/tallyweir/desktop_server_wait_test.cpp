// A server that takes the connection and never answers: the real host program on a private X
// server submits a typed figure, or downloads the unit's data; the progress window shows at once
// with its 取消 button, keeps painting, and 取消 ends the wait. The figure stays in the report,
// and a submission's package waits in the upload list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/text/encoding.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::server_wait {
namespace {

namespace fs = std::filesystem;

constexpr Spot kSubmit{719, 41}, kDownload{663, 41}, kCalculate{114, 41}, kTabXxb{120, 680}, kXxbPhone{324, 203};
constexpr Spot kTabBalance{199, 680}, kBalanceD5{465, 204}, kBalanceD8{465, 279};  // ZCFZ D5, D8 (a total)
constexpr Spot kBalanceTotalCaption{55, 279};                                       // ZCFZ A8
const char* const kPaths[] = {"client/needrelogin.jsp", "client/downloaddata.jsp", "client/downloaddata.do",
                              "client/uploaddata.jsp", "client/uploaddata.do", "client/listcellvalue.jsp"};

class DesktopServerWaitTest : public DesktopRoadTest {
 protected:
  // The back-up copies in the program's upload list.
  std::vector<std::string> UploadList() const {
    std::vector<std::string> copies;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(root() + "/client/c/temp/brelkin/plugin/upload", ignored))
      if (e.is_regular_file()) copies.push_back(e.path().string());
    return copies;
  }
  // Every path the roads below take holds its answer (or no longer does).
  void HoldServer(bool hold) {
    for (const char* path : kPaths) server_->SetSwitch(path, hold ? "hold=true" : "clear=1");
  }
  // The window opened with a figure typed into the unit's phone; answers where its text is.
  Spot OpenAndType() {
    StartLoggedIn();
    const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
    EXPECT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
    FindReportWindow(main);
    Click(kTabXxb);
    Click(kXxbPhone);
    TypeWithTabs({"010-77776666"});
    return {kXxbPhone.x - 104, kXxbPhone.y};
  }
  // The window opened at the balance sheet, 95000 typed into the closing receivables (its total
  // follows).
  void OpenAtTheBalanceSheet() {
    StartLoggedIn();
    const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
    FindReportWindow(main);
    Click(kTabBalance);
    // The balance sheet shows ("资产总计" where the details have nothing) before the click.
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceTotalCaption, 30) > 20; })) << "the balance sheet";
    Click(kBalanceD5);
    Type("95000");
    Keys({"Return"});
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceD5) > 20 && DarkAround(kBalanceD8) > 20; })) << "the figures";
  }
  // 上报 clicked while the server holds its answers: the audit's question (when the details do
  // not pass) is answered yes, and the progress window shows, drawn; answers it.
  std::string SubmitIntoAWait() {
    HoldServer(true);
    Click(kSubmit);
    if (WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^请确定$")}).empty(); }, 2))
      Keys({"Return"});
    return ShownWork();
  }
  // The progress window that shows while the server holds the answer, drawn.
  std::string ShownWork() {
    std::string work;
    EXPECT_TRUE(WaitFor([&] { return !(work = WorkWindow()).empty(); }, 10)) << "the progress window shows";
    if (work.empty()) return work;
    EXPECT_TRUE(WaitFor([&] { return DarkInTopStrip(work) > 40; }, 5)) << "the progress window is drawn";
    return work;
  }
  // The progress window that shows while the server holds the answer, drawn; then its 取消.
  void CancelTheWait() {
    const std::string work = ShownWork();
    ASSERT_FALSE(work.empty());
    Shot("wait_progress");
    ClickProgressCancel(work);
  }
  // A submission into a wait, a click on the closing receivables and 96000 with its Enter made
  // meanwhile (below).
  void TypeDuringTheWait();
  // The report's cells as the screen shows them (the tab strip's row above excluded).
  std::string Figures() {
    std::string mask;
    PixelsAround({300, 250}, 260, 130, [&](unsigned r, unsigned g, unsigned b) {
      mask += r < 0x60 && g < 0x60 && b < 0x60 ? '#' : '.';
      return false;
    });
    return mask;
  }
};

TEST_F(DesktopServerWaitTest, ASubmissionToAServerThatNeverAnswersShowsTheProgressAndIsCancelled) {
  const Spot number = OpenAndType();
  // The typed number as it shows at either phase of the caret that blinks in the row.
  const std::set<std::string> typed = TextMasks(number);
  ASSERT_TRUE(std::all_of(typed.begin(), typed.end(), [](const std::string& m) { return m.find('#') != std::string::npos; }))
      << "the number shows";
  HoldServer(true);
  const int before = Received();
  Click(kSubmit);
  // An audit question first, when the details do not pass: yes, submit.
  if (WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^请确定$")}).empty(); }, 2))
    Keys({"Return"});
  CancelTheWait();
  const std::string box = Window("^错误$");
  ASSERT_FALSE(box.empty()) << "取消 ends the wait";
  Shot("wait_cancelled");
  Keys({"Return"});
  EXPECT_TRUE(Gone("^错误$"));
  EXPECT_TRUE(NoWorkWindowWithin(10));
  // The figure stays, and its package is in the upload list.
  EXPECT_TRUE(ShowsAsOneOf(number, typed)) << "the typed number stays";
  EXPECT_EQ(UploadList().size(), 1u);
  HoldServer(false);
  EXPECT_EQ(Received(), before);
}

// The same wait on another road: the unit's data downloaded from the tool bar, after 是 to the
// question about the typed figure. 取消 ends it, a box says so, and the typed figure stays.
TEST_F(DesktopServerWaitTest, ADownloadFromAServerThatNeverAnswersIsCancelled) {
  const Spot number = OpenAndType();
  // The typed number as it shows at either phase of the caret that blinks in the row.
  const std::set<std::string> typed = TextMasks(number);
  ASSERT_TRUE(std::all_of(typed.begin(), typed.end(), [](const std::string& m) { return m.find('#') != std::string::npos; }))
      << "the number shows";
  HoldServer(true);
  Click(kDownload);
  const std::string ask = Window("^请确定$");
  ASSERT_FALSE(ask.empty()) << "the download asks about the typed figure";
  ClickBoxButton(ask, 0, 2);
  EXPECT_TRUE(Gone("^请确定$"));
  CancelTheWait();
  EXPECT_TRUE(NoWorkWindowWithin(10)) << "取消 ends the wait";
  const std::string box = Window("^信息$");
  ASSERT_FALSE(box.empty()) << "the cancel says so";
  Keys({"ctrl+c"});
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == text::GbkToUtf8("下载已取消!"); }, 10)) << Clipboard();
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
  EXPECT_TRUE(ShowsAsOneOf(number, typed)) << "the typed number stays";
  HoldServer(false);
}

// A figure typed and not submitted: the download button asks first, and 否 keeps the figure
// without a request to the server.
TEST_F(DesktopServerWaitTest, ADownloadOverATypedFigureAsksAndNoKeepsIt) {
  const Spot number = OpenAndType();
  // The typed number as it shows at either phase of the caret that blinks in the row.
  const std::set<std::string> typed = TextMasks(number);
  ASSERT_TRUE(std::all_of(typed.begin(), typed.end(), [](const std::string& m) { return m.find('#') != std::string::npos; }))
      << "the number shows";
  const auto downloads = [&] {
    const std::string log = server_->Log();
    int n = 0;
    for (size_t at = log.find("downloaddata"); at != std::string::npos; at = log.find("downloaddata", at + 1)) ++n;
    return n;
  };
  const int before = downloads();
  Click(kDownload);
  const std::string ask = Window("^请确定$");
  ASSERT_FALSE(ask.empty()) << "the download asks about the typed figure";
  Shot("download_asks");
  ClickBoxButton(ask, 1, 2);
  EXPECT_TRUE(Gone("^请确定$"));
  EXPECT_TRUE(NoWorkWindowWithin(5));
  EXPECT_TRUE(ShowsAsOneOf(number, typed)) << "the typed number stays";
  EXPECT_EQ(downloads(), before);
}

// A person who keeps working during the wait: a click on the closing receivables and a figure
// typed with its Enter go to the cell once the wait is over, not to the box that tells of the
// submission, which stays until it is answered.
TEST_F(DesktopServerWaitTest, AFigureTypedDuringTheWaitLandsInItsCellAndTheBoxAfterItStays) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  TypeDuringTheWait();
}

// The same with the find window open beside the report (moved off the box's place): both
// windows wait under the progress and come back together, and the click and the figure made
// meanwhile still wait for the box, then land in the cell.
TEST_F(DesktopServerWaitTest, AFigureTypedDuringTheWaitWithTheFindWindowOpenLandsInItsCell) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  Keys({"alt+e", "f"});
  const std::string find = Window("^查找和替换$");
  ASSERT_FALSE(find.empty()) << "the find window";
  Run({"xdotool", "windowmove", "--sync", find, "620", "500"});
  TypeDuringTheWait();
  EXPECT_FALSE(Window("^查找和替换$").empty()) << "the find window stays";
}

void DesktopServerWaitTest::TypeDuringTheWait() {
  const std::string d5 = TextMask(kBalanceD5), d8 = TextMask(kBalanceD8);
  const int before = Received();
  ASSERT_FALSE(SubmitIntoAWait().empty());
  Click(kBalanceD5);
  Type("96000");
  Keys({"Return"});
  HoldServer(false);
  const std::string box = Window("^信息$");
  ASSERT_FALSE(box.empty()) << "the submission says it went";
  EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
  EXPECT_TRUE(NoWorkWindowWithin(10));
  Shot("wait_typed_ahead_box");
  EXPECT_EQ(Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^信息$")}).substr(0, box.size()), box)
      << "the box waits for its answer";
  EXPECT_EQ(TextMask(kBalanceD5), d5) << "the figure waits for the box";
  ClickBoxButton(box, 0, 1);
  EXPECT_TRUE(Gone("^信息$"));
  EXPECT_TRUE(WaitFor([&] { return TextMask(kBalanceD5) != d5 && TextMask(kBalanceD8) != d8; }, 10))
      << "96000 in the closing receivables, and the total follows";
  Shot("wait_typed_ahead_landed");
  EXPECT_EQ(Received(), before + 1);
}

// A figure and its Enter typed while a submission waits, on a machine so loaded that the
// program reads them only after the server answered (stopped, then continued): the box that
// says the submission went never takes the held keys, however they arrive; closed by the
// person, the figure lands in its cell. Many rounds, each submitted by the menu's keys.
TEST_F(DesktopServerWaitTest, TheBoxAfterAWaitNeverTakesTheKeysHeldDuringIt) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const std::string column = Figures();
    const int before = Received();
    HoldServer(true);
    Keys({"alt+f", "s"});
    if (WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^请确定$")}).empty(); }, 2))
      Keys({"Return"});
    ASSERT_FALSE(ShownWork().empty());
    ASSERT_EQ(kill(host_->Pid(), SIGSTOP), 0);
    Type(std::to_string(96000 + round));
    Keys({"Return"});
    HoldServer(false);
    usleep(static_cast<useconds_t>(100 * 1000 * (round % 4)));  // the answer comes at another moment each time
    kill(host_->Pid(), SIGCONT);
    const std::string box = Window("^信息$");
    ASSERT_FALSE(box.empty()) << "the submission says it went";
    EXPECT_EQ(Received(), before + 1);
    usleep(1500 * 1000);
    EXPECT_FALSE(Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^信息$")}).empty())
        << "the box waits for its answer";
    Keys({"Return"});
    EXPECT_TRUE(Gone("^信息$"));
    EXPECT_TRUE(WaitFor([&] { return Figures() != column; }, 10)) << "the held figure landed";
  }
  Shot("wait_held_keys_rounds");
}

// Closing with a changed figure, 是 submits it; a figure typed while the submission waits is
// not in it: the window stays with the figure, and closing again asks again.
TEST_F(DesktopServerWaitTest, AFigureTypedDuringTheClosingSubmissionKeepsTheWindow) {
  OpenAndType();
  const int before = Received();
  HoldServer(true);
  Keys({"alt+F4"});
  ASSERT_FALSE(Window("^请确定$").empty()) << "closing asks";
  Keys({"y"});
  if (WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^请确定$")}).empty(); }, 2))
    Keys({"Return"});  // the audit's question: submit all the same
  const std::string work = ShownWork();
  Shot("wait_closing_submits");
  ASSERT_FALSE(work.empty());
  const std::string column = Figures();
  Type("97000");
  Keys({"Return"});
  HoldServer(false);
  ASSERT_FALSE(Window("^信息$").empty()) << "the submission says it went";
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
  EXPECT_TRUE(WaitFor([&] { return Figures() != column; }, 10)) << "the figure typed during the wait";
  EXPECT_EQ(Received(), before + 1);
  usleep(1000 * 1000);
  ASSERT_FALSE(host_->Finished()) << "the window stays";
  Shot("wait_closing_kept");
  Keys({"alt+F4"});
  ASSERT_FALSE(Window("^请确定$").empty()) << "closing asks again";
  Keys({"n"});
  EXPECT_TRUE(WaitFor([&] { return host_->Finished(); })) << "否 closes the window";
}

// Escape during the wait, with the focus in the report: the wait ends as its 取消 ends it, and
// no figure changes.
TEST_F(DesktopServerWaitTest, EscapeDuringTheWaitCancelsIt) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  const std::string d5 = TextMask(kBalanceD5), d8 = TextMask(kBalanceD8);
  const int before = Received();
  ASSERT_FALSE(SubmitIntoAWait().empty());
  Keys({"Escape"});
  const std::string box = Window("^错误$");
  ASSERT_FALSE(box.empty()) << "Escape ends the wait";
  Keys({"Return"});
  EXPECT_TRUE(Gone("^错误$"));
  EXPECT_TRUE(NoWorkWindowWithin(10));
  EXPECT_EQ(TextMask(kBalanceD5), d5);
  EXPECT_EQ(TextMask(kBalanceD8), d8);
  HoldServer(false);
  EXPECT_EQ(Received(), before);
  EXPECT_EQ(UploadList().size(), 1u) << "the package waits in the upload list";
}

// The calculation's progress window goes with every calculation, whatever the window manager
// does with it meanwhile (it may map it after it was hidden).
TEST_F(DesktopServerWaitTest, CalculationsLeaveNoProgressWindowBehind) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  for (int i = 0; i < 8; ++i) {
    Click(kCalculate);
    // The details' audit question, when they do not pass: no.
    const std::string ask = Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^请确定$")});
    if (!ask.empty()) Keys({"Escape"});
    ASSERT_TRUE(NoWorkWindowWithin(10)) << "calculation " << i;
  }
  Shot("calculations_done");
}

// The question Alt+F4 asks about the changed figures: Ctrl+C copies its text (as it does in
// every box, the one of values a load left out among them), and it answers by its buttons'
// letters: Alt+N is its 否(N), which closes the window without submitting.
TEST_F(DesktopServerWaitTest, TheClosingQuestionCopiesItsTextAndAnswersByItsButtonsLetters) {
  OpenAndType();
  const int before = Received();
  Keys({"alt+F4"});
  const std::string question = Window("^请确定$");
  ASSERT_FALSE(question.empty()) << "Alt+F4 asks";
  EXPECT_TRUE(WaitFor([&] { return DarkIn(question) > 40; }, 10)) << "the question is drawn";
  Shot("closing_question_letters");
  Keys({"ctrl+c"});
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == text::GbkToUtf8("数据已改变是否需要上报?"); }, 10)) << Clipboard();
  EXPECT_FALSE(Window("^请确定$").empty()) << "copying leaves the question";
  Keys({"alt+n"});
  EXPECT_TRUE(WaitFor([&] { return host_->Finished(); })) << "the window closes";
  EXPECT_EQ(Received(), before) << "nothing was submitted";
}

}  // namespace
}  // namespace tw::testing::server_wait
