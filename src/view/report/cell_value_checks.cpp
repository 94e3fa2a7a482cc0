// Type checks of typed texts: the shared value check as it takes typed values, with the
// decimals and length the editor gives.
#include "view/report/cell_value_checks.h"

#include "model/cell.h"
#include "model/value_check.h"

namespace tw::view {

bool CheckCellText(const model::TDataCell& cell, const std::string& text,
                   const TNumberLimits& limits) {
  model::TValueShape shape = model::ValueShapeOf(cell);
  shape.shownDecimals = limits.Decimals;
  shape.dropDecLen = limits.DropDecLen;
  std::string checked = text;
  return model::CheckCellValue(shape, model::TValueEntry::Typed, checked);
}

std::string CellTextMessage(const model::TDataCell& cell, const std::string& name,
                            const std::string& text, const TNumberLimits& limits) {
  const char type = cell.GetDataType();
  // Dates are taken as typed: the cell reads what it can of them.
  if ((type != 'C' && type != 'I' && type != 'N') || CheckCellText(cell, text, limits)) return {};
  return model::CellValueMessage(type, name, text);
}

}  // namespace tw::view
