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
// task, a port) and logs in with the start form: the task the server lists opens.
TEST_F(StartFormDesktopTest, TheReferencesCommandsPublishATaskTheClientOpens) {
  const std::string fresh = root() + "/tw-server";
  using tw::testing::ReportServerProcess;
  auto added = ReportServerProcess::Run({"--root", fresh, "--add-user", "u1", "--password", "-", "--name", "Alice"}, "s3cret\n");
  ASSERT_EQ(added.exitCode, 0) << added.err;
  added = ReportServerProcess::Run({"--root", fresh, "--add-task", std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  ReportServerProcess server(fresh, std::vector<std::string>{});
  setenv("TALLYWEIR_ROOT", (root() + "/client").c_str(), 1);
  host_ = std::make_unique<tw::testing::XProgram>(
      std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--start", "server=" + server.url() + ";account=u1;bbq=202412--"},
      display_.Display());
  ASSERT_FALSE(display_.Window("^登录报表服务器$").empty()) << (host_->Finished() ? host_->Output() : "still running");
  display_.Type("s3cret");
  display_.Keys({"Return"});
  // The server lists no units for the account: the unit's code is typed.
  ASSERT_FALSE(display_.Window("单位和报表期").empty()) << (host_->Finished() ? host_->Output() : "still running");
  display_.Type("U1");
  display_.Keys({"Return"});
  EXPECT_FALSE(display_.Window("^企业月报 - .*U1.* - 2024年12月").empty())
      << (host_->Finished() ? host_->Output() : "still running");
  EXPECT_FALSE(host_->Finished()) << host_->Output();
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
