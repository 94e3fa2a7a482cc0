#include "output/excel/kept_unit_rows.h"

#include <map>

#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::output {

// The values of each field of a row, by record number.
using RowValues = std::vector<std::string>;

struct TKeptUnitRows::Kept {
  std::string report, key;
  std::map<int, RowValues> rows;
};

namespace {

RowValues ValuesOf(model::IDataset& data, int fields) {
  RowValues values;
  values.reserve(static_cast<size_t>(fields));
  for (int i = 0; i < fields; ++i) values.push_back(data.GetStringByIndex(i));
  return values;
}

model::IDataset* DatasetOf(model::ITask& task, const std::string& report) {
  model::TTask* owner = task.GetTaskObject();
  model::TReportProxy* proxy = owner ? owner->FindReportProxy(report) : nullptr;
  return proxy && proxy->IsDataReport() ? proxy->Dataset().get() : nullptr;
}

int FieldCount(model::IDataset& data) { return data.GetMetaData()->getFieldCount(); }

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
  Kept& kept = kept_.emplace_back(Kept{report, key, {}});
  data->setTag("MAININDEX");
  const int fields = FieldCount(*data);
  for (bool found = data->Seek(key); found; found = data->SeekNext(key)) kept.rows[data->GetRecNo()] = ValuesOf(*data, fields);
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
    const int fields = FieldCount(*data);
    // The rows now: one of a kept record is written back where it differs (a row deleted would
    // take the files it names to the trash), the others go, and kept ones no longer there come
    // back.
    std::vector<int> gone, rewritten;
    for (bool found = data->Seek(kept.key); found; found = data->SeekNext(kept.key))
      (kept.rows.count(data->GetRecNo()) ? rewritten : gone).push_back(data->GetRecNo());
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
      if (data->SetRecNo(*it)) data->Delete();
    for (int record : rewritten) {
      auto values = kept.rows.extract(record);
      if (!data->SetRecNo(record)) continue;
      for (int i = 0; i < fields; ++i)
        if (data->GetStringByIndex(i) != values.mapped()[static_cast<size_t>(i)]) data->SetStringByIndex(i, values.mapped()[static_cast<size_t>(i)]);
      data->Post(true);
    }
    for (const auto& [record, values] : kept.rows) {
      data->Append();
      for (int i = 0; i < fields; ++i) data->SetStringByIndex(i, values[static_cast<size_t>(i)]);
      data->Post(true);
    }
    if (model::TReportProxy* proxy = task_->GetTaskObject()->FindReportProxy(kept.report)) proxy->ReloadData();
    reports.push_back(kept.report);
  }
  kept_.clear();
  return reports;
}

}  // namespace tw::output
