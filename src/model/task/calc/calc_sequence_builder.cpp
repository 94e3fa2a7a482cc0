#include "model/task/calc/calc_sequence_builder.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "core/exception.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/calc_sequence_order.h"
#include "model/task/calc/formula_read_cells.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The cells met by a build, numbered in meeting order and found by address in an open table
// (no node per cell); each keeps its full name, the name's upper-case key that read lists are
// sorted by, its formula item (-1 for none) and the last formula that read it.
class TBuildCellNumbers {
 public:
  struct TInfo {
    const TCell* Cell;
    int Item = -1;
    int ReadBy = -1;
    std::string Name, Key;
  };

  explicit TBuildCellNumbers(size_t expected) {
    Infos_.reserve(expected);
    Grow(expected);
  }

  int Of(const TCell* cell) {
    size_t at = Home(cell);
    while (Slots_[at].Cell) {
      if (Slots_[at].Cell == cell) return Slots_[at].Number;
      at = (at + 1) & Mask_;
    }
    const int number = static_cast<int>(Infos_.size());
    std::string name = cell->GetFullName();
    std::string key = text::AnsiUpperCase(name);
    Infos_.push_back({cell, -1, -1, std::move(name), std::move(key)});
    Slots_[at] = {cell, number};
    if (Infos_.size() * 2 > Slots_.size()) Grow(Infos_.size());
    return number;
  }

  TInfo& operator[](int number) { return Infos_[static_cast<size_t>(number)]; }

 private:
  struct TSlot {
    const TCell* Cell = nullptr;
    int Number = -1;
  };

  size_t Home(const TCell* cell) const {
    const uint64_t bits = reinterpret_cast<uintptr_t>(cell) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(bits >> Shift_);
  }

  // Room for twice the count, at least; the cells met so far go in again.
  void Grow(size_t count) {
    int bits = 4;
    while ((size_t{1} << bits) < count * 2 + 2) ++bits;
    Slots_.assign(size_t{1} << bits, TSlot());
    Mask_ = Slots_.size() - 1;
    Shift_ = 64 - bits;
    for (size_t number = 0; number < Infos_.size(); ++number) {
      size_t at = Home(Infos_[number].Cell);
      while (Slots_[at].Cell) at = (at + 1) & Mask_;
      Slots_[at] = {Infos_[number].Cell, static_cast<int>(number)};
    }
  }

  std::vector<TInfo> Infos_;
  std::vector<TSlot> Slots_;
  size_t Mask_ = 0;
  int Shift_ = 64;
};

// Read cells as entries keep them: stably sorted by their names without regard to case, and
// of equal names the first only (what SortReadNames does with the names).
void SortReadNumbers(std::vector<int>& numbers, TBuildCellNumbers& cells) {
  const auto less = [&cells](int a, int b) { return cells[a].Key < cells[b].Key; };
  if (numbers.size() <= 16) {
    for (size_t i = 1; i < numbers.size(); ++i)
      for (size_t j = i; j > 0 && less(numbers[j], numbers[j - 1]); --j)
        std::swap(numbers[j], numbers[j - 1]);
  } else {
    std::stable_sort(numbers.begin(), numbers.end(), less);
  }
  numbers.erase(std::unique(numbers.begin(), numbers.end(),
                            [&cells](int a, int b) { return cells[a].Key == cells[b].Key; }),
                numbers.end());
}

}  // namespace

TExpSequenceCalclator::TExpSequenceCalclator(std::vector<TReport*> reports)
    : Reports_(std::move(reports)) {}

std::vector<std::string> TExpSequenceCalclator::ReadNamesOf(TReport& report,
                                                            const std::string& formula) {
  std::vector<TCell*> cells;
  TFormulaReadCells().Read(report, formula, &cells);
  std::vector<std::string> names;
  std::unordered_set<const TCell*> seen;
  for (const TCell* cell : cells)
    if (seen.insert(cell).second) names.push_back(cell->GetFullName());
  return names;
}

void TExpSequenceCalclator::Build(TExpCalcSequence& target) {
  target.Clear();
  std::vector<TReport*> scanned;
  if (Restrict_) scanned.push_back(Restrict_);
  else scanned = Reports_;

  // Collect the formula cells; reads find them by cell, so no name is looked up.
  size_t dataCells = 0;
  for (TReport* report : scanned)
    if (report) dataCells += static_cast<size_t>(report->getDataCellCount());
  TBuildCellNumbers cells(dataCells);
  std::vector<std::pair<TReport*, TDataCell*>> formulaCells;
  std::vector<int> numbers;  // of the formula cells
  for (TReport* report : scanned) {
    if (!report) continue;
    for (int i = 0; i < report->getDataCellCount(); ++i) {
      TDataCell* cell = report->getDataICell(i);
      if (!cell || !cell->CellExp() || cell->CellExp()->Exp.Zz.empty()) continue;
      const int number = cells.Of(cell);
      // A cell listed twice keeps its first item, as a map from cells to items would.
      if (cells[number].Item < 0) cells[number].Item = static_cast<int>(formulaCells.size());
      numbers.push_back(number);
      formulaCells.emplace_back(report, cell);
    }
  }
  // Their direct reads in the order the entries keep them, and the formula cells among them.
  const size_t n = formulaCells.size();
  std::vector<std::vector<std::string>> reads(n);
  std::vector<std::vector<int>> workReads(n);
  TFormulaReadCells reader;
  std::vector<TCell*> found;
  std::vector<int> readNumbers;
  for (size_t i = 0; i < n; ++i) {
    auto [report, cell] = formulaCells[i];
    reader.Read(*report, cell->CellExp()->Exp.Zz, &found);
    readNumbers.clear();
    for (const TCell* read : found) {
      const int number = cells.Of(read);
      if (cells[number].ReadBy == static_cast<int>(i)) continue;
      cells[number].ReadBy = static_cast<int>(i);
      readNumbers.push_back(number);
    }
    SortReadNumbers(readNumbers, cells);
    reads[i].reserve(readNumbers.size());
    for (int number : readNumbers) {
      reads[i].push_back(cells[number].Name);
      if (cells[number].Item >= 0) workReads[i].push_back(cells[number].Item);
    }
  }
  std::vector<std::string> names(n);
  for (size_t i = 0; i < n; ++i) names[i] = cells[numbers[i]].Name;

  target.Reserve(n);
  try {
    CheckOrderCycles(names, workReads);
  } catch (const core::Exception&) {
    for (size_t i = 0; i < n; ++i) target.AddEntry(names[i], std::move(reads[i]));
    throw;
  }
  for (int item : ExchangeSortedOrder(workReads)) target.AddEntry(names[item], std::move(reads[item]));
}

}  // namespace tw::model
