#include "latest_figures.h"

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "core/exception.h"
#include "server/packages/data_package_format.h"
#include "server/packages/latest_reports.h"
#include "received_package.h"
#include "server_files.h"

namespace report_server {
namespace {

std::string UngatheredText(const std::vector<std::string>& reports) {
  if (reports.empty()) return "服务器上的数据无法读取!";
  std::string names;
  for (const std::string& report : reports) names += (names.empty() ? "" : ",") + report;
  return "服务器无法读取报表:" + names;
}

// The bytes of a stored package; Ungathered (naming its reports) when it cannot be read.
std::string CarrierBytes(const Carrier& carrier) {
  std::string bytes;
  try {
    bytes = ReadFile(carrier.path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "latest reports not gathered: %s\n", e.what());
    throw Ungathered(UngatheredText(carrier.reports));
  }
  if (bytes.empty()) {
    std::fprintf(stderr, "latest reports not gathered: %s is empty or gone\n", carrier.path.c_str());
    throw Ungathered(UngatheredText(carrier.reports));
  }
  return bytes;
}

}  // namespace

Figures LatestFigures(Store& store, const std::string& latestPath, const std::string& identity, size_t maxBytes,
                      const Reaches& reaches) {
  std::vector<Carrier> carriers = store.PackagesToGather(latestPath);
  if (carriers.empty()) carriers.push_back({latestPath, {}, false});
  std::string latestBytes = CarrierBytes(carriers.front());
  // A package the server did not read for its reports when it was stored (larger than it reads
  // so, or kept by a server that took packages unread) is answered as it is (the answer's units
  // are judged on its bytes), only while it is whole: never as figures a client cannot read.
  if (!carriers.front().read) {
    try {
      CheckWholePackage(latestBytes);
    } catch (const PackageRefused& refused) {
      std::fprintf(stderr, "latest reports not gathered: %s: %s\n", carriers.front().path.c_str(), refused.what());
      throw Ungathered(UngatheredText(carriers.front().reports));
    }
    return {latestPath, std::move(latestBytes)};
  }
  tw::server::TLatestReports latest(maxBytes);
  latest.KeepUnits(reaches);
  for (const Carrier& carrier : carriers) {
    const bool first = &carrier == &carriers.front();
    try {
      latest.Add(first ? std::string_view(latestBytes) : std::string_view(CarrierBytes(carrier)));
    } catch (const tw::core::Exception& e) {
      if (std::string_view(e.what()) == tw::server::kMergedTooLargeMessage) throw;
      std::fprintf(stderr, "latest reports not gathered: %s: %s\n", carrier.path.c_str(), e.what());
      throw Ungathered(UngatheredText(carrier.reports));
    }
  }
  if (!latest.OlderReportsTaken() && !latest.UnitsLeftOut()) return {latestPath, std::move(latestBytes)};
  return {std::nullopt, latest.Finish(identity)};
}

}  // namespace report_server
