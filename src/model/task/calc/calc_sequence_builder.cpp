#include "model/task/calc/calc_sequence_builder.h"

#include <algorithm>
#include <unordered_set>

#include "core/exception.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/calc/address_numbers.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/calc_sequence_order.h"
#include "model/task/calc/formula_read_cells.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The cells a build meets, by number: full name and its upper-case key that read lists are
// sorted by, the cell's formula item (-1 for none), the last formula that read it.
struct TBuildCell {
  int Item = -1;
  int ReadBy = -1;
  std::string Name, Key;
};

// Read cells as entries keep them: stably sorted by their names without regard to case, and
// of equal names the first only (what SortReadNames does with the names).
void SortReadNumbers(std::vector<int>& numbers, const std::vector<TBuildCell>& cells) {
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

  // The formula cells and the cells each one reads (a cell again each time named), read
  // while the formula is at hand; cells are told apart by address, so no name is looked up.
  std::vector<const void*> met, readCells;
  std::vector<size_t> readsFrom{0};
  {
    TFormulaReadCells reader;
    std::vector<TCell*> found;
    for (TReport* report : scanned) {
      if (!report) continue;
      for (int i = 0; i < report->getDataCellCount(); ++i) {
        TDataCell* cell = report->getDataICell(i);
        if (!cell || !cell->CellExp() || cell->CellExp()->Exp.Zz.empty()) continue;
        met.push_back(cell);
        reader.Read(*report, cell->CellExp()->Exp.Zz, &found);
        readCells.insert(readCells.end(), found.begin(), found.end());
        readsFrom.push_back(readCells.size());
      }
    }
  }
  // The formula cells first, so that a formula cell's first place in the list is its item.
  const size_t n = met.size();
  met.insert(met.end(), readCells.begin(), readCells.end());
  for (size_t& from : readsFrom) from += n;
  // Each cell once: its name, and the first formula item of a formula cell (a cell listed
  // twice keeps its first, as a map from cells to items would).
  const TAddressNumbers numbers = NumberAddresses(met);
  std::vector<TBuildCell> cells(numbers.First.size());
  for (size_t number = 0; number < cells.size(); ++number) {
    const size_t first = static_cast<size_t>(numbers.First[number]);
    if (first < n) cells[number].Item = static_cast<int>(first);
    cells[number].Name = static_cast<const TCell*>(met[first])->GetFullName();
    cells[number].Key = text::AnsiUpperCase(cells[number].Name);
  }
  // The direct reads in the order the entries keep them, and the formula cells among them.
  std::vector<std::vector<std::string>> reads(n);
  TReadLists workReads;
  workReads.Items.reserve(met.size() - n);
  std::vector<int> readNumbers;
  for (size_t i = 0; i < n; ++i) {
    readNumbers.clear();
    for (size_t at = readsFrom[i]; at < readsFrom[i + 1]; ++at) {
      const int number = numbers.Number[at];
      if (cells[number].ReadBy == static_cast<int>(i)) continue;
      cells[number].ReadBy = static_cast<int>(i);
      readNumbers.push_back(number);
    }
    SortReadNumbers(readNumbers, cells);
    reads[i].reserve(readNumbers.size());
    for (int number : readNumbers) {
      reads[i].push_back(cells[number].Name);
      if (cells[number].Item >= 0) workReads.Items.push_back(cells[number].Item);
    }
    workReads.EndItem();
  }
  std::vector<std::string> names(n);
  for (size_t i = 0; i < n; ++i) names[i] = cells[numbers.Number[i]].Name;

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
