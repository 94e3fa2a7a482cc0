/*
 * Remembers what a print changes on a task and on its master and detail reports, and puts it back
 * on request or on destruction. Each keeping method records the old state just once until Restore,
 * so repeated calls during a print cannot replace the original with values already changed.
 * Restore empties the records, after which the object can keep a new state.
 */
#include "output/print/print_data_keeper.h"

#include <exception>

#include "core/logger.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "output/print/report_print.h"

namespace tw::output {

TPrintDataKeeper::TPrintDataKeeper() = default;

// An exception leaving a destructor would end the program, so a failed restore is logged instead.
TPrintDataKeeper::~TPrintDataKeeper() {
  try {
    Restore();
  } catch (const std::exception& e) {
    core::GetLogger()->WriteEntryOf(e);
  }
}

void TPrintDataKeeper::UseView(model::ITask& task) {
  if (!ViewTask_) {
    OldUseView_ = task.getReport2UseView();
    ViewTask_ = core::Ref<model::ITask>(&task);
  }
  task.setReport2UseView(true);
}

void TPrintDataKeeper::KeepMasterDetail(model::ITask& task, model::IReport& master) {
  if (Kept_) return;
  Kept_ = true;
  MasterData_ = master.getData();
  if (MasterData_) MasterBookmark_ = MasterData_->GetBookMark();
  model::TReport* masterObject = ReportObjectOf(master);
  const std::string source = masterObject ? masterObject->GetMasterDetailSource() : std::string();
  Detail_ = source.empty() ? nullptr : task.getReportByName(source);
  model::TReport* detail = Detail_ ? ReportObjectOf(*Detail_) : nullptr;
  // Without a detail report, only the master's position is kept.
  if (!detail) return;
  DetailData_ = Detail_->getData();
  if (DetailData_) DetailBookmark_ = DetailData_->GetBookMark();
  for (int i = 0; i < detail->getDataCellCount(); ++i)
    if (model::TDataCell* cell = detail->getDataICell(i)) DetailValues_.emplace_back(cell->GetName(), cell->GetValue());
}

void TPrintDataKeeper::Restore() {
  // Both positions go back before the cell values are written, so nothing a record move does to
  // the form can overwrite them.
  if (MasterData_) MasterData_->gotoBookmark(MasterBookmark_);
  if (DetailData_) DetailData_->gotoBookmark(DetailBookmark_);
  // Cells are looked up again by name instead of being held by pointer; one that no longer exists
  // is skipped.
  if (model::TReport* detail = Detail_ ? ReportObjectOf(*Detail_) : nullptr)
    for (const auto& [name, value] : DetailValues_)
      if (model::TDataCell* cell = detail->FindDataCell(name)) cell->SetValue(value);
  if (ViewTask_) ViewTask_->setReport2UseView(OldUseView_);
  ViewTask_ = nullptr;
  Detail_ = nullptr;
  DetailData_ = nullptr;
  MasterData_ = nullptr;
  DetailValues_.clear();
  Kept_ = false;
}

}  // namespace tw::output
