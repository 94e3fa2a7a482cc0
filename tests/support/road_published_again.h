#pragma once
// The road task published again on a server's folder with report JB one column wider: E1, a
// number, beside A1..D1. A figure typed in E1 has no place in the earlier publication.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/report_server_process.h"
#include "support/test_paths.h"

namespace tw::testing {

inline std::string ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Publishes a copy of the road fixture in folder (a local path, not there yet) with E1 added to
// JB on the server's folder; answers the publish date the server lists for the task then ("" with
// a failure when it could not).
inline std::string PublishRoadWithE1(const std::string& serverRoot, const std::string& folder, const std::string& taskId) {
  namespace fs = std::filesystem;
  fs::copy(std::string(TW_FIXTURES_DIR) + "/road", folder, fs::copy_options::recursive);
  const std::string report = folder + "/_Reports/JB.rpf";
  std::string jb = ReadWhole(report);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"<body rowCount=1 colCount=4>", "<body rowCount=1 colCount=5>"},
           {"colwidths=0;0;0;0;", "colwidths=0;0;0;0;0;"},
           {"</body>", "<cl r=0 c=4 t=N l=12 b=0,0,0>\r\nid=9\r\nHavesprt=true\r\n</cl>\r\n</body>"}}) {
    const size_t at = jb.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) return "";
    jb.replace(at, from.size(), to);
  }
  std::ofstream(report, std::ios::binary | std::ios::trunc) << jb;
  const auto added = ReportServerProcess::Run({"--root", serverRoot, "--add-task", folder});
  EXPECT_EQ(added.exitCode, 0) << added.err;
  const std::string listing = ReadWhole(serverRoot + "/tasks/" + taskId + "/task.txt");
  const size_t dated = listing.find("publishDate=");
  if (added.exitCode != 0 || dated == std::string::npos) return "";
  return listing.substr(dated + 12, listing.find('\r', dated) - dated - 12);
}

}  // namespace tw::testing
