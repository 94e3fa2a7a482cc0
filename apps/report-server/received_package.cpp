#include "received_package.h"

#include <memory>
#include <mutex>
#include <utility>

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
  // A compressed body is inflated once, for the units and the reports both, into room an upload
  // before it used.
  static InflatedRooms rooms;
  const InflatedRooms::Lease inflated(rooms);
  package.units = PackageUnits(bytes, inflated.get());
  if (check) check(package.units);
  PackageReportsRead reports = ReadPackageReports(bytes, inflated.get());
  if (!reports.unlisted.empty() || !reports.uncarried.empty())
    throw PackageRefused(ReportsDisagreeText(reports.unlisted, reports.uncarried));
  package.reports = std::move(reports.reports);
  package.identity = Md5OfBytes(bytes);
  return package;
}

}  // namespace report_server
