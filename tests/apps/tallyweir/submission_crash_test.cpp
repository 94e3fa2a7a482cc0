// Submissions through the host program against the loopback report server when the program
// dies in the middle of one (SIGKILL at each write and rename, and while the server holds the
// upload), and when two programs submit the same unit at once.
#include <gtest/gtest.h>

#include "apps/tallyweir/submission_crash_harness.h"

namespace tw::testing::crash {
namespace {

// The programs' folders on this machine's disk, or on a real exFAT disk where one can be mounted
// (no links, no nameless files, no renames that refuse to replace: a USB stick, a card).
class SubmissionOnDisksTest : public SubmissionCrashTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SubmissionCrashTest::SetUp();
    if (HasFatalFailure() || !GetParam()) return;
    exfat_.emplace(root() + "/exfat", 256);
    TW_SKIP_WITHOUT_DISK(*exfat_);
  }
  void TearDown() override {
    exfat_.reset();
    SubmissionCrashTest::TearDown();
  }
  std::string Home(const std::string& name) const { return root() + (GetParam() ? "/exfat/" : "/") + name; }

 private:
  std::optional<tw::testing::ExfatDisk> exfat_;
};
INSTANTIATE_TEST_SUITE_P(Disks, SubmissionOnDisksTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exfat" : "System"; });


// Killed before each call of a submission that writes, renames, links or removes a file, or
// that connects, sends or receives, one kill a run: the copy is listed before the first call to
// the server, and every kill ends with the figures on the server or offered whole at the next
// start, never stored twice. The runs go three at a time, each against a server of its own.
TEST_F(SubmissionCrashTest, AProgramKilledBeforeEachCallOfASubmissionLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  std::atomic<int> points{0}, network{0};
  std::atomic<bool> done{false};
  auto trial = [&](int at) {
    SCOPED_TRACE("killed at call " + std::to_string(at));
    const std::unique_ptr<TrialServer> own = NewServer("server" + std::to_string(at));
    const std::string home = root() + "/kill" + std::to_string(at), value = std::to_string(100 + at);
    const size_t before = own->Received();
    // The package command that fails on a missing folder arms the count: the calls counted
    // are the submission's (and the program's end).
    ProgramRun run(home,
                   StartAt(own->Url(), true,
                           {"SetCellValue rpt=JB;cell=A1;value=" + value, "makeDataPackage fn=c:\\nofolder\\arm.NDT",
                            "SubmitData silent=true"}),
                   {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/nofolder/"}, {"TW_KILL_AT", std::to_string(at)},
                    {"TW_KILL_LOG", home + "-calls.txt"}});
    const bool killed = run.Killed();
    const std::vector<std::string> calls = Lines(ReadAll(home + "-calls.txt"));
    // Listed: the package's copy got its name in the list before the kill.
    bool listed = false, talking = false;
    for (const std::string& call : calls) {
      const bool atKill = call.rfind(std::to_string(at) + " ", 0) == 0;
      if (!atKill && call.find(kUpload + "/sending/") != std::string::npos &&
          (call.find(" rename ") != std::string::npos || call.find(" link ") != std::string::npos))
        listed = true;
      if (atKill) talking = IsNetworkCall(call);
    }
    if (!killed || ResultOf(run.Output(), "SubmitData silent=true") == "OK") done = true;
    if (!killed) {
      EXPECT_EQ(ResultOf(run.Output(), "SubmitData silent=true"), "OK");
      return;
    }
    ++points;
    if (talking) {
      ++network;
      EXPECT_TRUE(listed) << "a call to the server before the copy was listed";
    }
    const NextStart next = StartAgain(home, own->Url());
    EXPECT_LE(own->Received(), before + 1);  // never stored twice
    // Kept: on the server or offered back; only a kill before the package was listed may lose
    // the figures, and then the server has nothing of them.
    const bool kept = next.onServer == value || Holds(next.offered, value);
    EXPECT_TRUE(kept || (!listed && own->Received() == before)) << "server " << next.onServer;
    // The copy the start named, loaded and submitted: her own figures, never another person's.
    for (size_t i = 0; i < next.copies.size() && i < next.offered.size(); ++i)
      if (next.offered[i] == value) {
        SubmitsWithoutAQuestion(home, own->Url(), next.copies[i], value);
        break;
      }
  };
  EachCallUntilTheEnd([&](int at) {
    trial(at);
    return !done;
  });
  // The package, its copy in the list, the login check's and the concurrency check's requests
  // and answers, the upload's connection, request and answer, the copy leaving the list.
  EXPECT_GE(points, 10);
  EXPECT_GE(network, 7);
}

// Killed while the server holds its upload: the package waits in the list, and the next start
// names it whatever became of the upload; the server keeps it at most once. Also for a program
// that gets the same process id at every start.
TEST_F(SubmissionCrashTest, AProgramKilledDuringTheUploadFindsItsPackageAtTheNextStart) {
  for (const std::string pid : {"", "4242"}) {
    SCOPED_TRACE("process id " + pid);
    const std::string home = root() + "/held" + pid;
    std::map<std::string, std::string> environment;
    if (!pid.empty()) {
#if defined(__SANITIZE_ADDRESS__)
      continue;  // the preloaded library would come before the address checker's
#endif
      environment = {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_PID", pid}};
    }
    const size_t before = Received();
    server->SetSwitch("client/uploaddata.jsp", "hold=true");
    ProgramRun run(home, Start(true, {"SetCellValue rpt=JB;cell=A1;value=77", "SubmitData silent=true"}), environment);
    // The copy is in the list before the upload leaves.
    ASSERT_TRUE(WaitListed(home));
    usleep(200000);  // the upload reaches the server meanwhile (either way the package is kept)
    kill(run.pid, SIGKILL);
    EXPECT_TRUE(run.Killed());
    server->SetSwitch("client/uploaddata.jsp", "clear=1");
    ProgramRun next(home, Start(true, {}), environment);
    EXPECT_FALSE(next.Killed());
    const std::vector<std::string> named = NamedCopies(next.Output());
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(ValuesOf(home, server->url(), named), std::vector<std::string>{"77"});
    EXPECT_EQ(Listed(home), 0);
    EXPECT_LE(Received(), before + 1);
  }
}

// A start killed before each call of its sweep, from placing a dead program's copy in the upload
// list on: until a start has shown the message that names it, every start names it; it is in
// the list once and whole.
TEST_P(SubmissionOnDisksTest, AStartKilledDuringItsSweepNamesTheCopyAtTheNextStart) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::string dead = root() + "/dead";
  ASSERT_NO_FATAL_FAILURE(KillWhileUploadHeld(dead, "55"));
  int points = 0;
  for (int at = 1; at < 50; ++at) {
    SCOPED_TRACE("killed at call " + std::to_string(at));
    const std::string home = root() + "/sweep" + std::to_string(at);
    // On the exFAT disk a copy is placed in the list under a hidden name first.
    std::optional<tw::testing::ExfatDisk> list;
    if (GetParam()) list.emplace(home + kUpload, 16);
    if (list) TW_SKIP_WITHOUT_DISK(*list);
    fs::copy(dead, home, fs::copy_options::recursive);
    ProgramRun run(home, Start(false, {}),
                   {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/upload/"}, {"TW_KILL_AT", std::to_string(at)},
                    {"TW_KILL_OUTPUT", "1"}});
    if (!run.Killed()) break;
    ++points;
    const bool shown = !NamedCopies(run.Output()).empty();
    // The sweep is over once the copy was named and left "sending": later calls are the start's.
    const bool swept = shown && Listed(home) == 0;
    ProgramRun next(home, Start(false, {}));
    EXPECT_FALSE(next.Killed());
    const std::vector<std::string> named = NamedCopies(next.Output());
    if (!shown) {
      EXPECT_EQ(named.size(), 1u) << "named again until shown";
    }
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(home + kUpload))
      if (e.is_regular_file()) copies.push_back(e.path().string());
    EXPECT_EQ(copies.size(), 1u);
    EXPECT_EQ(ValuesOf(home, server->url(), copies), std::vector<std::string>{"55"});
    EXPECT_EQ(Listed(home), 0);
    if (swept) break;
  }
  EXPECT_GE(points, 3);  // before the copy is placed, before its message, before it leaves "sending"
}

// Every call that changes a file fails from the copy in the list on (a disk gone bad), opens
// for writing too or not: whether the user sends without a copy or nobody answers, the
// submission ends with the disk's failure named, nothing is sent, and the figures stay in the unit.
TEST_F(SubmissionCrashTest, ADiskThatFailsFromTheCopyOnIsNamedAndTheFiguresStay) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  for (const char* opens : {"1", "0"}) {
    for (const bool sendWithoutCopy : {false, true}) {
      SCOPED_TRACE(std::string("opens fail: ") + opens + (sendWithoutCopy ? ", sent without a copy" : ", unanswered"));
      const std::string home = root() + "/bad" + opens + (sendWithoutCopy ? "y" : "n");
      std::vector<std::string> then{"SetCellValue rpt=JB;cell=A1;value=61"};
      if (sendWithoutCopy) then.push_back("@answer yes");
      then.insert(then.end(), {"SubmitData silent=true", "GetCellValue rpt=JB;cell=A1"});
      const size_t before = Received();
      ProgramRun run(home, Start(true, then),
                     {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/upload/sending"}, {"TW_FAIL_FROM", "1"},
                      {"TW_FAIL_OPENS", opens}, {"TW_KILL_LOG", home + "-calls.txt"}});
      EXPECT_FALSE(run.Killed());
      const std::string result = ResultOf(run.Output(), "SubmitData silent=true");
      EXPECT_EQ(result.find(U("非法数据包格式")), std::string::npos) << result;
      EXPECT_NE(result.find(U("：磁盘读写错误")), std::string::npos) << result;
      EXPECT_EQ(ResultOf(run.Output(), "GetCellValue rpt=JB;cell=A1"), "61");
      EXPECT_EQ(Received(), before);
      // The failures began at the copy.
      EXPECT_NE(ReadAll(home + "-calls.txt").find("1 write " + home + kUpload + "/sending/"), std::string::npos);
    }
  }
}

// The rule over every call of a failing submission's copy, from its package on (the server
// answers 500, so the copy goes from "sending" into the list): the program is killed before the
// call, or that call and every later one that changes a file fails. Every failure names a copy
// that holds the program's figures (or says that none was kept, the figures staying in the unit),
// nothing half made is left, and every copy left is named at the next start. The runs go three at
// a time, each against a server of its own.
TEST_P(SubmissionOnDisksTest, EveryCallOfAFailingSubmissionsCopyKeepsTheFiguresNamed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  // The calls of the copy's life: those on the upload list, counted from the package on.
  std::vector<int> life;
  {
    const std::string home = root() + "/count";
    std::optional<tw::testing::ExfatDisk> list;
    if (GetParam()) list.emplace(home + kUpload, 16);
    if (list) TW_SKIP_WITHOUT_DISK(*list);
    server->SetSwitch("client/uploaddata.jsp", "status=500");
    ProgramRun run(home,
                   Start(true, {"SetCellValue rpt=JB;cell=A1;value=300", "makeDataPackage fn=c:\\nofolder\\arm.NDT",
                                "SubmitData silent=true;url=client/uploaddata.jsp"}),
                   {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/nofolder/"}, {"TW_KILL_LOG", home + "-calls.txt"}});
    EXPECT_FALSE(run.Killed());
    server->SetSwitch("client/uploaddata.jsp", "clear=1");
    for (const std::string& call : Lines(ReadAll(home + "-calls.txt")))
      if (call.find(kUpload + "/") != std::string::npos) life.push_back(std::stoi(call));
    // Past the last call: the program ends as it would.
    if (!life.empty()) life.push_back(life.back() + 1);
  }
  for (const bool failing : {false, true}) {
    std::atomic<int> points{0};
    auto trial = [&](int at) {
      SCOPED_TRACE(std::string(failing ? "failing" : "killed") + " at call " + std::to_string(at));
      const std::string name = std::string(failing ? "fail" : "kill") + std::to_string(at);
      const std::unique_ptr<TrialServer> own = NewServer("server-" + name);
      own->process->SetSwitch("client/uploaddata.jsp", "status=500");
      // The program on this machine's disk, its upload list on the disk tried (a start on the
      // exFAT disk is slow: the task comes down anew at every run).
      const std::string home = root() + "/" + name, value = std::to_string(300 + at);
      std::optional<tw::testing::ExfatDisk> list;
      if (GetParam()) list.emplace(home + kUpload, 16);
      if (list && !list->failure().empty()) {
        ADD_FAILURE() << list->failure();
        return;
      }
      const std::string submit = "SubmitData silent=true;url=client/uploaddata.jsp", get = "GetCellValue rpt=JB;cell=A1";
      ProgramRun run(home,
                     StartAt(own->Url(), true,
                             {"SetCellValue rpt=JB;cell=A1;value=" + value, "makeDataPackage fn=c:\\nofolder\\arm.NDT",
                              submit, get}),
                     {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/nofolder/"},
                      {failing ? "TW_FAIL_FROM" : "TW_KILL_AT", std::to_string(at)},
                      {"TW_KILL_LOG", root() + "/" + name + "-calls.txt"}});
      const bool killed = run.Killed();
      bool counted = false;
      for (const std::string& call : Lines(ReadAll(root() + "/" + name + "-calls.txt")))
        counted = counted || call.rfind(std::to_string(at) + " ", 0) == 0;
      // Listed: the copy has its name in "sending" (not the placeholder that takes it).
      bool listed = false;
      std::error_code ignored;
      for (const auto& e : fs::directory_iterator(home + kUpload + "/sending", ignored)) {
        const std::string file = e.path().filename().string();
        const std::string bytes = ReadAll(e.path().string());
        listed = listed || (!file.starts_with(".") && !file.ends_with(".lock") && !bytes.empty() &&
                            !bytes.starts_with("name taken by "));
      }
      if (counted) ++points;
      EXPECT_EQ(killed, !failing && counted);
      const std::vector<std::string> output = run.Output();
      std::vector<std::string> named = NamedCopies(output);
      if (!killed) {
        EXPECT_EQ(ResultOf(output, get), value) << "the figures stay in the unit";
        // Told: the package could not be made, or no copy was kept.
        bool toldNone = ResultOf(output, submit).starts_with("EXCEPTION ");
        for (const std::string& line : output)
          toldNone = toldNone || line.find(U("请将数据保存到本地")) != std::string::npos ||
                     line.find(U("待上报的数据包无法保存到本地")) != std::string::npos;
        EXPECT_TRUE(!named.empty() || toldNone) << "neither a copy named nor told that none was kept";
        for (const std::string& v : ValuesOf(home, own->Url(), named)) EXPECT_EQ(v, value);
      }
      // The next start, on a disk that works again.
      ProgramRun next(home, StartAt(own->Url(), false, {}));
      EXPECT_FALSE(next.Killed());
      for (const std::string& path : NamedCopies(next.Output())) named.push_back(path);
      std::set<std::string> told;
      for (const std::string& path : named) told.insert(fs::path(path).filename().string());
      for (const auto& e : fs::recursive_directory_iterator(home + kUpload, ignored)) {
        if (!e.is_regular_file()) continue;
        const std::string file = e.path().filename().string();
        // The FUSE layer's own name for a file removed while some process still had it open
        // (exfat-fuse has no hard_remove): already removed, no copy, gone when that holder lets go.
        if (file.starts_with(".fuse_hidden")) continue;
        EXPECT_FALSE(file.starts_with(".") || e.path().parent_path().filename() == "sending") << "left half: " << e.path();
        EXPECT_TRUE(told.count(file)) << "never named: " << e.path();
      }
      const std::vector<std::string> values = ValuesOf(home, own->Url(), named);
      EXPECT_TRUE(Holds(values, value) || (killed && !listed) || (!killed && named.empty()))
          << "the figures are in no copy named\n" << ReadAll(root() + "/" + name + "-calls.txt");
    };
    RunThreeAtOnce(life, trial);
    // At least the copy written into "sending", named there, placed in the list, and the end.
    EXPECT_GE(points, 4);
  }
}


// Another program's start comes between the calls of a submission on the upload list, in the
// orders in which a start would take what the submission still needs: it sweeps while the
// submission's copy takes its name in "sending"; it judges that name's file and removes it by
// name after its message, the submission's copy having taken the name meanwhile and the
// submission then killed while the server holds its upload; it judges the placeholder that takes
// the copy's back-up name in "upload" before the copy goes over it, and removes that name after
// the submission told its person where the copy is. No start offers a copy that holds no figures,
// and the submission's figures are always in a copy someone is told of.
TEST_P(SubmissionOnDisksTest, AStartBetweenTheCallsOfAnotherSubmissionTakesNothingItNeeds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  enum Order { kSweepsWhileNamed, kRemovesAfterItsMessage, kRemovesAnEmptyPlaceholder };
  const struct {
    const char* name;
    Order order;
  } orders[] = {
      {"sweeps while the copy takes its name in sending", kSweepsWhileNamed},
      {"removes the name it took after its message", kRemovesAfterItsMessage},
      {"removes the back-up copy's placeholder while empty", kRemovesAnEmptyPlaceholder},
  };
  const std::string submit = "SubmitData silent=true;url=client/uploaddata.jsp";
  auto lines = [&](const std::string& value) {
    return Start(true, {"SetCellValue rpt=JB;cell=A1;value=" + value, "makeDataPackage fn=c:\\nofolder\\arm.NDT", submit});
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    const std::string home = root() + "/shared-" + std::to_string(order.order), list = home + kUpload;
    std::optional<tw::testing::ExfatDisk> disk;
    if (GetParam()) disk.emplace(list, 16);
    if (disk) TW_SKIP_WITHOUT_DISK(*disk);
    std::map<std::string, std::string> shared{{"TALLYWEIR_ROOT", home}, {"LD_PRELOAD", TW_KILL_AT_CALL}};
    // The submission's calls, as a run that fails its upload makes them.
    const std::string log = home + "-count.txt";
    server->SetSwitch("client/uploaddata.jsp", "status=500");
    {
      std::map<std::string, std::string> counted = shared;
      counted.insert({{"TW_KILL_ARM", "/nofolder/"}, {"TW_KILL_LOG", log}});
      ProgramRun count(home + "-count", lines("400"), counted);
      ASSERT_FALSE(count.Killed());
    }
    // Where the submission stops: in "sending", before the last naming of its copy (the rename
    // over the placeholder that took the name, on a disk without links); in "upload", before the
    // mark of the placeholder that takes the back-up name (else before the copy's naming there).
    int at = 0, mark = 0, naming = 0;
    for (const Call& call : CallsOf(log)) {
      const bool names = call.what == "rename" || call.what == "link";
      if (names && OnShownFileIn(call, list + "/sending")) at = call.number;
      if (OnShownFileIn(call, list) && call.what == "write" && !mark) mark = call.number;
      if (OnShownFileIn(call, list) && names && !naming) naming = call.number;
    }
    if (order.order == kRemovesAnEmptyPlaceholder) at = mark ? mark : naming;
    ASSERT_GT(at, 0) << ReadAll(log);
    // The count's back-up copy leaves the list: only the submission's own is there.
    fs::remove_all(list + "/sending");
    for (const auto& e : fs::directory_iterator(list))
      if (e.is_regular_file()) fs::remove(e.path());

    const std::string value = std::to_string(410 + order.order);
    const bool held = order.order == kRemovesAfterItsMessage;
    if (held) server->SetSwitch("client/uploaddata.jsp", "hold=true");
    std::map<std::string, std::string> a = shared, b = shared;
    a.insert({{"TW_KILL_ARM", "/nofolder/"}, {"TW_PAUSE_AT", std::to_string(at)}});
    // Counted from its start: a removal does not arm the count.
    b.insert({{"TW_KILL_ARM", ""}});
    if (order.order == kRemovesAfterItsMessage) b.insert({"TW_PAUSE_ON", "unlink " + list + "/sending/"});
    if (order.order == kRemovesAnEmptyPlaceholder) b.insert({"TW_PAUSE_ON", "unlink " + list + "/2"});
    ProgramRun first(home + "-a", lines(value), a);
    ASSERT_TRUE(first.Stopped()) << ReadAll(first.outputFile);
    ProgramRun second(home + "-b", StartAt(server->url(), false, {}), b);
    const bool secondStopped = second.Stopped();
    first.Continue();
    if (held) {
      // The copy is named in "sending" and the upload waits at the server: killed there.
      for (int waited = 0; !ListedWithFigures(home) && waited < 30000; waited += 10) usleep(10000);
      usleep(200000);
      kill(first.pid, SIGKILL);
    }
    const bool killed = first.Killed();
    EXPECT_EQ(killed, held);
    if (secondStopped) second.Continue();
    EXPECT_FALSE(second.Killed());
    // What the second start named holds figures: the submission's.
    const std::vector<std::string> offered = NamedCopies(second.Output());
    for (const std::string& v : ValuesOf(home + "-load-b", server->url(), offered)) EXPECT_EQ(v, value);
    std::vector<std::string> kept = NamedCopies(first.Output());
    if (held) {
      // The server has not stored the held upload: the figures are in a copy a start names.
      ProgramRun next(home + "-c", StartAt(server->url(), false, {}), {{"TALLYWEIR_ROOT", home}});
      EXPECT_FALSE(next.Killed());
      for (const std::string& path : NamedCopies(next.Output())) kept.push_back(path);
      server->SetSwitch("client/uploaddata.jsp", "clear=1");
    }
    for (const std::string& path : offered) kept.push_back(path);
    EXPECT_TRUE(Holds(ValuesOf(home + "-load", server->url(), kept), value)) << "the figures are in no copy named";
    server->SetSwitch("client/uploaddata.jsp", "clear=1");
  }
}

// The rule over every call: a submission whose upload fails (its copy goes from "sending" into the
// list) is stopped before each of its calls on the upload list while another program starts and
// sweeps the list, then goes on; and a start that sweeps a copy a killed program left is stopped
// before each of its calls on the list while another program submits, then goes on. (Killed
// before each call, the next start sweeping: the tests above.) No start offers a copy that holds
// no figures or another's, and every program's figures are in a copy someone is told of. The runs
// go three at a time, each on a list of its own.
TEST_P(SubmissionOnDisksTest, EveryCallOfASubmissionAndOfAStartBesideItKeepsTheFiguresNamed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::string submit = "SubmitData silent=true;url=client/uploaddata.jsp";
  auto submitting = [&](const std::string& url, const std::string& value) {
    return StartAt(url, true,
                   {"SetCellValue rpt=JB;cell=A1;value=" + value, "makeDataPackage fn=c:\\nofolder\\arm.NDT", submit});
  };
  // A home with the task installed, and one whose list holds the copy of a program killed while
  // the server held its upload.
  const std::string installed = root() + "/installed", dead = root() + "/dead";
  {
    ProgramRun run(installed, Start(false, {}));
    ASSERT_FALSE(run.Killed());
  }
  ASSERT_NO_FATAL_FAILURE(KillWhileUploadHeld(dead, "55"));
  // A trial's home: the installed one, its list on the disk tried, holding the killed program's
  // copy when asked.
  auto home = [&](const std::string& name, bool withDeadCopy, std::optional<tw::testing::ExfatDisk>* disk) {
    const std::string at = root() + "/" + name;
    fs::copy(installed, at, fs::copy_options::recursive);
    fs::remove_all(at + kUpload);
    if (GetParam()) disk->emplace(at + kUpload, 16);
    fs::create_directories(at + kUpload);
    if (withDeadCopy) fs::copy(dead + kUpload, at + kUpload, fs::copy_options::recursive);
    return at;
  };
  // The calls of each program on the list, as a whole run makes them.
  auto callsOn = [&](const std::string& name, bool withDeadCopy, bool sweeping, std::vector<int>* calls) {
    std::optional<tw::testing::ExfatDisk> disk;
    const std::string at = home(name, withDeadCopy, &disk);
    if (disk) TW_SKIP_WITHOUT_DISK(*disk);
    const std::unique_ptr<TrialServer> own = NewServer("server-" + name);
    own->process->SetSwitch("client/uploaddata.jsp", "status=500");
    ProgramRun run(at + "-run", sweeping ? StartAt(own->Url(), false, {}) : submitting(own->Url(), "1"),
                   {{"TALLYWEIR_ROOT", at}, {"LD_PRELOAD", TW_KILL_AT_CALL},
                    {"TW_KILL_ARM", sweeping ? "/upload/" : "/nofolder/"}, {"TW_KILL_LOG", at + "-calls.txt"}});
    EXPECT_FALSE(run.Killed());
    for (const Call& call : CallsOf(at + "-calls.txt"))
      if (call.path.find(kUpload + "/") != std::string::npos) calls->push_back(call.number);
  };
  std::vector<int> submission, sweep;
  callsOn("count-submission", false, false, &submission);
  if (IsSkipped()) return;
  callsOn("count-sweep", true, true, &sweep);
  ASSERT_GE(submission.size(), 3u);
  ASSERT_GE(sweep.size(), 2u);

  enum Way { kSubmissionStopped, kSweepStopped };
  std::atomic<int> points{0};
  auto trial = [&](Way way, int at) {
    SCOPED_TRACE(std::string(way == kSubmissionStopped ? "submission" : "sweep") + " stopped at call " +
                 std::to_string(at));
    const std::string name = std::string(way == kSubmissionStopped ? "s" : "w") + std::to_string(at);
    std::optional<tw::testing::ExfatDisk> disk;
    const std::string shared = home(name, way == kSweepStopped, &disk);
    if (disk && !disk->failure().empty()) {
      ADD_FAILURE() << disk->failure();
      return;
    }
    const std::unique_ptr<TrialServer> own = NewServer("server-" + name);
    own->process->SetSwitch("client/uploaddata.jsp", "status=500");
    const std::string value = std::to_string(600 + at);
    std::map<std::string, std::string> a{{"TALLYWEIR_ROOT", shared}, {"LD_PRELOAD", TW_KILL_AT_CALL},
                                         {"TW_KILL_ARM", "/nofolder/"}};
    std::map<std::string, std::string> b{{"TALLYWEIR_ROOT", shared}, {"LD_PRELOAD", TW_KILL_AT_CALL},
                                         {"TW_KILL_ARM", "/upload/"}};
    (way == kSubmissionStopped ? a : b)["TW_PAUSE_AT"] = std::to_string(at);
    // The one stopped starts first; the other runs whole meanwhile.
    const bool submissionFirst = way == kSubmissionStopped;
    ProgramRun first(shared + (submissionFirst ? "-a" : "-b"),
                     submissionFirst ? submitting(own->Url(), value) : StartAt(own->Url(), false, {}),
                     submissionFirst ? a : b);
    const bool stopped = first.Stopped();
    points += stopped;
    ProgramRun second(shared + (submissionFirst ? "-b" : "-a"),
                      submissionFirst ? StartAt(own->Url(), false, {}) : submitting(own->Url(), value),
                      submissionFirst ? b : a);
    EXPECT_FALSE(second.Killed());
    if (stopped) first.Continue();
    EXPECT_FALSE(first.Killed());
    std::vector<std::string> named = NamedCopies(first.Output());
    for (const std::string& path : NamedCopies(second.Output())) named.push_back(path);
    const std::vector<std::string> values = ValuesOf(shared + "-load", own->Url(), named);
    // Every copy named holds its program's figures: the submission's, or the killed program's.
    for (const std::string& v : values) EXPECT_TRUE(v == value || v == "55") << v;
    EXPECT_TRUE(Holds(values, value)) << "the submission's figures are in no copy named";
    if (way == kSweepStopped) {
      EXPECT_TRUE(Holds(values, "55")) << "the killed program's copy was not named";
    }
  };
  constexpr size_t kTogether = 3;
  std::vector<std::pair<Way, int>> trials;
  for (int at : submission) trials.push_back({kSubmissionStopped, at});
  for (int at : sweep) trials.push_back({kSweepStopped, at});
  for (size_t first = 0; first < trials.size(); first += kTogether) {
    std::vector<std::thread> runs;
    for (size_t i = first; i < std::min(first + kTogether, trials.size()); ++i)
      runs.emplace_back(trial, trials[i].first, trials[i].second);
    for (std::thread& run : runs) run.join();
  }
  EXPECT_EQ(points, static_cast<int>(trials.size()));
}

// Two programs of one user submit the same unit, and the server fails both uploads at the same
// moment: each is told of a copy of its own, and both copies are in the list.
TEST_P(SubmissionOnDisksTest, TwoProgramsFailingAtTheSameMomentKeepACopyEach) {
  const std::string home = Home("shared");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    server->SetSwitch("client/uploaddata.jsp", "hold=true&status=500");
    std::vector<std::unique_ptr<ProgramRun>> runs;
    // One after the other up to the held upload (their starts do not race for the task's
    // download into the folder they share), then both answered at once.
    for (int who : {1000, 2000}) {
      runs.push_back(std::make_unique<ProgramRun>(
          root() + "/run" + std::to_string(who + round),
          Start(true, {"SetCellValue rpt=JB;cell=A1;value=" + std::to_string(who + round), "SubmitData silent=true"}),
          std::map<std::string, std::string>{{"TALLYWEIR_ROOT", home}}));
      EXPECT_TRUE(WaitListed(home, static_cast<int>(runs.size())));
    }
    server->SetSwitch("client/uploaddata.jsp", "hold=false");
    std::vector<std::string> named;
    for (auto& run : runs) {
      EXPECT_FALSE(run->Killed());
      for (const std::string& path : NamedCopies(run->Output())) named.push_back(path);
    }
    server->SetSwitch("client/uploaddata.jsp", "clear=1");
    ASSERT_EQ(named.size(), 2u);
    EXPECT_NE(named[0], named[1]);
    std::vector<std::string> values = ValuesOf(root() + "/load" + std::to_string(round), server->url(), named);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{std::to_string(1000 + round), std::to_string(2000 + round)}));
  }
}

// Two programs submit the same unit at once: the server holds their uploads until both have
// checked for data submitted meanwhile (and found none) and listed their packages, then lets
// them go. Each round one is
// answered OK, the other is asked the merge question ("合并处理"; unanswered, it sends nothing).
TEST_F(SubmissionCrashTest, OfTwoProgramsSubmittingTheSameUnitAtOnceTheLaterIsAsked) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other round by the submit job of the newer protocol.
    const bool job = round % 2 == 1;
    const std::string path = job ? "client/uploaddata.do" : "client/uploaddata.jsp";
    server->SetSwitch(path, "hold=true");
    const size_t before = Received();
    std::vector<std::unique_ptr<ProgramRun>> runs;
    std::vector<std::string> homes;
    for (int who : {1000, 2000}) {
      homes.push_back(root() + "/p" + std::to_string(who + round));
      runs.push_back(std::make_unique<ProgramRun>(
          homes.back(),
          Start(true, {"SetCellValue rpt=JB;cell=A1;value=" + std::to_string(who + round), "SubmitData silent=true"},
                job ? "newUploadAndDownload=true;" : "")));
    }
    // Both have checked the server's data and listed their packages: the uploads go together.
    for (int waited = 0; !(Listed(homes[0]) && Listed(homes[1])) && waited < 60000; waited += 10) usleep(10000);
    server->SetSwitch(path, "clear=1");
    int ok = 0, question = 0;
    std::string outputs;
    for (auto& run : runs) {
      EXPECT_FALSE(run->Killed());
      const std::vector<std::string> output = run->Output();
      for (size_t i = 4; i < output.size(); ++i) outputs += output[i] + "\n";
      const std::string result = ResultOf(output, "SubmitData silent=true");
      ok += result == "OK";
      for (const std::string& line : output)
        question += line.rfind("box: ", 0) == 0 && line.find(U("[合并处理]")) != std::string::npos;
      if (result != "OK") {
        EXPECT_EQ(result, "");
      }
    }
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(question, 1) << outputs;
    EXPECT_EQ(Received(), before + 1);
  }
}

// A failed upload (the server answers 500) whose program is killed after its copy went into the
// upload list: at the flush of the list's folder that follows, before its message, or at the last
// flush of its copy's life (the "sending" folder's, once the copy left it). The next start names
// the copy as it names one left in "sending" unless the person already read where it is, the copy
// holds the figures, the record of the unit names its package as this program's own, and the start
// after it names nothing more. The upload list on this machine's disk, or on an exFAT disk (the
// copy in the list is then a file of its own, not a second name).
class SubmissionKilledBeforeItsMessageTest : public SubmissionCrashTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The list of a program's folder on the disk tried.
  void PlaceList(const std::string& home) {
    if (!GetParam()) return;
    lists_.push_back(std::make_unique<tw::testing::ExfatDisk>(home + kUpload, 16));
    failure_ = lists_.back()->failure();
  }
  void TearDown() override {
    while (!lists_.empty()) lists_.pop_back();
    SubmissionCrashTest::TearDown();
  }
  std::string failure_;

 private:
  std::vector<std::unique_ptr<tw::testing::ExfatDisk>> lists_;
};
INSTANTIATE_TEST_SUITE_P(Disks, SubmissionKilledBeforeItsMessageTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exfat" : "System"; });

TEST_P(SubmissionKilledBeforeItsMessageTest, TheNextStartNamesTheCopy) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  server->SetSwitch("client/uploaddata.jsp", "status=500");
  auto lines = [&](const std::string& value) {
    return Start(true, {"SetCellValue rpt=JB;cell=A1;value=" + value, "makeDataPackage fn=c:\\nofolder\\arm.NDT",
                        "SubmitData silent=true"});
  };
  const std::map<std::string, std::string> counted{{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/nofolder/"},
                                                   {"TW_KILL_OUTPUT", "1"}, {"TW_KILL_SYNC", "1"}};
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(counted.begin(), counted.end());
    return more;
  };
  // The calls of a whole run, from the copy's naming in the list on.
  const std::string count = root() + "/count", log = root() + "/count-calls.txt";
  PlaceList(count);
  if (!failure_.empty()) GTEST_SKIP() << failure_;
  {
    ProgramRun run(count, lines("96"), with({{"TW_KILL_LOG", log}}));
    ASSERT_FALSE(run.Killed());
    ASSERT_EQ(NamedCopies(run.Output()).size(), 1u);
  }
  int named = 0, listSynced = 0, message = 0, lastSync = 0;
  for (const Call& call : CallsOf(log)) {
    if (OnShownFileIn(call, count + kUpload) && (call.what == "rename" || call.what == "link")) named = call.number;
    if (!named) continue;
    if (!listSynced && call.what == "fsync" && call.path == count + kUpload) listSynced = call.number;
    if (!message && call.what == "output") message = call.number;
    if (call.what == "fsync" && call.path == count + kUpload + "/sending") lastSync = call.number;
  }
  ASSERT_GT(message, 0) << ReadAll(log);
  const struct {
    const char* name;
    int at;
    bool told;  // the person read where the copy is before the kill
  } points[] = {{"at the list's flush after the copy took its name", listSynced, false},
                {"before its message", message, false},
                {"at the last flush of the copy's life", lastSync, true}};
  int value = 97;
  for (const auto& point : points) {
    SCOPED_TRACE(point.name);
    ASSERT_GT(point.at, 0) << ReadAll(log);
    const std::string home = root() + "/unsaid" + std::to_string(point.at), shown = std::to_string(value++);
    PlaceList(home);
    ASSERT_EQ(failure_, "");
    server->SetSwitch("client/uploaddata.jsp", "status=500");
    std::vector<std::string> toldInRun;
    {
      ProgramRun run(home, lines(shown), with({{"TW_KILL_AT", std::to_string(point.at)}}));
      ASSERT_TRUE(run.Killed());
      toldInRun = NamedCopies(run.Output());
      EXPECT_EQ(toldInRun.size(), point.told ? 1u : 0u);
    }
    std::vector<std::string> inList;
    for (const auto& e : fs::directory_iterator(home + kUpload))
      if (e.is_regular_file() && e.path().extension() == ".NDT") inList.push_back(e.path().string());
    ASSERT_EQ(inList.size(), 1u) << "the copy is in the list";

    server->SetSwitch("client/uploaddata.jsp", "clear=1");
    ProgramRun next(home, Start(false, {}));
    ASSERT_FALSE(next.Killed());
    const std::vector<std::string> told = NamedCopies(next.Output());
    bool asAfterAKill = false;
    for (const std::string& line : next.Output())
      asAfterAKill = asAfterAKill || line.find(U("上次上报数据时程序意外终止")) != std::string::npos;
    std::string copy = inList[0];
    if (!point.told) {
      ASSERT_EQ(told.size(), 1u) << "the start names the copy";
      EXPECT_TRUE(asAfterAKill);
      EXPECT_EQ(fs::path(told[0]).filename(), fs::path(inList[0]).filename());
      copy = told[0];
    } else {
      ASSERT_EQ(toldInRun.size(), 1u);
      EXPECT_EQ(fs::path(toldInRun[0]).filename(), fs::path(inList[0]).filename()) << "told where it is";
    }
    EXPECT_EQ(ValuesOf(home, server->url(), {copy}), std::vector<std::string>{shown});

    ProgramRun after(home, Start(false, {}));
    ASSERT_FALSE(after.Killed());
    EXPECT_TRUE(NamedCopies(after.Output()).empty()) << "named again once told";
    EXPECT_EQ(Listed(home), 0);
    // Loaded and submitted, the copy goes as hers.
    SubmitsWithoutAQuestion(home, server->url(), copy, shown);
  }
}

}  // namespace
}  // namespace tw::testing::crash

