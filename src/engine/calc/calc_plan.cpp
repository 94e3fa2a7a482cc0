#include "engine/calc/calc_plan.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/calc/exp_calc_provider.h"
#include "engine/calc/task_exp_provider.h"
#include "model/cell.h"

namespace tw::engine {

namespace {

// Formulas asked ahead: far enough for memory to answer while the runs between take their time.
constexpr size_t kAhead = 6;

// The providers whose bindings name data cells.
bool BindsToCells(const ICalcExp* reader) {
  return dynamic_cast<const TExpCalcProvider*>(reader) ||
         dynamic_cast<const TTaskExpProvider*>(reader);
}

constexpr size_t kUnit = 16;
constexpr size_t Whole(size_t bytes) { return (bytes + kUnit - 1) / kUnit * kUnit; }
static_assert(sizeof(TCellBinding) % kUnit == 0 && sizeof(long double) % kUnit == 0 &&
              sizeof(TCalcPlan::TBlock) % kUnit == 0);

// Where the parts of a block lie from its start: its notes of memory (right behind the sizes,
// for asking ahead), reads, numbers, steps and text; then the next block.
struct TParts {
  size_t Hints, Reads, Numbers, Ops, Text, End;
};

TParts PartsOf(const TCalcPlan::TBlock& block) {
  TParts parts;
  parts.Hints = sizeof(TCalcPlan::TBlock);
  parts.Reads = parts.Hints + Whole(block.HintCount * sizeof(const void*));
  parts.Numbers = parts.Reads + block.ReadCount * sizeof(TCellBinding);
  parts.Ops = parts.Numbers + block.NumberCount * sizeof(long double);
  parts.Text = parts.Ops + Whole(block.OpCount * sizeof(TPlanOp));
  parts.End = parts.Text + Whole(block.TextSize);
  return parts;
}

const char* Start(const TCalcPlan::TBlock& block) {
  return reinterpret_cast<const char*>(&block);
}

const void* const* HintsOf(const TCalcPlan::TBlock& block) {
  return reinterpret_cast<const void* const*>(Start(block) + sizeof(TCalcPlan::TBlock));
}

}  // namespace

void TCalcPlan::Clear() {
  HintReaders_ = {};
  Slots_.clear();
  Blocks_.clear();
  Texts_.clear();
  Names_.clear();
  Last_ = SIZE_MAX;
  Stale_ = 0;
}

void TCalcPlan::Add(model::TDataCell* cell) {
  const model::TCellExp* exp = cell ? cell->CellExp() : nullptr;
  if (!exp || exp->Exp.Hz.empty()) return;
  exp->PlanSlot = static_cast<uint32_t>(Slots_.size());
  Slots_.emplace_back();
  Slots_.back().Cell = cell;
  Plan(Slots_.back(), *cell, exp->Exp.Hz);
}

const TCalcPlan::TBlock* TCalcPlan::Find(const model::TDataCell& cell, std::string_view compiled) {
  const model::TCellExp* exp = cell.CellExp();
  if (!exp || exp->PlanSlot >= Slots_.size()) return nullptr;
  TSlot& slot = Slots_[exp->PlanSlot];
  if (slot.Cell != &cell) return nullptr;
  const TBlock* block = slot.Units ? &BlockAt(slot) : nullptr;
  if (!block || block->BoundAt != CellBindingGeneration() || block->TextSize != compiled.size() ||
      std::memcmp(Start(*block) + PartsOf(*block).Text, compiled.data(), compiled.size()) != 0) {
    // Most of the blocks stale: filled anew as the formulas are found.
    if (Stale_ > Blocks_.size() / 2 + 1024) {
      for (TSlot& other : Slots_) other.Units = 0;
      Blocks_.clear();
      Texts_.clear();
      Names_.clear();
      Stale_ = 0;
    }
    Stale_ += slot.Units;
    HintReaders_ = {};
    Plan(slot, cell, compiled);
    if (!slot.Units) return nullptr;
    block = &BlockAt(slot);
  }
  return block->Planned ? block : nullptr;
}

TPlanView TCalcPlan::View(const TBlock& block) const {
  const TParts parts = PartsOf(block);
  TPlanView view;
  view.Ops = reinterpret_cast<const TPlanOp*>(Start(block) + parts.Ops);
  view.OpEnd = block.OpCount;
  view.Numbers = reinterpret_cast<const long double*>(Start(block) + parts.Numbers);
  view.Texts = Texts_.data() + block.TextsBase;
  view.Reads = reinterpret_cast<const TCellBinding*>(Start(block) + parts.Reads);
  view.Names = Names_.data() + block.NamesBase;
  view.Slots = block.Slots;
  view.Type = block.Type;
  return view;
}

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

void TCalcPlan::NoteHints(const model::TDataCell& cell, size_t reads) {
  Hints_.clear();
  // A memory line once where it comes again soon (the places of one object come in order,
  // mostly on few lines; a cell read twice comes again).
  const auto note = [this](const void* place) {
    const auto line = reinterpret_cast<uintptr_t>(place) & ~uintptr_t{63};
    for (size_t i = Hints_.size(); i > 0 && i + 12 > Hints_.size(); --i)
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
  for (size_t read = 0; read < reads; ++read) {
    const TCellBinding& binding = Scratch_.Reads[read];
    if (!ReaderBindsToCells(binding.Reader)) continue;
    static_cast<const model::TDataCell*>(binding.Target)->NoteCalcPlaces(false, note);
  }
}

void TCalcPlan::PrefetchAhead(uint32_t slot) {
  const size_t index = slot;
  const bool inOrder = index == Last_ + 1;
  Last_ = index;
  const size_t ahead = index + kAhead;
  if (!inOrder || ahead >= Slots_.size() || !Slots_[ahead].Units) return;
  const TBlock& next = BlockAt(Slots_[ahead]);
  const void* const* hints = HintsOf(next);
  for (uint16_t i = 0; i < next.HintCount; ++i) __builtin_prefetch(hints[i]);
}

void TCalcPlan::PrefetchSlot(uint32_t slot, int step) const {
  if (slot >= Slots_.size()) return;
  if (step >= 2) {
    __builtin_prefetch(&Slots_[slot]);
    return;
  }
  const TSlot& place = Slots_[slot];
  if (!place.Units) return;
  const char* first = reinterpret_cast<const char*>(Blocks_.data() + place.At);
  if (step == 1) {
    // The whole block: out of order it lies anywhere.
    const char* last = first + place.Units * kUnit - 1;
    for (const char* at = first; at <= last; at += 64) __builtin_prefetch(at);
    __builtin_prefetch(last);
    return;
  }
  const TBlock& block = BlockAt(place);
  const void* const* hints = HintsOf(block);
  for (uint16_t i = 0; i < block.HintCount; ++i) __builtin_prefetch(hints[i]);
}

void TCalcPlan::Plan(TSlot& slot, const model::TDataCell& cell, std::string_view compiled) {
  slot.Units = 0;
  Scratch_.Clear();
  const uint64_t generation = CellBindingGeneration();
  TPlannedExp exp;
  TBlock block;
  block.Planned = Planner_.Plan(compiled, Provider_, Scratch_, &exp);
  // Binding that moved the generation itself leaves nothing current.
  block.BoundAt = CellBindingGeneration() == generation ? generation : 0;
  block.TextSize = static_cast<uint32_t>(std::min<size_t>(compiled.size(), UINT32_MAX));
  if (block.Planned) {
    block.OpCount = static_cast<uint32_t>(Scratch_.Ops.size());
    block.ReadCount = static_cast<uint32_t>(Scratch_.Reads.size());
    block.NumberCount = static_cast<uint32_t>(Scratch_.Numbers.size());
    block.TextsBase = static_cast<uint32_t>(Texts_.size());
    block.NamesBase = static_cast<uint32_t>(Names_.size());
    block.Slots = exp.Slots;
    block.Type = exp.Type;
  }
  NoteHints(cell, block.ReadCount);
  block.HintCount = static_cast<uint16_t>(std::min<size_t>(Hints_.size(), 0xFFFF));
  const TParts parts = PartsOf(block);
  const size_t units = parts.End / kUnit;
  if (compiled.size() > UINT32_MAX / 2 || Blocks_.size() + units > UINT32_MAX / 2 ||
      Texts_.size() + Scratch_.Texts.size() > UINT32_MAX / 2 ||
      Names_.size() + Scratch_.Names.size() > UINT32_MAX / 2)
    return;  // far beyond any task: evaluated as text
  slot.At = static_cast<uint32_t>(Blocks_.size());
  slot.Units = static_cast<uint32_t>(units);
  Blocks_.resize(Blocks_.size() + units);
  char* start = reinterpret_cast<char*>(Blocks_.data() + slot.At);
  std::memcpy(start, &block, sizeof(block));
  std::memcpy(start + parts.Hints, Hints_.data(), block.HintCount * sizeof(const void*));
  if (block.Planned) {
    std::memcpy(start + parts.Reads, Scratch_.Reads.data(), block.ReadCount * sizeof(TCellBinding));
    std::memcpy(start + parts.Numbers, Scratch_.Numbers.data(),
                block.NumberCount * sizeof(long double));
    std::memcpy(start + parts.Ops, Scratch_.Ops.data(), block.OpCount * sizeof(TPlanOp));
    std::move(Scratch_.Texts.begin(), Scratch_.Texts.end(), std::back_inserter(Texts_));
    std::move(Scratch_.Names.begin(), Scratch_.Names.end(), std::back_inserter(Names_));
  }
  std::memcpy(start + parts.Text, compiled.data(), block.TextSize);
}

}  // namespace tw::engine
