// The task published again under her, through the host program and the loopback report server:
// B (account u2) fills unit U1 on the first publication while A (u1), on the new one where JB
// has E1, submits 91 in A1 and 93 in E1. Whatever road B's submission takes (a page shown before
// the republish, a publication that came while her upload travelled, the check's replies lost,
// her session ended, the check failing when the task opened), nothing of the earlier shape
// replaces A's table: a third program on the new publication reads A's figures back, and B reads
// that the task was published again (or why it could not be told), that nothing went, and where
// her figures are. Opening the new publication and loading her copy then brings her figures onto
// its shape.
#include <gtest/gtest.h>

#include "apps/tallyweir/submission_crash_harness.h"
#include "support/road_published_again.h"

namespace tw::testing::crash {
namespace {

const std::string kSubmitB = "SubmitData silent=true";
const std::vector<std::string> kReadBack = {"GetCellValue rpt=JB;cell=A1", "GetCellValue rpt=JB;cell=B1",
                                            "GetCellValue rpt=JB;cell=E1"};
// A's table on the new publication, whole.
const std::string kAsFigures = "A1=91 B1= E1=93";

// The lines of a box the program showed, "" when none holds the text.
std::string BoxWith(const std::vector<std::string>& output, const std::string& text) {
  for (const std::string& line : output)
    if (line.rfind("box: ", 0) == 0 && line.find(U(text)) != std::string::npos) return line;
  return "";
}

// What keeps the check from learning what the server lists, at first or throughout.
enum class CheckFault { kBothFirstRepliesLost, kHerSessionEnded, kEveryReplyLost };

class RepublishedTaskTest : public SubmissionCrashTest {
 protected:
  void SetUp() override {
    SubmissionCrashTest::SetUp();
    if (HasFatalFailure()) return;
    ReportServerProcess::AddUser(serverRoot, "u2", "s3cret", "Bob");
    ReportServerProcess::GrantUnits(serverRoot, kTaskId, "u2", {"U1"});
    // One session an account: a login of hers elsewhere ends the one her program holds.
    server = std::make_unique<ReportServerProcess>(
        serverRoot, std::vector<std::string>{"--test-switches", "--max-account-sessions", "1"});
  }
  // The task published again (JB gains E1), and A on it submits A1 = 91 and E1 = 93.
  void RepublishedAndASubmits() {
    republished = PublishRoadWithE1(serverRoot, root() + "/published-again", kTaskId);
    ASSERT_NE(republished, "");
    ASSERT_NE(republished, published);
    ProgramRun a(root() + "/a", StartAt(server->url(), true,
                                        {"SetCellValue rpt=JB;cell=A1;value=91", "SetCellValue rpt=JB;cell=E1;value=93",
                                         kSubmitB},
                                        {}, "u1", republished));
    ASSERT_FALSE(a.Killed());
    ASSERT_EQ(ResultOf(a.Output(), kSubmitB), "OK");
  }
  // A1, B1 and E1 as a third program on the new publication reads them from the server.
  std::string ReadBack() {
    ProgramRun reader(root() + "/reader", StartAt(server->url(), true, kReadBack, {}, "u1", republished));
    EXPECT_FALSE(reader.Killed());
    std::string figures;
    for (const std::string& line : kReadBack)
      figures += (figures.empty() ? "" : " ") + line.substr(line.size() - 2) + "=" + ResultOf(reader.Output(), line);
    return figures;
  }
  // B's lines on the first publication: B1 = 7 typed, then the submission, whose question about
  // another person's data (should it come) she answers 上报.
  std::vector<std::string> BTypesAndSubmits(const std::string& extra = {}) const {
    return StartAt(server->url(), true, {"SetCellValue rpt=JB;cell=B1;value=7", "@answer cancel", kSubmitB}, extra,
                   "u2", published);
  }
  // What B reads when the task was published again: the dates, that nothing went, what to do, and
  // the copy her figures are kept in, which holds them.
  void BReadsItWasPublishedAgain(const std::vector<std::string>& output, const std::string& listed) {
    const std::string box = BoxWith(output, "服务器上的任务已经重新发布");
    EXPECT_NE(box.find(U("服务器上的任务已经重新发布" + (listed.empty() ? std::string() : "(发布日期:" + listed + ")") +
                         "，本机打开的是以前发布的任务(发布日期:" + published +
                         ")，报表的格式可能已经改变。\\r\\n数据没有上报，也没有与服务器上的数据合并。请重新打开任务，装入本地保存的数据，"
                         "核对后再上报。\\r\\n为防止数据丢失，数据已经保存到本地，路径:")),
              std::string::npos)
        << box;
    BsCopyHoldsHerFigures(output);
  }
  void BsCopyHoldsHerFigures(const std::vector<std::string>& output) {
    EXPECT_NE(ResultOf(output, kSubmitB), "OK");
    const std::vector<std::string> copies = NamedCopies(output);
    std::string shown;
    for (const std::string& line : output) shown += line + "\n";
    ASSERT_EQ(copies.size(), 1u) << shown;
    ProgramRun load(root() + "/b-load", StartAt(server->url(), false,
                                                {"LoadDataPackage fn=" + copies[0], "GetCellValue rpt=JB;cell=B1"}, {},
                                                "u2", published));
    EXPECT_FALSE(load.Killed());
    EXPECT_EQ(ResultOf(load.Output(), "GetCellValue rpt=JB;cell=B1"), "7");
  }
  // B's program on the first publication, stopped at the first call of the text after her copy
  // was listed (the submission's check of the publication), or at the call of that number
  // (pause "TW_PAUSE_AT"), while between() runs.
  std::vector<std::string> BStoppedAt(const std::string& call, const std::function<void()>& between,
                                      const std::string& extra = {}, const std::string& pause = "TW_PAUSE_ON") {
    ProgramRun b(root() + "/b", BTypesAndSubmits(extra),
                 {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/upload/sending/"}, {pause, call}});
    const bool stopped = b.Stopped();
    EXPECT_TRUE(stopped) << ReadAll(b.outputFile);
    between();
    if (stopped) b.Continue();
    EXPECT_FALSE(b.Killed());
    return b.Output();
  }

  std::string republished;
};

// The page she clicks was shown before the republish, and her task cache holds the first
// publication: her program opens that one and knows it, whatever the server lists by then.
TEST_F(RepublishedTaskTest, APageShownBeforeTheRepublishOpensTheCachedPublicationAndSaysSo) {
  ProgramRun first(root() + "/b", StartAt(server->url(), true, {}, {}, "u2", published));
  ASSERT_FALSE(first.Killed());
  ASSERT_NO_FATAL_FAILURE(RepublishedAndASubmits());
  ProgramRun b(root() + "/b", BTypesAndSubmits());
  ASSERT_FALSE(b.Killed());
  // A's figures loaded on opening, by name: what has no place is named.
  EXPECT_NE(BoxWith(b.Output(), "单位U1:表元:JB->E1的值:93没有装入,当前报表中没有这个表元!"), "");
  BReadsItWasPublishedAgain(b.Output(), republished);
  EXPECT_EQ(ReadBack(), kAsFigures);
  // She does as she read: opens the task again and loads her copy, its tables by their cells'
  // names; her figure goes onto the new shape beside A's.
  const std::vector<std::string> copies = NamedCopies(b.Output());
  ASSERT_EQ(copies.size(), 1u);
  ProgramRun again(root() + "/b", StartAt(server->url(), true, {"@answer yes", "LoadDataPackage fn=" + copies[0], kSubmitB},
                                          {}, "u2", republished));
  ASSERT_FALSE(again.Killed());
  EXPECT_NE(BoxWith(again.Output(), "数据包中“基本表”的结构与当前任务中的报表不同。\\r\\n是:按表元名称装入该表的数据"), "");
  EXPECT_EQ(ResultOf(again.Output(), kSubmitB), "OK");
  EXPECT_EQ(ReadBack(), "A1=91 B1=7 E1=93");
}

// Her check answered the first publication; the task was published again, and A submitted, before
// her package reached the server: the server refuses it, and she reads why.
TEST_F(RepublishedTaskTest, APackageThatArrivesAfterTheRepublishIsRefusedByTheServer) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::vector<std::string> output = BStoppedAt("receive socket", [&] { RepublishedAndASubmits(); });
  // Her check passed: the question about A's figures came, and she let hers go.
  EXPECT_NE(BoxWith(output, "[合并处理]"), "");
  BReadsItWasPublishedAgain(output, republished);
  EXPECT_EQ(ReadBack(), kAsFigures);
}

// Her checks passed, and only then was the task published again and A's package stored on the
// new one: hers, built on what A's replaced, is refused as of another publication, never offered
// to be merged with A's figures of the new shape.
TEST_F(RepublishedTaskTest, APackageBuiltOnReplacedFiguresOfTheEarlierPublicationIsRefusedAsSuch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  // The call counted after her copy was listed that sends to the submit job once her check of the
  // publication and her check of the server's data were answered, before her package goes. A count
  // that moved
  // stops her before a check (she is asked about A's figures) or after her upload (hers is stored).
  const std::string kUploadSend = "11";
  const std::vector<std::string> output = BStoppedAt(kUploadSend, [&] { RepublishedAndASubmits(); }, {}, "TW_PAUSE_AT");
  EXPECT_EQ(BoxWith(output, "[合并处理]"), "");
  BReadsItWasPublishedAgain(output, republished);
  EXPECT_EQ(ReadBack(), kAsFigures);
}

// What the server lists cannot be learnt at first: the check's replies lost, or her session ended
// (her account logged in elsewhere). Logged in again, her program asks once more; when the replies
// stay lost it sends nothing and says why.
class RepublishedCheckFaultTest : public RepublishedTaskTest, public ::testing::WithParamInterface<CheckFault> {
 protected:
  void Cause(CheckFault fault) {
    if (fault == CheckFault::kHerSessionEnded) {
      ProgramRun elsewhere(root() + "/elsewhere", StartAt(server->url(), false, {}, {}, "u2", published));
      EXPECT_FALSE(elsewhere.Killed());
      return;
    }
    server->SetSwitch("client/listtask.jsp", fault == CheckFault::kBothFirstRepliesLost ? "drop=2" : "drop=1000");
  }
};

std::string FaultName(const ::testing::TestParamInfo<CheckFault>& info) {
  switch (info.param) {
    case CheckFault::kBothFirstRepliesLost: return "BothRepliesOfTheFirstAskLost";
    case CheckFault::kHerSessionEnded: return "HerSessionEnded";
    case CheckFault::kEveryReplyLost: return "EveryReplyLost";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Faults, RepublishedCheckFaultTest,
                         ::testing::Values(CheckFault::kBothFirstRepliesLost, CheckFault::kHerSessionEnded,
                                           CheckFault::kEveryReplyLost),
                         FaultName);

TEST_P(RepublishedCheckFaultTest, HerProgramAsksAgainOrSendsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::vector<std::string> output = BStoppedAt("send socket", [&] {
    RepublishedAndASubmits();
    Cause(GetParam());
  });
  server->SetSwitch("client/listtask.jsp", "clear=1");
  if (GetParam() != CheckFault::kEveryReplyLost) {
    BReadsItWasPublishedAgain(output, republished);
  } else {
    // Why the server could not be asked comes first.
    const std::string box = BoxWith(output, "\\r\\n无法确定服务器上的任务是否已经重新发布，数据没有上报。请稍后再上报。\\r\\n");
    EXPECT_EQ(box.find("] \\r\\n"), std::string::npos) << box;
    EXPECT_NE(box.find(U("为防止数据丢失，数据已经保存到本地，路径:")), std::string::npos) << box;
    BsCopyHoldsHerFigures(output);
  }
  EXPECT_EQ(ReadBack(), kAsFigures);
}

// The task list could not be had when her task opened: the check still stands at her submission.
TEST_F(RepublishedTaskTest, AListThatFailedWhenTheTaskOpenedLeavesTheCheckOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  server->SetSwitch("client/listtask.jsp", "status=500");
  const std::vector<std::string> output = BStoppedAt("send socket", [&] {
    server->SetSwitch("client/listtask.jsp", "clear=1");
    RepublishedAndASubmits();
  });
  BReadsItWasPublishedAgain(output, republished);
  EXPECT_EQ(ReadBack(), kAsFigures);
}

}  // namespace
}  // namespace tw::testing::crash
