// What the task offers its reports' calculation: the decimals a cell shows in the measurement
// unit in use, and whether a report is calculated when all are.
#include "model/cell.h"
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
  return Units().CellDecimals(cell, ReportNeedsUnitAdjust(report), UnitCodeInUse, -1);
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
