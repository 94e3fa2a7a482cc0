#include "engine/calc/order_binding.h"

#include <unordered_map>

#include "formula/calc_provider.h"
#include "model/cell.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/formula_read_cells.h"
#include "platform/text/gbk.h"

namespace tw::engine {

namespace {

// A report as a name written in the order finds it, and whether that name is the report's own
// (any case).
struct TNamedReport {
  model::TReport* Report = nullptr;
  bool OwnName = false;
};

// The note FindDependent (report_exp_mgr.cpp) makes when the entry's own report looks its name
// up, where binding has found the same already: a name "report->cell" whose report part is
// that report's own name finds the report itself (FindReport) and, as the cell part holds no
// further "->", the cell of that name in it, which is what binding looked up.
void NoteOwnLookup(model::TExpCell& entry, const TNamedReport& named, const std::string& cellName,
                   uint64_t generation) {
  if (!named.OwnName || cellName.find('>') != std::string::npos) return;
  entry.Found = {};
  entry.Found.From = named.Report;
  entry.Found.Cell = entry.Cell;
  entry.Found.Owner = entry.Cell ? named.Report : nullptr;
  // Read before any lookup: one that moved the generation leaves the note out of date.
  entry.Found.At = generation;
}

}  // namespace

void BindCalcOrder(model::TExpCalcSequence& order,
                   const std::function<model::TReport*(const std::string&)>& findReport) {
  const uint64_t generation = CellBindingGeneration();
  // Each report looked up once by its name as written, and each report's header names once.
  std::unordered_map<std::string, TNamedReport> reports;
  model::TFormulaReadCells cells;
  std::string reportName, cellName;
  for (int i = 0; i < order.Count(); ++i) {
    model::TExpCell* entry = order.Get(i);
    model::SplitCellReference(std::string(entry->Name), reportName, cellName);
    auto [known, added] = reports.try_emplace(reportName);
    TNamedReport& named = known->second;
    if (added) {
      named.Report = findReport(reportName);
      named.OwnName = named.Report && !reportName.empty() &&
                      text::AnsiSameText(reportName, named.Report->Name);
    }
    entry->Cell = named.Report ? model::AsDataCell(cells.Find(*named.Report, cellName)) : nullptr;
    NoteOwnLookup(*entry, named, cellName, generation);
  }
  // The tables of the dependents made now: the first change after opening a task costs what
  // later ones do.
  order.PrepareDependents();
}

}  // namespace tw::engine
