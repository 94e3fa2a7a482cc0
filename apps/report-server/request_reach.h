#pragma once
// What a request asks of units' data, declared beside its route: the tasks it names, each with
// the units it names there, read from the request itself. The route wrapper judges it for the
// request's account before the handler runs, so that no handler can leave it out.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
}

namespace report_server {

// A task a request names and the units it names there (an empty id names none).
struct AskedUnits {
  std::string task;
  std::vector<std::string> units;
};

struct ReachNeed {
  // The tasks and units of a request; nothing asked (or no function): the request reads and
  // writes no unit's data and no task's.
  std::function<std::vector<AskedUnits>(const httplib::Request&)> asked;
  // Each task asked must be one published; one that is not, or that the account has no unit
  // in, is answered as a task there is not.
  bool taskPublished = false;
  // Each task asked must name a unit: what is asked belongs to one unit's record.
  bool unitNamed = false;
};

// A path that touches no unit's data and no task, or judges what it does itself (a log-in, whose
// account is known only once its password is checked).
ReachNeed NoUnitData();
// The task "taskid" and the units of the fields named.
ReachNeed TaskUnits(std::vector<std::string> unitFields);
// The same, a unit named: one unit's record.
ReachNeed UnitRecord(std::vector<std::string> unitFields);
// The same, in a task published: a record filed makes no folder of a task there is not.
ReachNeed FiledUnitRecord(std::vector<std::string> unitFields);
// The task "taskid" and the units the function reads from the request; none when it reads that
// the request asks nothing.
ReachNeed TaskUnitsBy(std::function<std::optional<std::vector<std::string>>(const httplib::Request&)> units);
// The task "taskid" alone, published and reached: a task's own files.
ReachNeed PublishedTask();

// What the paths of several kinds of request ask.
// Downloads: a batch's listed units, else the single unit named (none: the account's own).
std::optional<std::vector<std::string>> DownloadUnits(const httplib::Request& req);
// The download job: a question about a unit's data, or a download.
std::optional<std::vector<std::string>> DownloadJobUnits(const httplib::Request& req);
// The submit job: an upload's task (its units are its package's).
std::optional<std::vector<std::string>> UploadJobUnits(const httplib::Request& req);
// A lock's information ("userid"), or the lock status of the current unit ("curbbhid").
std::optional<std::vector<std::string>> LockInfoUnits(const httplib::Request& req);
// The units locked or unlocked ("bbhs").
std::optional<std::vector<std::string>> LockDataUnits(const httplib::Request& req);
// The unit of a query-service request and of each of its keys.
std::optional<std::vector<std::string>> QsUnits(const httplib::Request& req);

// The units a batch download lists ("params": one a line, the unit id before any "," or TAB).
std::vector<std::string> BatchUnits(const httplib::Request& req);
// The unit a single download names: "userid", else the id of "users" ("id,type").
std::string AskedUnit(const httplib::Request& req);
// The request lines of a cell-value request (the one text file of its zip archive); none when the
// archive is not such a one.
std::optional<std::string> CellRequestLines(const httplib::Request& req);
// The tasks and units of those lines: each line's units ("userid", else the request's
// "defaultuserid") in each of its tasks ("taskid", else "defaulttaskid").
std::vector<AskedUnits> CellRequestUnits(const httplib::Request& req);

}  // namespace report_server
