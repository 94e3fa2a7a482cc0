// The pool's batches: after the collect pass each kind of question goes to the server once,
// and the unit downloads that formulas and row reads need.
#include <exception>
#include <map>
#include <set>

#include "core/key_value.h"
#include "core/text_loader.h"
#include "core/work_folders.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/data_package_loader.h"
#include "server/rp_server.h"
#include "server/server_records.h"
#include "server/values/cell_values_pool.h"
#include "server/values/value_keys.h"
#include "server/values/values_pool_host.h"

namespace tw::server {

namespace {

// The names of a batch, one per line with a line break after each.
template <typename Map>
std::string NamesPerLine(const Map& map, bool encode) {
  // The lines follow the map's own order, which TakeLines walks again for the reply; the map must
  // not gain or lose names between the two.
  std::string text;
  for (const auto& [name, value] : map) text += (encode ? PercentEncodeOption(name) : name) + "\r\n";
  return text;
}

// Reply line i becomes the value of name i; names past the last line keep their value.
template <typename Map>
void TakeLines(Map& map, const std::vector<std::string>& lines) {
  size_t i = 0;
  for (auto& [name, value] : map) {
    // With three names and two reply lines the third name keeps what it had, normally the empty
    // text noted in the collect pass.
    if (i >= lines.size()) break;
    value = lines[i++];
  }
}

}  // namespace

void TPACellValuesPool::SendValueBatch() {
  // Cells, then fields, then previous-period references: the reply carries no names, so the loops
  // below must take its lines in this same order.
  std::vector<std::string> lines = pendingCells_.lines;
  lines.insert(lines.end(), pendingFields_.lines.begin(), pendingFields_.lines.end());
  lines.insert(lines.end(), prevPeriodRefs_.begin(), prevPeriodRefs_.end());
  if (lines.empty()) return;
  std::vector<std::string> reply;
  if (server_) {
    try {
      server_->ListCellValue(host_.TaskId(), task_.CurrentBbq, lines, task_.CurrentBbh.id,
                             task_.CurrentBbh.type_, &reply);
    } catch (const std::exception&) {
      // A failed request counts as an empty reply. Every noted key is then stored with empty text,
      // so later lookups find it and do not ask the server again.
      reply.clear();
    }
  }
  size_t next = 0;
  // Each call uses up one reply line, even where the value is empty; past the end it gives empty
  // text.
  auto line = [&]() {
    const size_t i = next++;
    return i < reply.size() ? core::UnescapeAttrValue(reply[i]) : std::string();
  };
  for (const std::string& key : pendingCells_.keys) cellValues_[key] = line();
  for (const std::string& key : pendingFields_.keys) fieldValues_[key] = line();
  for (const std::string& ref : prevPeriodRefs_) {
    std::string reference, period;
    core::loadValue(ref, "cl", &reference, ";", "=");
    core::loadValue(ref, "bbq", &period, ";", "=");
    // A reference without "bbq" belongs to the current period. The key is built with an empty
    // report, so a lookup finds the value only if it leaves the report empty too.
    if (period.empty()) period = task_.CurrentBbq;
    cellValues_[CellValueKey(period, {}, task_.CurrentBbh.id, task_.CurrentBbh.type_, reference)] =
        line();
  }
}

void TPACellValuesPool::SendLoginBatch() {
  if (loginInfos_.empty()) return;
  std::string answer;
  // After a failure the names keep their empty text, and GetLoginInfs answers with that until
  // Clear.
  if (!RunCommand("getLoginInfs " + CurrentParameters(NamesPerLine(loginInfos_, false)), &answer))
    return;
  TakeLines(loginInfos_, ReplyLines(answer));
}

void TPACellValuesPool::SendServerValueBatch() {
  if (serverValues_.empty()) return;
  // Only the text that is sent gets encoded. The map keys stay plain, so GetServerValue still
  // finds them by its options.
  const bool encode = host_.ServerVersion() >= 5;
  std::string answer;
  if (!RunCommand("getServerValues " + CurrentParameters(NamesPerLine(serverValues_, encode)),
                  &answer))
    return;
  TakeLines(serverValues_, ReplyLines(answer));
}

void TPACellValuesPool::SendUnitDataBatch() {
  // Report names by "period.unit id.unit type", in key order.
  std::map<std::string, std::string> groups;
  for (const std::string& key : pendingUnitKeys_) {
    // Marked before any other check, so a unit is tried once, whether or not its download
    // succeeds, until Clear(true).
    if (!requestedUnits_.insert(key).second) continue;
    std::string report, period, unitId, unitType;
    if (!UnitDataKeyParts(key, &report, &period, &unitId, &unitType)) continue;
    model::TReportProxy* entry = task_.FindReportProxy(report, false);
    if (!entry) continue;
    bool present = false;
    if (entry->Dataset()) {
      // LocateBbh may move the data set's current record, and a calculation may be in the middle
      // of reading it, so the record number is put back.
      const int recNo = entry->Dataset()->GetRecNo();
      present = entry->LocateBbh(period, unitId, unitType);
      if (recNo > 0) entry->Dataset()->SetRecNo(recNo);
    }
    if (present) continue;
    // Reports wanted for the same unit and period share one download: B1 and B2 for "202401.A.0"
    // become the single list "B1,B2".
    std::string& names = groups[period + "." + unitId + "." + unitType];
    if (!names.empty()) names += ",";
    names += report;
  }
  pendingUnitKeys_.clear();
  pendingUnitSet_.clear();
  for (const auto& [group, reports] : groups) {
    // Cutting at the first and the last dot lets the unit id contain dots: "202401.01.02.0" gives
    // period "202401", unit "01.02" and type "0". Period and type must have none.
    const size_t first = group.find('.');
    const size_t last = group.rfind('.');
    DownloadUnitData(reports, group.substr(0, first), {},
                     group.substr(first + 1, last - first - 1), group.substr(last + 1));
  }
}

void TPACellValuesPool::SendSumChildBatch() {
  if (sumChildKeys_.empty()) return;
  std::string options;
  for (const std::string& key : sumChildKeys_) options += key + "\r\n";
  // Old sums go before the request, so after a failure each key reads as 0 and not as a sum from
  // an earlier batch.
  sumChildValues_.clear();
  // The server sums the children: reply line i is the sum of key i.
  std::string answer;
  if (!RunCommand("sumChild " + CurrentParameters(options), &answer)) return;
  sumChildValues_ = ReplyLines(answer);
}

void TPACellValuesPool::DownloadUnitData(const std::string& reports, const std::string& period,
                                         const std::string& option, const std::string& unitId,
                                         const std::string& unitType) {
  if (!server_) return;
  TDownLoadDataParam param;
  param.downloadtype = "selected users";
  param.taskid = server_->TaskId();
  param.bbq = period;
  param.users = unitId + "," + unitType;
  param.userid = unitId;
  param.btype = unitType;
  param.option = option;
  param.reports = reports;
  param.client = "plugin";
  std::string file;
  try {
    // Inside the try, so that a failure to get a name leaves file empty and the clean-up at the
    // end has nothing to delete.
    file = core::getTempFileName(".NDT");
    param.fn = file;
    server_->DownloadData(param);
    if (vcl::FileExists(file)) {
      TRpLoadDataPackage loader;
      loader.Task = task_.GetITask(task_.Report2UseView());
      std::set<std::string> brought;
      // Names are stored in upper case, so a report counts once however its name is written, and
      // OnUnitDataLoaded receives them in that form.
      loader.OnReportLoaded = [&brought](model::IReport& report) { brought.insert(text::AnsiUpperCase(report.getName())); };
      loader.LoadFromFile(file);
      if (OnUnitDataLoaded) OnUnitDataLoaded(period, unitId, unitType, {brought.begin(), brought.end()});
    }
  } catch (const std::exception&) {
    // The formula then reads the unit's data as missing.
  }
  // Reached after success and after failure alike; the loader's scope has ended by now.
  if (!file.empty()) vcl::DeleteFile(file);
}

}  // namespace tw::server
