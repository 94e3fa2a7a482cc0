/*
 * Holds a grid of preset rows together with the cells they are meant for, and saves and loads both
 * as part of the plan's option text. Execute passes a fitted copy of the grid to the row copier,
 * which appends the rows to the report. Grid columns follow the order of Cells, so changing that
 * list changes which cell each preset value lands in.
 */
#include "server/plans/fixrows_plan.h"

#include "core/key_value.h"
#include "model/api/task_interfaces.h"
#include "core/memo_grid.h"
#include "platform/vcl/string_list.h"
#include "server/plans/copy_cells.h"

namespace tw::server {

TinitplaDataPlan_FixRows::TinitplaDataPlan_FixRows()
    : PresetRows_(std::make_unique<core::TMemoGrid>()) {}

TinitplaDataPlan_FixRows::~TinitplaDataPlan_FixRows() = default;

std::string TinitplaDataPlan_FixRows::DisplayName() const { return "自定义列表初始化数据行"; }

std::string TinitplaDataPlan_FixRows::Help() const {
  return "根据您预先输入的行列数据，一般而言,预先输入的行列数据的行列数是固定的.";
}

std::string TinitplaDataPlan_FixRows::Description() const {
  if (Cells.empty() || PresetRows_->RowCount() == 0) return "没有指定导入哪些列!";
  return "添加由" + Cells.front() + "等指定的" + std::to_string(PresetRows_->RowCount()) +
         "行数据!";
}

// Cells are joined by commas and split at them again in ReadOwnKeys, so an entry must not contain
// a comma itself.
void TinitplaDataPlan_FixRows::WriteOwnKeys(std::string& text) const {
  std::string cells;
  for (const std::string& cell : Cells) cells += (cells.empty() ? "" : ",") + cell;
  core::setValue(&text, "cells", cells);
  core::setValue(&text, "datas", PresetRows_->GetText());
}

void TinitplaDataPlan_FixRows::ReadOwnKeys(const std::string& text) {
  std::string value;
  core::loadValue(text, "cells", &value);
  Cells.clear();
  core::CutStrToList(value, ",", &Cells);
  // Emptied between the two loads so that the cell list cannot be taken for grid text if "datas"
  // is absent.
  value.clear();
  core::loadValue(text, "datas", &value);
  PresetRows_->LoadFromText(value, false);
}

void TinitplaDataPlan_FixRows::FillFromPresetRows(TCopyCellsCalcFactory& /*copier*/,
                                                  core::TMemoGrid& grid) const {
  // The fitting below works on this copy, so the presets keep their own widths and are saved
  // unchanged.
  grid.Assign(*PresetRows_);
  const int width = static_cast<int>(Cells.size());
  for (int row = 0; row < grid.RowCount(); ++row) {
    // With three cells, a row of five values loses its last two and a row of two gets one blank
    // added.
    vcl::TStringList& values = grid.GetRow(row)->Fields();
    while (values.Count() > width) values.Delete(values.Count() - 1);
    while (values.Count() < width) values.Add("");
  }
}

int TinitplaDataPlan_FixRows::Execute(const std::string& period, const std::string& unitId,
                                      const std::string& unitName,
                                      const std::string& unitType) {
  // A unit type the plan does not serve adds nothing and is no error.
  if (!ServesUnitType(unitType)) return 0;
  return CopyRowsForPlan(
      *this, Cells,
      [this](TCopyCellsCalcFactory& c, core::TMemoGrid& grid) { FillFromPresetRows(c, grid); },
      period, unitId, unitName, unitType);
}

}  // namespace tw::server
