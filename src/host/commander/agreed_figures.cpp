#include "host/commander/agreed_figures.h"

#include <set>

#include "core/md5.h"
#include "host/commander/plugin_commander.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "ui/dialogs/message_boxes.h"
#include "view/workspace/workspace.h"

namespace tw::host {

TFigureReaders::TFigureReaders(model::TTask& task, TFigureDigestCache* cache) : task_(task), cache_(cache) {
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task.GetDataReportProxy(i);
    model::TReport* report = proxy ? proxy->Report() : nullptr;
    model::IDataset* rows = proxy ? proxy->Dataset().get() : nullptr;
    if (!report || !rows) continue;
    Reader reader{rows, text::AnsiUpperCase(proxy->RptName), false, {}};
    core::Ref<model::IMetaData> meta = rows->GetMetaData();
    // A list's rows carry a sum mark.
    reader.list = meta && meta->getFieldInfoByName("ISHJ", nullptr);
    for (const model::TDataCell* cell : report->DataCells()) {
      if (!cell || cell->CellExp() || cell->GetDbFieldName().empty()) continue;
      model::TFieldInfo info;
      // A field the rows lack is read by its name, as the rows answer for it.
      const bool found = meta && meta->getFieldInfoByName(cell->GetDbFieldName(), &info);
      reader.fields.push_back({found ? info.index : -1, cell->GetDbFieldName()});
    }
    readers_.push_back(std::move(reader));
  }
}

std::string TFigureReaders::Digest(Reader& reader, const std::string& key) {
  model::IDataset& rows = *reader.rows;
  const int at = rows.GetRecNo();
  core::Md5Context md5;
  core::Md5Start(md5);
  bool any = false;
  std::string row;
  for (bool found = rows.Seek(key); found; found = rows.SeekNext(key)) {
    if (reader.list && rows.GetStringByName("ISHJ") == "1") continue;  // sums of the rows
    row.clear();
    bool blank = true;
    for (const auto& [index, name] : reader.fields) {
      const std::string value = index >= 0 ? rows.GetStringByIndex(index) : rows.GetStringByName(name);
      blank = blank && value.empty();
      // Each value with its length: no two row sets read alike.
      row += std::to_string(value.size()) + ":" + value;
    }
    // A report's row is made when the report is first shown: an empty one of a fixed report is
    // no figure. A list's empty row is one (a row added).
    if (blank && !reader.list) continue;
    any = true;
    row += "\n";
    core::Md5Add(md5, row.data(), row.size());
  }
  rows.SetRecNo(at);
  core::Md5Digest digest;
  core::Md5Finish(md5, digest);
  return any ? core::MD5DigestToHex(digest) : "";
}

std::string TFigureReaders::CachedDigest(Reader& reader, const std::string& key) {
  if (!cache_) return Digest(reader, key);
  model::IDataset& rows = *reader.rows;
  const int at = rows.GetRecNo();
  const uint64_t stamp = rows.KeyChangeStamp(key);
  rows.SetRecNo(at);
  if (stamp == 0) return Digest(reader, key);
  TFigureDigestCache::Entry& kept = cache_->byReportAndUnit[reader.report + "\t" + key];
  if (kept.rows != &rows || kept.stamp != stamp) kept = {&rows, stamp, Digest(reader, key)};
  return kept.digest;
}

std::map<std::string, std::string> TFigureReaders::Digests(const std::string& bbq, const std::string& id,
                                                           const std::string& type) {
  std::map<std::string, std::string> digests;
  const std::string key = task_.MakeBbhKey(bbq, id, type);
  for (Reader& reader : readers_) {
    std::string digest = CachedDigest(reader, key);
    if (!digest.empty()) digests[reader.report] = std::move(digest);
  }
  return digests;
}

std::map<std::string, std::string> UnitFigureDigests(model::TTask& task, const std::string& bbq,
                                                     const std::string& id, const std::string& type) {
  return TFigureReaders(task).Digests(bbq, id, type);
}

void TAgreedFigures::Agree(model::TTask& task, const TFiguresUnit& unit, const std::vector<std::string>* reports,
                           const std::map<std::string, std::string>* figures) {
  const std::string key = unit.Key();
  std::map<std::string, std::string> now = figures ? *figures : UnitFigureDigests(task, unit.bbq, unit.id, unit.type);
  std::map<std::string, std::string>& record = agreed_[key];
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

std::vector<std::string> TAgreedFigures::ChangedReports(model::TTask& task, const TFiguresUnit& unit,
                                                        TFigureReaders* readers) const {
  const std::string key = unit.Key();
  const std::map<std::string, std::string> now =
      readers ? readers->Digests(unit.bbq, unit.id, unit.type) : UnitFigureDigests(task, unit.bbq, unit.id, unit.type);
  std::vector<std::string> changed;
  const auto record = agreed_.find(key);
  if (record == agreed_.end()) {
    // The server never gave or took the unit's figures (a package loaded, a unit renamed).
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

std::vector<TFiguresUnit> HeldUnits(model::TTask& task, const std::string& dataset) {
  std::vector<TFiguresUnit> units;
  std::set<std::string> seen;
  const std::string taskId = task.GetTaskId();
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task.GetDataReportProxy(i);
    model::IDataset* rows = proxy ? proxy->Dataset().get() : nullptr;
    core::Ref<model::IMetaData> meta = rows ? rows->GetMetaData() : nullptr;
    model::TFieldInfo bbq, id, type;
    if (!meta || !meta->getFieldInfoByName("BBQ", &bbq) || !meta->getFieldInfoByName("USERID", &id) ||
        !meta->getFieldInfoByName("BTYPE", &type))
      continue;
    const int at = rows->GetRecNo();
    for (rows->First(); !rows->Eof(); rows->Next()) {
      TFiguresUnit unit{taskId, dataset, rows->GetStringByIndex(bbq.index), rows->GetStringByIndex(id.index),
                        rows->GetStringByIndex(type.index)};
      if (!unit.id.empty() && seen.insert(unit.Key()).second) units.push_back(std::move(unit));
    }
    rows->SetRecNo(at);
  }
  return units;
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

bool TRpPlugInCommander::HeldFiguresUnsubmitted(bool auditAfterPost) {
  if (UnsubmittedChanges(auditAfterPost)) return true;
  model::TTask* task = Task();
  return task && AnyHeldUnitUnsubmitted(*task);
}

bool TRpPlugInCommander::AnyHeldUnitUnsubmitted(model::TTask& task) {
  const std::string shown = UnitOf(*this, task, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_).Key();
  // Only the units held are digested, each once, and the first one unsubmitted ends the search.
  TFigureReaders readers(task, &agreedFigures_->Cache());
  for (const TFiguresUnit& unit : HeldUnits(task, Workspace() ? Workspace()->DataSetName() : std::string()))
    if (unit.Key() != shown && !agreedFigures_->ChangedReports(task, unit, &readers).empty()) return true;
  return false;
}

bool TRpPlugInCommander::MayDropFigures(const std::vector<std::array<std::string, 3>>* units,
                                        const std::string& question, bool shownToo) {
  // Pending edits are posted first, as closing posts them; the unit shown is judged first.
  if (Workspace()) Workspace()->PostChanges(false, false);
  if (figuresLetGo_) return true;
  bool unsubmitted = (shownToo || !units) && UnsubmittedChanges(false);
  model::TTask* task = Task();
  if (!unsubmitted && task) {
    if (!units) {
      unsubmitted = AnyHeldUnitUnsubmitted(*task);
    } else {
      for (const auto& [bbq, id, type] : *units)
        if (!unsubmitted) unsubmitted = UnitUnsubmitted(bbq, id, type);
    }
  }
  if (!unsubmitted) return true;
  // "否" is the default: with nobody to answer (headless without an answer provider) the figures
  // stay and nothing is dropped.
  return win::MessageBox(ui::DialogOwner(nullptr), question.c_str(), "请确定",
                         win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2 | win::MB_TOPMOST) == win::IDYES;
}

void TRpPlugInCommander::NoteReportChanged(const std::string& report) {
  Changed = true;
  if (!report.empty()) NeedSubmit.insert(report);
}

}  // namespace tw::host
