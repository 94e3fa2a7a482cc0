// A person's day in one program, round after round, against the loopback report server: a unit
// and period opened (the four pairs of two units and two periods in turn) with its data
// downloaded, a figure typed, everything calculated and audited, the lock information asked
// for, the figures submitted and downloaded again. What the program keeps should follow what it
// holds (the four pairs), not the rounds: the heap in use and the resident memory after the
// first rounds, and what each later round adds to them.
//   build/bench/person_day/person_day_bench --benchmark_filter=PersonDay
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../generated_task.h"
#include "core/logger.h"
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

// The server with the road task, account u1 and its units; the control logged in on it.
struct Day {
  tw::bench::BenchRoot root;
  std::unique_ptr<tw::testing::ReportServerProcess> server;
  std::unique_ptr<tw::host::TVostrelPlugin> control;
  int round = 0;

  Day() {
    const std::string serverRoot = root.path + "/server";
    tw::testing::ReportServerProcess::Run({"--root", serverRoot, "--add-task", std::string(TW_FIXTURES_DIR) + "/road"});
    tw::testing::ReportServerProcess::AddUser(serverRoot, "u1", "s3cret", "Alice");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot, kRoadId, "u1", {"U1", "U2"});
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
    win::SetAnswerProvider([](win::Question&) { return 0; });
    tw::core::ReleaseLogger();
    tw::host::StartLibrary();
    control = std::make_unique<tw::host::TVostrelPlugin>();
    control->doCommand2("setprogress null");
    control->doCommand2("SetServerUrl serverurl=" + server->url());
    control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
    control->doCommand2("InitUser serverurl=" + server->url() + ";taskid=" + kRoadId +
                        ";taskpublishdate=2026-12-13;bbq=202405--;userid=U1;btype=0;username=U1;upid=;"
                        "loginInfo=\"id=u1;pw=s3cret\"");
    control->GetWorkspace()->GetTabset().SelectReport("JB");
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
    control->doCommand2("SubmitData silent=true");
    control->doCommand2("loadData " + unit);
  }
};

void BM_PersonDay(benchmark::State& state) {
  Day day;
  const int settle = 50;
  for (int i = 0; i < settle; ++i) day.Round();
  malloc_trim(0);
  const double heapSettled = HeapKiB(), residentSettled = ResidentKiB();
  for (auto _ : state) day.Round();
  malloc_trim(0);
  const double rounds = static_cast<double>(state.iterations());
  state.counters["heap_KiB_at_50"] = heapSettled;
  state.counters["rss_KiB_at_50"] = residentSettled;
  state.counters["heap_B_per_round"] = (HeapKiB() - heapSettled) * 1024.0 / rounds;
  state.counters["rss_B_per_round"] = (ResidentKiB() - residentSettled) * 1024.0 / rounds;
}
BENCHMARK(BM_PersonDay)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
