#include "engine/calc/calc_plan.h"

#include <cstring>

#include "model/cell.h"

namespace tw::engine {

void TCalcPlan::Build(const std::vector<model::TDataCell*>& cells) {
  Entries_.clear();
  Chars_.clear();
  Code_.Clear();
  Stale_ = 0;
  Entries_.reserve(cells.size());
  for (model::TDataCell* cell : cells) {
    const model::TCellExp* exp = cell ? cell->CellExp() : nullptr;
    if (!exp || exp->Exp.Hz.empty()) continue;
    exp->PlanSlot = static_cast<uint32_t>(Entries_.size());
    Entries_.emplace_back();
    Entries_.back().Cell = cell;
    Plan(Entries_.back(), exp->Exp.Hz);
  }
}

const TCalcPlan::TEntry* TCalcPlan::Find(const model::TDataCell& cell, std::string_view compiled) {
  const model::TCellExp* exp = cell.CellExp();
  if (!exp || exp->PlanSlot >= Entries_.size()) return nullptr;
  TEntry& entry = Entries_[exp->PlanSlot];
  if (entry.Cell != &cell) return nullptr;
  if (entry.BoundAt != CellBindingGeneration() || entry.TextSize != compiled.size() ||
      std::memcmp(Chars_.data() + entry.TextBegin, compiled.data(), compiled.size()) != 0) {
    // Most of the arrays stale: filled anew as the entries are found.
    if (Stale_ > Code_.Ops.size() / 2 + 1024) {
      for (TEntry& other : Entries_) Forget(other);
      Chars_.clear();
      Code_.Clear();
      Stale_ = 0;
    }
    Stale_ += entry.Exp.OpEnd - entry.Exp.OpBegin;
    Plan(entry, compiled);
  }
  return entry.Planned ? &entry : nullptr;
}

void TCalcPlan::Forget(TEntry& entry) {
  const model::TDataCell* cell = entry.Cell;
  entry = TEntry();
  entry.Cell = cell;
}

void TCalcPlan::Plan(TEntry& entry, std::string_view compiled) {
  if (Chars_.size() + compiled.size() > UINT32_MAX / 2) {
    Forget(entry);  // far beyond any task: evaluated as text
    return;
  }
  entry.TextBegin = static_cast<uint32_t>(Chars_.size());
  entry.TextSize = static_cast<uint32_t>(compiled.size());
  Chars_.append(compiled);
  const uint64_t generation = CellBindingGeneration();
  entry.Planned = PlanExp(compiled, Provider_, Code_, &entry.Exp);
  if (!entry.Planned) entry.Exp = TPlannedExp();
  // Binding that moved the generation itself leaves nothing current.
  entry.BoundAt = CellBindingGeneration() == generation ? generation : 0;
}

}  // namespace tw::engine
