#pragma once
// The measurement units a task shows its amounts in: a code group (option "unitcodename") whose
// codes are units, column 0 the unit's display name, column 1 its decimals and column 2 the
// suffix of its data set name; "unitcodevalue" is the base unit.
#include <string>
#include <vector>

namespace tw::core {
class TStringMap;
}

namespace tw::model {

class TCode;
class TCodeDictionary;
class TDataCell;
class TReport;

class TMeasurementUnits {
 public:
  // codes may be none (a task without a code dictionary has no units).
  TMeasurementUnits(const core::TStringMap& options, TCodeDictionary* codes)
      : Options_(options), Codes_(codes) {}

  // The unit group exists and a base unit is set.
  bool HasUnitCode() const;
  // Column -1: the code itself; else that text column of the code's row ('' without units).
  std::string GetUnitCodeColumn(const std::string& code, int column) const;
  // '' for no code, "main" for the base unit, else "LG_" + column 2 (with units).
  std::string UnitCodeToDatasetName(const std::string& code) const;
  // With units: '' or "main" (any case) give the base unit, an "LG_" name the first unit (in
  // group order) of that data set name (any case); column -1 the code, else that column. ''
  // for other names and without units.
  std::string DatasetNameToUnitCode(const std::string& name, int column) const;
  // Every unit of the group in its order, joined by "," ('' without units).
  std::string CodeList() const;
  // The head text of a unit ("adjustheadstr=单  位:" + its name); '' without units.
  std::string AdjustText(const std::string& unitCode) const;
  // Every report with a unit head cell shows the unit; nothing without units.
  void ApplyToReports(const std::vector<TReport*>& reports, const std::string& unitCode) const;
  // Decimals of amounts: the unit's column 1 (defaultDec when empty or no number); without
  // units the balance decimals when balanceDecimals >= 0, else defaultDec.
  int DefaultDecimals(const std::string& unitCode, int balanceDecimals, int defaultDec) const;
  // Decimals a cell shows. reportAdjusts: the report takes part in unit adjustment; unitCode:
  // the unit in use (the balance unit while balancing); balanceDecimals: -1 outside the
  // rounding balance.
  int CellDecimals(const TDataCell& cell, bool reportAdjusts, const std::string& unitCode,
                   int balanceDecimals) const;

 private:
  TCode* Group() const;
  std::string BaseUnit() const;

  const core::TStringMap& Options_;
  TCodeDictionary* Codes_;
};

}  // namespace tw::model
