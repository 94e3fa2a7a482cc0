#pragma once
// TRpDbGridData: one row of a planar grid offered as report data. The grid hands it to the
// formula calculation while a row's formulas run, so that they read the values on the screen,
// typed but not yet posted, and write their results back into the row.
#include <map>
#include <string>

#include "core/interfaced_object.h"
#include "model/defs/dataset.h"

namespace tw::view {

class TRpDBGrid;

class TRpDbGridData : public core::TMyInterfacedObject, public virtual model::IRpData {
 public:
  // Uncounted: the grid owns it and outlives every reference it hands out.
  explicit TRpDbGridData(TRpDBGrid& grid) : Grid_(grid) {}

  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }

  // The grid row the values come from.
  void SetRow(int row) { Row_ = row; }
  int Row() const { return Row_; }
  // Data cell names (any case) to field indexes, from the grid's report.
  void RebuildIndex();

  // A name that is no data cell reads empty and stores nothing.
  std::string GetStringByName(std::string_view name) override;
  void SetStringByName(std::string_view name, std::string_view value) override;
  std::string GetStringByIndex(int index) override;
  // Stores into the grid row and repaints the cell.
  void SetStringByIndex(int index, std::string_view value) override;
  // Empty or no number reads 0; numbers are written with 18 significant digits.
  long double GetFloatByName(std::string_view name) override;
  void SetFloatByName(std::string_view name, double value) override;
  long double GetFloatByIndex(int index) override;
  void SetFloatByIndex(int index, double value) override;
  int GetFieldCount() override;
  void ClearValues() override;
  // The row's audit mark (false for a row without a record); setting it also stores it in the
  // row's record, the report's rows returning to the record they stood on.
  bool GetShTag() override;
  void SetShTag(bool value) override;
  // Kept in the grid row only.
  std::string GetOption() override;
  void SetOption(std::string_view value) override;
  core::Ref<model::IDataset> SetDataset(core::Ref<model::IDataset> dataset) override;

 private:
  int IndexOf(std::string_view name) const;

  TRpDBGrid& Grid_;
  std::map<std::string, int> FieldIndex_;  // upper-cased names
  int Row_ = 0;
};

}  // namespace tw::view
