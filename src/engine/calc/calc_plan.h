#pragma once
// TCalcPlan: the formulas of one report planned in calculation order (formula/planned_exp.h).
// Each formula cell's plan is one block of memory holding what a run of it reads: the binding
// generation and sizes, the memory lines its run reads (asked for ahead of it), its bound
// reads, numbers, steps and compiled text, one after another, so that a run reads a few
// neighbouring lines, in order or not. A formula is run from the plan while its text is the one
// planned and its reads' binding generation stays; one found stale is planned again (into a
// block at the end, the blocks being emptied and filled anew once most of them are stale).
#include <array>
#include <cstdint>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "formula/planned_exp.h"

namespace tw::model {
class TDataCell;
}

namespace tw::engine {

class TCalcPlan {
 public:
  // The start of a formula's block; the rest of the block follows it (calc_plan.cpp).
  struct alignas(16) TBlock {
    uint64_t BoundAt = 0;  // the binding generation; 0: not current
    uint32_t TextSize = 0;
    uint32_t OpCount = 0, ReadCount = 0, NumberCount = 0;
    uint32_t TextsBase = 0, NamesBase = 0;  // its texts and read names in the shared lists
    uint16_t HintCount = 0, Slots = 0;
    char Type = ' ';
    bool Planned = false;  // false: the text is evaluated as text
  };

  explicit TCalcPlan(ICalcExp& provider) : Provider_(provider) {}

  // Empties the plan; formulas are then added in calculation order.
  void Clear();
  // Plans the cell's formula after those added (a cell without formula is left out).
  void Add(model::TDataCell* cell);
  // Asks the memory for what planning reads of the cells to be added after the one at this
  // place: at(place) gives the cell at a place (none past the last).
  template <class TCellAt>
  static void AskAhead(TCellAt at, size_t place) {
    AskAhead(at(place + 12), at(place + 6), at(place + 3));
  }
  // The planned formula of a cell for its current compiled text, planned again when stale;
  // none when the cell is not in the plan or its text is not planned. Valid until the next
  // change of the plan.
  const TBlock* Find(const model::TDataCell& cell, std::string_view compiled);
  // What a run of a block found reads.
  TPlanView View(const TBlock& block) const;
  // Asks the memory for what the formulas a few places behind the one at this slot read
  // (their cells, the cells they read and those cells' values) while this one runs: a
  // calculation in order then seldom waits for memory. The places are noted when planning; a
  // stale one costs a useless load, never a wrong value. Only while the slots come one after
  // another.
  void PrefetchAhead(uint32_t slot);
  // The same for a formula met out of order (the dependents of a changed cell), in three steps
  // some runs apart, each one reading what the step before asked for: step 2 asks for the
  // slot, step 1 for its whole block, step 0 for what the block's notes name.
  void PrefetchSlot(uint32_t slot, int step) const;
  size_t Count() const { return Slots_.size(); }

 private:
  // A formula's place: its cell and its block in the plan's units (none yet: no units).
  struct alignas(16) TSlot {
    const model::TDataCell* Cell = nullptr;
    uint32_t At = 0, Units = 0;
  };
  struct alignas(16) TUnit {
    unsigned char Bytes[16];
  };

  void Plan(TSlot& slot, const model::TDataCell& cell, std::string_view compiled);
  // The memory a run of the cell's formula reads: its cell, formula record, text and value
  // holder, and the cells it reads with their holders (of reads from Scratch_).
  void NoteHints(const model::TDataCell& cell, size_t reads);
  bool ReaderBindsToCells(const ICalcExp* reader);
  const TBlock& BlockAt(const TSlot& slot) const {
    return *reinterpret_cast<const TBlock*>(Blocks_.data() + slot.At);
  }
  // The cell that comes in a while, the formula record of one coming sooner, the text of one
  // coming next (any none).
  static void AskAhead(const model::TDataCell* cell, const model::TDataCell* record,
                       const model::TDataCell* text);

  ICalcExp& Provider_;
  TExpPlanner Planner_;
  std::vector<TSlot> Slots_;
  std::vector<TUnit> Blocks_;
  std::vector<std::string> Texts_, Names_;
  TPlannedCode Scratch_;              // one formula's planning, copied into its block
  std::vector<const void*> Hints_;    // likewise
  size_t Stale_ = 0;  // units of blocks planned again since the blocks were filled
  size_t Last_ = SIZE_MAX;  // the slot last asked ahead from
  // While planning: the readers last asked about, whether their bindings name cells.
  std::array<std::pair<const ICalcExp*, bool>, 4> HintReaders_{};
  size_t NextHintReader_ = 0;
};

}  // namespace tw::engine
