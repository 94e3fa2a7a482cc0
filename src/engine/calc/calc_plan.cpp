#include "engine/calc/calc_plan.h"

#include <algorithm>
#include <cstring>

#include "engine/calc/exp_calc_provider.h"
#include "engine/calc/task_exp_provider.h"
#include "model/cell.h"

namespace tw::engine {

void TCalcPlan::Build(const std::vector<model::TDataCell*>& cells) {
  HintReader_ = nullptr;
  Entries_.clear();
  Chars_.clear();
  Code_.Clear();
  Hints_.clear();
  Last_ = SIZE_MAX;
  Stale_ = 0;
  Entries_.reserve(cells.size());
  for (model::TDataCell* cell : cells) {
    const model::TCellExp* exp = cell ? cell->CellExp() : nullptr;
    if (!exp || exp->Exp.Hz.empty()) continue;
    exp->PlanSlot = static_cast<uint32_t>(Entries_.size());
    Entries_.emplace_back();
    Entries_.back().Cell = cell;
    Plan(Entries_.back(), exp->Exp.Hz);
    NoteHints(Entries_.back(), *cell);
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
      Hints_.clear();
      Stale_ = 0;
    }
    Stale_ += entry.Exp.OpEnd - entry.Exp.OpBegin + entry.HintCount;
    HintReader_ = nullptr;
    Plan(entry, compiled);
    NoteHints(entry, cell);
  }
  return entry.Planned ? &entry : nullptr;
}

namespace {

// Entries asked ahead: far enough for memory to answer while the runs between take their time.
constexpr size_t kAhead = 6;

// The providers whose bindings name data cells.
bool BindsToCells(const ICalcExp* reader) {
  return dynamic_cast<const TExpCalcProvider*>(reader) ||
         dynamic_cast<const TTaskExpProvider*>(reader);
}

void NoteObject(std::vector<const void*>& hints, const void* object, size_t lines) {
  if (!object) return;
  for (size_t line = 0; line < lines; ++line)
    hints.push_back(static_cast<const char*>(object) + 64 * line);
}

}  // namespace

void TCalcPlan::NoteHints(TEntry& entry, const model::TDataCell& cell) {
  entry.HintBegin = static_cast<uint32_t>(Hints_.size());
  NoteObject(Hints_, &cell, 2);
  NoteObject(Hints_, cell.Holder(), 3);
  if (const model::TCellExp* exp = cell.CellExp()) {
    NoteObject(Hints_, exp, 2);
    NoteObject(Hints_, exp->Exp.Hz.data(), 1);
  }
  if (entry.Planned) {
    // Reads of cells that bindings name: the task's and reports' providers bind to cells.
    for (uint32_t read = entry.Exp.ReadBegin; read < entry.Exp.ReadEnd; ++read) {
      const TCellBinding& binding = Code_.Reads[read];
      // The last reader asked is remembered (a plan's reads go to few); readers live on
      // while the plan is made.
      if (binding.Reader != HintReader_) {
        HintReader_ = binding.Reader;
        HintReaderBinds_ = BindsToCells(binding.Reader);
      }
      if (!HintReaderBinds_) continue;
      const auto* target = static_cast<const model::TDataCell*>(binding.Target);
      NoteObject(Hints_, target, 2);
      NoteObject(Hints_, target->Holder(), 2);
    }
  }
  entry.HintCount = static_cast<uint16_t>(std::min<size_t>(Hints_.size() - entry.HintBegin, 0xFFFF));
}

void TCalcPlan::PrefetchAhead(const TEntry& entry) {
  const size_t index = static_cast<size_t>(&entry - Entries_.data());
  const bool inOrder = index == Last_ + 1;
  Last_ = index;
  const size_t ahead = index + kAhead;
  if (!inOrder || ahead >= Entries_.size()) return;
  const TEntry& next = Entries_[ahead];
  for (uint32_t i = next.HintBegin; i < next.HintBegin + next.HintCount; ++i)
    __builtin_prefetch(Hints_[i]);
}

void TCalcPlan::PrefetchSlot(uint32_t slot, int step) const {
  if (slot >= Entries_.size()) return;
  const TEntry& entry = Entries_[slot];
  if (step >= 2) {
    __builtin_prefetch(&entry);
    __builtin_prefetch(reinterpret_cast<const char*>(&entry + 1) - 1);
    return;
  }
  const uint32_t end = std::min<uint32_t>(entry.HintBegin + entry.HintCount,
                                          static_cast<uint32_t>(Hints_.size()));
  if (step == 1) {
    for (uint32_t i = entry.HintBegin; i < end; i += 8) __builtin_prefetch(&Hints_[i]);
    return;
  }
  for (uint32_t i = entry.HintBegin; i < end; ++i) __builtin_prefetch(Hints_[i]);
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
