// A person's day in one program, round after round, against the loopback report server: a unit
// and period opened (the four pairs of two units and two periods in turn) with its data
// downloaded, a figure typed, everything calculated and audited, the lock information asked
// for, the figures submitted and downloaded again. What the program keeps should follow what it
// holds (the four pairs), not the rounds: the heap in use and the resident memory after the
// first rounds, what each later round adds to them, and the files under the folder of the base
// copies (plug-in folder "seen"). Two people merging: two programs of two accounts at one unit
// and period, each typing and submitting in turn, each submission meeting the other's figures
// and merging them (合并, the form confirmed) before it goes.
//   build/bench/person_day/person_day_bench --benchmark_filter=PersonDay
//   build/bench/person_day/person_day_bench --benchmark_filter=TwoPeopleMerging$
//   build/bench/person_day/person_day_bench --benchmark_filter=TwoPeopleMergingWithBackUpCopies
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../generated_task.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "host/standing/unit_standing.h"
#include "platform/text/win_path.h"
#include "host/control/library_start.h"
#include "host/control/vostrel_plugin.h"
#include "model/task/task.h"
#include "platform/win/answers.h"
#include "support/report_server_process.h"
#include "support/test_paths.h"
#include "view/book/tab_set.h"
#include "view/workspace/workspace.h"

namespace {

const std::string kRoadId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";

double HeapKiB() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

double ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// The files under the folder of the base copies.
double SeenFiles() {
  std::error_code ignored;
  double n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(text::LocalPath(tw::host::SeenFolder()), ignored)) {
    (void)entry;
    ++n;
  }
  return n;
}

// A control logged in on the server as the account and opened at U1, 202405.
std::unique_ptr<tw::host::TVostrelPlugin> Opened(const std::string& url, const std::string& account) {
  auto control = std::make_unique<tw::host::TVostrelPlugin>();
  control->doCommand2("setprogress null");
  control->doCommand2("SetServerUrl serverurl=" + url);
  control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=" + account + ";password=s3cret;btype=0");
  control->doCommand2("InitUser serverurl=" + url + ";taskid=" + kRoadId +
                      ";taskpublishdate=2026-12-13;bbq=202405--;userid=U1;btype=0;username=U1;upid=;"
                      "loginInfo=\"id=" + account + ";pw=s3cret\"");
  control->GetWorkspace()->GetTabset().SelectReport("JB");
  return control;
}

// The server with the road task, account u1 and its units; the control logged in on it.
struct Day {
  tw::bench::BenchRoot root;
  std::unique_ptr<tw::testing::ReportServerProcess> server;
  std::unique_ptr<tw::host::TVostrelPlugin> control;
  int round = 0;
  int notSubmitted = 0;

  Day() {
    const std::string serverRoot = root.path + "/server";
    tw::testing::ReportServerProcess::Run({"--root", serverRoot, "--add-task", std::string(TW_FIXTURES_DIR) + "/road"});
    tw::testing::ReportServerProcess::AddUser(serverRoot, "u1", "s3cret", "Alice");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot, kRoadId, "u1", {"U1", "U2"});
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
    win::SetAnswerProvider([](win::Question&) { return 0; });
    tw::core::ReleaseLogger();
    tw::host::StartLibrary();
    control = Opened(server->url(), "u1");
  }
  ~Day() {
    if (control->GetWorkspace()) control->GetWorkspace()->CloseTask();
  }

  void Round() {
    static const char* const kPairs[][2] = {{"202405--", "U1"}, {"202405--", "U2"}, {"202406--", "U1"}, {"202406--", "U2"}};
    const auto& pair = kPairs[round % 4];
    const std::string unit = std::string("bbq=") + pair[0] + ";userid=" + pair[1] + ";btype=0";
    ++round;
    control->doCommand2("loadData " + unit);
    control->doCommand2("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(round));
    control->doCommand2("CalculateAll");
    control->doCommand2("AuditAllReport err");
    control->doCommand2("QueryLockInfo");
    // A round whose submission did not go costs less than one that did: counted, never hidden.
    if (control->doCommand2("SubmitData silent=true") != "OK") ++notSubmitted;
    control->doCommand2("loadData " + unit);
  }
};

void BM_PersonDay(benchmark::State& state) {
  Day day;
  const int settle = 50;
  for (int i = 0; i < settle; ++i) day.Round();
  malloc_trim(0);
  const double heapSettled = HeapKiB(), residentSettled = ResidentKiB(), seenSettled = SeenFiles();
  for (auto _ : state) day.Round();
  malloc_trim(0);
  const double rounds = static_cast<double>(state.iterations());
  state.counters["heap_KiB_at_50"] = heapSettled;
  state.counters["rss_KiB_at_50"] = residentSettled;
  state.counters["heap_B_per_round"] = (HeapKiB() - heapSettled) * 1024.0 / rounds;
  state.counters["rss_B_per_round"] = (ResidentKiB() - residentSettled) * 1024.0 / rounds;
  state.counters["seen_files_at_50"] = seenSettled;
  state.counters["seen_files_at_end"] = SeenFiles();
  state.counters["rounds_not_submitted"] = day.notSubmitted;
}
BENCHMARK(BM_PersonDay)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonDay)->Iterations(1000)->Unit(benchmark::kMillisecond);

// Two people at U1, 202405: A (u1) and B (u2) type a figure each and submit in turn; each meets
// the other's submission, merges it (合并, the form as it comes) and submits again.
struct Merging {
  tw::bench::BenchRoot root;
  std::unique_ptr<tw::testing::ReportServerProcess> server;
  std::unique_ptr<tw::host::TVostrelPlugin> a, b;
  int round = 0;

  Merging() {
    const std::string serverRoot = root.path + "/server";
    tw::testing::ReportServerProcess::Run({"--root", serverRoot, "--add-task", std::string(TW_FIXTURES_DIR) + "/road"});
    for (const char* account : {"u1", "u2"}) {
      tw::testing::ReportServerProcess::AddUser(serverRoot, account, "s3cret", account);
      tw::testing::ReportServerProcess::GrantUnits(serverRoot, kRoadId, account, {"U1"});
    }
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
    // 合并 to the question, 确定 to the form and to every message (all answer 1).
    win::SetAnswerProvider([](win::Question&) { return 1; });
    tw::core::ReleaseLogger();
    tw::host::StartLibrary();
    a = Opened(server->url(), "u1");
    b = Opened(server->url(), "u2");
  }
  ~Merging() {
    for (auto* on : {&a, &b})
      if ((*on)->GetWorkspace()) (*on)->GetWorkspace()->CloseTask();
  }
  // backUpEvery: every so many rounds B's upload fails (the server answers 500), its package kept
  // as a back-up copy; B's next submission goes (0: none fails).
  void Round(int backUpEvery = 0) {
    ++round;
    for (auto [on, cell] : {std::pair{a.get(), "A1"}, std::pair{b.get(), "B1"}}) {
      const bool fails = on == b.get() && backUpEvery > 0 && round % backUpEvery == 0;
      if (fails) server->SetSwitch("client/uploaddata.jsp", "status=500");
      on->doCommand2(std::string("SetCellValue rpt=JB;cell=") + cell + ";value=" + std::to_string(round));
      // The first submission merges what the other sent; the second goes.
      if (on->doCommand2("SubmitData silent=true") != "OK") on->doCommand2("SubmitData silent=true");
      if (fails) server->SetSwitch("client/uploaddata.jsp", "clear=1");
    }
  }
};

// The files in the upload list (back-up copies).
double UploadFiles() {
  std::error_code ignored;
  double n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           text::LocalPath(tw::core::GetPluginFolder() + "upload\\"), ignored))
    n += entry.is_regular_file(ignored);
  return n;
}

void MergingRounds(benchmark::State& state, int backUpEvery) {
  Merging both;
  const int settle = 30;
  for (int i = 0; i < settle; ++i) both.Round(backUpEvery);
  malloc_trim(0);
  const double heapSettled = HeapKiB(), seenSettled = SeenFiles();
  for (auto _ : state) both.Round(backUpEvery);
  malloc_trim(0);
  const double rounds = static_cast<double>(state.iterations());
  state.counters["heap_KiB_at_30"] = heapSettled;
  state.counters["heap_B_per_round"] = (HeapKiB() - heapSettled) * 1024.0 / rounds;
  state.counters["seen_files_at_30"] = seenSettled;
  state.counters["seen_files_at_end"] = SeenFiles();
  state.counters["backup_copies_at_end"] = UploadFiles();
}
void BM_TwoPeopleMerging(benchmark::State& state) { MergingRounds(state, 0); }
// A month of merges: a back-up copy every 10 rounds. The files under the base folder follow the
// units, periods, programs and copies held, not the rounds: a copy whose figures the server took
// since stands on nothing.
void BM_TwoPeopleMergingWithBackUpCopies(benchmark::State& state) { MergingRounds(state, 10); }
// TW_MERGE_ROUNDS: fewer rounds, for a heap profile under a slow tool.
int MergeRounds(int rounds = 300) {
  const char* given = std::getenv("TW_MERGE_ROUNDS");
  return given ? std::atoi(given) : rounds;
}
BENCHMARK(BM_TwoPeopleMerging)->Iterations(MergeRounds())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoPeopleMergingWithBackUpCopies)->Iterations(MergeRounds(3000))->Unit(benchmark::kMillisecond);

}  // namespace
