/*
 * Keeps one data object for each data report, at the report's index in the task's list, and
 * connects the two. Install makes the objects and ends by binding the current unit; later unit
 * changes go through BindUnit. Variable-length reports are treated alike by both factories, which
 * differ in the fixed ones: one uses the report itself as its data object and has the task copy
 * the unit's row into it, the other reads and writes the record set's row.
 */
#include "model/task/data/report_data_factory.h"

#include <algorithm>

#include "model/defs/dataset.h"
#include "model/defs/task_vocabulary.h"
#include "model/report/data_report.h"
#include "model/task/data/report_data.h"
#include "model/task/data/report_data2.h"
#include "model/task/data/report_data_task.h"

namespace tw::model {

// ---- TReportDataFactory

TReportDataFactory::TReportDataFactory(IReportDataTask& task)
    : Task_(task), Data_(static_cast<size_t>(std::max(0, task.GetDataReportCount()))) {}

TReportDataFactory::~TReportDataFactory() = default;

core::Ref<IRpData> TReportDataFactory::MakePlanarData(TReport2& report,
                                                      core::Ref<IDataset> dataset) {
  return core::Ref<IRpData>(new TReportData2Impl(Task_, &report, std::move(dataset)));
}

void TReportDataFactory::Install() {
  const int count = Task_.GetDataReportCount();
  // The list only grows, so objects already made keep their index when the task has gained
  // reports.
  if (count > DataCount()) Data_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TDataReport* report = Task_.GetDataReport(i);
    // A report that cannot be loaded leaves its slot empty, and a later Install tries it again.
    if (!report) continue;
    auto* planar = dynamic_cast<TReport2*>(report);
    // An existing object is kept, yet the report is connected to it again below, so Install can be
    // repeated.
    if (!Data_[i]) {
      core::Ref<IDataset> dataset = Task_.GetDataReportDataset(i);
      Data_[i] = planar ? MakePlanarData(*planar, std::move(dataset))
                        : MakeFixedData(*report, std::move(dataset));
    }
    if (planar) {
      planar->SetPlanarData(dynamic_cast<IRpData2*>(Data_[i].get()));
    } else {
      report->BindData(Data_[i].get());
    }
  }
  // Comes last because binding reaches only the objects that exist by now.
  BindUnit(Task_.GetCurrentBbq(), Task_.GetCurrentBbh(), false);
}

void TReportDataFactory::BindPlanarUnits(const std::string& bbq, const TBbh& bbh) {
  for (int i = 0; i < DataCount(); ++i)
    if (TReportData2Impl* rows = PlanarDataImpl(i)) rows->BindUnit(bbq, bbh);
}

void TReportDataFactory::BindUnit(const std::string& bbq, const TBbh& bbh, bool /*dataOnly*/) {
  BindPlanarUnits(bbq, bbh);
}

// Matches slots to reports by index, so both lists must keep the same order. Empty slots are
// passed over before the task is asked for the report.
IRpData* TReportDataFactory::FindData(const std::string& reportName) {
  for (int i = 0; i < DataCount(); ++i) {
    if (!Data_[i]) continue;
    TDataReport* report = Task_.GetDataReport(i);
    if (report && report->Name == reportName) return Data_[i].get();
  }
  return nullptr;
}

// The range check here also covers DataImpl and PlanarDataImpl, whose casts turn a null pointer
// into null.
IRpData* TReportDataFactory::GetData(int index) const {
  return index >= 0 && index < DataCount() ? Data_[index].get() : nullptr;
}

TReportDataImpl* TReportDataFactory::DataImpl(int index) const {
  return dynamic_cast<TReportDataImpl*>(GetData(index));
}

TReportData2Impl* TReportDataFactory::PlanarDataImpl(int index) const {
  return dynamic_cast<TReportData2Impl*>(GetData(index));
}

// ---- TReportDataFactory_default

core::Ref<IRpData> TReportDataFactory_default::MakeFixedData(TDataReport& report,
                                                             core::Ref<IDataset> /*dataset*/) {
  // The record set goes unused, since the values arrive through the task's CopyRowToData.
  return core::Ref<IRpData>(&report);
}

void TReportDataFactory_default::BindUnit(const std::string& bbq, const TBbh& bbh,
                                          bool dataOnly) {
  // No unit: the reports show no figures, never those of the unit bound before.
  BindPlanarUnits(bbq, bbh);
  // With dataOnly the fixed reports keep the values already in their cells.
  if (dataOnly) return;
  for (int i = 0; i < DataCount(); ++i)
    if (GetData(i) && !PlanarDataImpl(i)) Task_.CopyRowToData(i, bbq, bbh);
}

// ---- TReportDataFactory_db

core::Ref<IRpData> TReportDataFactory_db::MakeFixedData(TDataReport& report,
                                                        core::Ref<IDataset> dataset) {
  return core::Ref<IRpData>(new TReportDataImpl(Task_, &report, std::move(dataset)));
}

void TReportDataFactory_db::BindUnit(const std::string& bbq, const TBbh& bbh, bool dataOnly) {
  BindPlanarUnits(bbq, bbh);
  if (dataOnly) return;
  for (int i = 0; i < DataCount(); ++i) {
    // A variable-length object is a TReportDataImpl too, so without this test it would be bound a
    // second time and its view's range rebuilt.
    if (PlanarDataImpl(i)) continue;
    if (TReportDataImpl* data = DataImpl(i)) data->BindUnit(bbq, bbh);
  }
}

}  // namespace tw::model
