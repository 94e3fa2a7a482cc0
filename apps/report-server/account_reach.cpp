// What an account reaches: the units of its lists, and the checks every unit's data goes through.
#include "report_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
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

void ReportServer::CheckReach(const Session& session, const std::string& task, const std::vector<std::string>& units) {
  if (std::all_of(units.begin(), units.end(), [](const std::string& unit) { return unit.empty(); })) return;
  const std::vector<std::string> reached = ReachedUnits(session, task);
  for (const std::string& unit : units) {
    if (unit.empty() || std::find(reached.begin(), reached.end(), unit) != reached.end()) continue;
    std::fprintf(stderr, "%s account %s refused the unit %s of the task %s\n", NowText().c_str(),
                 OneLine(session.userId).c_str(), OneLine(unit).c_str(), OneLine(task).c_str());
    throw Refusal("无权访问单位:" + unit);
  }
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

void ReportServer::CheckCellRequestReach(const Session& session, const httplib::Request& req, const std::string& lines) {
  const std::string defaultTask = Field(req, "defaulttaskid"), defaultUnit = Field(req, "defaultuserid");
  CheckReach(session, defaultTask, {defaultUnit});
  for (size_t pos = 0; pos < lines.size();) {
    size_t eol = std::min(lines.find('\n', pos), lines.size());
    // "key=value" pairs separated by ";": every task and unit a line names, else the defaults.
    std::vector<std::string> tasks, units;
    for (size_t at = pos; at < eol;) {
      const size_t end = std::min(lines.find(';', at), eol);
      std::string pair = lines.substr(at, end - at);
      if (!pair.empty() && pair.back() == '\r') pair.pop_back();
      const size_t eq = pair.find('=');
      std::string key = pair.substr(0, eq);
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (eq != std::string::npos && key == "taskid") tasks.push_back(pair.substr(eq + 1));
      if (eq != std::string::npos && key == "userid") units.push_back(pair.substr(eq + 1));
      at = end + 1;
    }
    if (tasks.empty()) tasks.push_back(defaultTask);
    if (units.empty()) units.push_back(defaultUnit);
    for (const std::string& task : tasks) CheckReach(session, task, units);
    pos = eol + 1;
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
