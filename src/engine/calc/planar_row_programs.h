#pragma once
// The formulas a walk over a planar report's rows runs on every row, each read once for the
// walk. A formula of cell reads, literals and operators alone becomes a few steps over values
// kept for it, its reads bound to the fields of the row: a row runs them without a stack, a
// text or a new value. Other formulas are planned (formula/planned_exp.h) with their reads
// bound the same way; a text the planner does not take either is evaluated by its text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formula/data_rec.h"
#include "formula/planned_exp.h"

namespace tw::engine {

class TCalcExp;
class TExpCalcProvider;

// Where a text's program was found by the programs Id, to run it again without finding it by
// its text (the caller keeps the text as it is).
struct TRowProgramFound {
  uint64_t Id = 0;
  void* Entry = nullptr;
};

class TRowPrograms {
 public:
  // The provider the reads are bound through: the report's formula context over its rows. Its
  // balance decimals are taken once: a walk changes no task option.
  explicit TRowPrograms(ICalcExp& provider);
  ~TRowPrograms();
  TRowPrograms(const TRowPrograms&) = delete;
  TRowPrograms& operator=(const TRowPrograms&) = delete;

  // Runs the compiled text's program on the current row into *value (what the evaluator's
  // EvaluateValue gives), read on its first run and again once its reads' bindings went stale;
  // false (value untouched) when the text has none.
  bool Run(TCalcExp& evaluator, std::string_view compiled, TDataRec* value);
  // Run without the copy: the result where the program keeps it (good until the next run) or
  // in *spare; none when the text has no program.
  // found: kept by the caller between runs of the same text.
  const TDataRec* RunInPlace(TCalcExp& evaluator, std::string_view compiled, TDataRec* spare,
                             TRowProgramFound* found = nullptr);

 private:
  struct TDirect;  // planar_row_programs.cpp
  struct TEntry {
    std::unique_ptr<TDirect> Direct;
    // Each formula's arrays its own: a program running (one whose function reads other
    // rows) never sees them move.
    TPlannedCode Code;
    TPlannedExp Planned;
    uint64_t BoundAt = UINT64_MAX;  // the generation read at (none yet)
    bool Runs = false;  // false: evaluated by its text
    size_t Order = 0;   // its place in Order_
  };
  struct THash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };

  using TEntries = std::unordered_map<std::string, TEntry, THash, std::equal_to<>>;
  // The entry of a text; none once too many texts were met.
  TEntry* EntryOf(std::string_view compiled);
  // The steps of a formula the direct steps cover; none for another.
  std::unique_ptr<TDirect> ReadDirect(std::string_view compiled);
  // The result's place among the steps' values (*spare with the error value when a step raised).
  const TDataRec* RunDirect(TDirect& direct, TDataRec* spare);
  const std::string& BalanceDecimals();
  // The balance decimals numbers compare by; none when each compares by its own.
  const TDecimalsText* BalanceText() {
    if (!BalanceKnown_) BalanceDecimals();
    return OwnDecimals_ ? nullptr : &BalanceAsDecimals_;
  }

  const uint64_t Id_;  // of these programs among all ever made
  ICalcExp& Provider_;
  TExpCalcProvider* Rows_;  // the provider as the report's own, reading its rows; none else
  TExpPlanner Planner_;
  TEntries Entries_;
  // The entries in the order first asked for, and the place after the last one asked for: a
  // walk asks for the same formulas in the same order on every row.
  std::vector<TEntries::value_type*> Order_;
  size_t Next_ = 0;
  int Running_ = 0;  // programs running now (nested through functions)
  std::string Balance_;
  bool BalanceKnown_ = false;
  TDecimalsText BalanceAsDecimals_;
  bool OwnDecimals_ = false;  // the balance decimals are "-1"
};

}  // namespace tw::engine
