#pragma once
// TReportExpMgr2: the formula manager of a variable-length report. The report's cells are the
// fields of the current row, so every operation walks the rows and runs the base operation row
// by row; a calculation also keeps the summary rows of the code hierarchy and the total row up
// to date.
#include <string>

#include "engine/calc/report_exp_mgr.h"

namespace tw::model {
class IRpData2;
class TReport2;
}  // namespace tw::model

namespace tw::engine {

class TReportExpMgr2 : public TReportExpMgr {
 public:
  // Raises an exception with an empty message for a report that is not variable-length.
  explicit TReportExpMgr2(model::TReport& report);

  model::TReport2& Planar() const;

  // Every row, then the summary rows by code and the total row.
  void CalcAll(core::IProgress* progress) override;
  // Every formula of the current row.
  void RecalcDependents(const std::string& cellName) override;
  // Default values of every row, the total row included.
  void CalcDefaultValues(core::IProgress* progress) override;
  // The current row's formula cells in calculation order; summed cells keep their sums.
  void CalcCellsByTaskSequence(core::IProgress* progress);
  // The serial (16 digits, zero-padded) of the position-th of count rows put between the rows
  // with the record numbers before and after (-1 for none), in the field the report property
  // "serialCell" names; '' without that property. The current row stays current. Raises "Too
  // many data, please extend the capacity!" for 200000 rows or more.
  std::string MakeRowSerial(int before, int after, int count, int position);

 private:
  model::IRpData2* Rows() const;
  // Every row once more, only the cells whose formula fetches data (QS).
  void RecalcQsCells(model::IRpData2& rows);
};

}  // namespace tw::engine
