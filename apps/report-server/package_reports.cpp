#include "package_reports.h"

#include "core/exception.h"
#include "server/packages/latest_reports.h"

namespace report_server {

std::optional<std::vector<std::string>> PackageReports(std::string_view package) {
  if (package.size() > kReportsReadBytes) return std::nullopt;
  try {
    tw::server::TLatestReports read(kReportsReadBytes);
    read.Add(package);
    return read.Reports();
  } catch (const tw::core::Exception&) {
    return std::nullopt;
  }
}

}  // namespace report_server
