#include "host/commander/agreed_figures.h"

#include "core/md5.h"
#include "host/commander/plugin_commander.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// The digest of the report's figures in the unit's rows; "" when it holds none.
std::string ReportDigest(model::TReportProxy& proxy, const std::string& key) {
  model::TReport* report = proxy.Report();
  model::IDataset* rows = proxy.Dataset().get();
  if (!report || !rows) return "";
  std::vector<std::string> fields;
  for (const model::TDataCell* cell : report->DataCells())
    if (cell && !cell->CellExp() && !cell->GetDbFieldName().empty()) fields.push_back(cell->GetDbFieldName());
  core::Ref<model::IMetaData> meta = rows->GetMetaData();
  // A list's rows carry a sum mark.
  const bool list = meta && meta->getFieldInfoByName("ISHJ", nullptr);
  const int at = rows->GetRecNo();
  core::Md5Context md5;
  core::Md5Start(md5);
  bool any = false;
  for (bool found = rows->Seek(key); found; found = rows->SeekNext(key)) {
    if (list && rows->GetStringByName("ISHJ") == "1") continue;  // sums of the rows
    std::string row;
    bool blank = true;
    for (const std::string& field : fields) {
      const std::string value = rows->GetStringByName(field);
      blank = blank && value.empty();
      // Each value with its length: no two row sets read alike.
      row += std::to_string(value.size()) + ":" + value;
    }
    // A report's row is made when the report is first shown: an empty one of a fixed report is
    // no figure. A list's empty row is one (a row added).
    if (blank && !list) continue;
    any = true;
    row += "\n";
    core::Md5Add(md5, row.data(), row.size());
  }
  rows->SetRecNo(at);
  core::Md5Digest digest;
  core::Md5Finish(md5, digest);
  return any ? core::MD5DigestToHex(digest) : "";
}

}  // namespace

std::map<std::string, std::string> UnitFigureDigests(model::TTask& task, const std::string& bbq,
                                                     const std::string& id, const std::string& type) {
  std::map<std::string, std::string> digests;
  const std::string key = task.MakeBbhKey(bbq, id, type);
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task.GetDataReportProxy(i);
    if (!proxy) continue;
    std::string digest = ReportDigest(*proxy, key);
    if (!digest.empty()) digests[text::AnsiUpperCase(proxy->RptName)] = std::move(digest);
  }
  return digests;
}

void TAgreedFigures::Agree(model::TTask& task, const TFiguresUnit& unit, const std::vector<std::string>* reports,
                           const std::map<std::string, std::string>* figures) {
  const std::string key = unit.Key();
  std::map<std::string, std::string> now = figures ? *figures : UnitFigureDigests(task, unit.bbq, unit.id, unit.type);
  std::map<std::string, std::string>& record = agreed_[key];
  noted_.erase(key);
  if (!reports) {
    record = std::move(now);
    return;
  }
  // Only the reports sent are the server's now; a report not sent and not recorded before keeps
  // counting as changed.
  for (const std::string& name : *reports) {
    const std::string upper = text::AnsiUpperCase(name);
    const auto digest = now.find(upper);
    if (digest != now.end()) record[upper] = digest->second;
    else record.erase(upper);
  }
}

std::vector<std::string> TAgreedFigures::ChangedReports(model::TTask& task, const TFiguresUnit& unit) const {
  const std::string key = unit.Key();
  const std::map<std::string, std::string> now = UnitFigureDigests(task, unit.bbq, unit.id, unit.type);
  std::vector<std::string> changed;
  const auto record = agreed_.find(key);
  if (record == agreed_.end()) {
    if (noted_.count(key))
      for (const auto& entry : now) changed.push_back(entry.first);
    return changed;
  }
  for (const auto& [name, digest] : now) {
    const auto agreed = record->second.find(name);
    if (agreed == record->second.end() || agreed->second != digest) changed.push_back(name);
  }
  // Rows removed are a change too, while the unit holds figures: a unit whose figures all went
  // (its data cleared) has nothing to submit.
  if (!now.empty())
    for (const auto& entry : record->second)
      if (!now.count(entry.first)) changed.push_back(entry.first);
  return changed;
}

namespace {

TFiguresUnit UnitOf(TRpPlugInCommander& c, model::TTask& task, const std::string& bbq, const std::string& id,
                    const std::string& type) {
  return {task.GetTaskId(), c.Workspace() ? c.Workspace()->DataSetName() : std::string(), bbq, id, type};
}

}  // namespace

bool TRpPlugInCommander::UnitUnsubmitted(const std::string& bbq, const std::string& id, const std::string& type) {
  model::TTask* task = Task();
  return task && agreedFigures_->Unsubmitted(*task, UnitOf(*this, *task, bbq, id, type));
}

std::vector<std::string> TRpPlugInCommander::UnsubmittedReports(const std::string& bbq, const std::string& id,
                                                                const std::string& type) {
  model::TTask* task = Task();
  return task ? agreedFigures_->ChangedReports(*task, UnitOf(*this, *task, bbq, id, type)) : std::vector<std::string>{};
}

void TRpPlugInCommander::AgreeFigures(const std::string& bbq, const std::string& id, const std::string& type,
                                      const std::vector<std::string>* reports,
                                      const std::map<std::string, std::string>* figures) {
  if (model::TTask* task = Task()) agreedFigures_->Agree(*task, UnitOf(*this, *task, bbq, id, type), reports, figures);
}

void TRpPlugInCommander::NoteReportChanged(const std::string& report) {
  Changed = true;
  if (!report.empty()) NeedSubmit.insert(report);
  model::TTask* task = Task();
  if (task && !task->IsBbhEmpty())
    agreedFigures_->NoteChanged(UnitOf(*this, *task, task->CurrentBbq, task->CurrentBbh.id, task->CurrentBbh.type_));
}

}  // namespace tw::host
