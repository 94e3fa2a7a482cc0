// How the seen folder grows over 3,000 programs on one plug-in folder, each killed at a step of
// its road or ending: a program opens a unit and period (one of 5 units by 3 periods), keeps the
// copy of a package new to the folder, stands on it, writes the record, and every 50th round one
// leaves a back-up copy in the upload list built on its base (every 150th the oldest one goes).
// The kills fall before the base is claimed, after it, after the record, or not at all. The
// figures after the last round: copies under seen/ against those something names (the record's
// bases, plus the back-up copies' bases, plus the last program's), claims against living
// programs, the most copies seen at any round, and the time per round. The folder follows the
// units, periods and copies held, not the rounds.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "../generated_task.h"
#include "core/file_funcs.h"
#include "core/plugin_folder.h"
#include "host/standing/seen_packages.h"
#include "host/standing/seen_server_data.h"
#include "host/standing/unit_standing.h"
#include "platform/text/win_path.h"
#include "server/packages/data_package_format.h"

namespace {

namespace fs = std::filesystem;
using namespace tw;

constexpr int kRounds = 3000, kUnits = 5, kPeriods = 3;

size_t Count(const std::string& folder, const std::string& extension) {
  size_t n = 0;
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(folder, ignored)) n += e.path().extension() == extension;
  return n;
}

// One program's road; it is killed before step kill (4: it ends).
void Program(int round, int kill) {
  const std::string unit = "U" + std::to_string(round % kUnits);
  const std::string period = "20240" + std::to_string(1 + round / kUnits % kPeriods) + "--";
  const std::string file = core::GetPluginFolder() + "round.NDT";
  core::str2file("package of round " + std::to_string(round), text::LocalPath(file));
  const std::string mark = host::SeenDataMark(period, unit, "0", file);
  const std::string digest = mark.substr(mark.rfind('\t') + 1);
  {
    host::TUnitStanding standing;
    const host::TStandingUnit at{"http://127.0.0.1:1/", "u1", "T", period, unit, "0"};
    standing.Base(at);
    host::KeepSeenPackage(mark, file, &standing);
    if (kill == 0) raise(SIGKILL);
    standing.SetBase(at, digest);
    if (kill == 1) raise(SIGKILL);
    standing.Flush();
    if (round % 50 == 0) {
      const std::string upload = text::LocalPath(core::GetPluginFolder() + "upload\\");
      fs::create_directories(upload);
      core::str2file("<head>\r\nID=" + std::string(server::kDataPackageId) + "\r\nversion=" +
                         std::string(server::kDataPackageVersion) + "\r\nseenmd5=" + digest + "\r\n</head>\r\n",
                     upload + "copy" + std::to_string(100000 + round) + ".NDT");
      if (round % 150 == 0) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(upload)) names.insert(e.path().string());
        if (names.size() > 1) fs::remove(*names.begin());
      }
    }
    if (kill == 2) raise(SIGKILL);
  }
  _exit(0);
}

void BM_SeenGrowthWithKills(benchmark::State& state) {
  for (auto _ : state) {
    bench::BenchRoot root;
    const std::string seen = text::LocalPath(host::SeenFolder());
    size_t most = 0;
    for (int round = 0; round < kRounds; ++round) {
      const pid_t pid = fork();
      if (pid == 0) Program(round, round * 7 % 5 == 4 ? 4 : round % 3);
      int status = 0;
      waitpid(pid, &status, 0);
      most = std::max(most, Count(seen, ".NDT"));
    }
    // What something names now: the record's bases (one a unit and period), the back-up copies'.
    const size_t backUps = Count(text::LocalPath(core::GetPluginFolder() + "upload\\"), ".NDT");
    state.counters["copies"] = static_cast<double>(Count(seen, ".NDT"));
    state.counters["named_at_most"] = static_cast<double>(kUnits * kPeriods + backUps + 1);
    state.counters["most_copies"] = static_cast<double>(most);
    state.counters["claims"] = static_cast<double>(Count(seen + "claims", ".claim"));
    state.counters["backup_copies"] = static_cast<double>(backUps);
    std::error_code ignored;
    size_t others = 0;
    for (const auto& e : fs::recursive_directory_iterator(seen, ignored))
      others += e.is_regular_file() && e.path().extension() != ".NDT" && e.path().extension() != ".claim";
    state.counters["other_files"] = static_cast<double>(others);
    state.counters["rounds"] = kRounds;
  }
}
BENCHMARK(BM_SeenGrowthWithKills)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
