#include "engine/calc/xxb_period_copy.h"

#include <string>
#include <vector>

#include "core/key_value.h"
#include "engine/calc/task_exp_provider.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/defs/dataset.h"
#include "model/defs/report_period.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/data/xxb.h"
#include "platform/text/gbk.h"

namespace tw::engine {

namespace {

bool TakesPart(const model::TDataCell& cell) {
  std::string value;
  return !core::loadValue(cell.GetPropText(), "autoGetPre", &value) || value == "true";
}

bool HasField(model::IDataset& dataset, const std::string& name) {
  model::TFieldInfo info;
  return dataset.GetMetaData()->getFieldInfoByName(name, &info);
}

// One field of the row to copy and the value it had in the source period.
struct TCopiedField {
  std::string field;
  std::string value;
  bool storedFile = false;  // the stored file of the cell before it: copied with that cell
};

// The fields of the taking-part cells: the unit-name cell is the row's USERNAME; a picture or
// attachment cell also has the field of its stored file (its "detailfield").
std::vector<TCopiedField> CopiedFields(model::TXXb& xxb, model::IDataset& dataset) {
  std::vector<TCopiedField> fields;
  for (int i = 0; i < xxb.getDataCellCount(); ++i) {
    const model::TDataCell& cell = *xxb.getDataICell(i);
    if (!TakesPart(cell)) continue;
    const bool isUserName =
        !xxb.UserNameCell.empty() && text::AnsiSameText(xxb.UserNameCell, cell.GetName());
    const std::string field = isUserName ? std::string("USERNAME") : cell.GetDbFieldName();
    if (!HasField(dataset, field)) continue;
    fields.push_back({field, {}, false});
    const char type = cell.GetDataType();
    if (type != 'G' && type != 'A') continue;
    const std::string fileField = cell.GetPropValue("detailfield");
    if (!fileField.empty() && HasField(dataset, fileField)) fields.push_back({fileField, {}, true});
  }
  return fields;
}

}  // namespace

void CopyXxbRowFromPrevPeriod(model::TTask& task, TTaskExpProvider& provider, bool onlyEmpty) {
  model::TReportProxy* entry = task.XxbProxy();
  if (!entry || task.IsBbhEmpty()) return;
  auto* xxb = dynamic_cast<model::TXXb*>(entry->GetReport());
  if (!xxb) return;
  const model::TBbh unit = task.CurrentBbh;
  std::string source = model::ShiftBbqText(task.CurrentBbq, task.BbqType, -1);
  if (provider.OnFindValue) {
    std::string answer;
    provider.OnFindValue(task.GetTaskId(), source, answer, 0, "findprebbq", unit.type_, unit.id);
    if (!answer.empty()) source = answer;
  }
  provider.RequestReportData(*entry, source, unit.type_, unit.id);
  model::IDataset* dataset = entry->Dataset().get();
  if (!dataset) return;
  const int recNo = dataset->GetRecNo();
  if (!task.LocateBbh(source, unit.id, unit.type_)) {
    if (recNo > 0) dataset->SetRecNo(recNo);
    return;
  }
  std::vector<TCopiedField> fields = CopiedFields(*xxb, *dataset);
  for (TCopiedField& copied : fields) copied.value = dataset->GetStringByName(copied.field);
  if (!task.LocateBbh(task.CurrentBbq, unit.id, unit.type_)) {
    if (recNo > 0) dataset->SetRecNo(recNo);
    return;
  }
  bool changed = false, cellKept = false;
  for (const TCopiedField& copied : fields) {
    if (!copied.storedFile)
      cellKept = onlyEmpty && !dataset->GetStringByName(copied.field).empty();
    if (cellKept) continue;
    // The row gets its own copy of a stored file: deleting either row recycles only its file.
    const std::string value =
        copied.storedFile && !copied.value.empty() ? model::CopyStoredFile(task.TaskDir, copied.value) : copied.value;
    dataset->SetStringByName(copied.field, value);
    changed = true;
  }
  if (changed) dataset->Post(true);
}

}  // namespace tw::engine
