#include "engine/calc/calc_plan.h"

#include <algorithm>
#include <cstring>

#include "engine/calc/exp_calc_provider.h"
#include "engine/calc/task_exp_provider.h"
#include "model/cell.h"

namespace tw::engine {

void TCalcPlan::Clear() {
  HintReaders_ = {};
  Entries_.clear();
  Chars_.clear();
  Code_.Clear();
  Hints_.clear();
  Last_ = SIZE_MAX;
  Stale_ = 0;
}

void TCalcPlan::Add(model::TDataCell* cell) {
  const model::TCellExp* exp = cell ? cell->CellExp() : nullptr;
  if (!exp || exp->Exp.Hz.empty()) return;
  exp->PlanSlot = static_cast<uint32_t>(Entries_.size());
  Entries_.emplace_back();
  Entries_.back().Cell = cell;
  Plan(Entries_.back(), exp->Exp.Hz);
  NoteHints(Entries_.back(), *cell);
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
    HintReaders_ = {};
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

}  // namespace

void TCalcPlan::AskAhead(const model::TDataCell* cell, const model::TDataCell* record,
                         const model::TDataCell* text) {
  // A formula's cell, its record and its text lie far apart: each is asked for once the one
  // before it has come.
  if (cell) {
    // The whole cell: its formula record and value holder are kept far from its start.
    const char* start = reinterpret_cast<const char*>(cell);
    for (size_t line = 0; line < sizeof(model::TDataCell); line += 64) __builtin_prefetch(start + line);
  }
  if (record) __builtin_prefetch(record->CellExp());
  if (text)
    if (const model::TCellExp* exp = text->CellExp()) __builtin_prefetch(exp->Exp.Hz.data());
}

bool TCalcPlan::ReaderBindsToCells(const ICalcExp* reader) {
  // A plan's reads go to few readers (its report's and the reports it reads through the
  // task); readers live on while the plan is made.
  for (const auto& [known, binds] : HintReaders_)
    if (known == reader) return binds;
  const bool binds = BindsToCells(reader);
  HintReaders_[NextHintReader_++ % HintReaders_.size()] = {reader, binds};
  return binds;
}

void TCalcPlan::NoteHints(TEntry& entry, const model::TDataCell& cell) {
  const size_t begin = Hints_.size();
  const size_t reads = entry.Planned ? entry.Exp.ReadEnd - entry.Exp.ReadBegin : 0;
  const size_t most = 16 + 4 * reads;
  if (Hints_.capacity() - begin < most) Hints_.reserve(std::max(2 * Hints_.capacity(), begin + most));
  // A memory line once where it comes again soon (the places of one object come in order,
  // mostly on few lines; a cell read twice comes again).
  const auto note = [this, begin](const void* place) {
    const auto line = reinterpret_cast<uintptr_t>(place) & ~uintptr_t{63};
    for (size_t i = Hints_.size(); i > begin && i + 12 > Hints_.size(); --i)
      if (reinterpret_cast<uintptr_t>(Hints_[i - 1]) == line) return;
    Hints_.push_back(reinterpret_cast<const void*>(line));
  };
  cell.NoteCalcPlaces(true, note);
  if (const model::TCellExp* exp = cell.CellExp()) {
    note(exp);
    note(&exp->Cond);
    note(exp->Exp.Hz.data());
  }
  // Reads of cells that bindings name: the task's and reports' providers bind to cells.
  for (uint32_t read = entry.Exp.ReadBegin; read < entry.Exp.ReadBegin + reads; ++read) {
    const TCellBinding& binding = Code_.Reads[read];
    if (!ReaderBindsToCells(binding.Reader)) continue;
    static_cast<const model::TDataCell*>(binding.Target)->NoteCalcPlaces(false, note);
  }
  entry.HintBegin = static_cast<uint32_t>(begin);
  entry.HintCount = static_cast<uint16_t>(std::min<size_t>(Hints_.size() - begin, 0xFFFF));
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

namespace {

// Asks for the lines of items [begin, end) of an array (as far as it holds them).
template <class T>
void PrefetchRange(const std::vector<T>& items, size_t begin, size_t end) {
  end = std::min(end, items.size());
  if (begin >= end) return;
  const char* first = reinterpret_cast<const char*>(items.data() + begin);
  const char* last = reinterpret_cast<const char*>(items.data() + end) - 1;
  for (const char* at = first; at <= last; at += 64) __builtin_prefetch(at);
  __builtin_prefetch(last);
}

}  // namespace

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
    PrefetchRange(Hints_, entry.HintBegin, end);
    if (entry.TextBegin < Chars_.size()) __builtin_prefetch(Chars_.data() + entry.TextBegin);
    // Its steps and bound reads: in a calculation in order they come one after another, out
    // of order they lie anywhere.
    if (entry.Planned) {
      PrefetchRange(Code_.Ops, entry.Exp.OpBegin, entry.Exp.OpEnd);
      PrefetchRange(Code_.Reads, entry.Exp.ReadBegin, entry.Exp.ReadEnd);
    }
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
  entry.Planned = Planner_.Plan(compiled, Provider_, Code_, &entry.Exp);
  if (!entry.Planned) entry.Exp = TPlannedExp();
  // Binding that moved the generation itself leaves nothing current.
  entry.BoundAt = CellBindingGeneration() == generation ? generation : 0;
}

}  // namespace tw::engine
