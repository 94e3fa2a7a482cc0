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

// The note FindDependent (report_exp_mgr.cpp) makes when the entry's own report looks its name
// up, where binding has found the same already: a name "report->cell" whose report part is
// that report's own name finds the report itself (FindReport) and, as the cell part holds no
// further "->", the cell of that name in it, which is what binding looked up.
void NoteOwnLookup(model::TExpCell& entry, model::TReport* report, const std::string& reportName,
                   const std::string& cellName, uint64_t generation) {
  if (!report || reportName.empty() || cellName.find('>') != std::string::npos ||
      !text::AnsiSameText(reportName, report->Name))
    return;
  entry.Found = {};
  entry.Found.From = report;
  entry.Found.Cell = entry.Cell;
  entry.Found.Owner = entry.Cell ? report : nullptr;
  // Read before any lookup: one that moved the generation leaves the note out of date.
  entry.Found.At = generation;
}

}  // namespace

void BindCalcOrder(model::TExpCalcSequence& order,
                   const std::function<model::TReport*(const std::string&)>& findReport) {
  const uint64_t generation = CellBindingGeneration();
  // Each report looked up once by its name as written, and each report's header names once.
  std::unordered_map<std::string, model::TReport*> reports;
  model::TFormulaReadCells cells;
  std::string reportName, cellName;
  for (int i = 0; i < order.Count(); ++i) {
    model::TExpCell* entry = order.Get(i);
    model::SplitCellReference(entry->Name, reportName, cellName);
    auto [known, added] = reports.try_emplace(reportName);
    if (added) known->second = findReport(reportName);
    model::TReport* report = known->second;
    entry->Cell = report ? model::AsDataCell(cells.Find(*report, cellName)) : nullptr;
    NoteOwnLookup(*entry, report, reportName, cellName, generation);
  }
  // The tables of the dependents made now: the first change after opening a task costs what
  // later ones do.
  order.PrepareDependents();
}

}  // namespace tw::engine
