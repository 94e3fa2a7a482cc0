#include "engine/calc/calc_plan.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <cstring>
#include <iterator>

#include "engine/calc/exp_calc_provider.h"
#include "engine/calc/task_exp_provider.h"
#include "model/cell.h"
#include "platform/text/gbk.h"

namespace tw::engine {

namespace {

// Formulas asked ahead: far enough for memory to answer while the runs between take their time.
constexpr size_t kAhead = 6;

// The providers whose bindings name data cells (a report's, unless it reads rows held elsewhere).
bool BindsToCells(const ICalcExp* reader) {
  if (const auto* report = dynamic_cast<const TExpCalcProvider*>(reader)) return report->BindsDataCells();
  return dynamic_cast<const TTaskExpProvider*>(reader) != nullptr;
}

constexpr size_t kUnit = 16;
constexpr size_t kLine = 64;
constexpr size_t Whole(size_t bytes) { return (bytes + kUnit - 1) / kUnit * kUnit; }
static_assert(sizeof(TCellBinding) % kUnit == 0 && sizeof(long double) % kUnit == 0 &&
              sizeof(TCalcPlan::TBlock) == 32);

// memcpy of n bytes; an empty part (whose vector may hold no storage at all) copies nothing.
void CopyPart(char* to, const void* from, size_t n) {
  if (n > 0) std::memcpy(to, from, n);
}

// Where the parts of a block lie from its start: its notes of memory (right behind the sizes,
// for asking ahead), reads and its reads' names (packed: read only when a binding fails).
struct TParts {
  size_t Hints, Reads, Names;
};

TParts PartsOf(const TCalcPlan::TBlock& block) {
  TParts parts;
  parts.Hints = sizeof(TCalcPlan::TBlock);
  parts.Reads = parts.Hints + Whole(block.HintCount * sizeof(int32_t));
  parts.Names = parts.Reads + block.ReadCount * sizeof(TCellBinding);
  return parts;
}

// The bytes of names packed as TPlanNames reads them; none when their characters pass what the
// ends can count.
size_t PackedNamesBytes(const std::vector<std::string>& names) {
  size_t chars = 0;
  for (const std::string& name : names) chars += name.size();
  return chars > UINT16_MAX ? SIZE_MAX : names.size() * sizeof(uint16_t) + chars;
}

void PackNames(const std::vector<std::string>& names, char* to) {
  char* chars = to + names.size() * sizeof(uint16_t);
  uint16_t end = 0;
  for (const std::string& name : names) {
    CopyPart(chars + end, name.data(), name.size());
    end = static_cast<uint16_t>(end + name.size());
    std::memcpy(to, &end, sizeof end);
    to += sizeof end;
  }
}

// A program: its sizes, then its steps and numbers, each part in whole units.
struct TProgramHead {
  uint32_t OpCount, NumberCount;
};
size_t OpsBytes(size_t ops) { return Whole(ops * sizeof(TPlanOp)); }

// The bytes of a step or a number that hold no value (padding) are made zero, so that equal
// programs have equal bytes.
static_assert(offsetof(TPlanOp, Operator) == 2 && offsetof(TPlanOp, A) == 4 &&
              sizeof(TPlanOp) == 12);
static_assert(std::numeric_limits<long double>::digits == 64, "x87 numbers: 10 bytes of 16");
void ClearPadding(TPlanOp* ops, size_t opCount, long double* numbers, size_t numberCount) {
  for (size_t i = 0; i < opCount; ++i) reinterpret_cast<unsigned char*>(ops + i)[3] = 0;
  for (size_t i = 0; i < numberCount; ++i)
    std::memset(reinterpret_cast<unsigned char*>(numbers + i) + 10, 0, 6);
}

const char* Start(const TCalcPlan::TBlock& block) {
  return reinterpret_cast<const char*>(&block);
}

uintptr_t LineOf(const void* place) { return reinterpret_cast<uintptr_t>(place) / kLine; }

void PrefetchLine(uintptr_t line) { __builtin_prefetch(reinterpret_cast<const void*>(line * kLine)); }

}  // namespace

bool IsSelfInfix(std::string_view zz) {
  // Sizes first: a formula's text is seldom this short.
  static constexpr std::string_view kSelf = "self()";
  return zz.size() == kSelf.size() && text::AnsiSameText(zz, kSelf);
}

void TCalcPlan::Clear() {
  HintReaders_ = {};
  Slots_.clear();
  ClearBlocks();
  Last_ = SIZE_MAX;
  Stale_ = 0;
}

void TCalcPlan::Add(model::TDataCell* cell) {
  const model::TCellExp* exp = cell ? cell->CellExp() : nullptr;
  if (!exp || exp->Exp.Hz().empty()) return;
  exp->PlanSlot = static_cast<uint32_t>(Slots_.size());
  Slots_.emplace_back();
  Slots_.back().Cell = cell;
  Plan(Slots_.back(), *cell, exp->Exp.Hz());
}

const TCalcPlan::TSlot* TCalcPlan::SlotWithTexts(const model::TDataCell& cell) const {
  const model::TCellExp* exp = cell.CellExp();
  if (!exp || exp->PlanSlot >= Slots_.size()) return nullptr;
  const TSlot& slot = Slots_[exp->PlanSlot];
  return slot.Cell == &cell && slot.Texts.SharesWith(exp->Exp) ? &slot : nullptr;
}

TCalcPlan::TInfix TCalcPlan::InfixOf(const model::TDataCell& cell) const {
  const TSlot* slot = SlotWithTexts(cell);
  return slot ? static_cast<TInfix>(slot->Infix) : TInfix::Unknown;
}

const TCalcPlan::TBlock* TCalcPlan::Find(const model::TDataCell& cell) {
  // Holding the cell's own texts, the slot holds its compiled text: no need to read it.
  if (const TSlot* slot = SlotWithTexts(cell); slot && slot->Units) {
    const TBlock& block = BlockAt(*slot);
    if (block.BoundAt == CellBindingGeneration()) return block.Planned ? &block : nullptr;
  }
  const model::TCellExp* exp = cell.CellExp();
  return exp ? Find(cell, exp->Exp.Hz()) : nullptr;
}

const TCalcPlan::TBlock* TCalcPlan::Find(const model::TDataCell& cell, std::string_view compiled) {
  const model::TCellExp* exp = cell.CellExp();
  if (!exp || exp->PlanSlot >= Slots_.size()) return nullptr;
  TSlot& slot = Slots_[exp->PlanSlot];
  if (slot.Cell != &cell) return nullptr;
  const TBlock* block = slot.Units ? &BlockAt(slot) : nullptr;
  if (!block || block->BoundAt != CellBindingGeneration() || !slot.Texts.SharesWith(exp->Exp) ||
      slot.Texts.Hz().data() != compiled.data()) {
    // Most of the blocks stale: filled anew as the formulas are found.
    if (Stale_ > Blocks_.Taken() / 2 + 256) {
      for (TSlot& other : Slots_) other.Units = 0;
      ClearBlocks();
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
  const auto* program = reinterpret_cast<const char*>(Programs_.At(block.Program));
  TProgramHead head;
  std::memcpy(&head, program, sizeof head);
  TPlanView view;
  view.Ops = reinterpret_cast<const TPlanOp*>(program + kUnit);
  view.OpEnd = head.OpCount;
  view.Numbers = reinterpret_cast<const long double*>(program + kUnit + OpsBytes(head.OpCount));
  view.Texts = block.TextCount ? Strings_.At(block.StringsBase) : nullptr;
  view.Reads = reinterpret_cast<const TCellBinding*>(Start(block) + parts.Reads);
  view.Names.Packed = Start(block) + parts.Names;
  view.Names.Count = block.ReadCount;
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
    if (const model::TCellExp* exp = text->CellExp()) __builtin_prefetch(exp->Exp.Hz().data());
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

uint8_t TCalcPlan::NoteHints(const model::TDataCell& cell, size_t reads) {
  Hints_.clear();
  uint8_t cellLines = 0;
  const uintptr_t first = LineOf(&cell);
  const uintptr_t end = LineOf(reinterpret_cast<const char*>(&cell) + sizeof(model::TDataCell) - 1) + 1;
  // The cell's own lines as a mask; other places as lines from the cell's first, each once
  // where it comes again soon (the places of one object come in order, mostly on few lines; a
  // cell read twice comes again). A place too far for a note is left out (only a hint).
  const auto note = [&](const void* place) {
    const uintptr_t line = LineOf(place);
    if (line >= first && line < end) {
      cellLines |= static_cast<uint8_t>(1u << (line - first));
      return;
    }
    const auto delta = static_cast<int64_t>(line - first);
    if (delta != static_cast<int32_t>(delta)) return;
    for (size_t i = Hints_.size(); i > 0 && i + 12 > Hints_.size(); --i)
      if (Hints_[i - 1] == delta) return;
    Hints_.push_back(static_cast<int32_t>(delta));
  };
  static_assert(sizeof(model::TDataCell) / kLine + 1 <= 8, "a cell's lines fit the mask");
  cell.NoteCalcPlaces(true, note);
  // The formula's texts are not read while they are the ones planned (InfixOf, Find).
  if (const model::TCellExp* exp = cell.CellExp()) {
    note(exp);
    note(reinterpret_cast<const char*>(exp) + sizeof(*exp) - 1);
  }
  // Reads of cells that bindings name: the task's and reports' providers bind to cells.
  for (size_t read = 0; read < reads; ++read) {
    const TCellBinding& binding = Scratch_.Reads[read];
    if (!ReaderBindsToCells(binding.Reader)) continue;
    static_cast<const model::TDataCell*>(binding.Target)->NoteCalcPlaces(false, note);
  }
  return cellLines;
}

void TCalcPlan::PrefetchNoted(const TSlot& slot) const {
  const uintptr_t first = LineOf(slot.Cell);
  for (uint32_t lines = slot.CellLines, k = 0; lines; lines >>= 1, ++k)
    if (lines & 1) PrefetchLine(first + k);
  const TBlock& block = BlockAt(slot);
  const auto* hints = reinterpret_cast<const int32_t*>(Start(block) + sizeof(TBlock));
  for (uint8_t i = 0; i < block.HintCount; ++i) PrefetchLine(first + static_cast<uintptr_t>(hints[i]));
}

void TCalcPlan::PrefetchAhead(uint32_t slot) {
  const size_t index = slot;
  const bool inOrder = index == Last_ + 1;
  Last_ = index;
  const size_t ahead = index + kAhead;
  if (!inOrder || ahead >= Slots_.size()) return;
  // The start of the block whose notes are read that many formulas later: read here, it would
  // be waited for.
  if (const size_t further = ahead + kAhead; further < Slots_.size() && Slots_[further].Units) {
    const auto* start = reinterpret_cast<const char*>(Blocks_.At(Slots_[further].At));
    __builtin_prefetch(start);
    __builtin_prefetch(start + kLine - 1);
  }
  if (Slots_[ahead].Units) PrefetchNoted(Slots_[ahead]);
}

void TCalcPlan::PrefetchSlot(uint32_t slot, int step) const {
  if (slot >= Slots_.size()) return;
  if (step >= 2) {
    __builtin_prefetch(&Slots_[slot]);
    return;
  }
  const TSlot& place = Slots_[slot];
  if (!place.Units) return;
  if (step == 1) {
    // The whole block (out of order it lies anywhere) and the cell's lines.
    const auto* start = reinterpret_cast<const char*>(Blocks_.At(place.At));
    const uintptr_t end = LineOf(start + place.Units * kUnit - 1);
    for (uintptr_t line = LineOf(start); line <= end; ++line) PrefetchLine(line);
    const uintptr_t cell = LineOf(place.Cell);
    for (uint32_t lines = place.CellLines, k = 0; lines; lines >>= 1, ++k)
      if (lines & 1) PrefetchLine(cell + k);
    return;
  }
  PrefetchNoted(place);
}

void TCalcPlan::ClearBlocks() {
  Blocks_.Clear();
  Strings_.Clear();
  Programs_.Clear();
  Recent_ = {};
  Stale_ = 0;
}

bool TCalcPlan::KeepProgram(uint32_t* at) {
  const size_t opCount = Scratch_.Ops.size(), numberCount = Scratch_.Numbers.size();
  const size_t bytes = kUnit + OpsBytes(opCount) + numberCount * sizeof(long double);
  const size_t units = bytes / kUnit;
  if (opCount > UINT32_MAX / 2 || numberCount > UINT32_MAX / 2 || !Programs_.CanTake(units))
    return false;
  Program_.assign(units, TUnit{});
  auto* program = reinterpret_cast<char*>(Program_.data());
  const TProgramHead head{static_cast<uint32_t>(opCount), static_cast<uint32_t>(numberCount)};
  std::memcpy(program, &head, sizeof head);
  auto* ops = reinterpret_cast<TPlanOp*>(program + kUnit);
  auto* numbers = reinterpret_cast<long double*>(program + kUnit + OpsBytes(opCount));
  CopyPart(reinterpret_cast<char*>(ops), Scratch_.Ops.data(), opCount * sizeof(TPlanOp));
  CopyPart(reinterpret_cast<char*>(numbers), Scratch_.Numbers.data(),
           numberCount * sizeof(long double));
  ClearPadding(ops, opCount, numbers, numberCount);
  const uint64_t hash = std::hash<std::string_view>()(std::string_view(program, bytes));
  TRecentProgram& recent = Recent_[hash % Recent_.size()];
  if (recent.Units == units && recent.Hash == hash &&
      std::memcmp(Programs_.At(recent.At), program, bytes) == 0) {
    *at = recent.At;
    return true;
  }
  *at = Programs_.Take(units);
  std::memcpy(Programs_.At(*at), program, bytes);
  recent = {hash, *at, static_cast<uint32_t>(units)};
  return true;
}

void TCalcPlan::Plan(TSlot& slot, const model::TDataCell& cell, std::string_view compiled) {
  slot.Units = 0;
  // The texts planned, held so that they stay these texts; a text that is not the cell's own
  // is never found current.
  const model::TCellExp* own = cell.CellExp();
  if (own && own->Exp.Hz().data() == compiled.data()) slot.Texts = own->Exp;
  else slot.Texts = model::TFormulaText();
  const std::string_view zz = slot.Texts.Zz();
  slot.Infix = static_cast<uint32_t>(!own || !slot.Texts.SharesWith(own->Exp) ? TInfix::Unknown
                                     : zz.empty()                             ? TInfix::Empty
                                     : IsSelfInfix(zz)                        ? TInfix::Self
                                                                              : TInfix::Formula);
  Scratch_.Clear();
  const uint64_t generation = CellBindingGeneration();
  TPlannedExp exp;
  TBlock block;
  block.Planned = Planner_.Plan(compiled, Provider_, Scratch_, &exp) &&
                  Scratch_.Texts.size() <= UINT16_MAX &&
                  PackedNamesBytes(Scratch_.Names) != SIZE_MAX && KeepProgram(&block.Program);
  // Binding that moved the generation itself leaves nothing current.
  block.BoundAt = CellBindingGeneration() == generation ? generation : 0;
  if (block.Planned) {
    block.ReadCount = static_cast<uint32_t>(Scratch_.Reads.size());
    block.TextCount = static_cast<uint16_t>(Scratch_.Texts.size());
    block.Slots = exp.Slots;
    block.Type = exp.Type;
  }
  slot.CellLines = NoteHints(cell, block.ReadCount);
  block.HintCount = static_cast<uint8_t>(std::min<size_t>(Hints_.size(), UINT8_MAX));
  const TParts parts = PartsOf(block);
  const size_t names = block.Planned ? PackedNamesBytes(Scratch_.Names) : 0;
  const size_t units = Whole(parts.Names + names) / kUnit;
  const size_t strings = block.TextCount;
  if (compiled.size() > UINT32_MAX / 2 || !Blocks_.CanTake(units) || units >= (1u << 22) ||
      !Strings_.CanTake(strings))
    return;  // far beyond any task: evaluated as text
  slot.At = Blocks_.Take(units);
  slot.Units = static_cast<uint32_t>(units);
  if (strings) block.StringsBase = Strings_.Take(strings);
  char* start = reinterpret_cast<char*>(Blocks_.At(slot.At));
  std::memcpy(start, &block, sizeof(block));
  CopyPart(start + parts.Hints, Hints_.data(), block.HintCount * sizeof(int32_t));
  if (block.Planned) {
    CopyPart(start + parts.Reads, Scratch_.Reads.data(), block.ReadCount * sizeof(TCellBinding));
    if (strings)
      std::move(Scratch_.Texts.begin(), Scratch_.Texts.end(), Strings_.At(block.StringsBase));
    PackNames(Scratch_.Names, start + parts.Names);
  }
}

}  // namespace tw::engine
