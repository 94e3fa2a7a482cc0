#include "model/task/calc/calc_sequence_builder.h"

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <numeric>
#include <span>
#include <string_view>
#include <unordered_set>

#include "core/exception.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/calc/address_numbers.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/calc_sequence_order.h"
#include "model/task/calc/calc_sequence_order_memory.h"
#include "model/task/calc/formula_read_cells.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The cells a build meets, by number: the cell's formula item (-1 for none), the last formula
// that read it, and where its full name lies in the build's text, right before its upper-case
// key that read lists are sorted by.
struct TBuildCell {
  int Item = -1;
  int ReadBy = -1;
  uint32_t NameAt = 0, NameSize = 0;
};

// The cells' names and keys, one after another in one block.
class TBuildCells {
 public:
  TBuildCells(size_t count, std::pmr::memory_resource* memory)
      : Cells_(count, memory), Text_(memory) {
    Text_.reserve(count * 24);
  }

  TBuildCell& operator[](size_t number) { return Cells_[number]; }
  size_t Count() const { return Cells_.size(); }
  void SetName(size_t number, const std::string& name) {
    TBuildCell& cell = Cells_[number];
    cell.NameAt = static_cast<uint32_t>(Text_.size());
    cell.NameSize = static_cast<uint32_t>(name.size());
    Text_.append(name);
    Text_.append(text::AnsiUpperCase(name));
  }
  std::string_view Name(int number) const {
    return {Text_.data() + Cells_[number].NameAt, Cells_[number].NameSize};
  }
  // Upper-casing keeps the length.
  std::string_view Key(int number) const {
    return {Text_.data() + Cells_[number].NameAt + Cells_[number].NameSize, Cells_[number].NameSize};
  }
  // Of all names together.
  size_t NameBytes() const { return Text_.size() / 2; }

 private:
  std::pmr::vector<TBuildCell> Cells_;
  std::pmr::string Text_;
};

// Read cells as entries keep them: stably sorted by their names without regard to case, and
// of equal names the first only (what SortReadNames does with the names).
void SortReadNumbers(std::pmr::vector<int>& numbers, const TBuildCells& cells) {
  const auto less = [&cells](int a, int b) { return cells.Key(a) < cells.Key(b); };
  if (numbers.size() <= 16) {
    for (size_t i = 1; i < numbers.size(); ++i)
      for (size_t j = i; j > 0 && less(numbers[j], numbers[j - 1]); --j)
        std::swap(numbers[j], numbers[j - 1]);
  } else {
    std::stable_sort(numbers.begin(), numbers.end(), less);
  }
  numbers.erase(std::unique(numbers.begin(), numbers.end(),
                            [&cells](int a, int b) { return cells.Key(a) == cells.Key(b); }),
                numbers.end());
}

}  // namespace

TExpSequenceCalclator::TExpSequenceCalclator(std::vector<TReport*> reports)
    : Reports_(std::move(reports)) {}

std::vector<std::string> TExpSequenceCalclator::ReadNamesOf(TReport& report,
                                                            std::string_view formula) {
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
  // Everything but the order itself lives in the build's scratch memory.
  const TOrderScratch scratch;
  std::pmr::memory_resource* const memory = scratch.Resource();

  // The formula cells, then the cells each one reads (a cell again each time named), read
  // while the formula is at hand; cells are told apart by address, so no name is looked up.
  // A formula cell's first place in the list is then its item.
  // Empty for a cell without formula.
  const auto formulaOf = [](TDataCell* cell) -> std::string_view {
    return cell && cell->CellExp() ? cell->CellExp()->Exp.Zz() : std::string_view();
  };
  size_t n = 0;
  for (TReport* report : scanned)
    for (int i = 0; report && i < report->getDataCellCount(); ++i)
      n += !formulaOf(report->getDataICell(i)).empty();
  // About what a build of formulas reading a few cells each works with at most.
  scratch.Reserve(n * 256);
  std::pmr::vector<const void*> met(memory);
  met.reserve(n * 4);  // a formula reads a few cells mostly
  for (TReport* report : scanned)
    for (int i = 0; report && i < report->getDataCellCount(); ++i)
      if (!formulaOf(report->getDataICell(i)).empty()) met.push_back(report->getDataICell(i));
  std::pmr::vector<uint32_t> readsFrom(memory);
  readsFrom.reserve(n + 1);
  readsFrom.push_back(static_cast<uint32_t>(n));
  {
    TFormulaReadCells reader;
    std::vector<TCell*> found;
    for (TReport* report : scanned) {
      for (int i = 0; report && i < report->getDataCellCount(); ++i) {
        const std::string_view formula = formulaOf(report->getDataICell(i));
        if (formula.empty()) continue;
        reader.Read(*report, formula, &found);
        met.insert(met.end(), found.begin(), found.end());
        readsFrom.push_back(static_cast<uint32_t>(met.size()));
      }
    }
  }
  // Each cell once: its name, and the first formula item of a formula cell (a cell listed
  // twice keeps its first, as a map from cells to items would).
  const TAddressNumbers numbers = NumberAddresses(met, memory);
  TBuildCells cells(numbers.First.size(), memory);
  for (size_t number = 0; number < cells.Count(); ++number) {
    const size_t first = static_cast<size_t>(numbers.First[number]);
    if (first < n) cells[number].Item = static_cast<int>(first);
    cells.SetName(number, static_cast<const TCell*>(met[first])->GetFullName());
  }
  // The direct reads in the order the entries keep them (cell numbers), and the formula cells
  // among them.
  TReadLists reads(memory), workReads(memory);
  reads.From.reserve(n + 1);
  reads.Items.reserve(met.size() - n);
  workReads.From.reserve(n + 1);
  workReads.Items.reserve(met.size() - n);
  std::pmr::vector<int> readNumbers(memory);
  for (size_t i = 0; i < n; ++i) {
    readNumbers.clear();
    for (size_t at = readsFrom[i]; at < readsFrom[i + 1]; ++at) {
      const int number = numbers.Number[at];
      if (cells[number].ReadBy == static_cast<int>(i)) continue;
      cells[number].ReadBy = static_cast<int>(i);
      readNumbers.push_back(number);
    }
    SortReadNumbers(readNumbers, cells);
    for (int number : readNumbers) {
      reads.Items.push_back(number);
      if (cells[number].Item >= 0) workReads.Items.push_back(cells[number].Item);
    }
    reads.EndItem();
    workReads.EndItem();
  }
  const auto nameOf = [&cells, &numbers](int item) { return cells.Name(numbers.Number[item]); };
  // The entries in that order; each name is kept once by the order, for the entry of that
  // cell and all its readers (the list of kept names takes the room the cycle check or the
  // sort worked in).
  const auto addAll = [&](std::span<const int> order) {
    target.Reserve(n, reads.Items.size(), cells.NameBytes());
    std::pmr::vector<TKeptName> kept(cells.Count(), memory), readNames(memory);
    const auto keep = [&](int number) {
      if (!kept[number]) kept[number] = target.KeepName(cells.Name(number));
      return kept[number];
    };
    for (int item : order) {
      readNames.clear();
      for (int number : reads.Of(item)) readNames.push_back(keep(number));
      target.AddKeptEntry(keep(numbers.Number[item]), readNames);
    }
  };
  try {
    CheckOrderCycles(nameOf, workReads);
  } catch (const core::Exception&) {
    std::pmr::vector<int> collected(n, memory);
    std::iota(collected.begin(), collected.end(), 0);
    addAll(collected);
    throw;
  }
  const std::pmr::vector<int> order = ExchangeSortedOrder(workReads, memory);
  // The list of kept names is all the build still asks for.
  scratch.GiveBackUnused(cells.Count() * sizeof(TKeptName) + 4096);
  addAll(order);
}

}  // namespace tw::model
