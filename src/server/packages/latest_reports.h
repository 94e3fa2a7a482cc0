#pragma once
// A unit's latest figures of every report as one data package, built from the packages a report
// server holds for the unit and period: a client may send only the reports it changed, so the
// unit's latest package need not carry them all. Each report comes from the newest package that
// carries it, with that package's structure entry (its values were written for it); the reports
// keep the order the packages give them. The elements are taken as they were written: cell
// contents are passed over by their lengths, never read as lines.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/zlib_stream.h"
#include "server/packages/data_package_format.h"

namespace tw::server {

// The reports a package's structure block lists (upper-cased names, in its order), read from the
// blocks before its data block as the gathering reads them, without reading any unit's data.
// body is the package's text after its head (inflated when the package is compressed), or the
// beginning of it: *more is set when it ends before the "<data>" line (nothing is answered
// then), unless whole says it is all there is. Nothing either when no structure block comes
// before the data (the units' data then tell the reports). Text no loader reads raises
// kBadPackageMessage.
std::optional<std::vector<std::string>> StructureReports(std::string_view body, bool whole, bool* more);

// The reports of a whole package as the gathering reads it (upper-cased names): those its
// structure block lists (nothing when it has none) and those its units carry, each in the order
// it comes. A compressed package is inflated no further than maxBytes; past it
// kMergedTooLargeMessage is raised, and kBadPackageMessage for text no loader reads.
struct PackageReportNames {
  std::optional<std::vector<std::string>> listed;
  std::vector<std::string> carried;
};
PackageReportNames ReadPackageReportNames(std::string_view package, size_t maxBytes = core::kMaxInflatedBytes);
// The same of a package whose compressed body was inflated already (inflated: its text after the
// head).
PackageReportNames ReadInflatedReportNames(std::string_view package, std::string_view inflated);

class TLatestReports {
 public:
  // maxBytes bounds the report elements kept and every package inflated; past it Add raises
  // kMergedTooLargeMessage.
  explicit TLatestReports(size_t maxBytes = core::kMaxInflatedBytes) : maxBytes_(maxBytes) {}
  // The next package, newest first. A package that cannot be read raises kBadPackageMessage.
  void Add(std::string_view package);
  // Only the units keep answers true for (by their id) are kept from the packages added after;
  // every unit when none is given.
  void KeepUnits(std::function<bool(const std::string& id)> keep) { keep_ = std::move(keep); }
  // Whether a package after the first brought a report.
  bool OlderReportsTaken() const { return olderTaken_; }
  // Whether a unit of a package added was left out.
  bool UnitsLeftOut() const { return leftOut_; }
  // The bytes of the package added last that were read, from its head to its data block's end
  // line: another package may follow them. npos for a compressed package (where its compressed
  // body ends is not told): nothing after its head may go out unread.
  size_t BytesRead() const { return read_; }
  // The reports taken so far (upper-cased names), in the order they come.
  const std::vector<std::string>& Reports() const { return order_; }
  // One uncompressed package: the first package's head (format "txt", "bbhcount" the units,
  // kLatestPackageKey the identity given), the structure entries of the reports taken, and each
  // unit with its reports; "" when nothing was added.
  std::string Finish(const std::string& latestIdentity) const;

 private:
  struct Unit {
    std::string tag;                                // its "<user ...>" line
    std::map<std::string, std::string> reports;     // element text by upper-cased report name
  };
  size_t maxBytes_;
  size_t kept_ = 0;
  int added_ = 0;
  bool olderTaken_ = false;
  bool leftOut_ = false;
  size_t read_ = 0;
  std::function<bool(const std::string&)> keep_;
  bool validHead_ = false;
  std::string head_;                                // the first package's head key lines
  std::vector<std::string> order_;                  // upper-cased report names
  std::map<std::string, std::string> structures_;   // structure entries by upper-cased name
  std::vector<std::string> unitOrder_;              // unit keys as first met
  std::map<std::string, Unit> units_;
};

}  // namespace tw::server
