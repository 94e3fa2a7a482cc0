// The package a download asks for: one unit's latest figures, or several units' merged.
#include "report_server.h"

#include <httplib.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>

#include "connection_guard.h"
#include "reply_forms.h"
#include "request_fields.h"
#include "request_log.h"
#include "server/packages/data_package_format.h"

namespace report_server {
namespace {

// The second of a "yyyy-mm-dd hh:mm:ss" text of the server's time, where data "changed after"
// it are asked for; any time at all for an empty or unreadable text. A field out of its range
// (a 99th day, a 25th hour, a year of five digits) or a time the zone skips makes the text
// unreadable: it is never moved to another day.
long long SinceOf(const std::string& date) {
  int year, month, day, hour, minute, second;
  char rest = 0;
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &rest) != 6)
    return LLONG_MIN;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  const bool same = local.tm_year == year - 1900 && local.tm_mon == month - 1 && local.tm_mday == day &&
                    local.tm_hour == hour && local.tm_min == minute && local.tm_sec == second;
  return year >= 1 && same ? static_cast<long long>(when) : LLONG_MIN;
}

// A download's package is held about copies times over while its reply is made and sent (the
// figures read, the reply around them, the reply's bytes going out): counted against the bytes
// the server holds for replies before a byte of it is read.
void HoldRoomFor(uintmax_t packageBytes, unsigned copies) {
  if (!HoldForReply(static_cast<size_t>(packageBytes) * copies)) throw Refusal(kNoRoomForReply);
}

}  // namespace

// The latest figures of the units "params" lists (one a line: the unit id, then optionally ","
// and more; each unit's as a single download answers them) merged into one package; nothing
// when no unit has one. A unit named twice, more units than the server merges, or latest
// packages that merge to more than its bound are refused before a package is read, or as soon
// as the bound is passed. Units are read one at a time and the merged package lives only as long
// as the download that asked for it: it is never written to disk.
std::optional<std::string> ReportServer::MergedUnitsPackage(const httplib::Request& req, const Session& session) {
  // The units are reached (the route's need); each is named once, and no more than are merged.
  const std::vector<std::string> ids = BatchUnits(req);
  std::set<std::string> named;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!named.insert(ids[i]).second) throw Refusal("单位重复:" + ids[i]);
    if (i == options_.maxBatchUnits) throw Refusal("单位过多!");
  }
  std::vector<std::pair<std::string, std::string>> latest;  // path and identity
  uintmax_t bytes = 0;
  for (const std::string& id : ids) {
    std::string identity;
    std::optional<std::string> path = store_->LatestPackage(Field(req, "taskid"), Field(req, "datasetname"), id,
                                                            Field(req, "bbq"), SinceOf(Field(req, "date")), &identity);
    if (!path) continue;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(*path, error);
    if (!error) bytes += size;
    if (bytes > options_.maxMergedBytes) throw Refusal(tw::server::kMergedTooLargeMessage);
    latest.emplace_back(std::move(*path), std::move(identity));
  }
  if (latest.empty()) return std::nullopt;
  // The units' figures, their merge and its reply.
  HoldRoomFor(bytes, 3);
  const Reaches reaches = ReachesOf(session, Field(req, "taskid"));
  std::vector<std::string> figures;
  for (const auto& [path, identity] : latest) figures.push_back(AnsweredFigures(path, identity, reaches).bytes);
  try {
    tw::server::TDataPackageMerger merger(options_.maxMergedBytes);
    for (const std::string& bytes : figures) merger.Add(bytes);
    return merger.Finish();
  } catch (const std::exception& e) {
    if (std::string_view(e.what()) == tw::server::kMergedTooLargeMessage) throw Refusal(e.what());
    std::fprintf(stderr, "packages not merged: %s\n", OneLine(e.what()).c_str());
    return std::nullopt;
  }
}

Figures ReportServer::AnsweredFigures(const std::string& path, const std::string& identity, const Reaches& reaches) {
  try {
    return LatestFigures(*store_, path, identity, options_.maxMergedBytes, reaches);
  } catch (const Ungathered& e) {
    throw Refusal(e.what());
  } catch (const std::exception& e) {
    if (std::string_view(e.what()) == tw::server::kMergedTooLargeMessage) throw Refusal(e.what());
    throw;
  }
}

std::optional<ReportServer::AskedFile> ReportServer::AskedPackage(const httplib::Request& req,
                                                                  const Session& session) {
  std::optional<AskedFile> asked = GatheredPackage(req, session);
  // Whatever road built it, the answer is judged on its very bytes: it carries no unit the
  // account does not reach.
  if (asked) CheckPackageReach(session, Field(req, "taskid"), asked->bytes);
  return asked;
}

std::optional<ReportServer::AskedFile> ReportServer::GatheredPackage(const httplib::Request& req,
                                                                     const Session& session) {
  if (Field(req, "downtype") == "bbhparam") {
    std::optional<std::string> merged = MergedUnitsPackage(req, session);
    if (!merged) return std::nullopt;
    return AskedFile{std::nullopt, std::move(*merged)};
  }
  const std::string unit = AskedUnit(req), task = Field(req, "taskid");
  // The unit is reached (the route's need); none named is the account's own.
  const std::vector<std::string> units = unit.empty() ? ReachedUnits(session, task) : std::vector<std::string>{unit};
  // A client that names the package it saw ("seenmd5") asks for the unit's data unless they are
  // still that package, whatever its open time says.
  const std::string seen = Field(req, "seenmd5");
  std::string identity;
  std::optional<std::string> path =
      store_->LatestPackageOf(task, Field(req, "datasetname"), units, Field(req, "bbq"),
                              seen.empty() ? SinceOf(Field(req, "date")) : LLONG_MIN, &identity);
  if (!path || (!seen.empty() && SameIdentity(identity, seen))) return std::nullopt;
  std::error_code unknown;
  const uintmax_t stored = std::filesystem::file_size(*path, unknown);
  HoldRoomFor(unknown ? 0 : stored, 2);
  Figures figures = AnsweredFigures(*path, identity, ReachesOf(session, task));
  return AskedFile{std::move(figures.path), std::move(figures.bytes)};
}

}  // namespace report_server
