#pragma once
// TTaskExpProvider: the task's formula context. Every report's context forwards to it what does
// not concern a plain cell of its own: cells of other reports and of other periods, and the
// task-level context functions (unit, period, code groups, report parameters, ranks). What only
// the host knows (server values, other tasks, login and unit information) it asks through
// events; an unset event gives the empty value.
#include <functional>
#include <string>
#include <vector>

#include "formula/calc_provider.h"

namespace tw::model {
class TDataCell;
class TReport;
class TReportProxy;
class TTask;
}  // namespace tw::model

namespace tw::engine {

class TTaskExpProvider : public ICalcExp {
 public:
  explicit TTaskExpProvider(model::TTask& task) : Task_(task) {}

  // Events the host sets (all empty after construction).
  // Request text (";"-separated pairs) -> result text.
  std::function<void(const std::string& request, std::string& result)> OnServerRequest;
  // Period, report, handled, value text, cell.
  std::function<void(const std::string& period, const std::string& report, bool& handled,
                     std::string& value, const std::string& cell)>
      OnPeriodCellValue;
  // First part, second part, flag, result, c, b, rest.
  std::function<void(const std::string& first, const std::string& second, bool& flag,
                     TDataRec* result, const std::string& c, const std::string& b,
                     const std::string& rest)>
      OnTaskCell;
  // Three texts and the result.
  std::function<void(const std::string& a, const std::string& b, TDataRec* result,
                     const std::string& c)>
      OnSumChild;
  // Set: answers LOGININF and L_ID; unset: the task's server-information provider does.
  std::function<void(int n, std::string& text)> OnLoginInfo;
  // SCRIPTEXP: answers the value of the function of the name for the argument texts; false
  // when it has none. Unset: the task's own scripts answer (event script "onCustomExp").
  std::function<bool(const std::string& name, const std::vector<std::string>& args,
                     std::string& value)>
      OnCustomExp;
  std::function<void(const std::string& name, std::string& text)> OnUnitInfo;
  // Report entry, period, reserved (none), unit type, unit code: the host loads the rows of
  // that period and unit before they are read.
  std::function<void(model::TReportProxy& entry, const std::string& period, void* reserved,
                     const std::string& unitType, const std::string& unitCode)>
      OnNeedReportData;
  // Task id, period, answer, 0, kind, unit type, unit code.
  std::function<void(const std::string& taskId, const std::string& period, std::string& text,
                     int reserved, const std::string& kind, const std::string& unitType,
                     const std::string& unitCode)>
      OnFindValue;

  const std::string& DefaultReportName() const { return DefaultReport_; }

  // Fires OnNeedReportData; the entry's row position and its report's formula data are put
  // back afterwards.
  void RequestReportData(model::TReportProxy& entry, const std::string& period,
                         const std::string& unitType, const std::string& unitCode);

  void GetPeriodCellValue(int offset, const std::string& ref, TDataRec* value) override;
  void GetCellValue(const std::string& ref, TDataRec* value) override;
  bool GetCellIterator(const std::string& area, std::vector<std::string>* names) override;
  bool GetSelfCellName(std::string* name) override;
  void GetCellText(const std::string& a, const std::string& b, const std::string& c,
                   std::string* text) override;
  void CallFunction(int index, const TExpParams& args, TDataRec* result) override;
  bool HasCell(const std::string& name) override;
  // Set before every formula a walk runs, nearly always to the name it holds already.
  void SetDefaultReportName(const std::string& report) override {
    if (DefaultReport_ != report) DefaultReport_ = report;
  }
  int GetBalanceDecimals() override;
  bool TranslateExp(const std::string& infix, std::string* compiled) override;
  // A named report's cell binds when the report is its own data (GetCellValue's text is then
  // the cell's own).
  bool BindCellRead(const std::string& ref, TCellBinding* binding) override;
  void ReadBoundCell(const TCellBinding& binding, TDataRec* value) override;

 private:
  // The text of a cell of the report in a period for the current unit ('' without a row), with
  // the cell's type letter (a blank when there is no such cell) and decimals.
  std::string PeriodText(const std::string& period, const std::string& reportName,
                         const std::string& cellName, char* type, int* decimals);
  void CallCodeFunction(int index, const TExpParams& args, TDataRec* result);
  void CallParamFunction(const TExpParams& args, TDataRec* result);
  void CallTc(const TExpParams& args, TDataRec* result);
  // CUSTOMPV: a property of the task, a report or a cell; '' when missing.
  std::string CustomPropertyValue(const std::string& scope, const std::string& object,
                                  const std::string& key);
  // ISFILLED: the report has the current unit's row (a fixed one with a value in it).
  bool IsFilled(const std::string& reportName);
  // A field of the named report's current row ('' when the row has no such field).
  std::string CurrentRowField(const std::string& reportName, const std::string& field);
  std::string ShiftedPeriod(int n);

  // ---- rows of planar reports (task_exp_rows.cpp)
  void CallSumIf(const TExpParams& args, TDataRec* result);
  void CallCountIf(const TExpParams& args, TDataRec* result);
  // GETHJH: a cell of a unit's total row.
  void CallTotalRowValue(const TExpParams& args, TDataRec* result);
  // PC and D2EX_CELL: a cell of a data report in the period shifted by n.
  void CallShiftedPeriodCell(const std::string& reference, int n, TDataRec* result);
  // The text of the cell in the row of the period shifted by n that matches the planar
  // report's current row ("NULL" without one).
  std::string PlanarPeriodText(model::TReportProxy& entry, const model::TDataCell& cell, int n);
  // WEXIST and WSAME: W's arguments after the kind.
  std::string FindSameValue(const std::vector<std::string>& args);
  std::string FindSameKeys(const std::vector<std::string>& args);
  // The default report's entry, else the information table's; none.
  model::TReportProxy* DefaultEntry();

  // OnLoginInfo when set, else the task's server-information provider; text untouched without
  // either.
  bool HasLoginInfo() const;
  void LoginInfo(int n, std::string& text);

  model::TTask& Task_;
  std::string DefaultReport_ = "THISRPT";
};

// A value text typed by a letter: "NULL" or '' empty; C and M text; D date; I integer (0 for
// no number); L true for "T"/"TRUE"; N number (with decimals when >= 0); others empty.
void TypedTextToValue(char type, const std::string& text, int decimals, TDataRec* value);

}  // namespace tw::engine
