#pragma once
// ICalcExp: what the evaluator asks of the task or report it calculates for: cell values,
// areas, other periods, the balance decimals and the context functions.
#include <string>
#include <vector>

namespace tw::engine {

struct TDataRec;

// Argument arrays of function calls. The evaluator's routines see the arguments last first
// (element 0 is the last argument of the call); CallFunction receives them in call order.
using TExpParams = std::vector<TDataRec*>;

// Index CallFunction receives for the period parts BBQ and T do not answer themselves.
inline constexpr int kPeriodPartFunction = 800;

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
};

}  // namespace tw::engine
