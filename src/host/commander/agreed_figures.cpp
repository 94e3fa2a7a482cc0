#include "host/commander/agreed_figures.h"

#include <optional>
#include <set>

#include "core/md5.h"
#include "host/commander/plugin_commander.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/defs/mem_table.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/rights/typed_cells.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "ui/dialogs/message_boxes.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// A summary unit's type, and one of any other unit: the cells a person fills differ only there.
const std::string kSummaryType = "9", kOtherType = "0";

bool IsSummaryType(const std::string& type) { return type == kSummaryType; }

std::string_view TrimmedSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A value with its length, so that no two rows read alike: one byte for a short one.
void AddValue(std::string& row, std::string_view value) {
  if (value.size() < 0xFF) {
    row += static_cast<char>(value.size());
  } else {
    const uint32_t size = static_cast<uint32_t>(value.size());
    row += '\xFF';
    row.append(reinterpret_cast<const char*>(&size), sizeof size);
  }
  row.append(value.data(), value.size());
}

// The bytes of a file cell's local copy, as a digest; a missing copy reads as none.
void AddFileBytes(std::string& row, const std::string& path) {
  core::Md5Digest digest{};
  bool read = false;
  if (!path.empty() && vcl::FileExists(path)) {
    try {
      core::Md5OfFile(path, digest);
      read = true;
    } catch (const std::exception&) {
    }
  }
  row += read ? '\1' : '\0';
  if (read) row.append(reinterpret_cast<const char*>(digest), sizeof digest);
}

// The digest of a report's rows of a unit, in two parts: the figures a person types, and after a
// '+' those a formula fills while formulas are calculated (where the report has such figures and
// they are read). A report's row is made when the report is first shown: an empty one of a fixed
// report is no figure. A list's empty row is one (a row added).
class TDigestParts {
 public:
  explicit TDigestParts(bool computed) : computed_(computed) {
    core::Md5Start(typed_);
    if (computed_) core::Md5Start(formulas_);
  }
  void AddRow(std::string& row, bool blank, bool list) { Add(typed_, row, blank && !list, anyTyped_); }
  void AddComputedRow(std::string& row, bool blank, bool list) { Add(formulas_, row, blank && !list, anyComputed_); }
  std::string Digest() {
    std::string digest = Finish(typed_, anyTyped_);
    if (computed_ && anyComputed_) digest += "+" + Finish(formulas_, true);
    return digest;
  }

 private:
  static void Add(core::Md5Context& md5, std::string& row, bool skipped, bool& any) {
    if (skipped) return;
    any = true;
    row += '\n';
    core::Md5Add(md5, row.data(), row.size());
  }
  static std::string Finish(core::Md5Context& md5, bool any) {
    core::Md5Digest digest;
    core::Md5Finish(md5, digest);
    return any ? core::MD5DigestToHex(digest) : "";
  }
  const bool computed_;
  core::Md5Context typed_, formulas_;
  bool anyTyped_ = false, anyComputed_ = false;
};

}  // namespace

TFigureReaders::TFigureReaders(model::TTask& task, TFigureDigestCache* cache, bool judging)
    : task_(task), cache_(cache), formulasOff_(model::FormulasSwitchedOff(task)), typedOnly_(judging && !formulasOff_) {
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task.GetDataReportProxy(i);
    model::TReport* report = proxy ? proxy->Report() : nullptr;
    model::IDataset* rows = proxy ? proxy->Dataset().get() : nullptr;
    if (!report || !rows) continue;
    Reader reader{rows, dynamic_cast<model::TMemTabDataSet*>(rows), text::AnsiUpperCase(proxy->RptName), -1, false, false, {}, {}};
    core::Ref<model::IMetaData> meta = rows->GetMetaData();
    model::TFieldInfo info;
    // A list's rows carry a sum mark.
    reader.list = meta && meta->getFieldInfoByName("ISHJ", &info);
    if (reader.list) reader.sumMark = info.index;
    // A summary unit may fill cells whose formulas fill them elsewhere: where the report has such
    // cells, a second reader serves the summary units, so that no figure is judged twice.
    if (model::SummaryUnitsTypeMore(task, *proxy, *report)) {
      reader.units = 0;
      readers_.push_back(ReaderOf(task, *proxy, *report, meta, reader, typedOnly_));
      reader.units = 1;
    }
    readers_.push_back(ReaderOf(task, *proxy, *report, meta, std::move(reader), typedOnly_));
  }
}

TFigureReaders::Reader TFigureReaders::ReaderOf(model::TTask& task, const model::TReportProxy& proxy,
                                                const model::TReport& report, const core::Ref<model::IMetaData>& meta,
                                                Reader reader, bool typedOnly) {
  model::TFieldInfo info;
  const std::string& type = reader.units == 1 ? kSummaryType : kOtherType;
  const auto& cells = report.DataCells();
  reader.fields.reserve(cells.size());
  bool anyComputed = false;
  for (const model::TDataCell* cell : cells) {
    if (!cell || cell->GetDbFieldName().empty()) continue;
    const bool computed = !model::IsTypedCellAt(task, &proxy, *cell, type);
    if (computed && typedOnly) continue;
    anyComputed = anyComputed || computed;
    // A field the rows lack is read by its name, as the rows answer for it.
    const bool found = meta && meta->getFieldInfoByName(cell->GetDbFieldName(), &info);
    Field& field = reader.fields.emplace_back();
    field.computed = computed;
    field.index = found ? info.index : -1;
    if (!found) field.name = cell->GetDbFieldName();
    field.number = found && (info.type == 'N' || info.type == 'I');
    if (!cell->IsFileCell()) continue;
    if (auto* file = dynamic_cast<const model::TFileCellImpl*>(cell->Holder())) {
      field.file = true;
      const std::string& detail = file->Attr().detailField;
      if (!detail.empty() && meta && meta->getFieldInfoByName(detail, &info)) field.detail = info.index;
    }
  }
  reader.computed = anyComputed;
  return reader;
}

std::string TFigureReaders::Digest(Reader& reader, const std::string& key) {
  model::IDataset& rows = *reader.rows;
  model::TMemTabDataSet* stored = reader.stored;
  const int at = rows.GetRecNo();
  TDigestParts parts(reader.computed);
  std::string& row = row_;
  std::string& computedRow = computedRow_;
  std::string text;
  // The figure as kept: a stored value without a copy (a number's padding left out, as it reads),
  // else the text the rows give.
  const auto value = [&](const Field& field) -> std::string_view {
    if (stored && field.index >= 0) {
      const std::vector<std::string>& values = stored->Values(field.index);
      const int record = stored->CurrentRecord();
      const std::string_view kept =
          record >= 0 && static_cast<size_t>(record) < values.size() ? std::string_view(values[record]) : "";
      return field.number ? TrimmedSpaces(kept) : kept;
    }
    text = field.index >= 0 ? rows.GetStringByIndex(field.index) : rows.GetStringByName(field.name);
    return text;
  };
  for (bool found = rows.Seek(key); found; found = rows.SeekNext(key)) {
    if (reader.list && TrimmedSpaces(value(Field{reader.sumMark, "ISHJ"})) == "1") continue;  // sums of the rows
    row.clear();
    computedRow.clear();
    bool blank = true, computedBlank = true;
    for (const Field& field : reader.fields) {
      const std::string_view figure = value(field);
      bool& empty = field.computed ? computedBlank : blank;
      empty = empty && figure.empty();
      std::string& into = field.computed ? computedRow : row;
      AddValue(into, figure);
      if (field.file && !figure.empty()) {
        const std::string description(figure);
        std::string detail;
        if (field.detail >= 0) detail = std::string(value(Field{field.detail, ""}));
        AddFileBytes(into, model::StoredLocalCopy(task_.TaskDir, description, field.detail >= 0 ? &detail : nullptr));
      }
    }
    parts.AddRow(row, blank, reader.list);
    if (reader.computed) parts.AddComputedRow(computedRow, computedBlank, reader.list);
  }
  rows.SetRecNo(at);
  return parts.Digest();
}

std::string TFigureReaders::CachedDigest(Reader& reader, const std::string& key) {
  if (!cache_) return Digest(reader, key);
  model::IDataset& rows = *reader.rows;
  const int at = rows.GetRecNo();
  const uint64_t stamp = rows.KeyChangeStamp(key);
  rows.SetRecNo(at);
  if (stamp == 0) return Digest(reader, key);
  TFigureDigestCache::Entry& kept = cache_->byReportAndUnit[reader.report + "\t" + key];
  if (!Current(kept, &rows, stamp)) kept = {&rows, stamp, Digest(reader, key), typedOnly_};
  return kept.digest;
}

void TFigureReaders::Prepare(const std::vector<TFiguresUnit>& units) {
  if (!cache_ || units.empty()) return;
  std::vector<std::string> keys;
  keys.reserve(units.size());
  preparedUnits_.clear();
  preparedUnits_.reserve(units.size());
  std::string name;  // the cache's name of a report's unit, one room for all
  std::vector<char> summary;  // of each unit
  summary.reserve(units.size());
  for (const TFiguresUnit& unit : units) {
    summary.push_back(IsSummaryType(unit.type));
    keys.push_back(task_.MakeBbhKey(unit.bbq, unit.id, unit.type));
    preparedUnits_.emplace(keys.back(), keys.size() - 1);
  }
  for (Reader& reader : readers_) reader.prepared.assign(keys.size(), nullptr);
  std::vector<int> records;
  std::vector<std::string> texts, computedTexts;
  std::vector<char> blank, computedBlank;
  for (Reader& reader : readers_) {
    model::TMemTabDataSet* stored = reader.stored;
    if (!stored || (reader.list && reader.sumMark < 0)) continue;
    // A field the rows lack is read row by row.
    bool byField = true;
    for (const Field& field : reader.fields) byField = byField && field.index >= 0;
    if (!byField) continue;
    model::TMemTabDataSet& rows = *stored;
    // The units whose digest is due, and their rows in the order a seek meets them.
    struct Due {
      TFigureDigestCache::Entry* entry;
      uint64_t stamp;
      size_t first, count;
    };
    std::vector<Due> due;
    records.clear();
    const int at = rows.GetRecNo();
    for (size_t k = 0; k < keys.size(); ++k) {
      if (!reader.Serves(summary[k])) continue;
      const std::string& key = keys[k];
      const uint64_t stamp = rows.KeyChangeStamp(key);
      if (stamp == 0) continue;
      name.assign(reader.report).append("\t").append(key);
      TFigureDigestCache::Entry& kept = cache_->byReportAndUnit[name];
      // Good for the pass: nothing is written while it judges. (Elements of the cache stay put.)
      reader.prepared[k] = &kept.digest;
      // The entry names the rows as CachedDigest sees them.
      if (Current(kept, reader.rows, stamp)) continue;
      const size_t first = records.size();
      for (bool found = rows.Seek(key); found; found = rows.SeekNext(key)) records.push_back(rows.CurrentRecord());
      due.push_back({&kept, stamp, first, records.size() - first});
    }
    rows.SetRecNo(at);
    if (due.empty()) continue;
    texts.assign(records.size(), std::string());
    for (std::string& text : texts) text.reserve(reader.fields.size() + 16);
    blank.assign(records.size(), 1);
    computedTexts.assign(reader.computed ? records.size() : 0, std::string());
    computedBlank.assign(reader.computed ? records.size() : 0, 1);
    const auto kept = [](const std::vector<std::string>& values, int record) {
      return static_cast<size_t>(record) < values.size() ? std::string_view(values[record]) : std::string_view();
    };
    // As Digest reads them, a field at a time.
    for (const Field& field : reader.fields) {
      const std::vector<std::string>& values = rows.Values(field.index);
      // Held apart, so that a flag written leaves them where they are.
      std::string* into = (field.computed ? computedTexts : texts).data();
      char* empty = (field.computed ? computedBlank : blank).data();
      const std::string* held = values.data();
      const size_t heldCount = values.size(), count = records.size();
      const bool number = field.number, file = field.file;
      for (size_t i = 0; i < count; ++i) {
        const size_t record = static_cast<size_t>(records[i]);
        std::string_view figure = record < heldCount ? std::string_view(held[record]) : std::string_view();
        if (number) figure = TrimmedSpaces(figure);
        if (!figure.empty()) empty[i] = 0;
        AddValue(into[i], figure);
        if (file && !figure.empty()) {
          const std::string detail = field.detail >= 0 ? std::string(kept(rows.Values(field.detail), records[i])) : "";
          AddFileBytes(into[i], model::StoredLocalCopy(task_.TaskDir, std::string(figure),
                                                       field.detail >= 0 ? &detail : nullptr));
        }
      }
    }
    const std::vector<std::string>* sumMarks = reader.list ? &rows.Values(reader.sumMark) : nullptr;
    for (const Due& unit : due) {
      TDigestParts parts(reader.computed);
      for (size_t i = unit.first; i < unit.first + unit.count; ++i) {
        if (sumMarks && TrimmedSpaces(kept(*sumMarks, records[i])) == "1") continue;
        parts.AddRow(texts[i], blank[i], reader.list);
        if (reader.computed) parts.AddComputedRow(computedTexts[i], computedBlank[i], reader.list);
      }
      *unit.entry = {reader.rows, unit.stamp, parts.Digest(), typedOnly_};
    }
  }
}

std::map<std::string, std::string> TFigureReaders::Digests(const std::string& bbq, const std::string& id,
                                                           const std::string& type) {
  std::map<std::string, std::string> digests;
  const std::string key = task_.MakeBbhKey(bbq, id, type);
  const auto prepared = preparedUnits_.find(key);
  const bool summary = IsSummaryType(type);
  for (Reader& reader : readers_) {
    if (!reader.Serves(summary)) continue;
    const std::string* kept = prepared != preparedUnits_.end() && prepared->second < reader.prepared.size()
                                  ? reader.prepared[prepared->second]
                                  : nullptr;
    std::string digest = kept ? *kept : CachedDigest(reader, key);
    if (!digest.empty()) digests[reader.report] = std::move(digest);
  }
  return digests;
}

std::map<std::string, std::string> UnitFigureDigests(model::TTask& task, const std::string& bbq,
                                                     const std::string& id, const std::string& type) {
  return TFigureReaders(task).Digests(bbq, id, type);
}

void TAgreedFigures::Agree(model::TTask& task, const TFiguresUnit& unit, const std::vector<std::string>* reports,
                           const std::map<std::string, std::string>* figures, TFigureReaders* readers) {
  const std::string key = unit.Key();
  std::map<std::string, std::string> now;
  if (figures) {
    now = *figures;
  } else if (readers && !readers->TypedOnly()) {
    now = readers->Digests(unit.bbq, unit.id, unit.type);
  } else {
    now = TFigureReaders(task, &cache_).Digests(unit.bbq, unit.id, unit.type);
  }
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

namespace {

// The part of a digest judged: with formulas calculated, that of the figures no formula fills.
std::string_view JudgedPart(const std::string& digest, bool formulasOff) {
  return formulasOff ? std::string_view(digest) : std::string_view(digest).substr(0, digest.find('+'));
}

}  // namespace

std::map<std::string, std::string> JudgedFigures(const std::map<std::string, std::string>& digests, bool formulasOff) {
  std::map<std::string, std::string> judged;
  for (const auto& [name, digest] : digests)
    if (const std::string_view part = JudgedPart(digest, formulasOff); !part.empty()) judged.emplace(name, part);
  return judged;
}

std::vector<std::string> TAgreedFigures::ChangedReports(model::TTask& task, const TFiguresUnit& unit,
                                                        TFigureReaders* readers) const {
  const std::string key = unit.Key();
  std::optional<TFigureReaders> own;
  if (!readers) readers = &own.emplace(task, nullptr, true);
  // With the task's formulas switched off, a figure written into a cell a formula fills is hers.
  const bool formulasOff = readers->FormulasOff();
  const std::map<std::string, std::string> now = readers->Digests(unit.bbq, unit.id, unit.type);
  std::vector<std::string> changed;
  const auto record = agreed_.find(key);
  // Without a record the server never gave or took the unit's figures (a package loaded, a unit
  // renamed): every report holding figures is changed.
  const std::map<std::string, std::string>* agreed = record == agreed_.end() ? nullptr : &record->second;
  bool any = false;
  for (const auto& [name, digest] : now) {
    const std::string_view part = JudgedPart(digest, formulasOff);
    if (part.empty()) continue;
    any = true;
    const auto found = agreed ? agreed->find(name) : now.end();
    if (!agreed || found == agreed->end() || JudgedPart(found->second, formulasOff) != part) changed.push_back(name);
  }
  // Rows removed are a change too, while the unit holds figures: a unit whose figures all went
  // (its data cleared) has nothing to submit.
  if (any && agreed)
    for (const auto& [name, digest] : *agreed) {
      if (JudgedPart(digest, formulasOff).empty()) continue;
      const auto found = now.find(name);
      if (found == now.end() || JudgedPart(found->second, formulasOff).empty()) changed.push_back(name);
    }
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

void TRpPlugInCommander::AgreePackageUnits() {
  model::TTask* task = Task();
  if (!task) return;
  // One reading of the reports serves every unit, and their digests stay for the judgement after.
  TFigureReaders readers(*task, &agreedFigures_->Cache());
  std::vector<TFiguresUnit> units;
  for (const TPackageUnit& unit : PackageUnits) units.push_back(UnitOf(*this, *task, unit.bbq, unit.id, unit.type));
  readers.Prepare(units);
  for (const TPackageUnit& unit : PackageUnits)
    agreedFigures_->Agree(*task, UnitOf(*this, *task, unit.bbq, unit.id, unit.type), &unit.reports, nullptr, &readers);
}

bool TRpPlugInCommander::HeldFiguresUnsubmitted(bool auditAfterPost) {
  if (UnsubmittedChanges(auditAfterPost)) return true;
  model::TTask* task = Task();
  return task && AnyHeldUnitUnsubmitted(*task);
}

bool TRpPlugInCommander::AnyHeldUnitUnsubmitted(model::TTask& task) {
  const std::string shown = UnitOf(*this, task, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_).Key();
  // Only the units held are digested, those whose rows changed since, all at once a field at a
  // time, and only the figures judged; the first one unsubmitted ends the search.
  TFigureReaders readers(task, &agreedFigures_->Cache(), true);
  const std::vector<TFiguresUnit> units = HeldUnits(task, Workspace() ? Workspace()->DataSetName() : std::string());
  readers.Prepare(units);
  for (const TFiguresUnit& unit : units)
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
