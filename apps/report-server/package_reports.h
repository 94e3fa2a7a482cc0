#pragma once
// Which reports a data package carries, as a unit's latest figures are gathered from it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace report_server {

// A package larger than this is not read for its reports: it is answered as it is stored.
inline constexpr size_t kReportsReadBytes = 64u << 20;

// The names of the reports the package's units carry (upper-cased, as the gathering keys them);
// nothing when the gathering cannot read it.
std::optional<std::vector<std::string>> PackageReports(std::string_view package);

}  // namespace report_server
