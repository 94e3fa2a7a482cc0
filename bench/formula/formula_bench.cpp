// Compiling and evaluating a thousand representative formulas against an in-memory provider.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "formula/calc_exp.h"
#include "formula/data_rec.h"
#include "formula/zz2hz.h"

namespace {

using namespace tw::engine;

// The column wraps after eight letters but the row is taken as given: Cell(9, 5) is "B5".
std::string Cell(int col, int row) { return std::string(1, static_cast<char>('A' + col % 8)) + std::to_string(row); }

// Number cells A1..H200; every name is a number to the checker.
class BenchProvider : public ICalcExp, public Izz2hzCheck {
 public:
  BenchProvider() {
    for (int c = 0; c < 8; ++c) {
      // The value tells the cell: C7 holds 2 * 1000 + 7 + 0.25 = 2007.25. No cell is zero, so a
      // formula that divides by a cell in the table has a nonzero divisor.
      for (int r = 1; r <= 200; ++r) SetDataRecFloat(&cells_[Cell(c, r)], c * 1000 + r + 0.25L);
    }
  }
  char CheckCellRef(const std::string&, const std::string&) override { return 'N'; }
  void SetDefaultReport(const std::string&) override {}
  std::string GetDefaultReport() override { return std::string(); }

  // The period is ignored, so a cell reads the same in whichever period is asked for.
  void GetPeriodCellValue(int, const std::string& ref, TDataRec* value) override { GetCellValue(ref, value); }
  void GetCellValue(const std::string& ref, TDataRec* value) override {
    // find rather than operator[], so a lookup never adds a cell. For a name outside the table
    // *value stays as the caller left it.
    auto it = cells_.find(ref);
    if (it != cells_.end()) *value = it->second;
  }
  bool GetCellIterator(const std::string& area, std::vector<std::string>* names) override {
    // areas of one column: X1:X9
    size_t colon = area.find(':');
    char col = area[0];
    int from = std::stoi(area.substr(1, colon - 1));
    // The 2 steps over the colon and the second column letter: "B5:B14" gives from 5 and to 14,
    // ten names with both ends included.
    int to = std::stoi(area.substr(colon + 2));
    for (int r = from; r <= to; ++r) names->push_back(std::string(1, col) + std::to_string(r));
    return true;
  }
  bool GetSelfCellName(std::string* name) override {
    *name = "A1";
    return true;
  }
  void GetCellText(const std::string&, const std::string&, const std::string&, std::string*) override {}
  void CallFunction(int, const TExpParams&, TDataRec*) override {}
  bool HasCell(const std::string& name) override { return cells_.count(name) != 0; }
  void SetDefaultReportName(const std::string&) override {}
  int GetBalanceDecimals() override { return -1; }
  bool TranslateExp(const std::string&, std::string*) override { return false; }

 private:
  std::map<std::string, TDataRec> cells_;
};

// A mix of the shapes report formulas take: sums of cells and areas, differences, ratios,
// rounding, comparisons for audits and conditional values.
std::vector<std::string> MakeFormulas() {
  std::vector<std::string> formulas;
  for (int i = 0; formulas.size() < 1000; ++i) {
    // Rows run from 1 to 190 and then start again. The furthest reference below is r + 9 = 199, so
    // every cell named lies within the 200 rows filled.
    int r = i % 190 + 1;
    std::string a = Cell(i, r), b = Cell(i + 1, r + 1), c = Cell(i + 2, r + 2);
    // The same letter as in a, so an area starts at that cell: i = 1 gives r = 2 and
    // "SUM(B2:B11)".
    std::string col(1, static_cast<char>('A' + i % 8));
    switch (i % 8) {
      case 0: formulas.push_back(a + "+" + b + "-" + c); break;
      case 1: formulas.push_back("SUM(" + col + std::to_string(r) + ":" + col + std::to_string(r + 9) + ")"); break;
      case 2: formulas.push_back("ROUND(" + a + "/" + b + "*100, 2)"); break;
      case 3: formulas.push_back(a + " >= " + b + " + " + c); break;
      case 4: formulas.push_back("IF(" + a + " > " + b + ", " + a + " - " + b + ", 0.0)"); break;
      case 5: formulas.push_back("ABS(" + a + " - SUM(" + b + ", " + c + ")) < 0.01"); break;
      case 6: formulas.push_back("(" + a + " + " + b + ") * (" + c + " - 1.5) / 2"); break;
      default: formulas.push_back("MAX(" + a + ", " + b + ", " + c + ") - MIN(" + a + ", " + b + ")"); break;
    }
  }
  return formulas;
}

void BM_CompileThousandFormulas(benchmark::State& state) {
  BenchProvider provider;
  std::vector<std::string> formulas = MakeFormulas();
  TZz2Hz zz;
  // The checker is held by address; the provider is declared before zz and so outlives it.
  zz.Checker = &provider;
  for (auto _ : state) {
    for (const std::string& f : formulas) benchmark::DoNotOptimize(zz.Convert(f));
  }
  state.SetItemsProcessed(state.iterations() * formulas.size());
}
BENCHMARK(BM_CompileThousandFormulas);

void BM_EvaluateThousandFormulas(benchmark::State& state) {
  BenchProvider provider;
  std::vector<std::string> formulas = MakeFormulas();
  TZz2Hz zz;
  zz.Checker = &provider;
  std::vector<std::string> compiled;
  // Compiled once before the timed loop, so that only evaluation is measured.
  for (const std::string& f : formulas) compiled.push_back(zz.Convert(f));
  TCalcExp calc;
  calc.Provider = &provider;
  TDataRec result;
  int errors = 0;
  // An untimed pass counts the error results, which keeps the check out of the timed loop and
  // makes the counter a number of formulas out of 1000, whatever the iterations.
  for (const std::string& text : compiled) {
    calc.EvaluateValue(text, &result);
    if (result.Kind == dkError) ++errors;
  }
  for (auto _ : state) {
    for (const std::string& text : compiled) {
      calc.EvaluateValue(text, &result);
      benchmark::DoNotOptimize(result);
    }
  }
  // Counted in formulas, so the rate reads as formulas per second rather than passes over the
  // list.
  state.SetItemsProcessed(state.iterations() * compiled.size());
  state.counters["error_results"] = errors;
}
BENCHMARK(BM_EvaluateThousandFormulas);

}  // namespace
