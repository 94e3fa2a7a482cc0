// The task published again under her, through the host program and the loopback report server:
// B (account u2) fills unit U1 on the first publication while A (u1), on the new one where JB
// has E1, submits 91 in A1 and 93 in E1. Whatever road B's submission takes (a page shown before
// the republish, a publication that came while her upload travelled, the check's replies lost,
// her session ended, the check failing when the task opened), nothing of the earlier shape
// replaces A's table: a third program on the new publication reads A's figures back, and B reads
// that the task was published again (or why it could not be told), that nothing went, and where
// her figures are. Opening the new publication and loading her copy then brings her figures onto
// its shape, each into the cell of its data id (also when two cells swapped places). A start opens
// the publication the server publishes whatever date the page names, and a server that lists only
// dates (an older one) has its package compared.
#include <gtest/gtest.h>

#include "apps/tallyweir/submission_crash_harness.h"
#include "support/road_published_again.h"

namespace tw::testing::crash {
namespace {

const std::string kSubmitB = "SubmitData silent=true";
// A's table on the new publication, whole: with E1, or with B1 (now the phone) and D1 (now the
// head count) swapped.
const std::vector<std::string> kWithE1 = {"A1", "B1", "E1"}, kSwapped = {"A1", "B1", "D1"};
const std::string kAsFigures = "A1=91 B1= E1=93";
const std::string kAsSwappedFigures = "A1=1 B1=010-66880091 D1=93";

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
  // The task published again with B1 and D1 swapped, and A on it submits her phone in B1 and
  // 93 as the head count in D1.
  void SwappedAndASubmits() {
    republished = PublishRoadWithB1AndD1Swapped(serverRoot, root() + "/published-again", kTaskId);
    ASSERT_NE(republished, "");
    ProgramRun a(root() + "/a", StartAt(server->url(), true,
                                        {"SetCellValue rpt=JB;cell=B1;value=010-66880091",
                                         "SetCellValue rpt=JB;cell=D1;value=93", kSubmitB},
                                        {}, "u1", republished));
    ASSERT_FALSE(a.Killed());
    ASSERT_EQ(ResultOf(a.Output(), kSubmitB), "OK");
  }
  // The date the server lists for the task from now on (an older server's list names days).
  void ListedDate(const std::string& date) const {
    const std::string file = serverRoot + "/tasks/" + kTaskId + "/task.txt";
    std::string listing = ReadAll(file);
    const size_t at = listing.find("publishDate=") + 12;
    listing.replace(at, listing.find('\r', at) - at, date);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << listing;
  }
  // JB's cells as a third program reads them from the server.
  std::string ReadBack(const std::vector<std::string>& cells = kWithE1) {
    std::vector<std::string> lines;
    for (const std::string& cell : cells) lines.push_back("GetCellValue rpt=JB;cell=" + cell);
    ProgramRun reader(root() + "/reader", StartAt(server->url(), true, lines, {}, "u1", republished));
    EXPECT_FALSE(reader.Killed());
    std::string figures;
    for (size_t i = 0; i < cells.size(); ++i)
      figures += (figures.empty() ? "" : " ") + cells[i] + "=" + ResultOf(reader.Output(), lines[i]);
    return figures;
  }
  // B's lines on the first publication: her figure typed in B1, then the submission, whose
  // question about another person's data (should it come) she answers 上报.
  std::vector<std::string> BTypesAndSubmits(const std::string& extra = {}) const {
    return StartAt(server->url(), true, {"SetCellValue rpt=JB;cell=B1;value=" + herFigure, "@answer cancel", kSubmitB},
                   extra, "u2", published);
  }
  // What B reads when the task was published again: the dates, that nothing went, what to do, and
  // the copy her figures are kept in, which holds them.
  void BReadsItWasPublishedAgain(const std::vector<std::string>& output, const std::string& listed,
                                 const std::string& herCell = "B1") {
    const std::string box = BoxWith(output, "服务器上的任务已经重新发布");
    EXPECT_NE(box.find(U("服务器上的任务已经重新发布" + (listed.empty() ? std::string() : "(发布日期:" + listed + ")") +
                         "，本机打开的是以前发布的任务(发布日期:" + published +
                         ")，报表的格式可能已经改变。\\r\\n数据没有上报，也没有与服务器上的数据合并。请重新打开任务，装入本地保存的数据，"
                         "核对后再上报。\\r\\n为防止数据丢失，数据已经保存到本地，路径:")),
              std::string::npos)
        << box;
    BsCopyHoldsHerFigures(output, herCell);
  }
  // Her copy, loaded as she is told on the publication the server lists, holds her figure in the
  // cell it was typed for (cell: where that cell is now).
  void BsCopyHoldsHerFigures(const std::vector<std::string>& output, const std::string& cell = "B1") {
    EXPECT_NE(ResultOf(output, kSubmitB), "OK");
    const std::vector<std::string> copies = NamedCopies(output);
    std::string shown;
    for (const std::string& line : output) shown += line + "\n";
    ASSERT_EQ(copies.size(), 1u) << shown;
    const std::string read = "GetCellValue rpt=JB;cell=" + cell;
    ProgramRun load(root() + "/b-load",
                    StartAt(server->url(), false, {"@answer yes", "LoadDataPackage fn=" + copies[0], read}, {}, "u2", published));
    EXPECT_FALSE(load.Killed());
    EXPECT_EQ(ResultOf(load.Output(), read), herFigure);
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
  std::string herFigure = "7";  // what B types in B1 on the first publication
};

// How her task cache holds the first publication, the page names its date, and the server lists
// another (published again with B1 and D1 swapped, under a new date or the same one) or the same
// one under a date written otherwise (an older server's list: days only, no package digest).
struct StartCase {
  const char* name;
  bool olderServer;
  bool swapped;         // published again, B1 and D1 swapped, and A submitted on it
  const char* listed;   // the date listed from then on: "new" (the republish's), "same", "day"
  const char* page;     // the page's date: "first" or "first day 00:00:00"
};

class PageDateTest : public RepublishedTaskTest, public ::testing::WithParamInterface<StartCase> {};

std::string StartCaseName(const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Starts, PageDateTest,
    ::testing::Values(StartCase{"APageShownBeforeTheRepublish", false, true, "new", "first"},
                      StartCase{"TheRepublishListedUnderTheSameDate", false, true, "same", "first"},
                      StartCase{"AnOlderServerListingTheRepublishUnderTheSameDate", true, true, "same", "first"},
                      StartCase{"AnOlderServerListingDaysAndAPageNamingMidnight", true, false, "day", "midnight"}),
    StartCaseName);

// Her start opens the publication the server publishes, whatever date the page names and the
// cache holds: she types the head count where it is now, and it goes without a word of a republish.
TEST_P(PageDateTest, HerStartOpensThePublicationTheServerPublishes) {
  const StartCase& c = GetParam();
  const std::string day = published.substr(0, 10);
  ProgramRun first(root() + "/b", StartAt(server->url(), true, {}, {}, "u2", published));
  ASSERT_FALSE(first.Killed());
  if (c.olderServer) server->SetSwitch("*", "older=true");
  if (c.swapped) {
    ASSERT_NO_FATAL_FAILURE(SwappedAndASubmits());
  }
  if (std::string(c.listed) == "same") ListedDate(published);
  if (std::string(c.listed) == "day") ListedDate(day);
  const std::string headCount = c.swapped ? "D1" : "B1";
  ProgramRun b(root() + "/b", StartAt(server->url(), true, {"SetCellValue rpt=JB;cell=" + headCount + ";value=88", kSubmitB}, {},
                                      "u2", std::string(c.page) == "first" ? published : day + " 00:00:00"));
  ASSERT_FALSE(b.Killed());
  EXPECT_EQ(BoxWith(b.Output(), "重新发布"), "");
  EXPECT_EQ(BoxWith(b.Output(), "没有装入"), "");
  EXPECT_EQ(ResultOf(b.Output(), kSubmitB), "OK");
  EXPECT_EQ(ReadBack(kSwapped), c.swapped ? "A1=1 B1=010-66880091 D1=88" : "A1=1 B1=88 D1=");
}

// B types 88 as the head count (B1) on the first publication; before her submission is checked the
// task is published again with B1 and D1 swapped, and A submits 93 and her phone on it. B is
// refused, starts again as she is told and loads her copy: her 88 goes to where the head count is
// now (D1), not to the phone that took B1's name; 合并 and the form as it comes leave A's phone.
TEST_F(RepublishedTaskTest, HerFigureFollowsItsCellWhenTheRepublishSwapsTwoCells) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  herFigure = "88";
  const std::vector<std::string> output = BStoppedAt("send socket", [&] { SwappedAndASubmits(); });
  const std::string box = BoxWith(output, "服务器上的任务已经重新发布");
  EXPECT_NE(box, "");
  BsCopyHoldsHerFigures(output, "D1");
  EXPECT_EQ(ReadBack(kSwapped), kAsSwappedFigures);
  const std::vector<std::string> copies = NamedCopies(output);
  ASSERT_EQ(copies.size(), 1u);
  ProgramRun again(root() + "/b", StartAt(server->url(), true,
                                          {"@answer yes", "LoadDataPackage fn=" + copies[0], "@answer ok", "@answer yes",
                                           "@answer ok", kSubmitB, kSubmitB},
                                          {}, "u2", republished));
  ASSERT_FALSE(again.Killed());
  std::string shown;
  for (const std::string& line : again.Output()) shown += line + "\n";
  EXPECT_NE(BoxWith(again.Output(), "数据包中“基本表”的结构与当前任务中的报表不同。\\r\\n是:装入该表的数据(每个值装入填报它的表元"), "")
      << shown;
  EXPECT_EQ(BoxWith(again.Output(), "没有装入"), "") << shown;
  EXPECT_NE(BoxWith(again.Output(), "[合并处理]"), "") << shown;
  EXPECT_EQ(ReadBack(kSwapped), "A1=1 B1=010-66880091 D1=88") << shown;
}

// An older server (no package digest in its list) publishes the task again the same day under
// the same date while B's submission is on its way: her program fetches the package the server
// serves, finds it another, and sends nothing; A's table stays whole.
TEST_F(RepublishedTaskTest, AnOlderServerPublishingAgainUnderTheSameDateIsToldByItsPackage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  server->SetSwitch("*", "older=true");
  const std::vector<std::string> output = BStoppedAt("send socket", [&] {
    SwappedAndASubmits();
    ListedDate(published);
  });
  BReadsItWasPublishedAgain(output, "", "D1");
  EXPECT_EQ(BoxWith(output, "[合并处理]"), "");
  EXPECT_EQ(ReadBack(kSwapped), kAsSwappedFigures);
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
