#pragma once
// A report server of the benches' own, on loopback: a fresh root under the temporary folder,
// filled by the bench before the start, removed with its log when the server goes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/report_server_process.h"

namespace tw::bench {

class BenchServer {
 public:
  using Prepare = std::function<void(const std::filesystem::path& root)>;

  explicit BenchServer(const std::string& name, const Prepare& prepare = {})
      : root_(std::filesystem::temp_directory_path() / ("tw-bench-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(root_);
    if (prepare) prepare(root_);
    process_ = std::make_unique<tw::testing::ReportServerProcess>(root_.string(), std::vector<std::string>{});
  }
  ~BenchServer() {
    process_.reset();
    std::filesystem::remove_all(root_);
    std::filesystem::remove(root_.string() + ".log");
  }
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  int Port() const { return process_->port(); }
  int Pid() const { return process_->pid(); }
  std::string Url(const std::string& path = "") const { return process_->url() + path; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<tw::testing::ReportServerProcess> process_;
};

// The task t1 ("Monthly", G-1) and the account u1 with the password "secret".
inline void AddMonthlyTaskAndU1(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "tasks" / "t1");
  std::ofstream(root / "tasks" / "t1" / "task.txt") << "caption=Monthly\r\nguid=G-1\r\n";
  tw::testing::ReportServerProcess::AddUser(root.string(), "u1", "secret", "Bench");
}

}  // namespace tw::bench
