// Waits that meet: the real host program on a private X server against the loopback report
// server, by keys and mouse. A stop of the download made while the server holds one of the packing job's
// polls ends the download with that one stop, however long the server goes on holding.
// Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/encoding.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::wait_roads {
namespace {

constexpr const char* kJobPath = "client/downloaddata.do";

class DesktopWaitRoadsTest : public DesktopRoadTest {
 protected:
  void TearDown() override {
    // Whatever the test left held goes on, so that the program and the server end.
    if (server_) server_->SetSwitch(kJobPath, "clear=1");
    DesktopRoadTest::TearDown();
  }
};


class DesktopHeldPollStopTest : public DesktopWaitRoadsTest, public ::testing::WithParamInterface<StopKey> {};

INSTANTIATE_TEST_SUITE_P(Roads, DesktopHeldPollStopTest,
                         ::testing::ValuesIn(StopKeys()), StopKeyName);

// The page downloads by the server's job. She picks 文件 → 报表期 → 2024年11月; the packing job
// answers that it is at work, and then the server holds its next poll: the wait for the server
// shows with its 取消. She stops it once: the poll is dropped and the download ends as stopped,
// told in the 信息 box while the server still holds what it was sent; released, the server hears
// that she stopped its job.
TEST_P(DesktopHeldPollStopTest, OneStopEndsTheDownloadWhileTheServerHoldsAPoll) {
  startAfter_ = "SetServerProperty newUploadAndDownload=true\n";
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
  server_->SetSwitch(kJobPath, "submit=PROCESSING");
  const size_t logged = server_->Log().size();
  Keys({"alt+f", "r", "1"});
  ASSERT_FALSE(Window("^正在下载数据").empty()) << "the download's wait shows";
  server_->SetSwitch(kJobPath, "hold=true");
  ASSERT_TRUE(Shows("^请稍等", 10)) << "the wait for the held poll shows";
  Shot(std::string("download_poll_held_") + GetParam().name);
  StopWork(GetParam(), Window("^请稍等"));
  const bool told = Shows("^信息$", 10);
  Shot(std::string("download_poll_held_stopped_") + GetParam().name);
  EXPECT_TRUE(told) << "her one stop ends the download while the server holds";
  if (!told) Keys({"Escape"});  // the wait that followed her stop
  ASSERT_TRUE(Shows("^信息$", 10));
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
  server_->SetSwitch(kJobPath, "hold=false");
  EXPECT_TRUE(WaitFor([&] { return server_->Log().find("stopped the packing job", logged) != std::string::npos; }, 10))
      << server_->Log().substr(logged);
  EXPECT_TRUE(NoWorkWindowWithin(10));
  EXPECT_FALSE(Window("^企业月报 - 2024年11月").empty()) << "no unit open";
}

}  // namespace
}  // namespace tw::testing::wait_roads
