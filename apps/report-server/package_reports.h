#pragma once
// Which reports a data package carries, as a unit's latest figures are gathered from it: an
// upload is read whole, its units' reports checked against those its structure block lists; a
// package file indexed again (checked when it came) is read no further than its structure block
// reaches, so that a start costs about the packages' heads, and whole only without one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace report_server {

struct InflatedBody;  // package_records.h

// A package larger than this is not read for its reports: it is answered as it is stored.
inline constexpr size_t kReportsReadBytes = 64u << 20;

// A package's reports read whole: the names of those its units carry (upper-cased, as the
// gathering keys them; nothing when the gathering cannot read it, or it is larger than it reads),
// why the gathering cannot read it ("" when it can, or it was not read), and where its structure
// block and its units disagree, the reports they carry that it does not list and those it lists
// that none of them carries (both empty for a package without a structure block).
struct PackageReportsRead {
  std::optional<std::vector<std::string>> reports;
  std::string fault;
  std::vector<std::string> unlisted, uncarried;
};
// inflated (when given and whole): the text of its compressed body, inflated already.
PackageReportsRead ReadPackageReports(std::string_view package, const InflatedBody* inflated = nullptr);

// What the store reads of a package file for its index: its head's key lines (read whole, as
// PackageHeadKeys reads them) and its reports (as ReadPackageReports answers them).
struct PackageOutline {
  std::string headKeys;
  std::optional<std::vector<std::string>> reports;
};
// Reads no further into the file than its head and structure reach (the whole file only for a
// package without a structure block). whole (when given) receives the file's bytes when they
// were all read, and is left empty otherwise. Throws std::runtime_error when the file cannot be
// read.
PackageOutline FilePackageOutline(const std::string& path, std::string* whole = nullptr);

}  // namespace report_server
