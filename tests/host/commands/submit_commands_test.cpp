// SubmitData over the road task against the loopback report server: the package the server
// receives carries the typed values back, a failed upload keeps a back-up copy and every list
// of what is still to send, "tofile" writes the package where asked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/file_funcs.h"
#include "core/key_value.h"
#include "core/plugin_folder.h"
#include "core/work_folders.h"
#include "host/commands/merge_server_data.h"
#include "host/commands/server_fixture.h"
#include "model/api/task_interfaces.h"
#include "model/task/task.h"
#include "platform/text/encoding.h"
#include "platform/win/constants.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/data_package_format.h"
#include "server/packages/data_package_loader.h"
#include "server/rp_server.h"
#include "output/tools/combine_data_form.h"
#include "support/pair_forms.h"
#include "support/disk_stand_in.h"
#include "support/small_disk.h"

namespace tw::host::testing {
namespace {

namespace fs = std::filesystem;

class SubmitDataTest : public TaskOnServerTest {
 protected:
  // The packages the server received, oldest first.
  std::vector<std::string> Received() const {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(serverRoot + "/received", ignored)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
      return std::stoi(fs::path(a).filename().string()) < std::stoi(fs::path(b).filename().string());
    });
    return files;
  }
  // Loads a package file into the open task.
  void LoadPackage(const std::string& file) {
    server::TRpLoadDataPackage loader;
    loader.Task = c->Task()->GetITask(false);
    loader.LoadFromFile(file);
    c->Task()->SelectBbh("202405--", "U1", "0");
  }
  // The server holds the unit's data (A1). Control A opens the unit, B loads it, fills B1 and
  // submits; then A fills D1 and submits. A is asked (it never saw B's data), merges, and
  // submits; a third control finds every value. A that opened the unit without its data is told
  // that its merge has no base, none of the server's ever seen, before the form.
  void SubmitsOverAnotherOnesSubmission(const std::string& startUp, const std::string& extra) {
    const bool baseKnown = extra.find("loaddata=true") != std::string::npos;
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=1");
    ASSERT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
    std::unique_ptr<TVostrelPlugin> a = NewControl(), b = NewControl(), third = NewControl();
    auto* first = static_cast<TStepCommander*>(a->Commander());
    ASSERT_EQ(LogInAndOpen(*a, extra, startUp), "");
    ASSERT_EQ(LogInAndOpen(*b, ";loaddata=true"), "");
    b->doCommand2("SetCellValue rpt=JB;cell=B1;value=4");
    ASSERT_EQ(b->doCommand2("SubmitData silent=true"), "OK");

    a->doCommand2("SetCellValue rpt=JB;cell=D1;value=x5");
    boxes.clear();
    answers = {1, win::IDOK};  // 合并, then OK in the merge form
    if (!baseKnown) answers = {1, win::IDOK, win::IDOK};
    EXPECT_EQ(a->doCommand2("SubmitData silent=true"), "");
    ASSERT_EQ(boxes.size(), baseKnown ? 2u : 3u);
    if (!baseKnown) {
      EXPECT_EQ(boxes[1], kNoMergeBase);
    }
    EXPECT_EQ(boxes.back(), output::kCombineTemplate);
    EXPECT_EQ(Value("B1", first), "4");
    boxes.clear();
    EXPECT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
    EXPECT_TRUE(boxes.empty());

    auto* reader = static_cast<TStepCommander*>(third->Commander());
    ASSERT_EQ(LogInAndOpen(*third, ";loaddata=true"), "");
    EXPECT_EQ(Value("A1", reader), "1");
    EXPECT_EQ(Value("B1", reader), "4");
    EXPECT_EQ(Value("D1", reader), "x5");
    for (TVostrelPlugin* control : {a.get(), b.get(), third.get()})
      static_cast<TStepCommander*>(control->Commander())->Workspace()->CloseTask();
  }
  bool HasBox(const std::string& start) const {
    return std::any_of(boxes.begin(), boxes.end(), [&](const std::string& b) { return b.starts_with(start); });
  }
};

using SubmitDataFormsTest = tw::testing::BothPairForms<SubmitDataTest>;
INSTANTIATE_TEST_SUITE_P(PairForms, SubmitDataFormsTest, tw::testing::kPairForms, tw::testing::PairFormName);

TEST_P(SubmitDataFormsTest, TheServerReceivesTheTypedValuesAndTheListsOfWhatToSendEmpty) {
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=10");
  control->doCommand2("SetCellValue rpt=JB;cell=B1;value=30");
  ASSERT_EQ(Value("A1"), "10");
  EXPECT_FALSE(c->NeedSubmit.empty());
  const size_t before = Received().size();

  // The new protocol sends the package in parts above the server's part limit.
  c->NewTransferProtocol = true;
  server->SetSwitch("client/uploaddata.do", "partlimit=100");
  EXPECT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
  std::vector<std::string> received = Received();
  ASSERT_EQ(received.size(), before + 1);
  EXPECT_TRUE(received.back().ends_with("}.NDT")) << received.back();  // joined from parts
  EXPECT_TRUE(c->NeedSubmit.empty());
  EXPECT_FALSE(c->Changed);
  EXPECT_EQ(c->SubmitTag, "0");

  // Nothing changed since: the question comes, and No sends nothing.
  answers = {win::IDNO};
  EXPECT_EQ(control->doCommand2("SubmitData"), "");
  EXPECT_TRUE(HasBox("您没有修改任何数据，确实需要【上报】吗？"));
  EXPECT_EQ(Received().size(), before + 1);

  // The received package puts the submitted values back over later local edits.
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=99");
  ASSERT_EQ(Value("A1"), "99");
  LoadPackage(text::Utf8ToGbk(received.back()));
  EXPECT_EQ(Value("A1"), "10");
  EXPECT_EQ(Value("B1"), "30");

  // The old protocol posts the package whole to the path "url" names.
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=12");
  EXPECT_EQ(control->doCommand2("SubmitData silent=true;url=client/uploaddata.jsp"), "OK");
  ASSERT_EQ(Received().size(), before + 2);
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=99");
  LoadPackage(text::Utf8ToGbk(Received().back()));
  EXPECT_EQ(Value("A1"), "12");
}

// Two controls on unit U1 against the report server. The second loads the unit's data; the
// first submits meanwhile. The second's submission then asks, and loses nothing whatever the
// answer: 取消 sends nothing, 合并 takes the server's values where the second has none and sends
// nothing (its next submission, of the merged data, goes without asking), 上报 sends while the
// first's package stays on the server.
TEST_F(SubmitDataTest, DataSubmittedMeanwhileRaisesTheMergeChoice) {
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=1");
  ASSERT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  std::unique_ptr<TVostrelPlugin> second = NewControl();
  auto* other = static_cast<TStepCommander*>(second->Commander());
  ASSERT_EQ(LogInAndOpen(*second, ";loaddata=true"), "");
  ASSERT_EQ(Value("A1", other), "1");

  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=10");
  control->doCommand2("SetCellValue rpt=JB;cell=B1;value=30");
  ASSERT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  const size_t before = Received().size();
  const std::string firsts = Received().back();

  second->doCommand2("SetCellValue rpt=JB;cell=A1;value=");
  second->doCommand2("SetCellValue rpt=JB;cell=B1;value=7");
  boxes.clear();
  answers = {4};  // 取消
  EXPECT_EQ(second->doCommand2("SubmitData silent=true"), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Received().size(), before);
  EXPECT_EQ(Value("A1", other), "");
  EXPECT_EQ(Value("B1", other), "7");

  boxes.clear();
  answers = {1, win::IDOK};  // 合并, then OK in the merge form
  EXPECT_EQ(second->doCommand2("SubmitData silent=true"), "");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], output::kCombineTemplate);
  EXPECT_EQ(Received().size(), before);
  EXPECT_EQ(Value("A1", other), "10");  // empty here: the server's value ticked
  EXPECT_EQ(Value("B1", other), "7");   // both filled: kept
  boxes.clear();
  EXPECT_EQ(second->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(Received().size(), before + 1);

  // The first submits again: it never saw the second's data, is asked too, and 上报 sends. The
  // second's next submission asks, and 上报 sends.
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=11");
  boxes.clear();
  answers = {2};  // 上报
  ASSERT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_EQ(boxes.size(), 1u);
  second->doCommand2("SetCellValue rpt=JB;cell=B1;value=8");
  boxes.clear();
  answers = {2};  // 上报
  EXPECT_EQ(second->doCommand2("SubmitData silent=true"), "OK");
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(Received().size(), before + 3);
  EXPECT_TRUE(fs::exists(firsts));  // every submission stays on the server
  // The server now holds the merged data with this control's last change.
  ASSERT_EQ(second->doCommand2("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_EQ(Value("A1", other), "10");
  EXPECT_EQ(Value("B1", other), "8");
  other->Workspace()->CloseTask();
}

// With the server gone the box says in the system's language what failed, then what the network
// library said, and where the package waits on this machine's disk.
TEST_F(SubmitDataTest, WithTheServerDownTheErrorSaysWhatFailedAndWhereThePackageIs) {
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=10");
  server->Stop();
  boxes.clear();
  boxFlags.clear();
  answers = {win::IDOK};
  EXPECT_EQ(control->doCommand2("SubmitData silent=true"), "");
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& box = boxes[0];
  EXPECT_TRUE(box.starts_with("无法与服务器建立连接。\r\n（")) << text::GbkToUtf8(box);
  EXPECT_NE(box.find("127.0.0.1"), std::string::npos) << text::GbkToUtf8(box);
  EXPECT_EQ(box.find("C:\\"), std::string::npos) << text::GbkToUtf8(box);
  EXPECT_NE(box.find("路径:" + text::Utf8ToGbk(text::RootFolder()) + "/"), std::string::npos) << text::GbkToUtf8(box);
  EXPECT_EQ(boxFlags[0] & 0xF0u, win::MB_ICONERROR);  // the error icon, not the information one
}

// Opened as the demo page opens it (no "loaddata"): none of the server's data were seen.
TEST_F(SubmitDataTest, AUnitOpenedWithoutItsDataAsksAboutDataSubmittedMeanwhile) {
  SubmitsOverAnotherOnesSubmission("InitPlugIn", "");
}

// The open time after a load is the server's, never this computer's clock.
TEST_F(SubmitDataTest, AClockAheadOfTheServersStillFindsDataSubmittedMeanwhile) {
  core::FixedClock ahead(core::Now() + 1.0 / 24);
  core::ScopedClock pinned(ahead);
  SubmitsOverAnotherOnesSubmission("InitUser", ";loaddata=true");
}

// The server in one time zone, its clients in another: the open time is the server's own text
// both ways, so a client ahead of the server's zone and one behind it are both asked about data
// submitted meanwhile.
struct Zones {
  const char* server;
  const char* client;
  const char* name;
};

class SubmitInOtherZonesTest : public SubmitDataTest, public ::testing::WithParamInterface<Zones> {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    previousZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", GetParam().client, 1);
    tzset();
    SubmitDataTest::SetUp();
  }
  void TearDown() override {
    SubmitDataTest::TearDown();
    if (previousZone_) setenv("TZ", previousZone_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::string ServerZone() override { return GetParam().server; }

 private:
  std::optional<std::string> previousZone_;
};

INSTANTIATE_TEST_SUITE_P(Zones, SubmitInOtherZonesTest,
                         ::testing::Values(Zones{"UTC", "Asia/Shanghai", "ClientAhead"},
                                           Zones{"Asia/Shanghai", "UTC", "ClientBehind"},
                                           Zones{"UTC", "America/New_York", "ClientBehindUtc"}),
                         [](const ::testing::TestParamInfo<Zones>& info) { return std::string(info.param.name); });

TEST_P(SubmitInOtherZonesTest, AClientOpenedWithItsDataIsAskedAboutDataSubmittedMeanwhile) {
  SubmitsOverAnotherOnesSubmission("InitUser", ";loaddata=true");
}

// Whether a submission replaces the server's data is decided by the package the server stored,
// never by a clock or a text inside a package: in each case control A opened the unit with the
// server's data and submitted, something happened to the clocks or the server, B opened the unit with its data and
// submitted; A, which never saw B's data, is asked, and cancelled leaves B's data on the server.
class SubmitJudgedByStoredDataTest : public SubmitDataTest {
 protected:
  std::string ServerZone() override { return zone; }
  // extra: more start-up parameters of A and B; afterA: what happens after A's submission,
  // afterB: after B's.
  void AskedAboutTheOthersSubmission(const std::string& extra, const std::function<void()>& afterA,
                                     const std::function<void()>& afterB = [] {}) {
    if (Received().empty()) {
      control->doCommand2("SetCellValue rpt=JB;cell=C1;value=3");
      boxes.clear();
      ASSERT_EQ(control->doCommand2("SubmitData silent=true"), "OK") << (boxes.empty() ? "" : text::GbkToUtf8(boxes[0]));
    }
    std::unique_ptr<TVostrelPlugin> a = NewControl(), b = NewControl(), reader = NewControl();
    ASSERT_EQ(LogInAndOpen(*a, ";loaddata=true" + extra), "");
    a->doCommand2("SetCellValue rpt=JB;cell=A1;value=1");
    ASSERT_EQ(a->doCommand2("SubmitData silent=true"), "OK");
    afterA();
    ASSERT_EQ(LogInAndOpen(*b, ";loaddata=true" + extra), "");
    b->doCommand2("SetCellValue rpt=JB;cell=B1;value=4");
    ASSERT_EQ(b->doCommand2("SubmitData silent=true"), "OK");
    afterB();
    // A server started again listens elsewhere and knows no session.
    a->doCommand2("SetServerUrl serverurl=" + server->url());
    a->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
    const size_t held = Received().size();
    a->doCommand2("SetCellValue rpt=JB;cell=D1;value=x5");
    boxes.clear();
    answers = {4};  // 取消
    EXPECT_EQ(a->doCommand2("SubmitData silent=true"), "");
    // The one box is the merge question (the choice box's template), no error.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "8809") << text::GbkToUtf8(boxes[0]);
    EXPECT_EQ(Received().size(), held);
    // The submissions went the way asked for: by the submit job, whose reply tells a time.
    if (extra.find("newUploadAndDownload=true") != std::string::npos) {
      EXPECT_NE(server->Log().find("/client/uploaddata.do"), std::string::npos);
    }
    auto* seen = static_cast<TStepCommander*>(reader->Commander());
    ASSERT_EQ(LogInAndOpen(*reader, ";loaddata=true"), "");
    EXPECT_EQ(Value("B1", seen), "4");
    EXPECT_EQ(Value("D1", seen), "");
    for (TVostrelPlugin* control : {a.get(), b.get(), reader.get()})
      static_cast<TStepCommander*>(control->Commander())->Workspace()->CloseTask();
  }
  // The server started again (in the time zone given), the fixture's control logged in there.
  void Restart(const std::string& timeZone) {
    zone = timeZone;
    StartServer("2026-12-13");
    control->doCommand2("SetServerUrl serverurl=" + server->url());
    control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
  }
  // Sets the server's clock to the second when (seconds since 1970, UTC).
  void SetServerClock(long long when) { server->SetSwitch("*", "clock=" + std::to_string(when)); }
  // The package of the unit's data as this control makes it, its unit line carrying a submission
  // date far ahead, stored on the server as an older client sends it.
  void StoreAPackageDatedAhead() {
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=1");
    ASSERT_EQ(control->doCommand2("SubmitData tofile=true;fndir=c:\\planted;needzip=false;silent=true"), "OK");
    const std::string file = "c:\\planted\\" + kRoadId + "\\202405--_U1_0.NDT";
    std::string package = core::file2str(file);
    const size_t user = package.find("<user ");
    ASSERT_NE(user, std::string::npos);
    package.insert(user + 6, "date=\"2999-12-31 23:59:59\" ");
    core::str2file(package, file);
    c->Server().UploadData(kRoadId, "", "plugin", "submited", file, "");
  }
  std::string zone;
};

TEST_F(SubmitJudgedByStoredDataTest, APackageDatedAheadDoesNotHideLaterData) {
  StoreAPackageDatedAhead();
  AskedAboutTheOthersSubmission("", [] {});
}

TEST_F(SubmitJudgedByStoredDataTest, TheServersClockSteppedBackDoesNotHideLaterData) {
  AskedAboutTheOthersSubmission(";newUploadAndDownload=true",
                                [&] { SetServerClock(static_cast<long long>(std::time(nullptr)) - 3600); });
}

TEST_F(SubmitJudgedByStoredDataTest, ARestartInAnotherZoneDoesNotHideLaterData) {
  Restart("Asia/Shanghai");
  AskedAboutTheOthersSubmission(";newUploadAndDownload=true", [&] { Restart("UTC"); });
}

// America/New_York: A submits at 01:50 summer time, B at 01:20 winter time half an hour later.
// The packages go up in parts, joined on the server.
TEST_F(SubmitJudgedByStoredDataTest, TheAutumnClockChangeDoesNotHideLaterData) {
  Restart("America/New_York");
  server->SetSwitch("client/uploaddata.do", "partlimit=512");
  SetServerClock(1793512200);  // 2026-11-01 05:50 UTC
  AskedAboutTheOthersSubmission(";newUploadAndDownload=true", [&] { SetServerClock(1793514000); });
  EXPECT_NE(server->Log().find("/client/uploadfile.do"), std::string::npos);
}

TEST_F(SubmitJudgedByStoredDataTest, ALostIndexDoesNotHideTheUnitsData) {
  AskedAboutTheOthersSubmission("", [] {}, [&] {
    server.reset();
    fs::remove(serverRoot + "/index.db");
    Restart("");
  });
}

// The server stores a package but its answer is cut on the way back: the submission fails and
// keeps its back-up copy; the retry is not asked about the control's own package, and the
// server takes it.
TEST_F(SubmitDataTest, APackageStoredBehindACutAnswerIsTheControlsOwnOnTheRetry) {
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=1");
  ASSERT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=2");
  const size_t before = Received().size();
  server->SetSwitch("client/uploaddata.jsp", "malformed=cut");
  boxes.clear();
  answers = {win::IDOK};
  EXPECT_EQ(control->doCommand2("SubmitData silent=true"), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("为防止数据丢失，数据已经保存到本地，路径:"), std::string::npos) << text::GbkToUtf8(boxes[0]);
  ASSERT_EQ(Received().size(), before + 1);  // stored all the same

  server->SetSwitch("client/uploaddata.jsp", "clear=1");
  boxes.clear();
  answers = {4};  // 取消, should the merge question come
  EXPECT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
  EXPECT_GE(Received().size(), before + 1);
  std::unique_ptr<TVostrelPlugin> reader = NewControl();
  ASSERT_EQ(LogInAndOpen(*reader, ";loaddata=true"), "");
  EXPECT_EQ(Value("A1", static_cast<TStepCommander*>(reader->Commander())), "2");
  static_cast<TStepCommander*>(reader->Commander())->Workspace()->CloseTask();
}

// The server takes the package, and the reply that would say so is lost, on the fresh connection
// it was sent again on too: the person is told the outcome is unknown, whatever the page's text for
// a failure, the package stays a back-up copy and nothing counts as submitted; the next
// submission is not asked about the control's own package. A reply of the submit job lost once
// the server took the package is settled by asking the server, which holds it.
TEST_F(SubmitDataTest, AnUploadWhoseReplyIsLostIsToldItsOutcomeIsUnknown) {
  struct Case {
    const char* name;
    bool newProtocol;
    std::string command, path, drop;
    bool asked;  // the server, asked afterwards, tells that it holds the package
  };
  // Each is lost on its kept-alive connection, sent again on a fresh one and lost there too.
  const Case cases[] = {
      {"the single upload", false, ";url=client/uploaddata.jsp", "client/uploaddata.jsp", "drop=2", false},
      {"the submit job's upload", true, "", "client/uploaddata.do", "drop=2&dropact=upload", false},
      {"the submit job's end", true, "", "client/uploaddata.do", "drop=2&dropact=query", true},
  };
  const std::string unknown = "没有收到服务器的答复，无法确定数据是否已经上报。\r\n";
  int value = 20;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c->NewTransferProtocol = k.newProtocol;
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(++value));
    c->Workspace()->PostChanges(false, false);
    const TCommandTextSet needSubmit = c->NeedSubmit;
    const size_t before = Received().size();
    server->SetSwitch(k.path, k.drop);
    boxes.clear();
    answers = {win::IDOK};
    EXPECT_EQ(control->doCommand2("SubmitData silent=true;failinfo=上报失败!" + k.command), k.asked ? "OK" : "");
    server->SetSwitch(k.path, "clear=1");
    EXPECT_EQ(Received().size(), before + 1);  // the server holds it
    if (k.asked) {
      // The job's end lost after the server took the package: the server, asked, holds it.
      EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
      EXPECT_FALSE(c->Changed);
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with(unknown)) << text::GbkToUtf8(boxes[0]);
    EXPECT_NE(boxes[0].find("为防止数据丢失，数据已经保存到本地，路径:"), std::string::npos) << text::GbkToUtf8(boxes[0]);
    // Still to send (with the information table the submission adds).
    EXPECT_TRUE(std::includes(c->NeedSubmit.begin(), c->NeedSubmit.end(), needSubmit.begin(), needSubmit.end(),
                              c->NeedSubmit.key_comp()));
    EXPECT_TRUE(c->Changed);

    boxes.clear();
    answers = {4};  // 取消, should the merge question come
    EXPECT_EQ(control->doCommand2("SubmitData silent=true" + k.command), "OK");
    EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
  }
}

// U1's upload is stored and its reply lost; then another submission fails before U1 goes again:
// another unit's (U3, refused by the server), or U1's own next one (refused). U1's next
// submission is not asked about the control's own stored package, and the server takes it.
TEST_F(SubmitDataTest, AStoredPackageWhoseReplyWasLostStaysTheControlsOwnAcrossOtherFailures) {
  const std::string url = ";url=client/uploaddata.jsp";
  const auto refused = [&] {
    server->SetSwitch("client/uploaddata.jsp", "status=500");
    answers = {win::IDOK};
    EXPECT_EQ(control->doCommand2("SubmitData silent=true" + url), "");
    server->SetSwitch("client/uploaddata.jsp", "clear=1");
  };
  const struct {
    const char* name;
    std::function<void()> between;
  } cases[] = {
      {"another unit's submission refused",
       [&] {
         control->doCommand2("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
         control->doCommand2("SetCellValue rpt=JB;cell=A1;value=33");
         refused();
         PickInTree("U1");
       }},
      {"the unit's own next submission refused",
       [&] {
         control->doCommand2("SetCellValue rpt=JB;cell=A1;value=21");
         refused();
       }},
  };
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=1");
  ASSERT_EQ(control->doCommand2("SubmitData silent=true" + url), "OK");
  int figure = 10;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(++figure));
    const size_t before = Received().size();
    server->SetSwitch("client/uploaddata.jsp", "drop=2");
    answers = {win::IDOK};
    EXPECT_EQ(control->doCommand2("SubmitData silent=true" + url), "");
    server->SetSwitch("client/uploaddata.jsp", "clear=1");
    ASSERT_EQ(Received().size(), before + 1);  // stored, its reply lost
    k.between();
    ASSERT_EQ(c->Task()->CurrentBbh.id, "U1");

    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=22");
    boxes.clear();
    answers = {4};  // 取消, should the merge question come
    EXPECT_EQ(control->doCommand2("SubmitData silent=true" + url), "OK");
    EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
    std::unique_ptr<TVostrelPlugin> reader = NewControl();
    ASSERT_EQ(LogInAndOpen(*reader, ";loaddata=true"), "");
    EXPECT_EQ(Value("A1", static_cast<TStepCommander*>(reader->Commander())), "22");
    static_cast<TStepCommander*>(reader->Commander())->Workspace()->CloseTask();
  }
}

// The concurrent-change check names the unit in a command text: a unit id holding ";fn=" stays
// the unit id and never names the file that the download replaces.
TEST_F(SubmitDataTest, AUnitIdNeverAddsAParameterToTheCheck) {
  core::str2file("keep", "c:\\victim.txt");
  control->doCommand2("AddBbh bbq=202405--;userid=\"U9;fn=c:\\victim.txt\";btype=0;username=x;upid=");
  ASSERT_EQ(c->Task()->CurrentBbh.id, "U9;fn=c:\\victim.txt");
  // Loading the unit's data sets the time the check compares with.
  ASSERT_EQ(control->doCommand2("loadData bbq=202405--;userid=\"U9;fn=c:\\victim.txt\";btype=0"), "");
  ASSERT_FALSE(c->OpenTime.empty());
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=5");
  control->doCommand2("SubmitData silent=true");
  EXPECT_EQ(core::file2str("c:\\victim.txt"), "keep");
}

struct FailCase {
  const char* name;
  bool newProtocol;
  std::string path, uploadSwitch, message;
};

TEST_F(SubmitDataTest, AFailedUploadKeepsABackUpCopyAndEverythingStillToSend) {
  const FailCase cases[] = {
      {"the single upload fails", false, "client/uploaddata.jsp", "status=500", ""},
      {"the submit job ends in EXCEPTION", true, "client/uploaddata.do", "partlimit=100&submit=EXCEPTION", "数据上报异常终止，请查看详情！\r\n"},
  };
  const std::string marker = "为防止数据丢失，数据已经保存到本地，路径:";
  for (const FailCase& k : cases) {
    SCOPED_TRACE(k.name);
    c->NewTransferProtocol = k.newProtocol;
    for (const char* path : {"client/uploaddata.do", "client/uploaddata.jsp"}) server->SetSwitch(path, "clear=1");
    server->SetSwitch(k.path, k.uploadSwitch);
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=10");
    c->Workspace()->PostChanges(false, false);
    const TCommandTextSet needSubmit = c->NeedSubmit;
    const std::vector<std::string> changed = c->Workspace()->GetChangedReports();
    ASSERT_TRUE(c->Changed);
    boxes.clear();
    answers = {win::IDOK};

    EXPECT_EQ(control->doCommand2("SubmitData silent=true"), "");
    EXPECT_EQ(c->NeedSubmit, needSubmit);
    EXPECT_EQ(c->Workspace()->GetChangedReports(), changed);
    EXPECT_TRUE(c->Changed);
    ASSERT_EQ(boxes.size(), 1u);
    const size_t at = boxes[0].find(marker);
    ASSERT_NE(at, std::string::npos) << text::GbkToUtf8(boxes[0]);
    EXPECT_TRUE(boxes[0].starts_with(k.message)) << text::GbkToUtf8(boxes[0]);
    EXPECT_TRUE(boxFlags.back() & win::MB_ICONERROR);
    // The copy's place as it is on this machine's disk.
    const std::string copy = boxes[0].substr(at + marker.size());
    EXPECT_TRUE(copy.starts_with(text::Utf8ToGbk(text::LocalPath(core::GetPluginFolder() + "upload")) + "/"))
        << text::GbkToUtf8(copy);
    // A copy made in the same second as the case before gets "(2)": it never replaces that one.
    EXPECT_TRUE(copy.ends_with("_U1(一号单位).NDT") || copy.ends_with("_U1(一号单位)(2).NDT")) << text::GbkToUtf8(copy);
    EXPECT_EQ(copy.find(':', copy.rfind('/')), std::string::npos);  // the time has "-" for ":"
    ASSERT_TRUE(vcl::FileExists(copy));

    // The copy holds the unit's data.
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=99");
    LoadPackage(copy);
    EXPECT_EQ(Value("A1"), "10");
  }
}

TEST_F(SubmitDataTest, ToFileWritesThePackageIntoTheGivenFolder) {
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=7");
  const size_t before = Received().size();
  EXPECT_EQ(control->doCommand2("SubmitData tofile=true;fndir=c:\\saved;silent=true"), "OK");
  const std::string file = "c:\\saved\\" + kRoadId + "\\202405--_U1_0.NDT";
  ASSERT_TRUE(vcl::FileExists(file));
  EXPECT_EQ(Received().size(), before);
  EXPECT_FALSE(c->NeedSubmit.empty());  // a saved file is no submission
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=99");
  LoadPackage(file);
  EXPECT_EQ(Value("A1"), "7");
}

// A folder that cannot be made gives way to the temporary work folder, under the root.
TEST_F(SubmitDataTest, ToFileIntoAFolderThatCannotBeMadeWritesIntoTheWorkFolder) {
  core::str2file("a file, no folder", "c:\\blocker");
  EXPECT_EQ(control->doCommand2("SubmitData tofile=true;fndir=c:\\blocker\\saved;silent=true"), "OK");
  EXPECT_TRUE(vcl::FileExists(core::GetBaseWorkFolder() + "tasksdata\\" + kRoadId + "\\202405--_U1_0.NDT"));
}


// The copies of submissions in the upload list's "sending" folder (hidden ones too), as found
// on this machine's disk.
std::vector<std::string> SendingCopies() {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(text::LocalPath(core::GetPluginFolder() + "upload\\sending"), ignored))
    files.push_back(e.path().string());
  return files;
}

// The row of report JB a package file holds (A1 and what follows).
std::string FiguresOfJB(const std::string& file) {
  server::TDataPackageMerger merged;
  merged.Add(core::file2str(file));
  const std::string text = merged.Finish(), mark = "<report name=JB type=basic shtag=0>\r\n";
  const size_t at = text.find(mark);
  return at == std::string::npos ? "" : text.substr(at + mark.size(), text.find("\r\n", at + mark.size()) - at - mark.size());
}

const std::string kKilledMessage = "上次上报数据时程序意外终止，服务器是否收到数据未能确认。";
const std::string kNoCopy = "待上报的数据包无法保存到本地，上报中断时数据可能丢失:\r\n";

// The program's folder on a disk without links, nameless files and renames that refuse to
// replace (a USB stick, a shared drive): the submission keeps its copy all the same. An OK
// leaves nothing in the list, a failed upload names its copy, and a program killed while the
// server holds its upload leaves a copy that the next start names.
// Also where the disk refuses locks too (a network mount): a lock file beside the copy holds it.
class SubmitDataOnDisksTest : public SubmitDataTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Disks, SubmitDataOnDisksTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithoutLinksOrLocks" : "WithoutLinks"; });

TEST_P(SubmitDataOnDisksTest, EverySubmissionKeepsItsCopy) {
  tw::testing::DiskStandIn disk(root());
  disk.noLinks = true;
  disk.noLocks = GetParam();
  const size_t before = Received().size();
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=31");
  EXPECT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  EXPECT_EQ(Received().size(), before + 1);
  EXPECT_TRUE(SendingCopies().empty());
  EXPECT_GT(disk.refused, 0);

  server->SetSwitch("client/uploaddata.jsp", "status=500");
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=32");
  boxes.clear();
  answers = {win::IDOK};
  EXPECT_EQ(control->doCommand2("SubmitData silent=true;url=client/uploaddata.jsp"), "");
  const std::string marker = "为防止数据丢失，数据已经保存到本地，路径:";
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_NE(boxes[0].find(marker), std::string::npos) << text::GbkToUtf8(boxes[0]);
  const std::string kept = boxes[0].substr(boxes[0].find(marker) + marker.size());
  server->SetSwitch("client/uploaddata.jsp", "clear=1");

  // Killed while the server holds the upload.
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=33");
  ASSERT_EQ(Value("A1"), "33");
  server->SetSwitch("client/uploaddata.jsp", "hold=true");
  const pid_t child = fork();
  if (child == 0) {
    // The copy waits a while between the placeholder that took its name and its rename over it,
    // as a program the system does not run for a moment: the placeholder is no copy.
    disk.renameTo = "/upload/sending/";
    disk.beforeRename = [] { usleep(300000); };
    control->doCommand2("SubmitData silent=true;url=client/uploaddata.jsp");
    _exit(0);
  }
  // Listed: the copy has its name in "sending". Not yet while the placeholder that takes the
  // name on this disk has it: the copy is still under its hidden name, and a program killed
  // there has sent nothing and left no copy to name.
  bool listed = false;
  for (int waited = 0; !listed && waited < 30000; waited += 10) {
    for (const std::string& copy : SendingCopies()) {
      const std::string name = fs::path(copy).filename().string();
      std::ifstream in(copy, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      listed = listed || (!name.starts_with(".") && !name.ends_with(".lock") && !bytes.empty() &&
                          !bytes.starts_with("name taken by "));
    }
    if (!listed) usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  server->SetSwitch("client/uploaddata.jsp", "clear=1");
  ASSERT_TRUE(listed);
  boxes.clear();
  std::unique_ptr<TVostrelPlugin> next = NewControl();
  ASSERT_EQ(LogInAndOpen(*next, "", "InitPlugIn"), "");
  static_cast<TStepCommander*>(next->Commander())->Workspace()->CloseTask();
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_TRUE(boxes[0].starts_with(kKilledMessage)) << text::GbkToUtf8(boxes[0]);
  const std::string named = boxes[0].substr(boxes[0].find(marker) + marker.size() + 2);  // after "\r\n"
  EXPECT_TRUE(SendingCopies().empty());
  EXPECT_EQ(FiguresOfJB(kept), "32,,32,,");
  EXPECT_EQ(FiguresOfJB(named), "33,,33,,");
}

// Two programs on a disk without links fail in the same second with one unit: both copies want
// one name, the second program's failure coming between the first's taking the name and its copy
// getting it. Each is told of a copy that holds its own figures.
TEST_F(SubmitDataTest, TwoProgramsFailingInTheSameSecondAreEachToldOfTheirOwnCopy) {
  core::FixedClock second(core::Now());
  core::ScopedClock pinned(second);
  std::unique_ptr<TVostrelPlugin> other = NewControl();
  ASSERT_EQ(LogInAndOpen(*other), "");
  tw::testing::DiskStandIn disk(root());
  disk.noLinks = true;
  server->SetSwitch("client/uploaddata.jsp", "status=500");
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=71");
  other->doCommand2("SetCellValue rpt=JB;cell=A1;value=72");
  // The back-up copies' names begin with the year; the copies in "sending" with their tags.
  disk.renameTo = "/upload/2";
  disk.beforeRename = [&] { other->doCommand2("SubmitData silent=true;url=client/uploaddata.jsp"); };
  boxes.clear();
  answers = {win::IDOK, win::IDOK};
  EXPECT_EQ(control->doCommand2("SubmitData silent=true;url=client/uploaddata.jsp"), "");
  server->SetSwitch("client/uploaddata.jsp", "clear=1");
  EXPECT_FALSE(disk.beforeRename) << "the second program did not come between";
  const std::string marker = "为防止数据丢失，数据已经保存到本地，路径:";
  ASSERT_EQ(boxes.size(), 2u);
  std::vector<std::string> figures;
  for (const std::string& box : boxes) {
    ASSERT_NE(box.find(marker), std::string::npos) << text::GbkToUtf8(box);
    figures.push_back(FiguresOfJB(box.substr(box.find(marker) + marker.size())));
  }
  EXPECT_EQ(figures, (std::vector<std::string>{"72,,72,,", "71,,71,,"}));  // the second's box came first
  static_cast<TStepCommander*>(other->Commander())->Workspace()->CloseTask();
}

// A program killed while the server holds its upload, on a disk without links or locks: its copy
// in "sending" is held by a lock file naming the program. The lock file is judged by its holder:
// one naming a program of another machine holds (that machine may still be sending it); one whose
// process number is in use again by another process (here this one's: a container started again)
// holds nothing, and the start names the copy. What the killed program left half made in the list
// (a hidden half copy, the placeholder that took a name) goes; another machine's stays.
TEST_F(SubmitDataTest, ALockFileIsJudgedByTheHolderItNames) {
  tw::testing::DiskStandIn disk(root());
  disk.noLinks = true;
  disk.noLocks = true;
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=81");
  server->SetSwitch("client/uploaddata.jsp", "hold=true");
  const pid_t child = fork();
  if (child == 0) {
    control->doCommand2("SubmitData silent=true;url=client/uploaddata.jsp");
    _exit(0);
  }
  // Listed: the copy has its name (its lock file was made before it).
  std::string lock;
  for (int waited = 0; lock.empty() && waited < 30000; waited += 10) {
    for (const std::string& copy : SendingCopies())
      if (copy.ends_with(".NDT") && !fs::path(copy).filename().string().starts_with(".")) lock = copy + ".lock";
    if (lock.empty()) usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  server->SetSwitch("client/uploaddata.jsp", "clear=1");
  ASSERT_FALSE(lock.empty());
  // The killed program's tag: "<counter>-<process>-<start>-<machine><boot>-<number space>".
  const std::string tag = core::file2str(text::Utf8ToGbk(lock));
  std::vector<std::string> parts;
  core::SplitToArray(&parts, tag, "-");
  ASSERT_EQ(parts.size(), 5u) << tag;
  const std::string elsewhere =
      parts[0] + "-" + parts[1] + "-" + parts[2] + "-00000000" + parts[3].substr(8) + "-" + parts[4];
  const std::string reused =
      parts[0] + "-" + std::to_string(getpid()) + "-" + parts[2] + "-" + parts[3] + "-" + parts[4];
  const std::string upload = text::LocalPath(core::GetPluginFolder() + "upload");
  const struct {
    std::string name, bytes;
    bool stays;
  } left[] = {
      {".half.NDT." + tag, "half", false},
      {".half(2).NDT." + elsewhere, "half", true},
      {"taken.NDT", "name taken by " + tag, false},
      {"taken(2).NDT", "name taken by " + elsewhere, true},
  };
  for (const auto& k : left) core::str2file(k.bytes, core::GetPluginFolder() + "upload\\" + k.name);

  const auto start = [&] {
    boxes.clear();
    std::unique_ptr<TVostrelPlugin> next = NewControl();
    EXPECT_EQ(LogInAndOpen(*next, "", "InitPlugIn"), "");
    static_cast<TStepCommander*>(next->Commander())->Workspace()->CloseTask();
    return std::any_of(boxes.begin(), boxes.end(), [](const std::string& b) { return b.starts_with(kKilledMessage); });
  };
  core::str2file(elsewhere, text::Utf8ToGbk(lock));
  EXPECT_FALSE(start()) << "taken from a program of another machine";
  EXPECT_EQ(SendingCopies().size(), 2u) << ::testing::PrintToString(SendingCopies());
  for (const auto& k : left) EXPECT_EQ(fs::exists(upload + "/" + k.name), k.stays) << k.name;

  core::str2file(reused, text::Utf8ToGbk(lock));
  EXPECT_TRUE(start()) << "a process number in use again held the copy";
  EXPECT_TRUE(SendingCopies().empty());
}

struct NoRoomCase {
  const char* name;
  std::vector<int> answers;
  std::string result;
  bool sent;
};

// A disk with room for the package but not for its copy: before anything is sent the user hears
// why no copy is kept and chooses; nobody to ask, the submission is refused with the reason.
// Played by the stand-in, and by a small disk where one can be mounted.
TEST_F(SubmitDataTest, ADiskWithoutRoomForTheCopyTellsBeforeAnythingIsSent) {
  const NoRoomCase cases[] = {
      {"nobody answers", {}, "EXCEPTION " + kNoCopy, false},
      {"cancelled", {win::IDNO}, "", false},
      {"sent without a copy", {win::IDYES}, "OK", true},
  };
  const std::string upload = text::LocalPath(core::GetPluginFolder() + "upload");
  for (const bool mounted : {false, true}) {
    SCOPED_TRACE(mounted ? "a small disk" : "the stand-in");
    fs::create_directories(upload);
    std::optional<tw::testing::SmallDisk> small;
    std::optional<tw::testing::DiskStandIn> standIn;
    if (mounted) {
      small.emplace(upload, 0);
      TW_SKIP_WITHOUT_DISK(*small);
      small->Fill();
    } else {
      standIn.emplace(upload);
      standIn->writeError = ENOSPC;
    }
    int round = 0;
    for (const NoRoomCase& k : cases) {
      SCOPED_TRACE(k.name);
      const std::string value = std::to_string((mounted ? 50 : 40) + round++);
      control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + value);
      const size_t before = Received().size();
      boxes.clear();
      answers = k.answers;
      const std::string result = control->doCommand2("SubmitData silent=true");
      EXPECT_TRUE(result.starts_with(k.result)) << text::GbkToUtf8(result);
      ASSERT_FALSE(boxes.empty());
      EXPECT_TRUE(boxes[0].starts_with(kNoCopy)) << text::GbkToUtf8(boxes[0]);
      EXPECT_NE(boxes[0].find("：磁盘空间不足"), std::string::npos) << text::GbkToUtf8(boxes[0]);
      EXPECT_EQ(Received().size(), before + (k.sent ? 1 : 0)) << text::GbkToUtf8(result) << text::GbkToUtf8(boxes.back());
      EXPECT_EQ(c->NeedSubmit.empty(), k.sent);
      EXPECT_EQ(Value("A1"), value);
      if (k.sent) {
        LoadPackage(text::Utf8ToGbk(Received().back()));
        EXPECT_EQ(Value("A1"), value);
      }
    }
  }
}

// The server confirmed the package but its copy cannot be removed from the list (an I/O error,
// and also no rename): the next start does not offer it as unconfirmed, and the list is emptied.
TEST_F(SubmitDataTest, AConfirmedCopyThatCannotBeRemovedIsNeverOfferedAgain) {
  for (const bool renames : {true, false}) {
    SCOPED_TRACE(renames ? "renamed as confirmed" : "emptied");
    {
      tw::testing::DiskStandIn disk(text::LocalPath(core::GetPluginFolder() + "upload"));
      disk.unlinkError = EIO;
      if (!renames) disk.renameError = EIO;
      control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::string(renames ? "51" : "52"));
      EXPECT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
      EXPECT_EQ(SendingCopies().size(), 1u);
    }
    boxes.clear();
    std::unique_ptr<TVostrelPlugin> next = NewControl();
    ASSERT_EQ(LogInAndOpen(*next, "", "InitPlugIn"), "");
    static_cast<TStepCommander*>(next->Commander())->Workspace()->CloseTask();
    for (const std::string& box : boxes) EXPECT_FALSE(box.starts_with(kKilledMessage)) << text::GbkToUtf8(box);
    EXPECT_TRUE(SendingCopies().empty());
  }
}

// Every write fails from the copy on (a disk gone bad): the messages name the disk's failure.
TEST_F(SubmitDataTest, ADiskThatFailsFromTheCopyOnIsNamed) {
  // The unit's data on the server, loaded: the submission checks for data sent meanwhile.
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=60");
  ASSERT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
  ASSERT_EQ(control->doCommand2("loadData bbq=202405--;userid=U1;btype=0"), "");
  ASSERT_FALSE(c->OpenTime.empty());
  c->NewTransferProtocol = true;
  server->SetSwitch("client/uploaddata.do", "partlimit=100");
  for (const std::vector<int>& given : {std::vector<int>{}, std::vector<int>{win::IDYES, win::IDOK}}) {
    SCOPED_TRACE(given.empty() ? "nobody answers" : "sent without a copy");
    tw::testing::DiskStandIn disk(root());
    disk.writeError = EIO;
    disk.failFrom = "/upload/sending";
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=61");
    boxes.clear();
    answers = given;
    const std::string result = control->doCommand2("SubmitData silent=true");
    std::string said = result;
    for (const std::string& box : boxes) said += "\n" + box;
    EXPECT_EQ(said.find("非法数据包格式"), std::string::npos) << text::GbkToUtf8(said);
    EXPECT_NE(said.find("磁盘读写错误"), std::string::npos) << text::GbkToUtf8(said);
    EXPECT_FALSE(c->NeedSubmit.empty()) << text::GbkToUtf8(said);
  }
}

struct DiskCase {
  const char* name;
  bool readOnly;
  std::string reason;
};
const DiskCase kDiskCases[] = {{"a full disk", false, "磁盘空间不足"}, {"a read-only disk", true, "文件夹只读"}};

// The names in a folder given as a local path, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A save onto a full or read-only disk says which file and why, keeps the file saved before and
// leaves no half-written file.
TEST_F(SubmitDataTest, ASaveOnAFullOrReadOnlyDiskSaysWhyAndKeepsTheSavedFile) {
  const std::string file = "c:\\saved\\" + kRoadId + "\\202405--_U1_0.NDT";
  const std::string folder = text::LocalPath("c:\\saved");
  for (const DiskCase& k : kDiskCases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(folder);
    tw::testing::SmallDisk disk(folder, 512);
    TW_SKIP_WITHOUT_DISK(disk);
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=7");
    ASSERT_EQ(control->doCommand2("SubmitData tofile=true;fndir=c:\\saved;silent=true"), "OK");
    const std::string saved = core::file2str(file);
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=8");
    if (k.readOnly) disk.SetReadOnly(true);
    else disk.Fill();
    EXPECT_EQ(control->doCommand2("SubmitData tofile=true;fndir=c:\\saved;silent=true"),
              "EXCEPTION 无法写入文件\"" + text::ShownPath(file) + "\"：" + k.reason);
    EXPECT_EQ(core::file2str(file), saved);
    EXPECT_EQ(NamesIn(text::LocalPath("c:\\saved\\" + kRoadId)), std::vector<std::string>{"202405--_U1_0.NDT"});
  }
}

// A submission whose package cannot be written says which file and why, sends nothing and keeps
// everything still to send; once the disk takes files again the same figures go.
TEST_F(SubmitDataTest, ASubmissionOnAFullOrReadOnlyDiskSaysWhyAndKeepsWhatIsToSend) {
  const std::string drive = root() + "/c";
  for (const DiskCase& k : kDiskCases) {
    SCOPED_TRACE(k.name);
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::string(k.readOnly ? "21" : "20"));
    c->Workspace()->PostChanges(false, false);
    const TCommandTextSet needSubmit = c->NeedSubmit;
    const size_t before = Received().size();
    {
      tw::testing::SmallDisk disk(drive, 4096);
      TW_SKIP_WITHOUT_DISK(disk);
      if (k.readOnly) disk.SetReadOnly(true);
      else disk.Fill();
      boxes.clear();
      const std::string result = control->doCommand2("SubmitData silent=true");
      EXPECT_TRUE(result.starts_with("EXCEPTION 无法")) << text::GbkToUtf8(result);
      EXPECT_NE(result.find("文件\"" + text::Utf8ToGbk(drive) + "/"), std::string::npos) << text::GbkToUtf8(result);
      EXPECT_TRUE(result.ends_with("\"：" + k.reason)) << text::GbkToUtf8(result);
      EXPECT_EQ(Received().size(), before);
      EXPECT_EQ(c->NeedSubmit, needSubmit);
      EXPECT_TRUE(c->Changed);
    }
    EXPECT_EQ(control->doCommand2("SubmitData silent=true"), "OK");
    ASSERT_EQ(Received().size(), before + 1);
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=99");
    LoadPackage(text::Utf8ToGbk(Received().back()));
    EXPECT_EQ(Value("A1"), k.readOnly ? "21" : "20");
  }
}

}  // namespace
}  // namespace tw::host::testing

namespace tw::host::testing {
namespace {

struct GateCase {
  const char* mode;
  std::vector<int> answers;
  std::string result, firstBox;
  bool sent;
};

TEST_F(SubmitDataTest, TheAuditGateRefusesAsksOrLetsThrough) {
  const GateCase cases[] = {
      {"0", {win::IDOK}, "AUDITERR", "数据没有通过审核不能上报!", false},
      {"1", {win::IDNO}, "", "数据没有通过审核,确实需要上报吗？", false},
      {"1", {win::IDYES, win::IDOK}, "OK", "数据没有通过审核,确实需要上报吗？", true},
      {"2", {win::IDOK}, "OK", "成功上报数据!", true},
  };
  int round = 0;
  for (const GateCase& k : cases) {
    SCOPED_TRACE(std::string("mode ") + k.mode + " -> " + k.result);
    c->Task()->Options().setValue("UpLoadErrUserMode", k.mode);
    // New values each round (B1 above A1 fails the audit).
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(10 + round));
    control->doCommand2("SetCellValue rpt=JB;cell=B1;value=" + std::to_string(30 + round++));
    const size_t before = Received().size();
    boxes.clear();
    answers = k.answers;
    EXPECT_EQ(control->doCommand2("SubmitData"), k.result);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), k.firstBox);
    EXPECT_EQ(Received().size(), before + (k.sent ? 1 : 0));
    EXPECT_EQ(c->NeedSubmit.empty(), k.sent);
  }
}

TEST_F(SubmitDataTest, APackageOverTheSizeLimitIsRefusedBeforeAnyUpload) {
  control->doCommand2("SetCellValue rpt=JB;cell=A1;value=10");
  c->PackageSizeLimit = 0;
  const size_t before = Received().size();
  const std::string result = control->doCommand2("SubmitData silent=true");
  if (c->Task()->HasFileCells()) {
    EXPECT_EQ(result, "OK");  // packages of tasks with file cells are never refused for size
  } else {
    EXPECT_EQ(result, "EXCEPTION 上报数据文件过大:0M,文件最大为:0M");
    EXPECT_EQ(Received().size(), before);
    EXPECT_FALSE(c->NeedSubmit.empty());
  }
}

}  // namespace
}  // namespace tw::host::testing
