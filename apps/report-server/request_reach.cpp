/*
 * Turns a request into the list of tasks and units it asks for. The builders nest: UnitRecord,
 * FiledUnitRecord and PublishedTask set flags on what TaskUnits makes, and TaskUnits wraps its
 * field names in a function for TaskUnitsBy. The readers that answer an optional can be passed to
 * TaskUnitsBy as they are. An empty optional there means that nothing is asked, while an empty
 * unit list still asks for the task. Fields are read when the need's function runs on a request,
 * not when the need is built.
 */
#include "request_reach.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "data_locks.h"
#include "platform/zip/zip_archive.h"
#include "qs.h"
#include "request_fields.h"
#include "text_lines.h"

namespace report_server {

ReachNeed NoUnitData() { return {}; }

ReachNeed TaskUnits(std::vector<std::string> unitFields) {
  return TaskUnitsBy([unitFields](const httplib::Request& req) {
    std::vector<std::string> units;
    // Pushed even when the value is empty, so the list has one entry for each of unitFields, in
    // their order.
    for (const std::string& field : unitFields) units.push_back(Field(req, field));
    return units;
  });
}

ReachNeed UnitRecord(std::vector<std::string> unitFields) {
  ReachNeed need = TaskUnits(std::move(unitFields));
  need.unitNamed = true;
  return need;
}

ReachNeed FiledUnitRecord(std::vector<std::string> unitFields) {
  ReachNeed need = UnitRecord(std::move(unitFields));
  need.taskPublished = true;
  return need;
}

ReachNeed TaskUnitsBy(std::function<std::optional<std::vector<std::string>>(const httplib::Request&)> units) {
  ReachNeed need;
  // units is captured by copy: the function outlives this call and runs on later requests.
  need.asked = [units](const httplib::Request& req) {
    std::optional<std::vector<std::string>> named = units(req);
    return named ? std::vector<AskedUnits>{{Field(req, "taskid"), std::move(*named)}} : std::vector<AskedUnits>{};
  };
  return need;
}

ReachNeed PublishedTask() {
  ReachNeed need = TaskUnits({});
  need.taskPublished = true;
  return need;
}

std::optional<std::vector<std::string>> DownloadUnits(const httplib::Request& req) {
  // A batch that lists no ids gives an empty list, not nullopt, so its task is still asked.
  if (Field(req, "downtype") == "bbhparam") return BatchUnits(req);
  return std::vector<std::string>{AskedUnit(req)};
}

std::optional<std::vector<std::string>> DownloadJobUnits(const httplib::Request& req) {
  const std::string act = Field(req, "act");
  if (act == "hasbbhdata") return std::vector<std::string>{Field(req, "bbh")};
  if (act == "download") return DownloadUnits(req);
  return std::nullopt;
}

std::optional<std::vector<std::string>> UploadJobUnits(const httplib::Request& req) {
  // The empty list keeps the task in the request; nullopt for another act would drop the task too.
  if (Field(req, "act") == "upload") return std::vector<std::string>{};
  return std::nullopt;
}

std::optional<std::vector<std::string>> LockInfoUnits(const httplib::Request& req) {
  // The inner reads choose the field's name, the outer one reads that field.
  return std::vector<std::string>{Field(req, Field(req, "cmd") == "loadlockstatus" ? "curbbhid" : "userid")};
}

std::optional<std::vector<std::string>> LockDataUnits(const httplib::Request& req) {
  return SplitUnitList(Field(req, "bbhs"));
}

std::optional<std::vector<std::string>> QsUnits(const httplib::Request& req) {
  std::vector<std::string> units = QsKeyUnits(Field(req, "params"));
  units.push_back(Field(req, "bbhid"));
  return units;
}

std::vector<std::string> BatchUnits(const httplib::Request& req) {
  std::vector<std::string> ids;
  for (const std::string& line : Lines(Field(req, "params"))) {
    // Without a separator find_first_of gives npos and the whole line is the id: "1001,5" and
    // "1001" both give "1001". A line that starts with a separator gives an empty id and is
    // skipped.
    const std::string id = line.substr(0, line.find_first_of(",\t"));
    if (!id.empty()) ids.push_back(id);
  }
  return ids;
}

std::string AskedUnit(const httplib::Request& req) {
  const std::string id = Field(req, "userid");
  if (!id.empty()) return id;
  const std::string users = Field(req, "users");
  return users.substr(0, users.find(','));
}

std::optional<std::string> CellRequestLines(const httplib::Request& req) {
  try {
    zipfile::ZipReader archive(zipfile::ZipReader::FromBytes{}, Field(req, "package"), "package");
    if (archive.Count() != 1) throw zipfile::ZipError("one request file expected");
    return archive.Read(0, 16 << 20);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<AskedUnits> CellRequestUnits(const httplib::Request& req) {
  const std::string defaultTask = Field(req, "defaulttaskid"), defaultUnit = Field(req, "defaultuserid");
  // The defaults are asked first, whatever the lines say, so the answer is never empty, even when
  // the archive cannot be read.
  std::vector<AskedUnits> asked{{defaultTask, {defaultUnit}}};
  const std::string lines = CellRequestLines(req).value_or(std::string());
  for (size_t pos = 0; pos < lines.size();) {
    // The min turns npos into the text's end, so a last line without a newline is read too.
    size_t eol = std::min(lines.find('\n', pos), lines.size());
    // "key=value" pairs separated by ";": every task and unit a line names, else the defaults.
    std::vector<std::string> tasks, units;
    for (size_t at = pos; at < eol;) {
      const size_t end = std::min(lines.find(';', at), eol);
      std::string pair = lines.substr(at, end - at);
      // Lines may end in CR LF: without this the last value would be "7\r" rather than "7".
      if (!pair.empty() && pair.back() == '\r') pair.pop_back();
      const size_t eq = pair.find('=');
      std::string key = pair.substr(0, eq);
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The npos check matters: eq + 1 would wrap to 0, and a bare "taskid" would name itself as a
      // task.
      if (eq != std::string::npos && key == "taskid") tasks.push_back(pair.substr(eq + 1));
      if (eq != std::string::npos && key == "userid") units.push_back(pair.substr(eq + 1));
      at = end + 1;
    }
    if (tasks.empty()) tasks.push_back(defaultTask);
    if (units.empty()) units.push_back(defaultUnit);
    // "taskid=A;taskid=B;userid=7" adds {A, {7}} and {B, {7}}; a blank line adds the defaults
    // again.
    for (const std::string& task : tasks) asked.push_back({task, units});
    pos = eol + 1;
  }
  return asked;
}

}  // namespace report_server
