// The rounding balance's data callback against a commander that answers from a script: the
// server wait (rounds 500 ms apart on the test clock, logs, cancel, failures), loading, writing a
// package (a refused load is never taken as loaded, the temporary file always goes), and the
// task state.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "core/commander.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/progress.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::view::testing {
namespace {

// Answers each command with the next scripted answer for its name ("OK" when none is left).
class TScriptedCommander : public core::ICommander {
 public:
  // Counting is a dummy because the commander is a plain member of the fixture; a Release that
  // deleted it would free memory it does not own.
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  // Logs the command and its time first, then runs the hook, then looks up the answer. The name is
  // the text before the first space, or the whole command if there is none.
  void Execute(vcl::TObject*, const std::string& command, std::string& result) override {
    commands.push_back(command);
    times.push_back(win::GetTickCount());
    // Runs before the queue is read, so a hook can still supply the answer to the very command in
    // progress.
    if (onCommand) onCommand(command);
    const std::string name = command.substr(0, command.find(' '));
    std::deque<std::string>& queue = answers[name];
    if (queue.empty()) {
      result = "OK";
      return;
    }
    // An answer is used once: with two scripted for a name, the third command of that name gets
    // "OK".
    result = queue.front();
    queue.pop_front();
  }
  bool GetCommandState(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandVisible(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandChecked(vcl::TObject*, const std::string&) override { return false; }

  std::map<std::string, std::deque<std::string>> answers;
  std::vector<std::string> commands;
  // Runs parallel to commands: the same index gives the tick count at which that command arrived.
  std::vector<win::DWORD> times;
  std::function<void(const std::string&)> onCommand;
};

// Stores what the balance reports so that a test can compare it afterwards, and can play a user
// who cancels after a set number of questions.
class TRecordingProgress : public core::TProxyProgress {
 public:
  void AddLog(const std::string& line) override { logs.push_back(line); }
  void SetPosition(int position, int) override { positions.push_back(position); }
  void SetProgress(int, int max, int, int) override { restarts.push_back(max); }
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
  // With cancelAt 2 the first question gets false, the second and later ones true. At 0 the test
  // stops at the first operand, so nothing is counted and nothing is cancelled.
  bool IsCancelled() override { return cancelAt > 0 && ++asked >= cancelAt; }
  std::vector<std::string> logs, captions;
  std::vector<int> positions, restarts;
  int cancelAt = 0, asked = 0;
};

class BalanceTest : public WorkspaceTest {
 protected:
  // The commander is attached after the unit is open, so commands sent while opening do not end up
  // in its list. The test clock then starts at a known tick.
  void SetUp() override {
    WorkspaceTest::SetUp();
    OpenWithUnits();
    ws->ChangeBbh("U1", "0");
    ws->SetCommander(&commander);
    win::UseTestClock(1000);
  }
  // The clock is switched by a free function and would outlast this test, so it is put back. The
  // commander is detached before the base class tears down the workspace.
  void TearDown() override {
    win::UseRealClock();
    ws->SetCommander(nullptr);
    WorkspaceTest::TearDown();
  }
  // The callback takes its parameters and gives its answer in the same string; params is a copy,
  // so the caller's text stays as it was.
  std::string Call(const std::string& word, std::string params, core::IProgress* progress = nullptr) {
    ws->BalanceDataCallback(word, progress, params);
    return params;
  }
  TScriptedCommander commander;
};

TEST_F(BalanceTest, TheServerBalanceWaitsInRoundsUntilTheServerIsDone) {
  commander.answers["BalanceWaySelect"] = {"roundbalance"};
  // One answer starts the job and three answer the queries; the last of them ends the wait.
  commander.answers["GetBalanceData"] = {"processguid=P1", "status=PROCESSING\r\nlog=第一步",
                                         "status=PROCESSING", "status=OK"};
  core::Ref<TRecordingProgress> progress(new TRecordingProgress());
  // The file name holds a semicolon, which also separates parameters; the quotes must keep it in
  // one piece.
  const std::string result = Call("get", "fn=\"c:\\a;b.dat\";adjusttounit=", progress.get());
  EXPECT_EQ(core::GetParam(result, "status"), "OK");
  // The views' own commands (state refreshes) run while the wait pumps messages: left out.
  std::vector<std::string> commands;
  std::vector<win::DWORD> times;
  for (size_t i = 0; i < commander.commands.size(); ++i) {
    // Times are filtered together with the commands, or the differences below would compare the
    // wrong entries.
    if (commander.commands[i].rfind("refreshCmdCtrls", 0) == 0) continue;
    commands.push_back(commander.commands[i]);
    times.push_back(commander.times[i]);
  }
  // One question for the way, one start and three queries. It must be an ASSERT, since the lines
  // below index up to 4.
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[0], "BalanceWaySelect hasbbhdata=false");
  EXPECT_EQ(commands[1],
            "GetBalanceData act=getdata;fn=\"c:\\a;b.dat\";bbq=202405--;bbh=U1;btype=0;adjusttounit=");
  // The processguid comes from the answer to the start command and ties the query to that job.
  EXPECT_EQ(commands[2],
            "GetBalanceData act=query;fn=\"c:\\a;b.dat\";bbq=202405--;bbh=U1;btype=0;processguid=P1;"
            "cancel=false;adjusttounit=");
  // Each query comes 500 ms after the one before.
  EXPECT_EQ(times[3] - times[2], 500u);
  EXPECT_EQ(times[4] - times[3], 500u);
  EXPECT_EQ(progress->logs, (std::vector<std::string>{"第一步"}));
  // Three positions for three queries, counted from 0.
  EXPECT_EQ(progress->positions, (std::vector<int>{0, 1, 2}));
}

TEST_F(BalanceTest, ACancelGoesToTheServerAndEndsTheWait) {
  // Upper case here and lower case in the test before: the choice is matched without regard to
  // case.
  commander.answers["BalanceWaySelect"] = {"ROUNDBALANCE"};
  commander.answers["GetBalanceData"] = {"processguid=P1", "status=PROCESSING", "status=PROCESSING"};
  core::Ref<TRecordingProgress> progress(new TRecordingProgress());
  progress->cancelAt = 2;
  const std::string result = Call("get", "fn=x", progress.get());
  // The server still answers PROCESSING, yet the wait ends as cancelled.
  EXPECT_EQ(core::GetParam(result, "status"), "CANCEL");
  EXPECT_NE(commander.commands.back().find("cancel=true"), std::string::npos) << commander.commands.back();
}

TEST_F(BalanceTest, ServerFailuresRaiseTheirMessages) {
  struct Case {
    std::deque<std::string> answers;
    const char* message;
  };
  // In order: a start answer without a processguid, a job that fails with its own msg, and a plain
  // EXCEPTION answer, whose message is the text after that word.
  const Case cases[] = {
      {{"nothing=here"}, "服务器没有正确响应舍位平衡请求!"},
      {{"processguid=P1", "status=EXCEPTION\r\nmsg=平衡失败"}, "平衡失败"},
      {{"EXCEPTION 无法连接"}, "无法连接"},
  };
  for (const Case& c : cases) {
    // Both queues are replaced on each pass, so answers left over from one case cannot reach the
    // next.
    commander.answers["BalanceWaySelect"] = {"ROUNDBALANCE"};
    commander.answers["GetBalanceData"] = c.answers;
    try {
      Call("get", "fn=x");
      // ADD_FAILURE does not leave the function, so the remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const core::Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A wait that never ends gives up after its rounds.
  ws->BalanceWaitRounds = 3;
  commander.answers["BalanceWaySelect"] = {"ROUNDBALANCE"};
  commander.answers["GetBalanceData"] = {"processguid=P1"};
  // Refills the queue before each query is answered. Without it the script would run dry and the
  // default "OK" would be returned instead of PROCESSING.
  commander.onCommand = [this](const std::string& command) {
    if (command.find("act=query") != std::string::npos) commander.answers["GetBalanceData"] = {"status=PROCESSING"};
  };
  EXPECT_THROW(Call("get", "fn=x"), core::Exception);
}

TEST_F(BalanceTest, ChoicesOtherThanTheServerAnswerInTheText) {
  struct Case {
    const char* word;
    const char* answer;
    const char* result;
  };
  // The same answer can depend on the word: "load" cancels under "get", while the loading test
  // uses it under "select". Results come back in upper case and replace the whole parameter text.
  const Case cases[] = {{"get", "round", "ROUND"}, {"get", "load", "CANCEL"}, {"select", "no", "CANCEL"},
                        {"select", "Round", "ROUND"}};
  for (const Case& c : cases) {
    commander.answers["BalanceWaySelect"] = {c.answer};
    EXPECT_EQ(Call(c.word, "fn=x"), c.result) << c.word << " " << c.answer;
  }
}

TEST_F(BalanceTest, LoadingAsksForTheUnitsDataIntoTheFile) {
  commander.answers["BalanceWaySelect"] = {"load"};
  const std::string result = Call("select", "fn=d.dat;adjusttounit=");
  // Task, period and unit come from the workspace; fn and adjusttounit are carried over from the
  // caller's parameters.
  EXPECT_EQ(commander.commands.back(),
            "LoadBbhDataToFile taskid=" + ws->Task()->GetTaskId() +
                ";bbq=202405--;bbh=U1;btype=0;dataset=SWPH;fn=d.dat;adjusttounit=");
  EXPECT_EQ(core::GetParam(result, "datafile"), "true");
  EXPECT_EQ(core::GetParam(result, "isloaddata"), "true");
  EXPECT_EQ(core::GetParam(result, "fn"), "d.dat");
  commander.answers["HasBbhData"] = {"has=true"};
  // The commander's answer is handed back unchanged, and the fn given here does not appear in the
  // command sent.
  EXPECT_EQ(Call("hasbbhdata", "fn=d.dat"), "has=true");
  EXPECT_EQ(commander.commands.back(),
            "HasBbhData taskid=" + ws->Task()->GetTaskId() + ";bbq=202405--;bbh=U1;btype=0;dataset=SWPH;adjusttounit=");
}

TEST_F(BalanceTest, ARefusedPackageLoadIsNeverTakenAsLoaded) {
  commander.answers["LoadDataPackage"] = {"EXCEPTION 数据包损坏"};
  try {
    Call("write", "fn=\"a;b.dat\";datafile=true");
    FAIL() << "no exception";
  } catch (const core::Exception& e) {
    // A fixed message replaces the commander's own text, unlike the server balance, which passes
    // that text on.
    EXPECT_STREQ(e.what(), "舍位平衡数据包不合法!");
  }
  // back() on an empty vector is undefined, so this has to stop the test first.
  ASSERT_FALSE(commander.commands.empty());
  EXPECT_EQ(commander.commands.back(), "LoadDataPackage fn=\"a;b.dat\";isloadswphdata=true;lockload=false");
  // Without a loaded data file the unit's entry is looked up in the package file; none raises.
  EXPECT_THROW(Call("write", "fn=C:\\nothing.dbc"), core::Exception);
}

TEST_F(BalanceTest, TheTaskStateGoesOutAndComesBack) {
  // JB carries both flags and BB the list flag alone; the state below therefore lists both reports
  // and has shtagchanged set because of JB.
  ws->NoteReportChanged("JB", TRpWorkSpace::kChangedList | TRpWorkSpace::kChangedData);
  ws->NoteReportChanged("BB", TRpWorkSpace::kChangedList);
  const std::string state = Call("gettaskstate", "");
  EXPECT_EQ(state, "changereports=JB,BB\r\nshtagchanged=true");
  Call("cleartaskstate", "");
  EXPECT_TRUE(ws->GetChangedReports().empty());
  EXPECT_FALSE(ws->DataChanged());
  Call("settaskstate", state);
  EXPECT_EQ(ws->GetChangedReports(), (std::vector<std::string>{"JB", "BB"}));
  EXPECT_TRUE(ws->DataChanged());
  // Setting a state replaces the old one: an empty list clears the reports, and a missing
  // shtagchanged clears the data flag.
  Call("settaskstate", "changereports=\r\n");
  EXPECT_TRUE(ws->GetChangedReports().empty());
  EXPECT_FALSE(ws->DataChanged());
  // An unknown word leaves the parameters untouched.
  EXPECT_EQ(Call("unknown", "a=1"), "a=1");
}

TEST(BalanceLog, CutsAtFiftyCharactersNeverSplittingOne) {
  const std::string fifty(50, 'a');
  EXPECT_EQ(CutBalanceLog(fifty), fifty);
  EXPECT_EQ(CutBalanceLog(fifty + "b"), fifty + "...");
  std::string chinese;
  // In UTF-8 this character takes three bytes, so a cut at byte 50 would fall inside the 17th one
  // (16 * 3 = 48).
  for (int i = 0; i < 51; ++i) chinese += "字";
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += "字";
  EXPECT_EQ(CutBalanceLog(chinese), expected + "...");
  // 52 bytes but exactly 50 characters, so nothing is cut: the limit counts characters.
  EXPECT_EQ(CutBalanceLog(std::string(49, 'a') + "字"), std::string(49, 'a') + "字");
}

}  // namespace
}  // namespace tw::view::testing
