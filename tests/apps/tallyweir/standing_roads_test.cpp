// Where a unit stands with the server, through the host program and the loopback report server:
// two servers listing one task on one plug-in folder, the program killed at each call of a
// download and of a 合并, and a power cut at each call of the record's write. What her figures
// stand on stays known or is said to be unknown, never taken from another server's road, and the
// next submission asks only what the server's figures call for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>

#include "apps/tallyweir/power_cut.h"
#include "apps/tallyweir/submission_crash_harness.h"
#include "platform/vcl/holder_tag.h"

namespace tw::testing::crash {
namespace {

const std::string kSeen = "/c/temp/brelkin/plugin/seen/";
// What she reads when the record, or the claim on her base, was not saved.
const std::string kStandingNotSavedText = "单位与服务器数据的对应记录没有保存到本地",
                  kClaimNotSavedText = "看到的数据包的使用记录没有保存到本地";
const std::string kSubmit = "SubmitData silent=true", kSubmitAgain = "SubmitData silent=true;url=client/uploaddata.jsp";

std::string Md5Hex(const std::string& bytes) {
  core::Md5Digest digest;
  core::Md5OfText(bytes, digest);
  return core::MD5DigestToHex(digest);
}

// The server of the folder root as the record knows it: by the id it tells on its replies.
std::string ServerKey(const std::string& serverRoot) { return "server " + ReadAll(serverRoot + "/server-id").substr(0, 32); }

// The base the record of a folder names for U1 of May on the server of the folder serverRoot: "?"
// unknown, "" no entry (or no record), "(not whole)" when the record does not read whole (every
// base unknown).
std::string RecordedBase(const std::string& home, const std::string& serverRoot) {
  const std::string url = ServerKey(serverRoot);
  const std::string path = home + kSeen + "standing";
  if (!fs::exists(path)) return "";
  const std::string text = ReadAll(path);
  const size_t last = text.rfind("end ");
  if (last == std::string::npos || text.substr(last + 4) != Md5Hex(text.substr(0, last)) + "\n") return "(not whole)";
  const std::string key = "B\t" + url + "\tu1\t" + kTaskId + "\t202405--\tU1\t0\t";
  for (const std::string& line : Lines(text))
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "";
}

// Whether the folder holds a whole copy of the package of the digest (under its own name, or the
// server's gathered answer under that digest and its own).
bool HoldsWholeCopy(const std::string& home, const std::string& digest) {
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(home + kSeen, ignored)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(digest) || !name.ends_with(".NDT")) continue;
    const std::string own = name == digest + ".NDT" ? digest : name.substr(digest.size() + 1, name.size() - digest.size() - 5);
    if (Md5Hex(ReadAll(e.path().string())) == own) return true;
  }
  return false;
}

bool Asked(const std::vector<std::string>& output, const std::string& text) {
  for (const std::string& line : output)
    if (line.rfind("box: ", 0) == 0 && line.find(U(text)) != std::string::npos) return true;
  return false;
}
int Questions(const std::vector<std::string>& output) {
  int asked = 0;
  for (const std::string& line : output) asked += line.rfind("box: ", 0) == 0 && line.find(U("[合并处理]")) != std::string::npos;
  return asked;
}

// The seeded server's folder (A1 = 1), started anew for each trial.
class StandingRoadsTest : public SubmissionCrashTest {
 protected:
  // Her folder at home on the trial's server: her submission of A1 = 5 failed (the server answered
  // 500) and left its back-up copy in the upload list, built on the server's package; then another
  // person submitted B1 = 7 from another computer. Answers the copy's path.
  std::string HerFolder(const std::string& home, const TrialServer& on) const {
    on.process->SetSwitch("client/uploaddata.jsp", "status=500");
    ProgramRun failed(home, StartAt(on.Url(), true, {"SetCellValue rpt=JB;cell=A1;value=5", kSubmitAgain}));
    EXPECT_FALSE(failed.Killed());
    on.process->SetSwitch("client/uploaddata.jsp", "clear=1");
    const std::vector<std::string> told = NamedCopies(failed.Output());
    EXPECT_EQ(told.size(), 1u);
    ProgramRun other(home + "-other", StartAt(on.Url(), true, {"SetCellValue rpt=JB;cell=B1;value=7", kSubmit}));
    EXPECT_FALSE(other.Killed());
    EXPECT_EQ(ResultOf(other.Output(), kSubmit), "OK");
    return told.empty() ? "" : told[0];
  }

  // A1 and B1 as a program that downloads the unit reads them from the server at url.
  std::vector<std::string> OnServer(const std::string& url, const std::string& readerHome) const {
    ProgramRun reader(readerHome, StartAt(url, true, {"GetCellValue rpt=JB;cell=A1", "GetCellValue rpt=JB;cell=B1"}));
    EXPECT_FALSE(reader.Killed());
    return {ResultOf(reader.Output(), "GetCellValue rpt=JB;cell=A1"), ResultOf(reader.Output(), "GetCellValue rpt=JB;cell=B1")};
  }

  // What the record of a folder left by a kill or a power cut says of the unit on the trial's
  // server: unknown, nothing, not whole (every base unknown; only after a power cut), or the base
  // it named before (was) or a package the server holds, its copy on the disk whole; never another.
  void RecordIsOldNewOrUnknown(const std::string& home, const TrialServer& on, const std::string& was,
                               bool powerCut) const {
    const std::string base = RecordedBase(home, on.root);
    if (base.empty() || base == "?" || (powerCut && base == "(not whole)")) return;
    EXPECT_NE(base, "(not whole)");
    std::set<std::string> held{was};
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(on.root + "/received", ignored))
      if (e.is_regular_file()) held.insert(Md5Hex(ReadAll(e.path().string())));
    EXPECT_TRUE(held.count(base)) << "the record names a package the server never held: " << base;
    EXPECT_TRUE(HoldsWholeCopy(home, base)) << "the record names a base that is not on the disk: " << base;
  }

  // Her next day after a kill or a power cut in her folder. When the server holds her 5 she opens
  // the unit, types 6 and submits: no question. Else her copy is still in the list and holds her 5;
  // loaded, its submission asks once (the other person's 7 came since), 合并 judges against the
  // package the copy was built on (never said to be lost or unknown), and the submission after it
  // goes. Either way the server then holds her figure beside the other person's 7.
  // Answers what the day's program printed.
  std::vector<std::string> NextDayIsRight(const std::string& home, const std::string& url, const std::string& copy) const {
    const std::string peek = home + "-peek";
    if (OnServer(url, peek)[0] == "5") {
      ProgramRun day(home, StartAt(url, true, {"SetCellValue rpt=JB;cell=A1;value=6", kSubmit}));
      EXPECT_FALSE(day.Killed());
      EXPECT_EQ(Questions(day.Output()), 0);
      EXPECT_EQ(ResultOf(day.Output(), kSubmit), "OK");
      EXPECT_EQ(OnServer(url, peek), (std::vector<std::string>{"6", "7"}));
      return day.Output();
    }
    EXPECT_TRUE(fs::exists(copy)) << "her copy left the list";
    if (!fs::exists(copy)) return {};
    EXPECT_EQ(ValuesOf(home, url, {copy}), std::vector<std::string>{"5"});
    ProgramRun day(home, StartAt(url, true, {"LoadDataPackage fn=" + copy, "@answer 1", kSubmit, kSubmitAgain}));
    EXPECT_FALSE(day.Killed());
    const std::vector<std::string> output = day.Output();
    EXPECT_EQ(Questions(output), 1);
    EXPECT_FALSE(Asked(output, "无法确定合并的基准数据")) << "her base was lost";
    EXPECT_EQ(ResultOf(output, kSubmitAgain), "OK");
    EXPECT_EQ(OnServer(url, peek), (std::vector<std::string>{"5", "7"}));
    return output;
  }
};

// The program killed before each call of a download of the unit, and of the 合并 of her copy
// against the package another person submitted since, one kill a run, until the road ends: the
// record names the unit's old base, a package the server holds (its copy whole) or none, her copy
// stays in the list whole, and her next day's submission goes as the server's figures call for.
// The runs go three at a time, each on a folder and against a server of its own.
TEST_F(StandingRoadsTest, AProgramKilledBeforeEachCallOfADownloadOrAMergeLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const struct {
    const char* name;
    std::function<std::vector<std::string>(const std::string& url, const std::string& copy)> lines;
    int least;  // calls the road makes at the least
  } roads[] = {
      {"download",
       [&](const std::string& url, const std::string&) {
         return StartAt(url, false, {"makeDataPackage fn=c:\\nofolder\\arm.NDT", "loadData"});
       },
       12},
      {"merge",
       [&](const std::string& url, const std::string& copy) {
         return StartAt(url, true,
                        {"LoadDataPackage fn=" + copy, "makeDataPackage fn=c:\\nofolder\\arm.NDT", "@answer 1", kSubmit});
       },
       16},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    std::atomic<int> points{0};
    EachCallUntilTheEnd([&](int at) {
      SCOPED_TRACE(std::string(road.name) + " killed at call " + std::to_string(at));
      const std::string name = std::string(road.name) + std::to_string(at), home = root() + "/" + name;
      const std::unique_ptr<TrialServer> own = NewServer("server-" + name);
      const std::string copy = HerFolder(home, *own), was = RecordedBase(home, own->root);
      ProgramRun run(home, road.lines(own->Url(), copy),
                     {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/nofolder/"}, {"TW_KILL_AT", std::to_string(at)},
                      {"TW_KILL_LOG", home + "-calls.txt"}});
      if (!run.Killed()) return false;
      ++points;
      RecordIsOldNewOrUnknown(home, *own, was, false);
      NextDayIsRight(home, own->Url(), copy);
      return true;
    });
    EXPECT_GE(points, road.least);
  }
}

// A power cut at each call of the record's writes (each write, flush and rename of "standing" and
// the flushes of its folder) on her day: she loads her copy, merges it with the other person's
// package and submits. The program is killed before the call and every file written and not
// flushed since loses its bytes. The record then names the old base, a package the server holds
// (its copy whole), none, or does not read whole (every base unknown), and her next day's
// submission goes as the server's figures call for: no false question, the other person's 7 kept,
// her 5 kept. The runs go three at a time.
TEST_F(StandingRoadsTest, APowerCutAtEachCallOfTheRecordsWriteLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::map<std::string, std::string> cut{
      {"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/plugin/seen/"}, {"TW_KILL_SYNC", "1"}, {"TW_KILL_INODES", "1"}};
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(cut.begin(), cut.end());
    return more;
  };
  auto day = [&](const std::string& url, const std::string& copy) {
    return StartAt(url, true, {"LoadDataPackage fn=" + copy, "@answer 1", kSubmit, kSubmitAgain});
  };
  // The record's calls, as a whole day makes them.
  std::vector<int> cuts;
  {
    const std::string home = root() + "/count";
    const std::unique_ptr<TrialServer> own = NewServer("server-count");
    ProgramRun run(home, day(own->Url(), HerFolder(home, *own)), with({{"TW_KILL_LOG", home + "-calls.txt"}}));
    ASSERT_FALSE(run.Killed());
    ASSERT_EQ(ResultOf(run.Output(), kSubmitAgain), "OK");
    const std::string seen = home + kSeen;
    for (const Call& call : CallsOf(home + "-calls.txt")) {
      const std::string name = fs::path(call.path).filename().string();
      const bool record = call.path.starts_with(seen) && (name == "standing" || name.starts_with(".standing."));
      if ((record && call.what != "inode") || (call.what == "fsync" && call.path + "/" == seen)) cuts.push_back(call.number);
    }
  }
  // Three writes at the least (before the check, after the sending, at the end), each the
  // temporary, its flush, its naming and the folder's flush.
  ASSERT_GE(cuts.size(), 12u);
  std::atomic<int> points{0};
  auto trial = [&](int at) {
    SCOPED_TRACE("power cut at call " + std::to_string(at));
    const std::string name = "cut" + std::to_string(at), home = root() + "/" + name, log = home + "-calls.txt";
    const std::unique_ptr<TrialServer> own = NewServer("server-" + name);
    const std::string copy = HerFolder(home, *own), was = RecordedBase(home, own->root);
    ProgramRun run(home, day(own->Url(), copy), with({{"TW_KILL_AT", std::to_string(at)}, {"TW_KILL_LOG", log}}));
    EXPECT_TRUE(run.Killed());
    points += run.Killed();
    LoseWhatWasNotFlushed(home, log);
    RecordIsOldNewOrUnknown(home, *own, was, true);
    NextDayIsRight(home, own->Url(), copy);
  };
  RunThreeAtOnce(cuts, trial);
  EXPECT_EQ(points, static_cast<int>(cuts.size()));
}

// Program X of her folder opened the unit (its figures stand on the server's package) and stops
// for a while before her submission; another person submits B1 = 7 meanwhile, and program Y of the
// same folder opens the unit and submits it, keeping copies of its own, while a call on the way
// fails: the claims cannot be listed, X's claim could not be written once, the upload list
// cannot be listed (her base then named only by her back-up copy). Her base copy stays: X's (or
// her next day's) 合并 judges against it, never says her base is lost, and the server ends with
// her 5 beside the other person's 7.
TEST_F(StandingRoadsTest, WhatNamesHerBaseCannotBeKnownAndHerBaseStays) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const struct {
    const char* name;
    std::map<std::string, std::string> x, y;
    bool byBackUpCopy;
  } faults[] = {
      {"the claims cannot be listed", {}, {{"TW_FAIL_LIST", "/plugin/seen/claims"}}, false},
      {"X's claim could not be written once", {{"TW_FAIL_ON", "/plugin/seen/claims/"}}, {}, false},
      {"the upload list cannot be listed", {}, {{"TW_FAIL_LIST", "/plugin/upload"}}, true},
  };
  const std::map<std::string, std::string> preload{{"LD_PRELOAD", TW_KILL_AT_CALL}};
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(preload.begin(), preload.end());
    return more;
  };
  std::vector<int> trials{0, 1, 2};
  RunThreeAtOnce(trials, [&](int at) {
    const auto& f = faults[at];
    SCOPED_TRACE(f.name);
    const std::string home = root() + "/doubt" + std::to_string(at);
    const std::unique_ptr<TrialServer> own = NewServer("server-doubt" + std::to_string(at));
    const std::string url = own->Url();
    auto submitUnchanged = [&] {
      ProgramRun y(home, StartAt(url, true, {kSubmitAgain}), with(f.y), "-y");
      EXPECT_FALSE(y.Killed());
      EXPECT_EQ(ResultOf(y.Output(), kSubmitAgain), "OK");
    };
    if (f.byBackUpCopy) {
      const std::string copy = HerFolder(home, *own);
      submitUnchanged();
      NextDayIsRight(home, url, copy);
      return;
    }
    std::map<std::string, std::string> xEnvironment = f.x;
    xEnvironment["TW_PAUSE_ON"] = "pause-x";
    ProgramRun x(home, StartAt(url, true, {"SetCellValue rpt=JB;cell=A1;value=5", "makeDataPackage fn=c:\\temp\\pause-x.NDT",
                                           "@answer 1", kSubmit, kSubmitAgain}),
                 with(xEnvironment), "-x");
    ASSERT_TRUE(x.Stopped()) << ReadAll(x.outputFile);
    ProgramRun other(home + "-other", StartAt(url, true, {"SetCellValue rpt=JB;cell=B1;value=7", kSubmit}));
    EXPECT_FALSE(other.Killed());
    submitUnchanged();
    x.Continue();
    EXPECT_FALSE(x.Killed());
    const std::vector<std::string> output = x.Output();
    EXPECT_EQ(Questions(output), 1);
    EXPECT_FALSE(Asked(output, "无法确定合并的基准数据")) << "her base was lost";
    EXPECT_EQ(ResultOf(output, kSubmitAgain), "OK");
    EXPECT_EQ(OnServer(url, home + "-peek"), (std::vector<std::string>{"5", "7"}));
  });
}

// Program Y of her folder stops while it holds the folder's lock (just before it names its new
// record). Her submission with the page's own success text waits once for Y, then goes: she reads
// the page's text and, with it, that the record was not saved and why, in words.
TEST_F(StandingRoadsTest, AHolderThatStoppedIsWaitedForOnceAndTheUnsavedRecordIsSaid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::string home = root() + "/stopped", url = server->url();
  ProgramRun y(home, StartAt(url, true, {"SetCellValue rpt=JB;cell=B1;value=7", kSubmit}),
               {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_PAUSE_ON", "rename " + home + kSeen + "standing"}}, "-y");
  ASSERT_TRUE(y.Stopped()) << ReadAll(y.outputFile);
  const std::string submit = "SubmitData okinfo=page-says-done";
  ProgramRun x(home, StartAt(url, true, {"SetCellValue rpt=JB;cell=A1;value=5", submit}), {}, "-x");
  EXPECT_FALSE(x.Killed());
  y.Continue();
  EXPECT_FALSE(y.Killed());
  std::string told;
  for (const std::string& line : x.Output())
    if (line.rfind("box: ", 0) == 0 && line.find("page-says-done") != std::string::npos) told = line;
  EXPECT_TRUE(told.find(U(kStandingNotSavedText)) != std::string::npos || told.find(U(kClaimNotSavedText)) != std::string::npos)
      << told;
  EXPECT_NE(told.find(U("锁定")), std::string::npos) << told;
  EXPECT_EQ(told.find(U("系统错误")), std::string::npos) << told;
}

// Her submission's reply is lost; in the same program she then reaches the same server by its
// address written without the closing "/", with its scheme in capitals, or by another name of its
// host (the server says who it is on its replies) and submits again: the package the server holds
// is her own, so she is asked nothing and the submission goes.
TEST_F(StandingRoadsTest, TheSameServerByAnotherTextOfItsAddressKnowsHerOwnPackage) {
  const std::string url = server->url();
  ASSERT_EQ(url.back(), '/');
  for (const std::string& again :
       {url.substr(0, url.size() - 1), "HTTP" + url.substr(4), "http://localhost" + url.substr(url.find(':', 7))}) {
    SCOPED_TRACE(again);
    server->SetSwitch("client/uploaddata.jsp", "drop=2");
    ProgramRun run(root() + "/texts" + std::to_string(again.size()),
                   StartAt(url, true, {"SetCellValue rpt=JB;cell=A1;value=5", kSubmit, "SetServerUrl serverurl=" + again,
                                       "LoginTask taskid=" + kTaskId + ";userid=u1;password=s3cret;btype=0",
                                       "SetCellValue rpt=JB;cell=A1;value=6", kSubmitAgain}));
    EXPECT_FALSE(run.Killed());
    server->SetSwitch("client/uploaddata.jsp", "clear=1");
    const std::vector<std::string> output = run.Output();
    EXPECT_EQ(Questions(output), 0);
    EXPECT_EQ(ResultOf(output, kSubmitAgain), "OK");
    EXPECT_EQ(OnServer(url, root() + "/texts-reader")[0], "6");
  }
}

// Her submission's reply is lost (the server holds her 5); she types 6 and submits again while
// the server's replies to the submission's own check of its data are lost (once: the check made
// after the server's refusal; twice: neither check made). She never reads that another person
// filled the unit in: her own package is taken as what her figures stand on and the submission
// goes, or she reads that the check could not be made; her next submission goes.
TEST_F(StandingRoadsTest, ACheckOfTheServersDataThatCouldNotBeMadeIsSaidAsSuch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  for (const int lost : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(lost) + " replies lost");
    const std::unique_ptr<TrialServer> own = NewServer("server-check" + std::to_string(lost));
    const std::string url = own->Url(), submit = "SubmitData silent=false;showokinfo=false";
    own->process->SetSwitch("client/uploaddata.jsp", "drop=2");
    ProgramRun run(root() + "/check" + std::to_string(lost),
                   StartAt(url, true, {"SetCellValue rpt=JB;cell=A1;value=5", kSubmit, "SetCellValue rpt=JB;cell=A1;value=6",
                                       "makeDataPackage fn=c:\\temp\\pause-check.NDT", submit, kSubmitAgain}),
                   {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_PAUSE_ON", "pause-check"}});
    ASSERT_TRUE(run.Stopped()) << ReadAll(run.outputFile);
    own->process->SetSwitch("client/uploaddata.jsp", "clear=1");
    own->process->SetSwitch("client/downloaddata.jsp", "drop=" + std::to_string(lost));
    run.Continue();
    EXPECT_FALSE(run.Killed());
    own->process->SetSwitch("client/downloaddata.jsp", "clear=1");
    const std::vector<std::string> output = run.Output();
    EXPECT_EQ(Questions(output), 0);
    EXPECT_FALSE(Asked(output, "其他人填报了该户数据")) << "her own package was called another person's";
    if (ResultOf(output, submit) != "OK") {
      EXPECT_TRUE(Asked(output, "无法下载这些数据进行检查")) << ReadAll(run.outputFile);
    }
    EXPECT_EQ(ResultOf(output, kSubmitAgain), "OK");
    EXPECT_EQ(OnServer(url, root() + "/check-reader" + std::to_string(lost))[0], "6");
  }
}

// Two report servers list the same task: the second (S2) started on a copy of the first's folder,
// as a server moved to another address while the old one still runs. She works on both from one
// plug-in folder. On S2, after another person's 2, she types B1 = 7 and the submission fails; she
// keeps its copy (built on S2's package) outside the upload list. On S1 she then submits three
// times, the last reply lost: each submission keeps a base copy of its own. Meanwhile another
// person submits 91 on S2. Back on S2 she loads her copy: the submission asks, and 合并 judges
// against the package of S2 her copy was built on, kept for S2's entry whatever her roads on S1
// did: S2 holds the other person's 91 beside her 7, S1 her last figure.
TEST_F(StandingRoadsTest, TwoServersOfOneTaskKeepEachItsOwnBase) {
  const std::unique_ptr<TrialServer> second = NewServer("second");
  const std::string s1 = server->url(), s2 = second->Url(), home = root() + "/both";
  auto submit = [&](const std::string& url, const std::string& who, const std::string& cell, const std::string& value) {
    ProgramRun run(who, StartAt(url, true, {"SetCellValue rpt=JB;cell=" + cell + ";value=" + value, kSubmit}));
    EXPECT_FALSE(run.Killed());
    return run.Output();
  };
  EXPECT_EQ(ResultOf(submit(s2, root() + "/other2", "A1", "2"), kSubmit), "OK");
  second->process->SetSwitch("client/uploaddata.jsp", "status=500");
  const std::vector<std::string> copies = NamedCopies(submit(s2, home, "B1", "7"));
  second->process->SetSwitch("client/uploaddata.jsp", "clear=1");
  ASSERT_EQ(copies.size(), 1u);
  const std::string kept = root() + "/kept.NDT";
  fs::rename(copies[0], kept);
  const std::string onS2 = RecordedBase(home, second->root);
  EXPECT_EQ(onS2.size(), 32u) << onS2;

  for (const std::string value : {"11", "12"}) EXPECT_EQ(ResultOf(submit(s1, home, "A1", value), kSubmit), "OK");
  server->SetSwitch("client/uploaddata.jsp", "drop=2");
  submit(s1, home, "A1", "13");
  server->SetSwitch("client/uploaddata.jsp", "clear=1");
  EXPECT_EQ(RecordedBase(home, second->root), onS2) << "S2's entry stays";
  EXPECT_NE(RecordedBase(home, serverRoot), onS2);
  EXPECT_TRUE(HoldsWholeCopy(home, onS2)) << "S2's base copy was let go";

  EXPECT_EQ(ResultOf(submit(s2, root() + "/other2", "A1", "91"), kSubmit), "OK");
  ProgramRun back(home, StartAt(s2, true, {"LoadDataPackage fn=" + kept, "@answer 1", kSubmit, kSubmitAgain}));
  EXPECT_FALSE(back.Killed());
  const std::vector<std::string> output = back.Output();
  EXPECT_EQ(Questions(output), 1);
  EXPECT_FALSE(Asked(output, "无法确定合并的基准数据")) << "her base on S2 was lost";
  EXPECT_EQ(ResultOf(output, kSubmitAgain), "OK");
  EXPECT_EQ(OnServer(s2, root() + "/reader2"), (std::vector<std::string>{"91", "7"}));
  EXPECT_EQ(OnServer(s1, root() + "/reader1"), (std::vector<std::string>{"13", ""}));
}

// A command script of the task loads the unit's data (a task whose script may not write outside
// its folders): the program's own files this writes (the folder's lock, the record of where the
// unit stands, the claim on its base, the copy) are the program's, never the script's to be asked
// about.
TEST_F(StandingRoadsTest, AScriptsLoadOfTheUnitWritesTheProgramsOwnFilesWithoutAQuestion) {
  const std::string task = root() + "/scripted-task", scripted = root() + "/scripted-server";
  fs::copy(std::string(TW_FIXTURES_DIR) + "/road", task, fs::copy_options::recursive);
  fs::create_directories(task + "/_script/proc");
  std::ofstream(task + "/_script/proc/opennov.spt", std::ios::binary)
      << "begin\r\n  getWorkSpace().doCommand('loadData', '');\r\nend.\r\n";
  std::string error, date;
  ASSERT_TRUE(PublishRoad(scripted, &error, task)) << error;
  for (const std::string& line : Lines(ReadAll(scripted + "/tasks/" + kTaskId + "/task.txt")))
    if (line.rfind("publishDate=", 0) == 0) date = line.substr(12, line.find_last_not_of("\r") - 11);
  tw::testing::ReportServerProcess on(scripted);
  ProgramRun seed(root() + "/scripted-seed", StartAt(on.url(), false, {"SetCellValue rpt=JB;cell=A1;value=3", kSubmit}, {}, "u1", date));
  EXPECT_FALSE(seed.Killed());
  const std::string home = root() + "/scripted";
  ProgramRun run(home, StartAt(on.url(), false, {"RunScript opennov", "GetCellValue rpt=JB;cell=A1"}, {}, "u1", date));
  EXPECT_FALSE(run.Killed());
  for (const std::string& line : run.Output()) EXPECT_EQ(line.find(U("的脚本要")), std::string::npos) << line;
  EXPECT_EQ(ResultOf(run.Output(), "GetCellValue rpt=JB;cell=A1"), "3");
}

// Claims of programs this one cannot judge (of another process number space of the machine): one
// left unchanged for more than 30 days goes, with the copy only it named, and the log says so; a
// recent one is kept with its copy, and the log says that it is kept and how long.
TEST_F(StandingRoadsTest, AClaimOfAnotherProcessSpaceIsBoundedAndSaid) {
  const std::string home = root() + "/foreign", seen = home + kSeen;
  // A tag of this machine and boot in another number space: this process's own, its space changed.
  std::string tag = vcl::OwnedTempTag();
  ASSERT_EQ(std::count(tag.begin(), tag.end(), '-'), 4) << "the system names no process number space: " << tag;
  tag.replace(tag.size() - 8, 8, tag.ends_with("00000000") ? "11111111" : "00000000");
  fs::create_directories(seen + "claims");
  auto claimed = [&](const std::string& number, const std::string& bytes, int daysAgo) {
    const std::string digest = Md5Hex(bytes), claim = seen + "claims/" + tag + "." + number + ".claim";
    std::ofstream(seen + digest + ".NDT", std::ios::binary) << bytes;
    std::ofstream(claim) << digest << "\n";
    const timespec when{time(nullptr) - daysAgo * 24 * 60 * 60, 0}, times[2] = {when, when};
    utimensat(AT_FDCWD, claim.c_str(), times, 0);
    return digest;
  };
  const std::string old = claimed("0", "old figures", 40), recent = claimed("1", "recent figures", 1);
  ProgramRun day(home, Start(true, {"SetCellValue rpt=JB;cell=A1;value=5", kSubmit}));
  EXPECT_FALSE(day.Killed());
  EXPECT_EQ(ResultOf(day.Output(), kSubmit), "OK");
  EXPECT_FALSE(fs::exists(seen + old + ".NDT"));
  EXPECT_FALSE(fs::exists(seen + "claims/" + tag + ".0.claim"));
  EXPECT_TRUE(fs::exists(seen + recent + ".NDT"));
  const std::string log = ReadAll(home + "/c/temp/brelkin/plugin/log.txt");
  EXPECT_NE(log.find(tag + ".0.claim"), std::string::npos) << log;
  EXPECT_NE(log.find(tag + ".1.claim"), std::string::npos) << log;
}

// After an upgrade from the version whose record names no server or account (its first line
// "tallyweir unit standing 1", one line a task, unit and period: its bases, the current first, and
// its sends): her back-up copy is built on the server's package, which that record names, and
// another person submitted 7 since. Her next day goes as the server's figures call for, 合并
// judging against that package; nothing says the record was not kept, and the record is then of
// this version, naming her base on the server.
TEST_F(StandingRoadsTest, TheRecordOfTheVersionBeforeIsCarriedOver) {
  const std::unique_ptr<TrialServer> own = NewServer("server-upgrade");
  const std::string home = root() + "/upgrade";
  const std::string copy = HerFolder(home, *own), base = RecordedBase(home, own->root);
  ASSERT_EQ(base.size(), 32u) << base;
  std::string record = "tallyweir unit standing 1\n" + kTaskId + "\t202405--\tU1\t0\t" + base + "\t\n";
  record += "end " + Md5Hex(record) + "\n";
  fs::remove_all(home + kSeen + "claims");
  std::ofstream(home + kSeen + "standing", std::ios::binary) << record;
  for (const std::string& line : NextDayIsRight(home, own->Url(), copy))
    EXPECT_EQ(line.find(U(kStandingNotSavedText)), std::string::npos) << line;
  EXPECT_TRUE(ReadAll(home + kSeen + "standing").starts_with("tallyweir unit standing 2\n"));
  EXPECT_EQ(RecordedBase(home, own->root).size(), 32u);
}

// Program X of her folder works on another server (S2) and stops while it holds the folder's lock.
// Program Y submits her 6 on S1 meanwhile: it gives up its wait, so its claim on its new base is
// not written, and stops before it ends. X goes on, submits on S2, and lets go of the copies
// nothing names: Y's is among them. When Y ends, its record names no base whose copy is not there.
TEST_F(StandingRoadsTest, ARecordNamesNoBaseWhoseCopyWentWhileItsClaimWasNotWritten) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::unique_ptr<TrialServer> second = NewServer("held-second");
  const std::string home = root() + "/held";
  ProgramRun x(home, StartAt(second->Url(), true, {"SetCellValue rpt=JB;cell=B1;value=7", kSubmit}),
               {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_PAUSE_ON", "rename " + home + kSeen + "standing"}}, "-x");
  ASSERT_TRUE(x.Stopped()) << ReadAll(x.outputFile);
  ProgramRun y(home, StartAt(server->url(), true, {"SetCellValue rpt=JB;cell=A1;value=6", kSubmit,
                                                   "makeDataPackage fn=c:\\temp\\pause-y.NDT"}),
               {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_PAUSE_ON", "pause-y"}}, "-y");
  ASSERT_TRUE(y.Stopped()) << ReadAll(y.outputFile);
  EXPECT_EQ(ResultOf(y.Output(), kSubmit), "OK");
  x.Continue();
  EXPECT_FALSE(x.Killed());
  EXPECT_EQ(ResultOf(x.Output(), kSubmit), "OK");
  y.Continue();
  EXPECT_FALSE(y.Killed());
  ASSERT_TRUE(fs::exists(home + kSeen + "standing"));
  const std::string base = RecordedBase(home, serverRoot);
  EXPECT_NE(base, "(not whole)");
  if (base.size() == 32) {
    EXPECT_TRUE(HoldsWholeCopy(home, base)) << "the record names a base that is not on the disk: " << base;
  }
}

// Program X of her folder works on another server (S2) and stops while it holds the folder's lock,
// its new record written but not yet named; meanwhile the lock file is removed (a clean-up) and
// program Y submits on S1, taking a lock of its own and writing the record. X goes on: what it read
// under a lock that left its path is never named over Y's record, and Y's base copy stays.
TEST_F(StandingRoadsTest, NothingReadUnderALockThatLeftItsPathIsWritten) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::unique_ptr<TrialServer> second = NewServer("left-second");
  const std::string home = root() + "/left";
  ProgramRun x(home, StartAt(second->Url(), true, {"SetCellValue rpt=JB;cell=B1;value=7", kSubmit}),
               {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_PAUSE_ON", "write " + home + kSeen + ".standing."}}, "-x");
  ASSERT_TRUE(x.Stopped()) << ReadAll(x.outputFile);
  ASSERT_TRUE(fs::remove(home + kSeen + "lock"));
  ProgramRun y(home, StartAt(server->url(), true, {"SetCellValue rpt=JB;cell=A1;value=6", kSubmit}), {}, "-y");
  EXPECT_FALSE(y.Killed());
  EXPECT_EQ(ResultOf(y.Output(), kSubmit), "OK");
  const std::string written = RecordedBase(home, serverRoot);
  ASSERT_EQ(written.size(), 32u) << written;
  x.Continue();
  EXPECT_FALSE(x.Killed());
  EXPECT_EQ(ResultOf(x.Output(), kSubmit), "OK");
  EXPECT_EQ(RecordedBase(home, serverRoot), written) << "Y's entry was written over";
  EXPECT_TRUE(HoldsWholeCopy(home, written)) << "Y's base copy was let go";
  EXPECT_EQ(RecordedBase(home, second->root).size(), 32u);
}

// A program killed just before its base copy's second name took the copy's own name leaves the
// temporary name in the folder; the next program that keeps a copy lets it go.
TEST_F(StandingRoadsTest, TheTemporaryNameOfACopyAKilledProgramLeftGoes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  auto day = [&](const TrialServer& on) { return StartAt(on.Url(), true, {"SetCellValue rpt=JB;cell=A1;value=5", kSubmit}); };
  auto temporaries = [&](const std::string& home) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(home + kSeen, ignored))
      if (e.path().filename().string().ends_with(".tmp")) names.push_back(e.path().filename().string());
    return names;
  };
  int at = 0;
  {
    const std::string home = root() + "/count-copy";
    const std::unique_ptr<TrialServer> own = NewServer("server-count-copy");
    ProgramRun run(home, day(*own),
                   {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/plugin/seen/"}, {"TW_KILL_LOG", home + "-calls.txt"}});
    ASSERT_FALSE(run.Killed());
    for (const Call& call : CallsOf(home + "-calls.txt"))
      if (at == 0 && call.what == "link" && call.path.starts_with(home + kSeen) && call.path.ends_with(".tmp"))
        at = call.number + 1;
  }
  ASSERT_GT(at, 0) << "no copy took a second name";
  const std::string home = root() + "/killed-copy";
  const std::unique_ptr<TrialServer> own = NewServer("server-killed-copy");
  ProgramRun killed(home, day(*own), {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/plugin/seen/"}, {"TW_KILL_AT", std::to_string(at)}});
  ASSERT_TRUE(killed.Killed());
  ASSERT_EQ(temporaries(home).size(), 1u);
  ProgramRun next(home, StartAt(own->Url(), true, {"SetCellValue rpt=JB;cell=A1;value=6", kSubmit}));
  EXPECT_FALSE(next.Killed());
  EXPECT_EQ(ResultOf(next.Output(), kSubmit), "OK");
  EXPECT_EQ(temporaries(home), std::vector<std::string>{});
}

// The first look at her submission's copy in "sending" fails (once) after the server confirmed
// it: the copy is never left there as one whose outcome was not heard. Her next start names no
// copy, and the server holds her figure.
TEST_F(StandingRoadsTest, ASubmissionsCopyThatCouldNotBeLookedAtIsNeverOfferedAgain) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::string home = root() + "/unlooked";
  ProgramRun run(home, Start(true, {"SetCellValue rpt=JB;cell=A1;value=5", kSubmit}),
                 {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_FAIL_STAT", "/plugin/upload/sending/"}});
  EXPECT_FALSE(run.Killed());
  EXPECT_EQ(ResultOf(run.Output(), kSubmit), "OK");
  const NextStart next = StartAgain(home);
  EXPECT_FALSE(next.named);
  EXPECT_EQ(next.copies, std::vector<std::string>{});
  EXPECT_EQ(next.onServer, "5");
}

}  // namespace
}  // namespace tw::testing::crash
