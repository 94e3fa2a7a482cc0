/*
 * Answers the evaluator's callbacks from maps that a test fills beforehand through the setters or
 * directly. Cell and period reads are logged in reads, function calls in calls, so a test can
 * check their order as well as the result. A lookup that finds nothing leaves the caller's output
 * as it was.
 */
#pragma once
// An in-memory provider of cell values for evaluator tests: cells by name, areas as name
// lists, period values, and a record of every context call.
#include <map>
#include <string>
#include <vector>

#include "formula/calc_provider.h"
#include "formula/data_rec.h"

namespace tw::engine::testing {

struct RecordedCall {
  int index;
  std::vector<TDataRec> args;
};

class TestProvider : public ICalcExp {
 public:
  std::map<std::string, TDataRec> cells;
  std::map<std::string, std::vector<std::string>> areas;
  // The key joins offset and name, so A1 at offset -1 is found under "-1|A1".
  std::map<std::string, TDataRec> periods;  // "offset|ref"
  std::map<int, TDataRec> answers;          // CallFunction results by index
  std::vector<RecordedCall> calls;
  // Holds reads in the order they came; a period read is marked with @, as in "@-1|A1".
  std::vector<std::string> reads;
  std::string self = "A1";
  int balance_decimals = -1;

  void SetInt(const std::string& name, int v) { SetDataRecInt(&cells[name], v); }
  void SetNumber(const std::string& name, long double v, const std::string& decimals = "") {
    SetDataRecFloat(&cells[name], v);
    // Set after the number, so that the given text is what the cell ends up with.
    cells[name].Decimals = decimals;
  }
  void SetText(const std::string& name, const std::string& v) { SetDataRecString(&cells[name], v); }
  void SetBool(const std::string& name, bool v) { SetDataRecBool(&cells[name], v); }

  void GetPeriodCellValue(int offset, const std::string& ref, TDataRec* value) override {
    // Logged before the lookup, so reads of absent cells show up too.
    reads.push_back("@" + std::to_string(offset) + "|" + ref);
    auto it = periods.find(std::to_string(offset) + "|" + ref);
    if (it != periods.end()) *value = it->second;
  }
  void GetCellValue(const std::string& ref, TDataRec* value) override {
    reads.push_back(ref);
    auto it = cells.find(ref);
    if (it != cells.end()) *value = it->second;
  }
  bool GetCellIterator(const std::string& area, std::vector<std::string>* names) override {
    auto it = areas.find(area);
    // An unknown area is reported by false and isn't logged.
    if (it == areas.end()) return false;
    *names = it->second;
    return true;
  }
  bool GetSelfCellName(std::string* name) override {
    *name = self;
    return true;
  }
  void GetCellText(const std::string&, const std::string&, const std::string&,
                   std::string*) override {}
  void CallFunction(int index, const TExpParams& args, TDataRec* result) override {
    RecordedCall call{index, {}};
    // The arguments arrive as pointers; copying the records lets a test inspect them after the
    // call has returned.
    for (const TDataRec* a : args) call.args.push_back(*a);
    calls.push_back(call);
    auto it = answers.find(index);
    if (it != answers.end()) *result = it->second;
  }
  bool HasCell(const std::string& name) override { return cells.count(name) != 0; }
  void SetDefaultReportName(const std::string&) override {}
  int GetBalanceDecimals() override { return balance_decimals; }
  bool TranslateExp(const std::string&, std::string*) override { return false; }
};

}  // namespace tw::engine::testing
