// Master and detail reports: a variable-length report and the fixed form that shows one of its
// records.
#include "core/key_value.h"
#include "core/number_text.h"
#include "model/cell.h"
#include "model/cells/special_cells.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_links.h"
#include "model/report/report_host.h"

namespace tw::model {

namespace {

// The value starts empty and stays so when the setting or the named item is absent; callers take
// '' as "no such report".
std::string MasterDetailValue(const TReport& report, const char* name) {
  std::string value;
  core::LoadParam(GetMasterDetail(report), name, &value);
  return value;
}

}  // namespace

std::string TReport::GetMasterDetailSource() const { return MasterDetailValue(*this, "src"); }
std::string TReport::GetMasterDetailDest() const { return MasterDetailValue(*this, "dest"); }

// Gives the "dest" of the first link cell, in cell order, whose linked report is found and names
// one. Links to unknown reports and to reports without the item are passed over, not taken as the
// end of the search.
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
  // A record number that is not an integer goes on as -1, which leaves the refusal to SetRecNo in
  // CopyRecordToDetail.
  int number = -1;
  if (!core::TryParseInt(recNo, &number)) number = -1;
  CopyRecordToDetail(name, number);
}

// Here name is the variable-length report; the form to fill comes from that report's "src" item,
// not from the report the method is called on.
void TReport::CopyRecordToDetail(const std::string& name, int recNo) {
  TReport* master = Host().FindReport(name);
  if (!master) return;
  const std::string source = master->GetMasterDetailSource();
  TReport* detail = source.empty() ? nullptr : Host().FindReport(source);
  IDataset* rows = Host().ReportDataset(master->Name);
  // SetRecNo comes last in the test, so the record set moves only when there is a form to fill. It
  // is not moved back afterwards.
  if (!detail || !rows || !rows->SetRecNo(recNo)) return;
  // The record set's fields carry the master cells' DB field names (not their cell names).
  for (int i = 0; i < detail->getDataCellCount(); ++i) {
    TDataCell* cell = detail->getDataICell(i);
    const std::string field = cell->GetDbFieldName();
    // Detail and master cells are paired by DB field name. Detail cells without a field name or a
    // partner keep their value, while a partner's empty value is copied like any other.
    TDataCell* source = field.empty() ? nullptr : master->FindCellByDbFieldName(field);
    if (source) cell->SetValue(rows->GetStringByName(source->GetDbFieldName()));
  }
}

}  // namespace tw::model
