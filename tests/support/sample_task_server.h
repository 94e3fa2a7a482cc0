#pragma once
// The sample task on a loopback report server's folder: published under its guid, with the
// account u1 ("s3cret") and the account's units.
#include <filesystem>
#include <string>

#include "support/report_server_process.h"
#include "support/test_paths.h"

namespace tw::testing {

inline const std::string kSampleTaskId = "{6A3C2E10-5B7D-4C1A-9E2F-000000000098}.1";

// Publishes the task and writes the account and its unit list into the server folder.
inline void PublishSample(const std::string& serverRoot) {
  namespace fs = std::filesystem;
  const std::string sample = std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task";
  ReportServerProcess::Run({"--root", serverRoot, "--add-task", sample + "/task"});
  ReportServerProcess::AddUser(serverRoot, "u1", "s3cret", "Alice");
  const std::string units = serverRoot + "/units/" + kSampleTaskId;
  fs::create_directories(units);
  fs::copy_file(sample + "/units.txt", units + "/u1.txt");
}

}  // namespace tw::testing
