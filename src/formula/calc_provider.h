#pragma once
// ICalcExp: what the evaluator asks of the task or report it calculates for: cell values,
// areas, other periods, the balance decimals and the context functions.
#include <cstdint>
#include <string>
#include <vector>

namespace tw::engine {

struct TDataRec;

// Argument arrays of function calls. The evaluator's routines see the arguments last first
// (element 0 is the last argument of the call); CallFunction receives them in call order.
using TExpParams = std::vector<TDataRec*>;

// Index CallFunction receives for the period parts BBQ and T do not answer themselves.
inline constexpr int kPeriodPartFunction = 800;

class ICalcExp;

// A cell reference bound once for a formula: the provider that answers reads of it and what
// that provider reads (its own meaning). Empty: the reference is read by name each time.
struct TCellBinding {
  ICalcExp* Reader = nullptr;
  const void* Target = nullptr;
};

// The generation of cell bindings: whatever makes a bound target stale (cells placed, removed
// or freed, report data switched) moves it on, and bindings made before are made again.
uint64_t CellBindingGeneration();
void InvalidateCellBindings();

// Every out value arrives empty; a value the provider leaves alone stays empty.
class ICalcExp {
 public:
  virtual ~ICalcExp() = default;
  // offset: periods back; ref: a cell reference, qualified by report when the formula gave one.
  virtual void GetPeriodCellValue(int offset, const std::string& ref, TDataRec* value) = 0;
  virtual void GetCellValue(const std::string& ref, TDataRec* value) = 0;
  // The cell names of an area in the order they are read; false when the area has none.
  virtual bool GetCellIterator(const std::string& area, std::vector<std::string>* names) = 0;
  virtual bool GetSelfCellName(std::string* name) = 0;
  virtual void GetCellText(const std::string& a, const std::string& b, const std::string& c,
                           std::string* text) = 0;
  // args in call order; empty for functions without arguments.
  virtual void CallFunction(int index, const TExpParams& args, TDataRec* result) = 0;
  virtual bool HasCell(const std::string& name) = 0;
  virtual void SetDefaultReportName(const std::string& report) = 0;
  // -1 when the task has no rounding balance.
  virtual int GetBalanceDecimals() = 0;
  virtual bool TranslateExp(const std::string& infix, std::string* compiled) = 0;
  // Binds a reference GetCellValue would read, so that ReadBoundCell of binding->Reader gives
  // the same value while the generation stays; false (binding untouched) when it cannot.
  virtual bool BindCellRead(const std::string& /*ref*/, TCellBinding* /*binding*/) {
    return false;
  }
  virtual void ReadBoundCell(const TCellBinding& /*binding*/, TDataRec* /*value*/) {}
  // Binds every cell of an area as BindCellRead binds each name GetCellIterator lists: the
  // names and their bindings appended in that order. False when one of them cannot be bound
  // (what was appended is then left to the caller to drop). Raises what GetCellIterator raises.
  virtual bool BindAreaReads(const std::string& area, std::vector<std::string>* names,
                             std::vector<TCellBinding>* bindings);
};

}  // namespace tw::engine
