/*
 * Keeps a task's calculation order and lends it, with the formula context, to the reports' formula
 * managers. The order arrives as text through LoadCalcSequence or is built from the loaded
 * reports; PrepareCalcSequence then binds its entries to cells, which fills Cells_. Walks read
 * Cells_ once it is bound and fall back to the sequence's own entries before that.
 */
#include "engine/calc/task_calc_engine.h"

#include <vector>

#include "core/string_map.h"
#include "core/text_loader.h"
#include "engine/calc/order_binding.h"
#include "engine/calc/report_exp_mgr.h"
#include "engine/calc/task_exp_provider.h"
#include "engine/calc/task_qs.h"
#include "engine/calc/xxb_period_copy.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/calc_sequence_builder.h"
#include "model/task/task.h"

namespace tw::engine {

TTaskCalcEngine::TTaskCalcEngine(model::TTask& task)
    : Task_(task),
      Sequence_(std::make_unique<model::TExpCalcSequence>()),
      Provider_(std::make_unique<TTaskExpProvider>(task)) {}

TTaskCalcEngine::~TTaskCalcEngine() = default;

void TTaskCalcEngine::LoadCalcSequence(const std::string& text) {
  // The list belongs to the order being replaced, so it goes before the new text is loaded.
  Cells_.clear();
  Sequence_->LoadFromText(text);
}

std::string TTaskCalcEngine::CalcSequenceText() { return Sequence_->SaveToText(); }

void TTaskCalcEngine::BuildCalcSequence() {
  std::vector<model::TReport*> reports;
  for (int i = 0; i < Task_.GetReportProxyCount(); ++i)
    if (model::TReport* report = Task_.GetReportAt(i)) reports.push_back(report);
  // Built in a separate object, so an exception from Build leaves the current order and the stored
  // option untouched.
  auto sequence = std::make_unique<model::TExpCalcSequence>();
  model::TExpSequenceCalclator(reports).Build(*sequence);
  const std::string text = sequence->SaveToText();
  LoadCalcSequence(text);
  // The new order goes into the task file with the next save.
  Task_.Options().setValue("expCalcSequence", core::EscapeAttrValue(text));
  Task_.OptionsChanged = true;
}

void TTaskCalcEngine::PrepareCalcSequence() {
  if (Sequence_->Count() == 0) BuildCalcSequence();
  // Binding is repeated on each call, even when the order already had entries.
  BindCells();
}

void TTaskCalcEngine::BindCells() {
  BindCalcOrder(*Sequence_, [this](const std::string& name) { return Task_.FindReport(name); });
  // Each report's formulas planned in the order just bound.
  PrepareCalcPlans(*Sequence_, &Cells_);
}

int TTaskCalcEngine::CalcEntryCount() { return Sequence_->Count(); }

model::TCalcEntry TTaskCalcEngine::GetCalcEntry(int index) {
  // Equal sizes mean the order has been bound; an index out of range or an entry without a cell
  // gives an empty result.
  if (Cells_.size() == static_cast<size_t>(Sequence_->Count())) {
    model::TDataCell* cell =
        index >= 0 && static_cast<size_t>(index) < Cells_.size() ? Cells_[index] : nullptr;
    if (!cell) return {};
    return {static_cast<model::TReport*>(cell->Report()), cell};
  }
  model::TExpCell* entry = Sequence_->GetInWalk(index);
  if (!entry || !entry->Cell) return {};
  return {static_cast<model::TReport*>(entry->Cell->Report()), entry->Cell};
}

int TTaskCalcEngine::CalcEntryPosition(const std::string& name) {
  const model::TExpCell* entry = Sequence_->Find(name);
  return entry ? entry->Position : -1;
}

void TTaskCalcEngine::WireReport(model::TReport& report) {
  auto* mgr = dynamic_cast<TReportExpMgr*>(report.GetExpMgr());
  if (!mgr) return;
  // The manager gets plain pointers. They stay valid while this engine lives, because loading
  // changes the sequence's contents and never replaces the object.
  mgr->SetTaskContext(Provider_.get(), Sequence_.get());
}

void TTaskCalcEngine::CopyXxbFromPrevPeriod(bool onlyEmpty) {
  CopyXxbRowFromPrevPeriod(Task_, *Provider_, onlyEmpty);
}

void TTaskCalcEngine::PrefetchQsData() { PrefetchTaskQsData(Task_); }

void RegisterCalcEngine() {
  RegisterReportManagers();
  model::SetTaskEngineCreator([](model::TTask& task) -> std::unique_ptr<model::ITaskEngine> {
    return std::make_unique<TTaskCalcEngine>(task);
  });
}

}  // namespace tw::engine
