// What an account reaches: the units of its lists, and the checks every unit's data goes through.
#include "report_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "core/exception.h"
#include "package_head.h"
#include "package_records.h"
#include "reply_forms.h"
#include "request_fields.h"
#include "request_log.h"
#include "server/packages/data_package_format.h"
#include "server/packages/latest_reports.h"
#include "server_files.h"
#include "unit_lists.h"

namespace report_server {

std::optional<std::string> ReportServer::UnitList(const Session& session, const httplib::Request& req) {
  const std::string task = Field(req, "taskid").empty() ? session.taskId : Field(req, "taskid");
  return store_->Table("units", task, session.userId);
}

std::vector<std::string> ReportServer::ReachedUnits(const Session& session, const std::string& task) {
  std::optional<std::string> list = store_->Table("units", task, session.userId);
  if (!list) return {};
  return ReachedByList(*list, [&](const std::function<void(const std::string&)>& take) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(options_.root) / "units" / task;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (it->path().extension() == ".txt") take(ReadFile(it->path()));
  });
}

void ReportServer::JudgeAsked(const httplib::Request& req, const ReachNeed& need) {
  if (!need.asked) return;
  const std::vector<AskedUnits> asked = need.asked(req);
  if (asked.empty()) return;
  const std::optional<Session> session = FindSession(req);
  if (!session) throw Refusal(kNoSession);
  CheckAsked(*session, asked, need);
}

void ReportServer::CheckAsked(const Session& session, const std::vector<AskedUnits>& asked, const ReachNeed& need) {
  // Each task's units read once, however many times the request names it.
  std::map<std::string, std::set<std::string>> reachedIn;
  const auto refuse = [&](const std::string& what, const std::string& task, const std::string& text) {
    std::fprintf(stderr, "%s account %s refused %s of the task %s\n", NowText().c_str(),
                 OneLine(session.userId).c_str(), OneLine(what).c_str(), OneLine(task).c_str());
    throw Refusal(text);
  };
  for (const AskedUnits& one : asked) {
    auto known = reachedIn.find(one.task);
    if (known == reachedIn.end()) {
      std::set<std::string> reached;
      // Whether the task is published asked in one line; the rest is the account's lists.
      if (!need.taskPublished || store_->HasTask(one.task))
        for (std::string& unit : ReachedUnits(session, one.task)) reached.insert(std::move(unit));
      known = reachedIn.emplace(one.task, std::move(reached)).first;
    }
    const std::set<std::string>& reached = known->second;
    // A task kept from the account is answered as one there is not.
    if (need.taskPublished && reached.empty()) refuse("the task", one.task, "找不到任务:" + one.task);
    const bool unnamed =
        std::any_of(one.units.begin(), one.units.end(), [](const std::string& unit) { return unit.empty(); });
    if (need.unitNamed && (one.units.empty() || unnamed)) refuse("a request naming no unit", one.task, kNoUnitNamed);
    bool named = false;
    for (const std::string& unit : one.units) {
      if (unit.empty()) continue;
      named = true;
      if (reached.count(unit) == 0) refuse("the unit " + unit, one.task, "无权访问单位:" + unit);
    }
    // Naming no unit asks for none of the task's data only where the account has a unit there.
    if (!named && reached.empty()) refuse("the units", one.task, "无权访问任务:" + one.task);
  }
}

void ReportServer::CheckReach(const Session& session, const std::string& task, const std::vector<std::string>& units) {
  CheckAsked(session, {{task, units}}, NoUnitData());
}

void ReportServer::CheckPackageReach(const Session& session, const std::string& task, std::string_view package) {
  CheckReach(session, task, PackageUnits(package));
}

ReceivedPackage ReportServer::ReadUpload(const Session& session, const std::string& task, std::string_view sent) {
  try {
    return ReadReceivedPackage(sent, [&](const std::vector<std::string>& units) { CheckReach(session, task, units); });
  } catch (const PackageRefused& refused) {
    std::fprintf(stderr, "%s account %s: a package refused: %s\n", NowText().c_str(), OneLine(session.userId).c_str(),
                 refused.what());
    throw Refusal(refused.what());
  }
}

Reaches ReportServer::ReachesOf(const Session& session, const std::string& task) {
  auto reached = std::make_shared<std::set<std::string>>();
  for (const std::string& unit : ReachedUnits(session, task)) reached->insert(unit);
  return [reached](const std::string& unit) { return unit.empty() || reached->count(unit) > 0; };
}

std::string ReportServer::ReachedRecords(const Session& session, const std::string& task, const std::string& package) {
  // Judged as a download is: the records of units the account does not reach are left out. A
  // file may keep whole packages one after another, each with its own head: each is judged, and
  // no byte goes out that was not read.
  try {
    const Reaches reaches = ReachesOf(session, task);
    std::string answer;
    for (std::string_view rest = package; rest.find_first_not_of(" \t\r\n") != std::string_view::npos;) {
      tw::server::TLatestReports judged(options_.maxMergedBytes);
      judged.KeepUnits(reaches);
      judged.Add(rest);
      const size_t read = judged.BytesRead();
      if (read != std::string_view::npos && !judged.UnitsLeftOut()) {
        answer += rest.substr(0, read);
      } else {
        // Built by the server, it names no stored package as the unit's latest.
        const std::string kept = judged.Finish({});
        answer += WithoutServerKeys(kept).value_or(kept);
      }
      if (read == std::string_view::npos) break;
      rest.remove_prefix(read);
    }
    return answer;
  } catch (const tw::core::Exception& e) {
    if (std::string_view(e.what()) == tw::server::kMergedTooLargeMessage) throw Refusal(e.what());
  }
  // Bytes the gathering does not read go out whole only when every unit they carry is reached.
  CheckPackageReach(session, task, package);
  return package;
}

}  // namespace report_server
