#pragma once
// TCalcPlan: the formulas of one report planned in calculation order (formula/planned_exp.h):
// per formula cell its compiled text, its steps and its bound reads, side by side in shared
// arrays, so that a calculation in order reads them one after another. A formula is run from
// the plan while its text is the one planned and its reads' binding generation stays; one
// found stale is planned again (at the end of the arrays, which are emptied and filled anew
// once most of them are stale).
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
  struct TEntry {
    const model::TDataCell* Cell = nullptr;
    uint32_t TextBegin = 0, TextSize = 0;  // the planned text in the plan's characters
    uint64_t BoundAt = 0;                  // the binding generation; 0: not planned yet
    bool Planned = false;                  // false: the text is evaluated as text
    uint16_t HintCount = 0;
    uint32_t HintBegin = 0;  // in Hints_
    TPlannedExp Exp;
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
  // none when the cell is not in the plan or its text is not planned.
  const TEntry* Find(const model::TDataCell& cell, std::string_view compiled);
  const TPlannedCode& Code() const { return Code_; }
  // Asks the memory for what the entries a few places behind this one read (their cells, the
  // cells they read and those cells' values) while this one runs: a calculation in order
  // then seldom waits for memory. The places are noted when planning; a stale one costs a
  // useless load, never a wrong value. Only while the entries come one after another.
  void PrefetchAhead(const TEntry& entry);
  // The same for an entry met out of order (the dependents of a changed cell), in three steps
  // some runs apart, each one reading what the step before asked for: step 2 asks for the
  // entry at the slot, step 1 for its notes, planned text, steps and reads, step 0 for what
  // the notes name.
  void PrefetchSlot(uint32_t slot, int step) const;
  size_t Count() const { return Entries_.size(); }

 private:
  void Plan(TEntry& entry, std::string_view compiled);
  // Back to not planned (planned again when next found).
  static void Forget(TEntry& entry);
  // The memory a run of the entry reads: its cell, formula record, text and value holder, and
  // the cells it reads with their holders.
  void NoteHints(TEntry& entry, const model::TDataCell& cell);
  bool ReaderBindsToCells(const ICalcExp* reader);
  // The cell that comes in a while, the formula record of one coming sooner, the text of one
  // coming next (any none).
  static void AskAhead(const model::TDataCell* cell, const model::TDataCell* record,
                       const model::TDataCell* text);

  ICalcExp& Provider_;
  TExpPlanner Planner_;
  std::vector<TEntry> Entries_;
  std::string Chars_;
  TPlannedCode Code_;
  std::vector<const void*> Hints_;
  size_t Stale_ = 0;  // steps and notes of entries planned again since the arrays were filled
  size_t Last_ = SIZE_MAX;  // the entry last asked ahead from
  // While planning: the readers last asked about, whether their bindings name cells.
  std::array<std::pair<const ICalcExp*, bool>, 4> HintReaders_{};
  size_t NextHintReader_ = 0;
};

}  // namespace tw::engine
