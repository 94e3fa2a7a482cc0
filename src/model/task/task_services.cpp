// What the task offers its reports' calculation: the decimals a cell shows in the measurement
// unit in use, and whether a report is calculated when all are.
#include <vector>

#include "model/cell.h"
#include "model/report/report_managers.h"
#include "model/report/report.h"
#include "model/report/unit_adjust.h"
#include "model/task/measurement_units.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_option_reader.h"

namespace tw::model {

TMeasurementUnits TTask::Units() { return TMeasurementUnits(*Options_, &GetCodeMgr()); }

TTaskOptionReader TTask::OptionReader() { return TTaskOptionReader(*Options_); }

int TTask::GetCellDecimals(TReport& report, const TDataCell& cell) {
  // Without a unit group the cell's own decimals hold: no dictionary needs to be read.
  if (cell.GetDataType() != 'N' || UnitCodeName.empty()) return cell.GetDecLen();
  return Units().CellDecimals(cell, report.NeedAdjust(), UnitCodeInUse, -1);
}

int TTask::GetDefaultDecimals() { return Units().DefaultDecimals(UnitCodeInUse, -1, DefaultDec); }

void TTask::ApplyUnitToReports() {
  std::vector<TReport*> reports;
  for (int i = 0; i < GetEntryCount(); ++i)
    if (TReport* report = GetEntry(i)->Report()) reports.push_back(report);
  Units().ApplyToReports(reports, UnitCodeInUse);
}

std::string TTask::GetReportNames(const std::string& separator) {
  std::string names;
  for (int i = 0; i < GetEntryCount(); ++i) {
    if (i > 0) names += separator;
    names += GetEntry(i)->GetRptName();
  }
  return names;
}

bool TTask::HasFileCells() {
  for (int i = 0; i < GetEntryCount(); ++i) {
    TReport* report = GetEntry(i)->Report();
    for (int c = 0; report && c < report->getDataCellCount(); ++c) {
      const char type = report->getDataICell(c)->GetDataType();
      if (type == 'G' || type == 'A') return true;
    }
  }
  return false;
}

void TTask::CalcReportsDefaultValues(core::IProgress* progress, bool planar, bool nonDataOnly) {
  for (int i = 0; i < GetEntryCount(); ++i) {
    TReportProxy* entry = GetEntry(i);
    if (entry->IsPlanar() && !planar) continue;
    if (nonDataOnly && entry->IsDataReport()) continue;
    TReport* report = entry->Report();
    if (IReportExpMgr* mgr = report ? report->GetExpMgr() : nullptr)
      mgr->CalcDefaultValues(progress);
  }
}

bool TTask::IsReportVisible(TReport& report) {
  TReportProxy* entry = FindReportProxy(report.Name);
  return entry ? entry->IsVisible() : report.IsVisible;
}

bool TTask::CalcWithLinkedReports(TReport& report) {
  TReportProxy* entry = FindReportProxy(report.Name);
  return entry && entry->CalcWithLinkedReports();
}

}  // namespace tw::model
