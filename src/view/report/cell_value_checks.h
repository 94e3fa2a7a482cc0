#pragma once
// The checks of a typed text against a data cell's type: while typing (CheckCellText) and when
// the edit ends (CellTextMessage, which gives the refusal message). Types other than C, D, I
// and N accept any text.
#include <string>

namespace tw::model {
class TDataCell;
}

namespace tw::view {

struct TNumberLimits {
  int Decimals = 0;      // decimals the task shows for the cell
  bool DropDecLen = false;  // "swphExcept" in rounding-balance mode: the length less the decimals
};

bool CheckCellText(const model::TDataCell& cell, const std::string& text,
                   const TNumberLimits& limits);
// '' when CheckCellText accepts; else the message naming the cell and the value. Dates are not
// checked here.
std::string CellTextMessage(const model::TDataCell& cell, const std::string& name,
                            const std::string& text, const TNumberLimits& limits);

}  // namespace tw::view
