#pragma once
// TExpCalcProvider: the formula context of one report. It answers the evaluator's reads of the
// report's own cells from the report data it is pointed at and forwards every other question
// to the task's context (its parent); without a task those answer empty.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/calc/cell_array_iterator.h"
#include "formula/calc_provider.h"

namespace tw::model {
class IRpData;
class TDataCell;
class TMemTabDataSet;
class TReport;
}  // namespace tw::model

namespace tw::engine {

class TExpCalcProvider : public ICalcExp {
 public:
  explicit TExpCalcProvider(model::TReport& report) : Report_(report) {}

  model::TReport& Report() const { return Report_; }
  // The task's formula context; none before the task takes the report.
  void SetParent(ICalcExp* parent);
  // The rows the formulas read and write: the report's own data until pointed elsewhere.
  void SetReportData(model::IRpData* data);
  model::IRpData* ReportData() const { return Data_; }
  // Whether the targets it binds reads to are data cells: they are the provider's own row fields
  // while the rows read are held elsewhere.
  bool BindsDataCells() const { return Data_ == ReportAsData_; }
  // The data cell whose formula is being evaluated.
  void SetCurrentCell(const std::string& name) { CurrentCell_ = name; }
  const std::string& CurrentCell() const { return CurrentCell_; }
  // While recording, every name read is listed once (cleared when switched).
  void SetRecording(bool on);
  bool IsRecording() const { return Recording_; }
  int GetRecordedCount() const { return static_cast<int>(Recorded_.size()); }
  std::string GetRecordedName(int index) const;

  void GetPeriodCellValue(int offset, const std::string& ref, TDataRec* value) override;
  void GetCellValue(const std::string& ref, TDataRec* value) override;
  bool GetCellIterator(const std::string& area, std::vector<std::string>* names) override;
  bool GetSelfCellName(std::string* name) override;
  void GetCellText(const std::string& a, const std::string& b, const std::string& c,
                   std::string* text) override;
  void CallFunction(int index, const TExpParams& args, TDataRec* result) override;
  bool HasCell(const std::string& name) override;
  void SetDefaultReportName(const std::string& report) override;
  int GetBalanceDecimals() override;
  bool TranslateExp(const std::string& infix, std::string* compiled) override;
  // Own cells of a report reading its own data bind to the cell; other reports' cells as the
  // task's context binds them.
  bool BindCellRead(const std::string& ref, TCellBinding* binding) override;
  void ReadBoundCell(const TCellBinding& binding, TDataRec* value) override;
  // An area of this report binds the cells it lists, without looking their names up again
  // where no header can take a name and the name is the cell's own place.
  bool BindAreaReads(const std::string& area, std::vector<std::string>* names,
                     std::vector<TCellBinding>* bindings) override;
  // In a rows pass, a bound read of a row's number field whose stored text is a whole number:
  // the number and decimals ReadBoundCell gives it; false for any other read.
  bool ReadBoundWhole(const TCellBinding& binding, long double* number, int* decimals);
  // A cell of this report as its own data holds it.
  void ReadOwnCell(const model::TDataCell& cell, TDataRec* value);
  // The index of the field the data reads and writes for the cell's own name, found once while
  // the cell bindings and field names stay; none when the report holds its data itself, the
  // name finds another cell or the data cannot tell.
  std::optional<int> RowField(const model::TDataCell& cell);
  // While on, a cell read from the rows takes its decimals once: a walk over the rows changes
  // no cell's decimals.
  void SetRowsPass(bool on);
  // A number as the cell shows it with places decimals, read back.
  static void ReadShownNumber(long double number, int places, TDataRec* value);

 private:
  ICalcExp* Parent() const { return Parent_; }
  // A cell read from the data's field of that index (rows of a planar report).
  struct TRowField {
    const model::TDataCell* Cell = nullptr;
    std::optional<int> Field;
    uint64_t At = 0, Names = 0;  // the cell binding generation and FieldNamesCount found at
    int Decimals = 0;
    uint64_t DecimalsPass = 0;  // the rows pass the decimals were taken in (0: none)
    // The table the field is read from straight in the rows pass TablePass over the data
    // TableOf (none: read through the data).
    const model::TMemTabDataSet* Table = nullptr;
    int TableField = -1;
    uint64_t TablePass = 0;
    const model::IRpData* TableOf = nullptr;
  };
  TRowField& FindRowField(const model::TDataCell& cell);
  void ReadRowField(TRowField& field, TDataRec* value);
  // In a rows pass, the field's stored text in the table behind the data (index: the data's
  // field) when it reads as itself; none otherwise.
  inline const std::string* PassStoredText(TRowField& field, int index);
  // These two are inline in exp_calc_provider.cpp, their only user: every row read asks them.
  inline int RowFieldDecimals(TRowField& field);
  void Record(const std::string& name);

  model::TReport& Report_;
  ICalcExp* Parent_ = nullptr;
  model::IRpData* Data_ = nullptr;
  model::IRpData* ReportAsData_ = nullptr;  // the report itself when it holds its data
  std::string CurrentCell_;
  std::vector<TAreaCell> AreaCells_;  // room for binding areas
  bool Recording_ = false;
  std::vector<std::string> Recorded_;
  // Nodes stay where they are: bound reads point at them.
  std::unordered_map<const model::TDataCell*, TRowField> RowFields_;
  uint64_t RowsPass_ = 0;  // the current rows pass; 0 outside one
  uint64_t RowsPasses_ = 0;
};

// A cell text made into a formula value by a type letter: '' gives the empty value; A, C, G, M
// and T a text; D a date; I an integer (0 for no number); L true for "T"/"TRUE"; N the number
// carried with the decimals (its own when decimals < 0); any other letter the error value.
void CellTextToValue(char type, const std::string& text, int decimals, TDataRec* value);

}  // namespace tw::engine
