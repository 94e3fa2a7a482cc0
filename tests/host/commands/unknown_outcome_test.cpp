// A submission whose upload (the submit job's, on the connection kept from the check before it)
// the report server stored before it ended, without a byte of its reply: the sending again on a
// fresh connection finds no server. The person is told that the
// outcome is unknown, whatever the page's text for a failure, the package stays a back-up copy
// and the figures still count as unsubmitted.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/commands/server_fixture.h"
#include "platform/text/encoding.h"
#include "platform/win/constants.h"

namespace tw::host::testing {
namespace {

class UnknownOutcomeTest : public TaskOnServerTest {
 protected:
  // The server started again so that it stops itself just before its first reply once it began
  // storing an upload; the control logged in to it.
  void StartServerThatStopsBeforeItsReplyToAnUpload() {
    server.reset();
    tw::testing::ServerLaunch launch;
    launch.environment = {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/received/"}, {"TW_PAUSE_ON", "send"}};
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot, launch);
    control->doCommand2("SetServerUrl serverurl=" + server->url());
    control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
  }
  // The control's submission (the given command, 确定 to what it tells) goes to a server that
  // stops with the upload stored and is then ended as a crash ends it. Returns the command's result.
  std::string SubmitToAServerThatEndsBeforeItsReply(const std::string& command) {
    StartServerThatStopsBeforeItsReplyToAnUpload();
    c->NewTransferProtocol = true;
    std::atomic<bool> submitted{false};
    std::thread ending([&] {
      while (!submitted && ServerState() != "T") std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!submitted) kill(server->pid(), SIGKILL);
    });
    boxes.clear();
    answers = {win::IDOK};
    const std::string result = control->doCommand2(command);
    submitted = true;
    ending.join();
    return result;
  }
  // The server started again where it was, on its port, the preloaded library given the
  // environment (none: a plain start); it remembers no login.
  void StartServerAgain(const std::map<std::string, std::string>& preload = {}) {
    const int port = server->port();
    server.reset();
    tw::testing::ServerLaunch launch;
    launch.arguments = {"--test-switches", "--port", std::to_string(port)};
    if (!preload.empty()) {
      launch.environment = preload;
      launch.environment["LD_PRELOAD"] = TW_KILL_AT_CALL;
    }
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot, launch);
  }
  // The server's process state letter ('T' once it stopped itself).
  std::string ServerState() const {
    std::ifstream stat("/proc/" + std::to_string(server->pid()) + "/stat");
    std::string pid, name, letter;
    stat >> pid >> name >> letter;
    return letter;
  }
};

TEST_F(UnknownOutcomeTest, AnUploadStoredByAServerThatThenEndedIsToldItsOutcomeIsUnknown) {
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=5");
  EXPECT_EQ(SubmitToAServerThatEndsBeforeItsReply("SubmitData silent=true;failinfo=上报失败!"), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].starts_with("没有收到服务器的答复，无法确定数据是否已经上报。\r\n")) << text::GbkToUtf8(boxes[0]);
  EXPECT_NE(boxes[0].find("为防止数据丢失，数据已经保存到本地，路径:"), std::string::npos) << text::GbkToUtf8(boxes[0]);
  EXPECT_TRUE(control->needSubmit());
}

// A package whose reply was lost is the person's own, also after a start: her program submitted a
// base, then a package the server stored before it ended. Started again, she opens the unit
// without its data and loads the back-up copy she was told of (built on the base): her
// submission goes without asking about "another person's data".
TEST_F(UnknownOutcomeTest, APackageWhoseReplyWasLostIsHerOwnAfterAStart) {
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=1");
  answers = {2};
  ASSERT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=5");
  SubmitToAServerThatEndsBeforeItsReply("SubmitData silent=true");
  ASSERT_EQ(boxes.size(), 1u);
  const std::string said = "数据已经保存到本地，路径:";
  const size_t at = boxes[0].find(said);
  ASSERT_NE(at, std::string::npos) << text::GbkToUtf8(boxes[0]);
  const std::string copy = boxes[0].substr(at + said.size());

  // The program ends; the server comes back with her package stored.
  c->Workspace()->CloseTask();
  StartServer("2026-12-13");
  auto again = NewControl();
  ASSERT_EQ(LogInAndOpen(*again, "", "InitPlugIn"), "");
  again->doCommand2("LoadDataPackage fn=" + copy);
  ASSERT_EQ(again->doCommand2("GetCellValue rpt=JB;cell=A1"), "5");
  boxes.clear();
  answers = {4};
  EXPECT_EQ(again->doCommand2("SubmitData silent=true;submitReports=*"), "OK");
  EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
  static_cast<TStepCommander*>(again->Commander())->Workspace()->CloseTask();
}

// Her package whose reply was lost is hers only in the program that holds its figures: a program
// started later on the machine, of her account or of another, opens the unit without its data,
// types B1 and submits: it is asked about the server's figures, and 取消 leaves her A1 there.
TEST_F(UnknownOutcomeTest, APackageWhoseReplyWasLostIsNotAnotherProgramsOwn) {
  tw::testing::ReportServerProcess::AddUser(serverRoot, "u2", "s3cret", "Bob");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot, kRoadId, "u2", {"U1", "U2"});
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=91");
  SubmitToAServerThatEndsBeforeItsReply("SubmitData silent=true");
  StartServer("2026-12-13");
  for (const char* account : {"u1", "u2"}) {
    SCOPED_TRACE(account);
    auto later = NewControl();
    ASSERT_EQ(LogInAndOpen(*later, "", "InitPlugIn", account), "");
    later->doCommand2("SetCellValue rpt=JB;cell=B1;value=7");
    boxes.clear();
    answers = {4};
    later->doCommand2("SubmitData silent=true");
    // The question (the choice box), and nothing sent.
    EXPECT_EQ(boxes.size(), 1u);
    auto reader = NewControl();
    ASSERT_EQ(LogInAndOpen(*reader, ";loaddata=true"), "");
    EXPECT_EQ(reader->doCommand2("GetCellValue rpt=JB;cell=A1"), "91");
    EXPECT_EQ(reader->doCommand2("GetCellValue rpt=JB;cell=B1"), "");
    for (auto* on : {later.get(), reader.get()}) static_cast<TStepCommander*>(on->Commander())->Workspace()->CloseTask();
  }
}

// The server's disk goes bad while it stores an upload, from the flush of its index's log at the
// commit (which may stand at a start and cannot be written over) or from the flush of the
// receipts' folder before it (the package under its name cannot be removed again): either way a
// start serves the package, so the server answers that it cannot tell whether it saved it. By
// the submit job or the upload page, the person reads that the outcome is unknown (whatever the
// page's text for a failure), the copy stays, and once the server is back her next submission
// takes its package as hers.
TEST_F(UnknownOutcomeTest, AnUploadTheServerMayHaveSavedIsToldItsOutcomeIsUnknown) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  struct Road {
    const char* name;
    const char* params;   // added to the submission's
    const char* flushed;  // the end of the path of the flush from which the disk fails
  };
  const Road roads[] = {{"the submit job, the index's log", "", "/index.db-wal"},
                        {"the upload page, the index's log", ";url=client/uploaddata.jsp", "/index.db-wal"},
                        {"the submit job, the receipts' folder", "", "/receipts"}};
  c->NewTransferProtocol = true;
  int value = 10;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    // The calls of a submission, counted from the package's first write into received/.
    const std::string log = root() + "/calls-" + std::to_string(value) + ".txt";
    StartServerAgain({{"TW_KILL_ARM", "/received/"}, {"TW_KILL_SYNC", "1"}, {"TW_KILL_LOG", log}});
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(++value));
    answers = {win::IDOK};
    ASSERT_EQ(control->doCommand2(std::string("SubmitData silent=true") + road.params), "OK");
    server->Stop();
    int failFrom = 0;
    std::ifstream calls(log);
    for (std::string line; !failFrom && std::getline(calls, line);) {
      std::istringstream fields(line);
      int n = 0;
      std::string what, path;
      fields >> n >> what >> path;
      if (what == "fsync" && path.ends_with(road.flushed)) failFrom = n;
    }
    ASSERT_GT(failFrom, 0) << log;

    // The packages under their names, which a start indexes.
    const auto received = [&] {
      size_t n = 0;
      for (const auto& entry : std::filesystem::directory_iterator(serverRoot + "/received"))
        n += !entry.path().filename().string().starts_with(".");
      return n;
    };
    const size_t before = received();
    StartServerAgain({{"TW_KILL_ARM", "/received/"}, {"TW_KILL_SYNC", "1"}, {"TW_FAIL_FROM", std::to_string(failFrom)}});
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(++value));
    boxes.clear();
    answers = {win::IDOK};
    EXPECT_EQ(control->doCommand2(std::string("SubmitData silent=true;failinfo=上报失败!") + road.params), "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("数据已经发送到服务器，但无法确定服务器是否已保存数据。\r\n")) << text::GbkToUtf8(boxes[0]);
    EXPECT_NE(boxes[0].find("无法确定数据是否已经保存"), std::string::npos) << text::GbkToUtf8(boxes[0]);
    EXPECT_NE(boxes[0].find("为防止数据丢失，数据已经保存到本地，路径:"), std::string::npos) << text::GbkToUtf8(boxes[0]);
    EXPECT_TRUE(control->needSubmit());
    kill(server->pid(), SIGKILL);
    EXPECT_EQ(received(), before + 1);

    // Back on a sound disk, the server serves her package: it is hers.
    StartServerAgain();
    boxes.clear();
    answers = {win::IDOK};
    EXPECT_EQ(control->doCommand2(std::string("SubmitData silent=true") + road.params), "OK");
    EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
  }
}

}  // namespace
}  // namespace tw::host::testing
