#pragma once
// The road task published again on a server's folder with report JB changed: one column wider,
// or two cells swapped.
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

// Publishes a copy of the road fixture in folder (a local path, not there yet) with JB's text
// edited (each pair: a text and what replaces it) on the server's folder; answers the publish date
// the server lists for the task then ("" with a failure when it could not).
inline std::string PublishRoadWith(const std::string& serverRoot, const std::string& folder, const std::string& taskId,
                                   const std::vector<std::pair<std::string, std::string>>& edits) {
  namespace fs = std::filesystem;
  fs::copy(std::string(TW_FIXTURES_DIR) + "/road", folder, fs::copy_options::recursive);
  const std::string report = folder + "/_Reports/JB.rpf";
  std::string jb = ReadWhole(report);
  for (const auto& [from, to] : edits) {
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

// The road task with E1 added to JB, a number beside A1..D1: a figure typed in E1 has no place in
// the earlier publication.
inline std::string PublishRoadWithE1(const std::string& serverRoot, const std::string& folder, const std::string& taskId) {
  return PublishRoadWith(serverRoot, folder, taskId,
                         {{"<body rowCount=1 colCount=4>", "<body rowCount=1 colCount=5>"},
                          {"colwidths=0;0;0;0;", "colwidths=0;0;0;0;0;"},
                          {"</body>", "<cl r=0 c=4 t=N l=12 b=0,0,0>\r\nid=9\r\nHavesprt=true\r\n</cl>\r\n</body>"}});
}

// The road task with JB's B1 and D1 swapped, each cell keeping its data id: the number of id 4
// (B1 before, the head count) now in D1, the text of id 8 (D1 before, the phone) in B1, and
// the formula and checks of the number following it. A figure placed by name lands in the
// other cell.
inline std::string PublishRoadWithB1AndD1Swapped(const std::string& serverRoot, const std::string& folder,
                                                 const std::string& taskId) {
  return PublishRoadWith(
      serverRoot, folder, taskId,
      {{"<cl r=0 c=1 t=N l=12 b=0,0,0>\r\nid=4\r\nHavesprt=true\r\n",
        "<cl r=0 c=1 t=C l=20 b=0,0,0>\r\nid=8\r\nAllowNullExp.zz=False\r\nAllowNullExp.hz=L\\u01False\r\n"},
       {"<cl r=0 c=3 t=C l=20 b=0,0,0,0>\r\nid=8\r\nAllowNullExp.zz=False\r\nAllowNullExp.hz=L\\u01False\r\n",
        "<cl r=0 c=3 t=N l=12 b=0,0,0,0>\r\nid=4\r\nHavesprt=true\r\n"},
       {"zz=\"C1=A1+B1\" hz=\"L\\u01C1\\u01A1\\u01B1\\u01+\\u01=\"", "zz=\"C1=A1+D1\" hz=\"L\\u01C1\\u01A1\\u01D1\\u01+\\u01=\""},
       {"rzz=A1+B1 lhz=N\\u01C1 rhz=N\\u01A1\\u01B1\\u01+", "rzz=A1+D1 lhz=N\\u01C1 rhz=N\\u01A1\\u01D1\\u01+"},
       {"zz=\"B1<=A1\" hz=\"L\\u01B1\\u01A1\\u01<=\"", "zz=\"D1<=A1\" hz=\"L\\u01D1\\u01A1\\u01<=\""},
       {"note=B1为%B1%,大于A1", "note=D1为%D1%,大于A1"},
       {"lzz=B1 rzz=A1 lhz=N\\u01B1", "lzz=D1 rzz=A1 lhz=N\\u01D1"},
       {"cl=C1;tp=;zz=A1+B1;hz=N\\u01A1\\u01B1\\u01+", "cl=C1;tp=;zz=A1+D1;hz=N\\u01A1\\u01D1\\u01+"}});
}

}  // namespace tw::testing
