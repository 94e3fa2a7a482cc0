#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/special_cells.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_host.h"

namespace tw::model {

namespace {

std::string MasterDetailValue(const TReport& report, const char* name) {
  const std::string setting = report.Properties().getValueDef("masterdetail", "");
  std::string value;
  core::LoadParam(setting, name, &value);
  return value;
}

}  // namespace

std::string TReport::GetMasterDetailSource() const { return MasterDetailValue(*this, "src"); }
std::string TReport::GetMasterDetailDest() const { return MasterDetailValue(*this, "dest"); }

std::string TReport::GetLinkedMasterPlanar() {
  for (int i = 0; i < GetCellCount(); ++i) {
    auto* link = dynamic_cast<TLinkRptCell*>(GetCell(i));
    if (!link) continue;
    TReport* linked = Host().FindReport(link->LinkedReportName());
    if (!linked) continue;
    const std::string dest = linked->GetMasterDetailDest();
    if (!dest.empty()) return dest;
  }
  return {};
}

void TReport::CopyDataToDetailReport(const std::string& param) {
  std::string name, recNo;
  core::LoadParam(param, "planarrpf", &name);
  core::LoadParam(param, "recno", &recNo);
  if (name.empty() || recNo.empty()) return;
  int number = -1;
  if (!core::TryParseInt(recNo, &number)) number = -1;
  CopyRecordToDetail(name, number);
}

void TReport::CopyRecordToDetail(const std::string& name, int recNo) {
  TReport* master = Host().FindReport(name);
  if (!master) return;
  const std::string source = master->GetMasterDetailSource();
  TReport* detail = source.empty() ? nullptr : Host().FindReport(source);
  IDataset* rows = Host().ReportDataset(master->Name);
  if (!detail || !rows || !rows->SetRecNo(recNo)) return;
  for (int i = 0; i < detail->getDataCellCount(); ++i) {
    TDataCell* cell = detail->getDataICell(i);
    TDataCell* field = master->FindCellByDbFieldName(cell->GetDbFieldName());
    if (field) cell->SetValue(rows->GetStringByName(field->GetName()));
  }
}

}  // namespace tw::model
