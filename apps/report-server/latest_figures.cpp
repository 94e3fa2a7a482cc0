#include "latest_figures.h"

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "server/packages/data_package_format.h"
#include "server/packages/latest_reports.h"
#include "server_files.h"

namespace report_server {

Figures LatestFigures(Store& store, const std::string& latestPath, const std::string& identity, size_t maxBytes) {
  const std::vector<std::string> packages = store.PackagesAlike(latestPath);
  if (packages.size() < 2) return {latestPath, ReadFile(latestPath)};
  try {
    tw::server::TLatestReports latest(maxBytes);
    for (const std::string& path : packages) latest.Add(ReadFile(path));
    if (!latest.OlderReportsTaken()) return {latestPath, ReadFile(latestPath)};
    return {std::nullopt, latest.Finish(identity)};
  } catch (const std::exception& e) {
    if (std::string_view(e.what()) == tw::server::kMergedTooLargeMessage) throw;
    std::fprintf(stderr, "latest reports not gathered: %s\n", e.what());
    return {latestPath, ReadFile(latestPath)};
  }
}

}  // namespace report_server
