#pragma once
// TCalcPlan: the formulas of one report planned in calculation order (formula/planned_exp.h).
// Each formula cell's plan is one block of memory holding what a run of it reads: the binding
// generation and sizes, the memory lines its run reads (asked for ahead of it), its bound
// reads and its reads' names, one after another, so that a run reads a few
// neighbouring lines, in order or not. Its steps and numbers (its program) are shared by the
// formulas of one form (the rows of a column mostly): a program met among the recent ones is
// not kept again. A formula is run from the plan while its texts are the very ones planned (the
// plan holds them: texts are replaced, never changed, so holding them is knowing them without a
// read) and its reads' binding generation stays; one found stale is planned again (into a
// block at the end, the blocks being emptied and filled anew once most of them are stale).
#include <array>
#include <cstdint>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calc/chunked_runs.h"
#include "formula/planned_exp.h"
#include "model/cell_formula_text.h"

namespace tw::model {
class TDataCell;
}

namespace tw::engine {

// The infix text of a formula that stands for its own cell ("self()", any case): not
// calculated.
bool IsSelfInfix(std::string_view zz);

class TCalcPlan {
 public:
  // What the plan knows of a cell's infix text while the cell's texts are the ones it planned
  // (a calculation then reads none of them).
  enum class TInfix : uint8_t { Unknown, Empty, Self, Formula };

  // The start of a formula's block; the rest of the block follows it (calc_plan.cpp).
  struct alignas(16) TBlock {
    uint64_t BoundAt = 0;  // the binding generation; 0: not current
    uint32_t Program = 0;  // its steps and numbers in the programs
    uint32_t ReadCount = 0;
    uint32_t StringsBase = 0;  // its texts in the shared list
    uint16_t TextCount = 0, Slots = 0;
    uint8_t HintCount = 0;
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
  // Find of the cell's own compiled text, which is read only when planned again.
  const TBlock* Find(const model::TDataCell& cell);
  TInfix InfixOf(const model::TDataCell& cell) const;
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
  // slot, step 1 for its whole block and the lines of its cell a run reads, step 0 for the
  // other places the block's notes name.
  void PrefetchSlot(uint32_t slot, int step) const;
  size_t Count() const { return Slots_.size(); }

 private:
  // A formula's place: its cell, the lines of the cell a run reads (bit k: the cell's line k
  // from its first), its block in the plan's units (none yet: no units) and the texts planned
  // (none: a text not the cell's own) with what they say of the infix. 24 bytes: a big task
  // has one per formula.
  struct TSlot {
    const model::TDataCell* Cell = nullptr;
    uint32_t At = 0;
    uint32_t Units : 22 = 0;
    uint32_t Infix : 2 = 0;  // a TInfix
    uint32_t CellLines : 8 = 0;
    model::TFormulaText Texts;
  };
  static_assert(sizeof(TSlot) == 24);
  struct alignas(16) TUnit {
    unsigned char Bytes[16];
  };
  // A program kept lately, by the hash of its bytes.
  struct TRecentProgram {
    uint64_t Hash = 0;
    uint32_t At = 0, Units = 0;  // none: no units
  };

  void Plan(TSlot& slot, const model::TDataCell& cell, std::string_view compiled);
  // The slot of the cell when it holds the cell's own texts; none otherwise.
  const TSlot* SlotWithTexts(const model::TDataCell& cell) const;
  // The program of the planning in Scratch_ among the programs, kept anew unless a recent one
  // is the same; false when the programs cannot hold it.
  bool KeepProgram(uint32_t* at);
  void ClearBlocks();
  // The memory a run of the cell's formula reads: its cell's lines (as a mask), and as notes
  // its formula record and value holder, and the cells it reads with their holders (of reads
  // from Scratch_).
  uint8_t NoteHints(const model::TDataCell& cell, size_t reads);
  // Asks for the lines of the slot's cell and the places its block notes.
  void PrefetchNoted(const TSlot& slot) const;
  bool ReaderBindsToCells(const ICalcExp* reader);
  const TBlock& BlockAt(const TSlot& slot) const {
    return *reinterpret_cast<const TBlock*>(Blocks_.At(slot.At));
  }
  // The cell that comes in a while, the formula record of one coming sooner, the text of one
  // coming next (any none).
  static void AskAhead(const model::TDataCell* cell, const model::TDataCell* record,
                       const model::TDataCell* text);

  ICalcExp& Provider_;
  TExpPlanner Planner_;
  std::vector<TSlot> Slots_;
  // Blocks in whole units rather than memory lines: a line's padding per formula would outweigh
  // the odd line more a block read across lines costs.
  TChunkedRuns<TUnit, 14> Blocks_;          // 256 KiB chunks
  TChunkedRuns<std::string, 10> Strings_;   // the blocks' texts
  TChunkedRuns<TUnit, 14> Programs_;        // 256 KiB chunks
  std::array<TRecentProgram, 256> Recent_{};
  std::vector<TUnit> Program_;              // the program being planned
  TPlannedCode Scratch_;         // one formula's planning, copied into its block
  std::vector<int32_t> Hints_;   // likewise: lines from the cell's first line
  size_t Stale_ = 0;  // units of blocks planned again since the blocks were filled
  size_t Last_ = SIZE_MAX;  // the slot last asked ahead from
  // While planning: the readers last asked about, whether their bindings name cells.
  std::array<std::pair<const ICalcExp*, bool>, 4> HintReaders_{};
  size_t NextHintReader_ = 0;
};

}  // namespace tw::engine
