// What she is told and what she answers is what happened: the real host program on a private X
// server, keys 30 ms apart. A submission cancelled while the server holds its answer is told as
// the server decided (a third program reads back what the server holds), also when another
// person's package came after hers; keys typed into a cell before
// the merge question showed never answer it; the log-in's wait ends by Escape and says so; the
// unit tree of a program started by commands opens its group and chooses its units by the
// mouse. Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "platform/text/encoding.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::answers {
namespace {

constexpr Spot kSubmit{719, 41}, kTabBalance{199, 680}, kBalanceTotalCaption{55, 279};  // ZCFZ A8
constexpr Spot kBalanceC4{335, 179}, kBalanceD7{465, 254};  // ZCFZ C4 (opening cash), D7 (closing fixed assets)
const char* const kCompanyTitle = "^企业月报 - 东方机械有限公司（U1） - 2024年12月";
const char* const kOtherTitle = "^企业月报 - 东方精工有限公司（U2） - 2024年12月";
const char* const kGroupTitle = "^企业月报 - 东方机械集团（G01） - 2024年12月";

class DesktopAnswersTest : public DesktopRoadTest {
 protected:
  // Keys as a quick person types them: 30 ms apart.
  void Keys30(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "30"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
  }
  void Type30(const std::string& text) { Run({"xdotool", "type", "--delay", "30", text}); }
  // The program logged in at the balance sheet.
  void OpenAtTheBalanceSheet() {
    StartLoggedIn();
    const std::string main = Window(kCompanyTitle);
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
    FindReportWindow(main);
    Click(kTabBalance);
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceTotalCaption, 30) > 20; })) << "the balance sheet";
  }
  // The text of the box that shows (copied by its Ctrl+C), the box then answered by Enter.
  std::string ReadAndAnswer(const std::string& title, const std::string& shot) {
    const std::string box = Window(title);
    if (box.empty()) return "(no box " + title + ": " + ShownNames() + ")";
    EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
    Shot(shot);
    Run({"xclip", "-selection", "clipboard", "/dev/null"});
    Keys30({"ctrl+c"});
    std::string said;
    WaitFor([&] { return !(said = Clipboard()).empty(); }, 5);
    Keys30({"Return"});
    // Another box of the same title may follow: this one goes.
    EXPECT_TRUE(WaitFor([&] {
      return Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(title)}).find(box) == std::string::npos;
    }));
    return said;
  }
  // The titles of the windows that show: what the person saw when a box was not the one asked for.
  std::string ShownNames() {
    std::string names;
    const std::string ids = Run({"xdotool", "search", "--onlyvisible", "--name", "."});
    for (size_t at = 0, end; (end = ids.find('\n', at)) != std::string::npos; at = end + 1)
      names += Run({"xdotool", "getwindowname", ids.substr(at, end - at)});
    return names;
  }
  // Another person (the account u2, which reaches U1 too) opens the unit (with the server's
  // latest figures when it holds any: loadData) and submits it with a figure of theirs, by the
  // submit job (job) or the single request; answers the control's output.
  std::vector<std::string> AnotherControlSubmits(const std::string& setting, bool loadData, bool job = false) {
    ReportServerProcess::AddUser(serverRoot_, "u2", "an0ther", "Bob");
    ReportServerProcess::GrantUnits(serverRoot_, kSampleTaskId, "u2", {"U1"});
    std::vector<std::string> lines{"setprogress null", "SetServerUrl serverurl=" + server_->url(),
                                   "LoginTask taskid=" + kSampleTaskId + ";userid=u2;password=an0ther;btype=0"};
    lines.push_back("InitPlugIn serverurl=" + server_->url() + ";taskid=" + kSampleTaskId + ";taskpublishdate=" +
                    SamplePublishDate(serverRoot_) + ";bbq=202412--;userid=U1;btype=0;upid=G01;" +
                    (loadData ? "loaddata=true;" : "") + "username=" + text::GbkToUtf8("东方机械有限公司"));
    if (job) lines.push_back("SetServerProperty newUploadAndDownload=true");
    lines.push_back("SetReportCellValues " + setting);
    lines.push_back(job ? "SubmitData silent=true" : "SubmitData silent=true;url=client/uploaddata.jsp");
    return RunHostProgram(root() + "/other-control-" + std::to_string(++others_), lines);
  }
  // 上报 clicked: the audit's question (the balance does not hold) answered yes.
  void ClickSubmit() {
    Click(kSubmit);
    if (Shows("^请确定$", 3)) {
      Keys30({"Return"});
      EXPECT_TRUE(Gone("^请确定$"));
    }
  }
  // The progress window that shows the work, drawn.
  std::string ShownWork() {
    std::string work;
    if (!WaitFor([&] { return !(work = WorkWindow()).empty(); }, 10)) {
      Shot("no_progress_window");
      ADD_FAILURE() << "the progress window shows: " << ShownNames();
    }
    if (!work.empty()) {
      EXPECT_TRUE(WaitFor([&] { return DarkInTopStrip(work) > 40; }, 5)) << "the progress window is drawn";
    }
    return work;
  }

  // She types 7777 into D7 (the closing fixed assets); answers the server's packages then.
  int TypesTheFigure() {
    Click(kBalanceD7);
    Type30("7777");
    Keys30({"Return"});
    EXPECT_TRUE(WaitFor([&] { return DarkAround(kBalanceD7) > 20; })) << "7777 shows";
    return Received();
  }
  // What she reads when her cancel came after the server stored her package: that it kept her
  // figures, then the success (each box shot under its name).
  void ReadsTooLateThenTheSuccess(const std::string& toldShot, const std::string& successShot) {
    const std::string first = ReadAndAnswer("^信息$", toldShot);
    EXPECT_EQ(first, text::GbkToUtf8("服务器已经收到并保存了数据，上报无法取消。")) << ShownNames();
    const std::string second = ReadAndAnswer("^信息$", successShot);
    EXPECT_NE(second.find(text::GbkToUtf8("成功上报数据")), std::string::npos) << second;
  }

  int others_ = 0;
};

// How the cancelled submission went.
struct CancelRoad {
  const char* name;
  bool otherBetween;  // another person's package lands between her upload and her cancel
};

class DesktopCancelOutrunTest : public DesktopAnswersTest, public ::testing::WithParamInterface<CancelRoad> {};

INSTANTIATE_TEST_SUITE_P(Roads, DesktopCancelOutrunTest,
                         ::testing::Values(CancelRoad{"one_request", false}, CancelRoad{"one_request_other_between", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// She types 7777 into D7, clicks 上报 (the single request the desktop sends by default) and
// presses Escape while the server holds its answer to the upload it took. She reads that the
// server kept her figures (too late to cancel, then the success), and a third program reads 7777
// back; with another person's package after hers (sent by the submit job, which the server does
// not hold), it reads theirs too.
TEST_P(DesktopCancelOutrunTest, AnEscapeTheServerOutranIsToldAsTheServerDecided) {
  const CancelRoad road = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  const int before = TypesTheFigure();
  server_->SetSwitch("client/uploaddata.jsp", "holdafter=true");
  ClickSubmit();
  ASSERT_FALSE(ShownWork().empty());
  ASSERT_TRUE(WaitFor([&] { return Received() == before + 1; })) << "the server took her package";
  if (road.otherBetween) {
    const std::vector<std::string> output = AnotherControlSubmits("rpt=ZCFZ;D6=3333", true, true);
    ASSERT_EQ(Received(), before + 2) << ::testing::PrintToString(output);
  }
  // Escape one second into the wait, as she presses it once the wait shows.
  usleep(1000 * 1000);
  Shot(std::string("cancel_outrun_wait_") + road.name);
  Keys30({"Escape"});
  ReadsTooLateThenTheSuccess(std::string("cancel_outrun_told_") + road.name,
                             std::string("cancel_outrun_success_") + road.name);
  server_->SetSwitch("client/uploaddata.jsp", "clear=1");
  EXPECT_TRUE(NoWorkWindowWithin(10));
  const std::string held = ServerHolds("ZCFZ", {"D6", "D7"});
  EXPECT_NE(held.find("D7=7777"), std::string::npos) << held;
  if (road.otherBetween) {
    EXPECT_NE(held.find("D6=3333"), std::string::npos) << held;
  }
}

// How she stops the submit job's wait: Escape, or the progress window's 取消 by the mouse.
struct JobStop {
  const char* name;
  bool byMouse;
};

class DesktopJobStopTest : public DesktopAnswersTest, public ::testing::WithParamInterface<JobStop> {};

INSTANTIATE_TEST_SUITE_P(Roads, DesktopJobStopTest, ::testing::Values(JobStop{"escape", false}, JobStop{"mouse", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The page submits by the server's job. She types 7777 into D7 and clicks 上报; the server stores
// her package and its job keeps answering that it is at work. She stops the wait a second into
// it: the next query asks the job to stop, the server answers that it holds her package, and she
// reads so, then the success; a third program reads 7777 back.
TEST_P(DesktopJobStopTest, AStopDuringTheSubmitJobsWaitIsToldAsTheServerDecided) {
  const JobStop road = GetParam();
  startAfter_ = "SetServerProperty newUploadAndDownload=true\n";
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  const int before = TypesTheFigure();
  server_->SetSwitch("client/uploaddata.do", "submit=PROCESSING");
  ClickSubmit();
  ASSERT_TRUE(WaitFor([&] { return Received() == before + 1; })) << "the server took her package: " << ShownNames();
  const std::string work = Window("^正在提交数据");
  ASSERT_FALSE(work.empty()) << "the submission's progress window: " << ShownNames();
  usleep(1000 * 1000);
  Shot(std::string("job_stop_wait_") + road.name);
  if (road.byMouse) ClickProgressCancel(work);
  else Keys30({"Escape"});
  ReadsTooLateThenTheSuccess(std::string("job_stop_told_") + road.name,
                             std::string("job_stop_success_") + road.name);
  server_->SetSwitch("client/uploaddata.do", "clear=1");
  EXPECT_TRUE(NoWorkWindowWithin(10));
  EXPECT_EQ(Received(), before + 1);
  const std::string held = ServerHolds("ZCFZ", {"D7"});
  EXPECT_NE(held.find("D7=7777"), std::string::npos) << held;
}

// Another person submitted the unit. She clicks 上报 and, while the program asks the server
// (held), clicks C4 and types 150001 and Enter: the merge question that shows after never takes
// her Enter (no 数据合并 form opens); she answers it by Escape, and her figure lands in C4, where
// she typed it. The server keeps the other person's package only.
TEST_F(DesktopAnswersTest, KeysTypedIntoACellBeforeTheMergeQuestionShowsNeverAnswerIt) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheBalanceSheet());
  const int before = Received();
  const std::vector<std::string> output = AnotherControlSubmits("rpt=XXB;B6=91", false);
  const int received = Received();
  ASSERT_EQ(received, before + 1) << ::testing::PrintToString(output);
  Click(kBalanceD7);
  Type30("7777");
  Keys30({"Return"});
  const std::string c4 = TextMask(kBalanceC4);
  for (const char* path : {"client/downloaddata.jsp", "client/downloaddata.do"}) server_->SetSwitch(path, "hold=true");
  ClickSubmit();
  ASSERT_FALSE(ShownWork().empty()) << "the program asks the server";
  Run({"xdotool", "mousemove", std::to_string(origin_.x + kBalanceC4.x), std::to_string(origin_.y + kBalanceC4.y),
       "click", "1"});
  Type30("150001");
  Keys30({"Return"});
  for (const char* path : {"client/downloaddata.jsp", "client/downloaddata.do"}) server_->SetSwitch(path, "clear=1");
  if (!Shows("^合并处理$")) {
    Shot("merge_question_missing");
    FAIL() << "the merge question: " << ShownNames() << ReadAndAnswer("^(信息|错误)$", "merge_question_missing_box");
  }
  usleep(1500 * 1000);
  EXPECT_TRUE(Shows("^合并处理$", 1)) << "the question stays until she answers it";
  EXPECT_FALSE(Shows("数据合并", 1)) << "her Enter answered 合并";
  Shot("merge_question_after_typed_keys");
  Keys30({"Escape"});
  EXPECT_TRUE(Gone("^合并处理$"));
  EXPECT_FALSE(Shows("数据合并", 2));
  EXPECT_TRUE(WaitFor([&] { return TextMask(kBalanceC4) != c4; }, 10)) << "150001 lands in C4";
  Shot("merge_question_keys_landed");
  EXPECT_EQ(Received(), received);
}

// The log-in's wait (the server holds its answer after the task was chosen) shows with its 取消;
// Escape ends it as the button does, a box says the log-in was cancelled, and the first form
// shows again with the server and the account.
TEST_F(DesktopAnswersTest, TheLogInsWaitEndsByEscapeAndSaysSo) {
  setenv("TALLYWEIR_ROOT", (root() + "/client").c_str(), 1);
  host_ = std::make_unique<XProgram>(std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--start",
                                                              "server=" + server_->url() + ";account=u1;bbq=202412--"},
                                     xvfb_.Display());
  ASSERT_FALSE(Window("^登录报表服务器$").empty()) << (host_->Finished() ? host_->Output() : "still running");
  Type30("s3cret");
  Keys30({"Return"});
  ASSERT_TRUE(Gone("^登录报表服务器$")) << "logged in";
  server_->SetSwitch("client/logintask.jsp", "hold=true");
  // The task (of two) chosen by Enter.
  ASSERT_TRUE(Shows("^选择任务$")) << ShownNames();
  Keys30({"Return"});
  const std::string work = ShownWork();
  ASSERT_FALSE(work.empty()) << ShownNames();
  Shot("login_wait");
  Keys30({"Escape"});
  const std::string said = ReadAndAnswer("^信息$", "login_cancelled_box");
  server_->SetSwitch("client/logintask.jsp", "clear=1");
  EXPECT_EQ(said, text::GbkToUtf8("登录已取消!"));
  EXPECT_TRUE(NoWorkWindowWithin(10));
  EXPECT_FALSE(Window("^登录报表服务器$").empty()) << "the first form again: " << ShownNames();
  Shot("login_form_again");
  EXPECT_FALSE(Shows("单位和报表期", 1)) << "no unit form as if the server listed none";
}

// The program started by commands that name the unit's group but not the registered unit: in the
// unit tree (文件 → 打开单位), which shows the open company inside its opened group, a click on
// the group's button closes it without opening the group as the unit, a second click opens it, a
// click on the other company's line opens that company, and a click on the first company's line
// chooses it again.
TEST_F(DesktopAnswersTest, TheTreeOfAProgramStartedByCommandsWorksByTheMouse) {
  StartWithoutRegisteredUnit();
  const std::string main = Window(kCompanyTitle);
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  FindReportWindow(main);
  Click({20, 10});  // 文件
  Keys30({"o"});    // 打开单位
  // The unnamed root, the group, and the company and the other one inside it.
  constexpr Spot kGroupButton{32, 85}, kGroup{110, 85}, kCompany{123, 105}, kOther{123, 125};
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kGroup, 60) > 40 && DarkAround(kOther, 50) > 40; }, 10))
      << "the group shows opened";
  Shot("tree_by_commands");
  Click(kGroupButton);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kCompany, 50) < 5 && DarkAround(kOther, 50) < 5; }, 10))
      << "the group's button closes it";
  Shot("tree_by_commands_closed");
  EXPECT_FALSE(Shows(kGroupTitle, 3)) << "closing the group opened it as the unit";
  EXPECT_TRUE(Shows(kCompanyTitle, 1)) << "the company stays open: " << ShownNames();
  Click(kGroupButton);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kCompany, 50) > 40 && DarkAround(kOther, 50) > 40; }, 10))
      << "the group's button opens it again";
  Shot("tree_by_commands_opened");
  Click(kOther);
  EXPECT_TRUE(Shows(kOtherTitle, 20)) << "a click on the other company's line opens it: " << ShownNames();
  EXPECT_FALSE(Shows(kGroupTitle, 1));
  Click(kCompany);
  EXPECT_TRUE(Shows(kCompanyTitle, 20)) << "a click on the company's line chooses it: " << ShownNames();
  Shot("tree_by_commands_clicked");
}

}  // namespace
}  // namespace tw::testing::answers
