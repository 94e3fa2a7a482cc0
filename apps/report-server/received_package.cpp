#include "received_package.h"

#include "package_head.h"
#include "package_records.h"
#include "package_reports.h"
#include "store.h"

namespace report_server {
namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

}  // namespace

std::string ReportsDisagreeText(const std::vector<std::string>& unlisted, const std::vector<std::string>& uncarried) {
  std::string text = "数据包结构中的报表与数据中的报表不一致";
  if (!unlisted.empty()) text += ",结构中没有:" + Joined(unlisted);
  if (!uncarried.empty()) text += ",数据中没有:" + Joined(uncarried);
  return text + "!";
}

ReceivedPackage ReadReceivedPackage(std::string_view sent, const UnitsCheck& check) {
  ReceivedPackage package;
  package.sent = sent;
  package.stripped = WithoutServerKeys(sent);
  const std::string_view bytes = package.Bytes();
  package.headKeys = PackageHeadKeys(bytes);
  package.unit = HeadKey(package.headKeys, "userid");
  // A compressed body is inflated once, for the units and the reports both.
  std::optional<std::string> inflated;
  package.units = PackageUnits(bytes, &inflated);
  if (check) check(package.units);
  PackageReportsRead reports = ReadPackageReports(bytes, &inflated);
  if (!reports.unlisted.empty() || !reports.uncarried.empty())
    throw PackageRefused(ReportsDisagreeText(reports.unlisted, reports.uncarried));
  package.reports = std::move(reports.reports);
  package.identity = Md5OfBytes(bytes);
  return package;
}

}  // namespace report_server
