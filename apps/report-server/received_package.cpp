#include "received_package.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "package_head.h"
#include "package_records.h"
#include "package_reports.h"
#include "server/packages/data_package_format.h"
#include "store.h"

namespace report_server {
namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// Room for the text of a compressed body, lent to one upload at a time and handed on to the next:
// touching fresh pages costs an upload more than inflating its body does. A few rooms are held
// between uploads (each at most kKeptInflatedBytes); more uploads at once take fresh ones.
class InflatedRooms {
 public:
  class Lease {
   public:
    explicit Lease(InflatedRooms& rooms) : rooms_(rooms), room_(rooms.Take()) {}
    ~Lease() { rooms_.Give(std::move(room_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    InflatedBody* get() const { return room_.get(); }

   private:
    InflatedRooms& rooms_;
    std::unique_ptr<InflatedBody> room_;
  };

 private:
  static constexpr size_t kHeld = 4;
  std::unique_ptr<InflatedBody> Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (held_.empty()) return std::make_unique<InflatedBody>();
    std::unique_ptr<InflatedBody> room = std::move(held_.back());
    held_.pop_back();
    return room;
  }
  void Give(std::unique_ptr<InflatedBody> room) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (held_.size() < kHeld) held_.push_back(std::move(room));
  }
  std::mutex mutex_;
  std::vector<std::unique_ptr<InflatedBody>> held_;
};

// The rooms every reading of a package borrows from.
InflatedRooms& Rooms() {
  static InflatedRooms rooms;
  return rooms;
}

}  // namespace

std::string ReportsDisagreeText(const std::vector<std::string>& unlisted, const std::vector<std::string>& uncarried) {
  std::string text = "数据包结构中的报表与数据中的报表不一致";
  if (!unlisted.empty()) text += ",结构中没有:" + Joined(unlisted);
  if (!uncarried.empty()) text += ",数据中没有:" + Joined(uncarried);
  return text + "!";
}

std::string PackageNotWholeText(const std::string& why) {
  return "数据包不完整或已损坏，服务器没有保存:" + why;
}

namespace {

// Refuses a package whose bytes do not end as a whole package's do: its head closed, its
// compressed body whole, and, larger than the server reads for its reports (size bytes), its text
// ending with its data block (one it reads is judged by that reading).
void RefuseUnlessEnded(const PackageEnding& ending, uintmax_t size) {
  if (const std::string fault = ending.Fault(); !fault.empty()) throw PackageRefused(PackageNotWholeText(fault));
  if (size > kReportsReadBytes && !ending.DataEnded()) throw PackageRefused(PackageNotWholeText("数据没有结束"));
}

// Refuses a package whose text the gathering read runs out where more of it must follow (text no
// loader reads at all is kept as it is, as the server always kept it: unread).
void RefuseUnlessRead(const PackageReportsRead& reports) {
  if (reports.fault == tw::server::kPackageNotWholeMessage) throw PackageRefused(PackageNotWholeText("数据没有结束"));
}

}  // namespace

std::vector<std::string> ReceivedFileUnits(const std::string& path) {
  PackageEnding ending;
  std::vector<std::string> units = PackageFileUnits(path, &ending);
  std::error_code unsized;
  const uintmax_t size = std::filesystem::file_size(path, unsized);
  RefuseUnlessEnded(ending, unsized ? 0 : size);
  return units;
}

void CheckWholePackage(std::string_view bytes) {
  const InflatedRooms::Lease inflated(Rooms());
  PackageEnding ending;
  PackageUnits(bytes, inflated.get(), &ending);
  RefuseUnlessEnded(ending, bytes.size());
  RefuseUnlessRead(ReadPackageReports(bytes, inflated.get()));
}

ReceivedPackage ReadReceivedPackage(std::string_view sent, const UnitsCheck& check) {
  ReceivedPackage package;
  package.sent = sent;
  package.stripped = WithoutServerKeys(sent);
  const std::string_view bytes = package.Bytes();
  package.headKeys = PackageHeadKeys(bytes);
  package.unit = HeadKey(package.headKeys, "userid");
  // A compressed body is inflated once, for the units and the reports both, into room an upload
  // before it used.
  const InflatedRooms::Lease inflated(Rooms());
  PackageEnding ending;
  package.units = PackageUnits(bytes, inflated.get(), &ending);
  if (check) check(package.units);
  // Nothing of a package that is not whole is kept: the unit's latest stays what it was.
  RefuseUnlessEnded(ending, bytes.size());
  PackageReportsRead reports = ReadPackageReports(bytes, inflated.get());
  RefuseUnlessRead(reports);
  if (!reports.unlisted.empty() || !reports.uncarried.empty())
    throw PackageRefused(ReportsDisagreeText(reports.unlisted, reports.uncarried));
  package.reports = std::move(reports.reports);
  package.identity = Md5OfBytes(bytes);
  return package;
}

}  // namespace report_server
