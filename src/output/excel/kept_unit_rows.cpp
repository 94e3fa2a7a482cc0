#include "output/excel/kept_unit_rows.h"

#include <string_view>
#include <unordered_map>

#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/defs/mem_table.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::output {

// The unit's rows of a report: their record numbers and their fields' texts, row after row in
// one text with where each ends (an import that replaces many rows keeps them at the cost of
// copying their bytes once).
struct TKeptUnitRows::Kept {
  std::string report, key;
  int fields = 0;
  std::vector<int> records;
  std::string texts;
  std::vector<size_t> ends;

  // The text of a field of the row at that position.
  std::string_view Text(size_t row, size_t field) const {
    const size_t at = row * static_cast<size_t>(fields) + field;
    const size_t begin = at == 0 ? 0 : ends[at - 1];
    return std::string_view(texts).substr(begin, ends[at] - begin);
  }
};

namespace {

model::IDataset* DatasetOf(model::ITask& task, const std::string& report) {
  model::TTask* owner = task.GetTaskObject();
  model::TReportProxy* proxy = owner ? owner->FindReportProxy(report) : nullptr;
  return proxy && proxy->IsDataReport() ? proxy->Dataset().get() : nullptr;
}

// The texts of the current record's fields as the record set stores them: read in place from
// the in-memory table, through the record set's interface from any other.
class TRowTexts {
 public:
  explicit TRowTexts(model::IDataset& data)
      : data_(data), table_(dynamic_cast<model::TMemTabDataSet*>(&data)), fields_(data.GetMetaData()->getFieldCount()) {}
  int Fields() const { return fields_; }
  // Kept in the text of an owner whose scratch the answer may be.
  std::string_view At(int field, std::string* scratch) const {
    if (table_ == nullptr) return *scratch = data_.GetStringByIndex(field);
    const std::vector<std::string>& values = table_->Values(field);
    const auto record = static_cast<size_t>(table_->CurrentRecord());
    return record < values.size() ? std::string_view(values[record]) : std::string_view();
  }

 private:
  model::IDataset& data_;
  const model::TMemTabDataSet* table_;
  int fields_;
};

}  // namespace

TKeptUnitRows::TKeptUnitRows(core::Ref<model::ITask> task) : task_(std::move(task)) {}
TKeptUnitRows::~TKeptUnitRows() = default;

void TKeptUnitRows::Keep(const std::string& report, const std::string& period, const std::string& unit,
                         const std::string& btype) {
  model::IDataset* data = DatasetOf(*task_, report);
  if (data == nullptr) return;
  const std::string key = task_->MakeBbhKey(period, unit, btype);
  for (const Kept& kept : kept_)
    if (kept.key == key && text::AnsiSameText(kept.report, report)) return;
  data->setTag("MAININDEX");
  const TRowTexts texts(*data);
  Kept& kept = kept_.emplace_back(Kept{report, key, texts.Fields(), {}, {}, {}});
  std::string scratch;
  for (bool found = data->Seek(key); found; found = data->SeekNext(key)) {
    kept.records.push_back(data->GetRecNo());
    for (int i = 0; i < kept.fields; ++i) {
      kept.texts += texts.At(i, &scratch);
      kept.ends.push_back(kept.texts.size());
    }
  }
}

void TKeptUnitRows::KeepAll(const std::string& period, const std::string& unit, const std::string& btype) {
  model::TTask* owner = task_->GetTaskObject();
  if (owner == nullptr) return;
  for (int i = 0; i < owner->GetDataReportCount(); ++i) Keep(owner->GetDataReportProxy(i)->GetRptName(), period, unit, btype);
}

std::vector<std::string> TKeptUnitRows::PutBack() {
  std::vector<std::string> reports;
  for (Kept& kept : kept_) {
    model::IDataset* data = DatasetOf(*task_, kept.report);
    if (data == nullptr) continue;
    data->setTag("MAININDEX");
    const TRowTexts texts(*data);
    const auto fields = static_cast<size_t>(kept.fields);
    // The position of each kept record; a record put back leaves the list.
    std::unordered_map<int, size_t> left;
    for (size_t row = 0; row < kept.records.size(); ++row) left.emplace(kept.records[row], row);
    // The rows now: one of a kept record is written back where it differs (a row deleted would
    // take the files it names to the trash), the others go, and kept ones no longer there come
    // back.
    std::vector<int> gone, rewritten;
    for (bool found = data->Seek(kept.key); found; found = data->SeekNext(kept.key))
      (left.count(data->GetRecNo()) ? rewritten : gone).push_back(data->GetRecNo());
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
      if (data->SetRecNo(*it)) data->Delete();
    std::string scratch;
    for (int record : rewritten) {
      const size_t row = left.extract(record).mapped();
      if (!data->SetRecNo(record)) continue;
      for (size_t i = 0; i < fields; ++i)
        if (texts.At(static_cast<int>(i), &scratch) != kept.Text(row, i)) data->SetStringByIndex(static_cast<int>(i), kept.Text(row, i));
      data->Post(true);
    }
    for (size_t row = 0; row < kept.records.size(); ++row) {
      if (!left.count(kept.records[row])) continue;
      data->Append();
      for (size_t i = 0; i < fields; ++i) data->SetStringByIndex(static_cast<int>(i), kept.Text(row, i));
      data->Post(true);
    }
    if (model::TReportProxy* proxy = task_->GetTaskObject()->FindReportProxy(kept.report)) proxy->ReloadData();
    reports.push_back(kept.report);
  }
  kept_.clear();
  return reports;
}

}  // namespace tw::output
