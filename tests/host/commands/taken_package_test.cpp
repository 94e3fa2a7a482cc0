// A submission whose package the report server took (its first answer came, the job working)
// before the polls of the submit job went wrong: the server started again, the person cancelled,
// or the server went away. Neither failure nor cancel is told while the server may hold the
// package: the control asks the server, logged in afresh, and tells what it holds; where it
// cannot ask, the person reads that the outcome is unknown, the copy stays, and the next
// submission takes the package as her own.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/commands/server_fixture.h"
#include "host/standing/seen_packages.h"
#include "host/standing/unit_standing.h"
#include "host/progress/plugin_progress.h"
#include "platform/text/encoding.h"
#include "platform/win/constants.h"
#include "support/disk_stand_in.h"

namespace tw::host::testing {
namespace {

// A progress that shows nothing and acts once, when the server's job first answers it is
// working; cancelled once the test says so.
class PollWatch : public TNUllPluginProgress {
 public:
  std::function<void()> onWorking;
  bool cancelled = false;
  void AddLog(const std::string& line) override {
    if (line != "正在处理上报数据" || !onWorking) return;
    std::function<void()> act = std::move(onWorking);
    onWorking = nullptr;
    act();
  }
  bool IsCancelled() override { return cancelled; }
};

class TakenPackageTest : public TaskOnServerTest {
 protected:
  // The server started again where it was, on its port: it remembers no login and no job.
  void StartServerAgain() {
    const int port = server->port();
    server.reset();
    tw::testing::ServerLaunch launch;
    launch.arguments = {"--test-switches", "--port", std::to_string(port)};
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot, launch);
  }
  // The boxes after the submission's audit question (the road task's figures fail its audit).
  void SkipAuditQuestion() {
    std::erase(boxes, std::string("数据没有通过审核,确实需要上报吗？"));
  }
  std::string Boxes() const {
    std::string all;
    for (const std::string& box : boxes) all += "[" + text::GbkToUtf8(box) + "]\n";
    return all;
  }
};

struct PollCase {
  const char* name;
  std::function<void(PollWatch&)> meanwhile;
  std::vector<std::string> told;  // the boxes' first lines, in order
  bool submitted;
};

TEST_F(TakenPackageTest, WhatEndsThePollsIsToldAsTheServerHoldsThePackage) {
  const PollCase cases[] = {
      {"the server started again between the polls", [this](PollWatch&) { StartServerAgain(); },
       {"成功上报数据!"}, true},
      {"the person cancelled during the polls", [](PollWatch& watch) { watch.cancelled = true; },
       {"服务器已经收到并保存了数据，上报无法取消。", "成功上报数据!"}, true},
      {"the server went away between the polls", [this](PollWatch&) { server->Stop(); },
       {"数据已经发送到服务器，但无法确定服务器是否已保存数据。"}, false},
  };
  c->NewTransferProtocol = true;
  int value = 5;
  for (const PollCase& k : cases) {
    SCOPED_TRACE(k.name);
    core::Ref<PollWatch> watch = core::MakeRef<PollWatch>();
    watch->onWorking = [&] { k.meanwhile(*watch); };
    c->SetProgress(watch);
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(++value));
    boxes.clear();
    answers = std::vector<int>(8, win::IDYES);
    const std::string result = control->doCommand2("SubmitData");
    SkipAuditQuestion();
    EXPECT_EQ(boxes.size(), k.told.size()) << Boxes();
    if (boxes.size() != k.told.size()) continue;
    for (size_t i = 0; i < boxes.size(); ++i)
      EXPECT_TRUE(boxes[i].starts_with(k.told[i] + (k.submitted ? "" : "\r\n"))) << Boxes();
    EXPECT_EQ(result, k.submitted ? "OK" : "");
    EXPECT_EQ(control->needSubmit(), !k.submitted);
    if (k.submitted) continue;
    EXPECT_NE(boxes[0].find("为防止数据丢失，数据已经保存到本地，路径:"), std::string::npos) << Boxes();
    // The server back, the package it holds is hers: the next submission goes without asking
    // about another person's data.
    StartServerAgain();
    c->SetProgress(core::MakeRef<TNUllPluginProgress>());
    boxes.clear();
    answers = std::vector<int>(8, win::IDYES);
    EXPECT_EQ(control->doCommand2("SubmitData"), "OK") << Boxes();
    SkipAuditQuestion();
    EXPECT_EQ(boxes, std::vector<std::string>{"成功上报数据!"}) << Boxes();
    EXPECT_FALSE(control->needSubmit());
  }
}

// The base copy of a confirmed upload is the copy in the upload list under a second name. When
// that copy can be neither removed nor marked after the server confirmed it (its folder refusing
// removals and renames), what is done to that copy must leave the base whole: her next merge
// stands on it (a torn base is "lost", and every difference is listed as changed by both).
TEST_F(TakenPackageTest, AConfirmedCopyThatCannotGoLeavesItsBaseWhole) {
  int value = 4320;
  for (const bool job : {true, false}) {
    SCOPED_TRACE(job ? "the submit job, the folder failing from its first answer" : "one request, the folder failing");
    c->NewTransferProtocol = job;
    auto sending = std::make_unique<tw::testing::DiskStandIn>("upload/sending");
    core::Ref<PollWatch> watch = core::MakeRef<PollWatch>();
    auto fail = [&] { sending->unlinkError = sending->renameError = EIO; };
    if (job) watch->onWorking = fail;
    else fail();
    c->SetProgress(watch);
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(++value));
    boxes.clear();
    answers = std::vector<int>(8, win::IDYES);
    EXPECT_EQ(control->doCommand2("SubmitData"), "OK") << Boxes();
    SkipAuditQuestion();
    EXPECT_EQ(boxes, std::vector<std::string>{"成功上报数据!"}) << Boxes();
    sending.reset();
    c->SetProgress(core::MakeRef<TNUllPluginProgress>());
    model::TTask& task = *c->Task();
    const std::string base = SeenBase(*c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_);
    ASSERT_FALSE(base.empty());
    EXPECT_NE(SeenPackageFileOf(base), "") << "the base copy of the package the server confirmed is torn";
  }
}

}  // namespace
}  // namespace tw::host::testing
