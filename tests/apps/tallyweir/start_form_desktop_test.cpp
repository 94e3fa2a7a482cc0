// The start form as the README has a person use it: the server and the account are filled in,
// the person types the password and presses Enter without moving the cursor; a mistyped password
// is refused and selected, so that typing it again and Enter logs in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/tallyweir/host_on_display.h"
#include "apps/tallyweir/sample_server.h"
#include "support/report_server_process.h"
#include "support/sample_task_server.h"
#include "support/temp_root.h"

namespace {

class StartFormDesktopTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::string reason;
    if (!display_.Start(&reason)) GTEST_SKIP() << "no X server: " << reason;
    serverRoot_ = root() + "/server";
    tw::testing::PublishSample(serverRoot_);
    server_ = std::make_unique<tw::testing::ReportServerProcess>(serverRoot_);
  }
  void TearDown() override {
    host_.reset();
    server_.reset();
    TempRootTest::TearDown();
  }

  tw::testing::HostOnDisplay display_;
  std::string serverRoot_;
  std::unique_ptr<tw::testing::ReportServerProcess> server_;
  std::unique_ptr<tw::testing::XProgram> host_;
};

TEST_F(StartFormDesktopTest, ThePasswordTypedStraightAwayAndRetypedAfterARefusalLogsIn) {
  setenv("TALLYWEIR_ROOT", (root() + "/client").c_str(), 1);
  host_ = std::make_unique<tw::testing::XProgram>(
      std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--start", "server=" + server_->url() + ";account=u1;bbq=202501--"},
      display_.Display());
  ASSERT_FALSE(display_.Window("^登录报表服务器$").empty()) << (host_->Finished() ? host_->Output() : "still running");
  const int shown = display_.ShownWindows();
  display_.Type("s3cre7");
  display_.Keys({"Return"});
  ASSERT_TRUE(tw::testing::WaitFor([&] { return display_.ShownWindows() > shown; })) << "the refusal's box";
  display_.Keys({"Return"});
  ASSERT_TRUE(tw::testing::WaitFor([&] { return display_.ShownWindows() == shown; })) << "the box closes";
  display_.Type("s3cret");
  display_.Keys({"Return"});
  EXPECT_FALSE(display_.Window("单位和报表期").empty()) << "logged in: the unit and period form";
}

// A newcomer sets up a server with the reference's commands as written (an account, the sample
// task, its units, a port) and logs in with the start form: the task the server lists opens.
TEST_F(StartFormDesktopTest, TheReferencesCommandsPublishATaskTheClientOpens) {
  const std::string fresh = root() + "/tw-server";
  using tw::testing::ReportServerProcess;
  auto added = ReportServerProcess::Run({"--root", fresh, "--add-user", "u1", "--password", "-", "--name", "Alice"}, "s3cret\n");
  ASSERT_EQ(added.exitCode, 0) << added.err;
  added = ReportServerProcess::Run({"--root", fresh, "--add-task", std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  std::filesystem::create_directories(fresh + "/units/" + tw::testing::kSampleTaskId);
  std::filesystem::copy_file(std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/units.txt",
                             fresh + "/units/" + tw::testing::kSampleTaskId + "/u1.txt");
  ReportServerProcess server(fresh, std::vector<std::string>{});
  setenv("TALLYWEIR_ROOT", (root() + "/client").c_str(), 1);
  host_ = std::make_unique<tw::testing::XProgram>(
      std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--start", "server=" + server.url() + ";account=u1;userid=U1;bbq=202412--"},
      display_.Display());
  ASSERT_FALSE(display_.Window("^登录报表服务器$").empty()) << (host_->Finished() ? host_->Output() : "still running");
  display_.Type("s3cret");
  display_.Keys({"Return"});
  // The unit and period form: the account's units listed, U1 named by the start.
  ASSERT_FALSE(display_.Window("单位和报表期").empty()) << (host_->Finished() ? host_->Output() : "still running");
  display_.Keys({"Return"});
  EXPECT_FALSE(display_.Window("^企业月报 - .*U1.* - 2024年12月").empty())
      << (host_->Finished() ? host_->Output() : "still running");
  EXPECT_FALSE(host_->Finished()) << host_->Output();
}

// A newcomer serves HTTPS with the certificate the reference makes and logs in with the start
// form: the form asks whether to trust the certificate (showing its fingerprint); trusted, it
// is not asked about at the next start. A new certificate on the same host and port is asked
// about again, as changed, with its fingerprint; refused, the log-in fails as before and the old
// trust stays as it was.
TEST_F(StartFormDesktopTest, OverTlsTheCertificateIsAskedAboutOnceAndAgainWhenItChanges) {
  server_.reset();
  ASSERT_TRUE(tw::testing::MakeCertificateAsTheReferenceSays(serverRoot_));
  const std::string cert = serverRoot_ + "/cert.pem", key = serverRoot_ + "/key.pem";
  const std::string first = tw::testing::FingerprintOf(cert);
  ASSERT_EQ(first.size(), 95u) << first;
  auto server = std::make_unique<tw::testing::ReportServerProcess>(
      serverRoot_, std::vector<std::string>{"--cert", cert, "--key", key});
  const int port = server->port();
  const std::string client = root() + "/client";
  setenv("TALLYWEIR_ROOT", client.c_str(), 1);
  auto start = [&] {
    host_ = std::make_unique<tw::testing::XProgram>(
        std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--start", "server=" + server->url(true) + ";account=u1;userid=U1;bbq=202412--"},
        display_.Display());
    if (display_.Window("^登录报表服务器$").empty()) return false;
    display_.Type("s3cret");
    display_.Keys({"Return"});
    return true;
  };
  // The text of the box showing (copied with Ctrl+C), once it holds the mark.
  auto boxText = [&](const std::string& mark) {
    display_.Keys({"ctrl+c"});
    std::string text;
    tw::testing::WaitFor([&] {
      return (text = display_.Run({"xclip", "-selection", "clipboard", "-o"})).find(mark) != std::string::npos;
    });
    return text;
  };
  const std::string hostAndPort = "127.0.0.1:" + std::to_string(port);
  const std::string changed = text::GbkToUtf8("证书已更改");

  // The first start asks; trusted ("确定"), the units of the account are offered.
  ASSERT_TRUE(start()) << (host_->Finished() ? host_->Output() : "still running");
  ASSERT_FALSE(display_.Window("^安全警报$").empty()) << (host_->Finished() ? host_->Output() : "no question");
  std::string asked = boxText(hostAndPort);
  EXPECT_NE(asked.find(first), std::string::npos) << asked;
  EXPECT_EQ(asked.find(changed), std::string::npos) << asked;
  display_.Keys({"o"});
  ASSERT_FALSE(display_.Window("单位和报表期").empty()) << (host_->Finished() ? host_->Output() : "still running");
  EXPECT_NE(tw::testing::TrustFileText(client).find(hostAndPort + " " + first), std::string::npos)
      << tw::testing::TrustFileText(client);

  // The next start goes straight on to the units: nothing is asked.
  host_.reset();
  ASSERT_TRUE(start()) << (host_->Finished() ? host_->Output() : "still running");
  EXPECT_FALSE(display_.Window("单位和报表期|^安全警报$").empty()) << (host_->Finished() ? host_->Output() : "still running");
  EXPECT_TRUE(display_.Search("^安全警报$").empty()) << "asked again";
  EXPECT_FALSE(display_.Search("单位和报表期").empty());

  // Another certificate on the same host and port: asked as changed, with its fingerprint.
  host_.reset();
  server.reset();
  ASSERT_TRUE(tw::testing::MakeCertificateAsTheReferenceSays(serverRoot_));
  const std::string second = tw::testing::FingerprintOf(cert);
  ASSERT_NE(second, first);
  server = std::make_unique<tw::testing::ReportServerProcess>(
      serverRoot_, std::vector<std::string>{"--cert", cert, "--key", key, "--port", std::to_string(port)});
  ASSERT_EQ(server->port(), port);
  const std::string trusted = tw::testing::TrustFileText(client);
  ASSERT_TRUE(start()) << (host_->Finished() ? host_->Output() : "still running");
  ASSERT_FALSE(display_.Window("^安全警报$").empty()) << (host_->Finished() ? host_->Output() : "no question");
  asked = boxText(hostAndPort);
  EXPECT_NE(asked.find(changed), std::string::npos) << asked;
  EXPECT_NE(asked.find(second), std::string::npos) << asked;
  // Refused (Enter: "取消" is the default): the log-in fails as it did, nothing is trusted.
  display_.Keys({"Return"});
  ASSERT_TRUE(display_.Gone("^安全警报$"));
  ASSERT_FALSE(display_.Window("^错误$").empty()) << (host_->Finished() ? host_->Output() : "no failure");
  EXPECT_NE(boxText(text::GbkToUtf8("无法登录")).find(text::GbkToUtf8("无法登录报表服务器：证书验证失败!")), std::string::npos);
  display_.Keys({"Return"});
  ASSERT_TRUE(display_.Gone("^错误$"));
  EXPECT_EQ(tw::testing::TrustFileText(client), trusted);
  EXPECT_TRUE(display_.Search("单位和报表期").empty());
}

// A root that others may write is refused: started from a desktop menu, with no terminal to
// read, the person sees why in a box before the program ends.
TEST_F(StartFormDesktopTest, ARefusedRootSaysWhyInABox) {
  const std::string shared = root() + "/shared";
  std::filesystem::create_directories(shared);
  std::filesystem::permissions(shared, std::filesystem::perms::all);
  const char* was = std::getenv("TALLYWEIR_ROOT");
  const std::string before = was ? was : "";
  setenv("TALLYWEIR_ROOT", shared.c_str(), 1);
  host_ = std::make_unique<tw::testing::XProgram>(std::vector<std::string>{TW_TALLYWEIR, "--desktop"}, display_.Display());
  if (was) setenv("TALLYWEIR_ROOT", before.c_str(), 1);
  else unsetenv("TALLYWEIR_ROOT");
  ASSERT_FALSE(display_.Window("^错误$").empty()) << (host_->Finished() ? host_->Output() : "still running");
  display_.Keys({"ctrl+c"});
  EXPECT_TRUE(tw::testing::WaitFor([&] {
    return display_.Run({"xclip", "-selection", "clipboard", "-o"}).find(text::GbkToUtf8("允许其他用户写入")) != std::string::npos;
  })) << display_.Run({"xclip", "-selection", "clipboard", "-o"});
  EXPECT_FALSE(host_->Finished()) << "the box waits for the person";
  display_.Keys({"Return"});
  ASSERT_TRUE(tw::testing::WaitFor([&] { return host_->Finished(); })) << "the program ends";
  EXPECT_NE(host_->ExitCode(), 0);
}

}  // namespace

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::start_busy {
namespace {

constexpr Spot kPhone{324, 203}, kStaff{324, 229};  // XXB B5, B6
constexpr Spot kStaffFigure{420, 229};                 // where B6 shows a number
const char* const kOpened = "^企业月报 - 东方机械有限公司（U1） - 2024年12月";

// How the person's input reaches the program while the page opens the unit: typed at the pace
// of the keys on a live program, or all of it while the program is held (stopped) on a loaded
// machine, and read by it only afterwards, part-way through the opening.
struct Pace {
  int serverMs;       // how late the server answers each request
  const char* delay;  // xdotool's delay between keys
  bool held;
};
const Pace kPaces[] = {{1500, "0", false}, {1500, "2", false}, {1500, "5", false}, {1000, "2", true}};

// The start form, then the unit's page commands with a server that answers late: what the
// person clicks and types while they run is for the windows they were made in.
class StartFormBusyTest : public DesktopRoadTest, public ::testing::WithParamInterface<Pace> {
 protected:
  StartFormBusyTest() { sampleOnly_ = true; }

  // Logs in by the start form and picks the unit; the server answers late from then on. Answers
  // once the report shows while the page's commands still run.
  void OpenTheUnitSlowly() {
    setenv("TALLYWEIR_ROOT", (root() + "/client").c_str(), 1);
    host_ = std::make_unique<XProgram>(
        std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--start", "server=" + server_->url() + ";account=u1;userid=U1;bbq=202412--"},
        xvfb_.Display());
    ASSERT_FALSE(Window("^登录报表服务器$").empty()) << (host_->Finished() ? host_->Output() : "still running");
    Type("s3cret");
    Keys({"Return"});
    ASSERT_FALSE(Window("单位和报表期").empty()) << (host_->Finished() ? host_->Output() : "still running");
    server_->SetSwitch("*", "slow=" + std::to_string(GetParam().serverMs));
    Keys({"Return"});
    const std::string main = Window(kOpened);
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : "no main window");
    FindMainWindow(main);
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kTabStrip, 40) > 20; })) << "the report shows";
    ASSERT_FALSE(StartUpReturned()) << "the opening is over before the person acts";
  }
  // Makes the input (xdotool's commands, chained) as the pace says, while the program is at
  // work (by default: the opening runs). held: the program stays stopped until the server has
  // answered the work's request, so that it reads the answer and the input together.
  void Act(std::vector<std::string> input, std::function<bool()> atWork = {}, bool heldPastTheAnswer = false) {
    input.insert(input.begin(), "xdotool");
    if (!GetParam().held) {
      Run(input);
      return;
    }
    ASSERT_EQ(kill(host_->Pid(), SIGSTOP), 0);
    const bool working = atWork ? atWork() : !StartUpReturned();
    Run(input);
    if (heldPastTheAnswer) usleep((GetParam().serverMs + 1000) * 1000);
    kill(host_->Pid(), SIGCONT);
    ASSERT_TRUE(working) << "the work was over before the person acted";
  }
  // A click on 职工人数's cell, 86 and Enter.
  std::vector<std::string> TypeIntoTheStaffCell() {
    return {"mousemove", std::to_string(origin_.x + kStaff.x), std::to_string(origin_.y + kStaff.y),
            "click", "1", "key", "--delay", GetParam().delay, "8", "6", "Return"};
  }
  // The unit's figures submitted by the 文件 menu's keys (the details' audit answered: submit all
  // the same); answers what another control downloads then for 职工人数 and 单位名称.
  std::string SubmittedAndReadBack() {
    const int before = Received();
    Keys({"alt+f", "s"});
    if (WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^请确定$")}).empty(); }, 3))
      Keys({"Return"});
    EXPECT_TRUE(WaitFor([&] { return Received() == before + 1; })) << "the submission";
    EXPECT_FALSE(Window("^信息$").empty()) << "the submission says it went";
    Keys({"Return"});
    EXPECT_TRUE(Gone("^信息$"));
    return ServerValue({"B6", "B2"});
  }
  // The input made while the opening runs is handled once it is over and the program is idle.
  void WaitForTheOpening() {
    ASSERT_TRUE(WaitFor([&] { return StartUpReturned(); }, 60)) << host_->Output();
    server_->SetSwitch("*", "clear=1");
  }
  // No window but the main one shows (no menu, box or progress window), waiting for the others
  // to go.
  void NothingElseShows() {
    EXPECT_TRUE(WaitFor([&] { return ShownWindows() == 1; }, 30))
        << Run({"xdotool", "search", "--onlyvisible", "--class", "tallyweir", "getwindowname", "%@"});
  }
  // The failed download's box answered: then 86 lands in 职工人数 (staff: what it showed before),
  // 单位名称 keeps the unit's name, and a submission sends both.
  void ExpectTheFigureOnceTheBoxIsAnswered(const std::string& box, const std::string& staff) {
    ClickBoxButton(box, 0, 1);
    EXPECT_TRUE(Gone("^(错误|信息|警告)$"));
    NothingElseShows();
    EXPECT_TRUE(WaitFor([&] { return TextMask(kStaffFigure) != staff; }, 10)) << "86 in 职工人数";
    EXPECT_FALSE(Title().empty()) << "单位名称 took the keys: the title no longer names the unit";
    EXPECT_EQ(SubmittedAndReadBack(), "B6=86;B2=" + text::GbkToUtf8("东方机械有限公司") + ";");
  }
  std::string Title() { return Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(kOpened)}); }
  // The server log's requests of a path.
  int Requests(const std::string& path) {
    const std::string log = server_->Log();
    int n = 0;
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) ++n;
    return n;
  }
  // What another control of the account downloads for the unit: its cell's value.
  std::string ServerValue(const std::vector<std::string>& cells) {
    std::vector<std::string> lines = SampleLogin(server_->url());
    lines.push_back("InitPlugIn serverurl=" + server_->url() + ";taskid=" + kSampleTaskId + ";taskpublishdate=" +
                    SamplePublishDate(serverRoot_) + ";bbq=202412--;userid=U1;btype=0;upid=G01;loaddata=true;username=" +
                    text::GbkToUtf8("东方机械有限公司"));
    for (const std::string& cell : cells) lines.push_back("GetCellValue rpt=XXB;cell=" + cell);
    const std::vector<std::string> output = RunHostProgram(root() + "/other-control", lines);
    std::string values;
    for (const std::string& cell : cells) {
      auto at = std::find(output.begin(), output.end(), "command: GetCellValue rpt=XXB;cell=" + cell);
      at = std::find_if(at, output.end(), [](const std::string& line) { return line.rfind("result: ", 0) == 0; });
      values += cell + "=" + (at == output.end() ? "?" : at->substr(8)) + ";";
    }
    return values;
  }
};

// A click on 职工人数's cell, 86 and Enter, made while the opening runs: once it is over the
// click takes the cell and the figure goes into it; 单位名称, where the cursor was, and the
// title stay. Submitted by the menu's keys, the server holds 86 for 职工人数 and the unit's own
// name in 单位名称.
TEST_P(StartFormBusyTest, AFigureTypedWhileTheUnitOpensLandsInTheCellClicked) {
  ASSERT_NO_FATAL_FAILURE(OpenTheUnitSlowly());
  const std::string staff = TextMask(kStaffFigure);
  ASSERT_NO_FATAL_FAILURE(Act(TypeIntoTheStaffCell()));
  ASSERT_NO_FATAL_FAILURE(WaitForTheOpening());
  NothingElseShows();
  EXPECT_TRUE(WaitFor([&] { return TextMask(kStaffFigure) != staff; }, 10)) << "86 in 职工人数";
  Shot(std::string("busy_open_figure_") + GetParam().delay + (GetParam().held ? "_held" : ""));
  EXPECT_FALSE(Title().empty()) << "单位名称 took the keys: the title no longer names the unit";
  EXPECT_EQ(SubmittedAndReadBack(), "B6=86;B2=" + text::GbkToUtf8("东方机械有限公司") + ";");
}

// Alt+F, D made while the opening runs: once it is over the 文件 menu opens and its 下载本单位数据
// runs (a download of the unit's data after the opening's own); no D reaches 单位名称, not even
// once a click elsewhere ends its editing.
TEST_P(StartFormBusyTest, AMenuKeyTypedWhileTheUnitOpensRunsItsItem) {
  ASSERT_NO_FATAL_FAILURE(OpenTheUnitSlowly());
  ASSERT_NO_FATAL_FAILURE(Act({"key", "--delay", GetParam().delay, "alt+f", "d"}));
  ASSERT_NO_FATAL_FAILURE(WaitForTheOpening());
  const std::string box = Window("^信息$");
  ASSERT_FALSE(box.empty()) << "下载本单位数据 says how it went";
  Shot(std::string("busy_open_menu_") + GetParam().delay + (GetParam().held ? "_held" : ""));
  ClickBoxButton(box, 0, 1);  // its text has the keys: 确定 by the mouse
  EXPECT_TRUE(Gone("^信息$"));
  NothingElseShows();
  // The opening downloads the unit's data once, the menu's item once more.
  EXPECT_EQ(Requests("downloaddata.jsp"), 2);
  // A D in 单位名称's editor would be stored by the click and name the unit in the title.
  Click(kPhone);
  EXPECT_FALSE(Title().empty()) << "单位名称 took the D: the title no longer names the unit";
}

// The opening over, a download from the 文件 menu's keys that the server refuses after its
// delay, with a click on 职工人数's cell, 86 and Enter made while it waits (read by a stopped
// program only with the server's refusal): the box that tells of the failure never takes them,
// and they wait while it shows, the cell as it was; answered, the click takes the cell and the
// figure goes into it.
TEST_P(StartFormBusyTest, AFigureTypedWhileADownloadFailsWaitsForItsBoxAndLandsInItsCell) {
  ASSERT_NO_FATAL_FAILURE(OpenTheUnitSlowly());
  ASSERT_NO_FATAL_FAILURE(WaitForTheOpening());
  NothingElseShows();
  const std::string staff = TextMask(kStaffFigure);
  server_->SetSwitch("*", "slow=" + std::to_string(GetParam().serverMs));
  server_->SetSwitch("client/downloaddata.jsp", "status=500");
  Keys({"alt+f", "d"});
  const auto downloading = [&] { return Requests("downloaddata.jsp") == 1; };
  ASSERT_TRUE(WaitFor(downloading)) << "the download waits for the server";
  ASSERT_NO_FATAL_FAILURE(Act(TypeIntoTheStaffCell(), downloading, true));
  const std::string box = Window("^(错误|信息|警告)$");
  ASSERT_FALSE(box.empty()) << "the failed download says so";
  EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
  Shot(std::string("busy_failed_download_") + GetParam().delay + (GetParam().held ? "_held" : ""));
  // The page hears of no step into the cell while the box shows; moved off it, the box shows
  // the cell as it was.
  host_->Finished();
  EXPECT_EQ(host_->Output().find("XXB->B6"), std::string::npos) << "the click waits for the box";
  Run({"xdotool", "windowmove", box, std::to_string(origin_.x + 40), std::to_string(origin_.y + kStaff.y + 40)});
  EXPECT_TRUE(WaitFor([&] { return WindowBox(box).y > origin_.y + kStaff.y; }, 10)) << "the box moves";
  EXPECT_TRUE(WaitFor([&] { return TextMask(kStaffFigure) == staff; }, 10)) << "职工人数 changed while the box shows";
  host_->Finished();
  EXPECT_EQ(host_->Output().find("XXB->B6"), std::string::npos) << "the click waits for the box";
  server_->SetSwitch("*", "clear=1");
  server_->SetSwitch("client/downloaddata.jsp", "clear=1");
  ExpectTheFigureOnceTheBoxIsAnswered(box, staff);
}

// The opening over and 职工人数's cell chosen, a download from the 文件 menu's keys that the
// server refuses after its delay, with 86 and Enter typed at once behind the menu's keys (before
// the program has begun the download): they are the person's next steps in the cell, not an
// answer to the box that tells of the failure, which shows only later and stays until it is
// answered; 86 goes into the cell whole, and a submission sends it.
TEST_P(StartFormBusyTest, AFigureTypedAtOnceAfterADownloadThatFailsIsNotTheAnswerToItsBox) {
  ASSERT_NO_FATAL_FAILURE(OpenTheUnitSlowly());
  ASSERT_NO_FATAL_FAILURE(WaitForTheOpening());
  NothingElseShows();
  Click(kStaff);
  const std::string staff = TextMask(kStaffFigure);
  server_->SetSwitch("*", "slow=" + std::to_string(GetParam().serverMs));
  server_->SetSwitch("client/downloaddata.jsp", "status=500");
  ASSERT_NO_FATAL_FAILURE(Act({"key", "--delay", GetParam().delay, "alt+f", "d", "8", "6", "Return"}, [] { return true; }));
  const std::string box = Window("^(错误|信息|警告)$");
  ASSERT_FALSE(box.empty()) << "the failed download says so";
  EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
  Shot(std::string("busy_typed_ahead_failed_download_") + GetParam().delay + (GetParam().held ? "_held" : ""));
  server_->SetSwitch("*", "clear=1");
  server_->SetSwitch("client/downloaddata.jsp", "clear=1");
  EXPECT_EQ(Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^(错误|信息|警告)$")}).substr(0, box.size()), box)
      << "the box waits for its answer";
  ExpectTheFigureOnceTheBoxIsAnswered(box, staff);
}

INSTANTIATE_TEST_SUITE_P(Paces, StartFormBusyTest, ::testing::ValuesIn(kPaces), [](const auto& info) {
  return std::to_string(info.param.serverMs) + "ms_delay" + info.param.delay + (info.param.held ? "_held" : "");
});

}  // namespace
}  // namespace tw::testing::start_busy
