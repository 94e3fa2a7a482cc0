#pragma once
// A report shown in another measurement unit: whether its cells take part (the report's setting
// "NeedAdjust", TReport::NeedAdjust, and the cell setting "IsUnitAdjust"), the head cell that
// names its unit, and switching that head's text and the decimals its figures show.
#include <string>

namespace tw::model {

class TCell;
class TReport;

// The cell's "IsUnitAdjust" item: only "true" exactly counts, an absent item counts as true.
bool CellHasUnitAdjust(const TCell& cell);
// The cell named by the setting "AdjustDatahead"; without it the first header that is a fixed
// caption naming a unit in yuan, jiao or fen ("单位:元"); none otherwise.
TCell* FindUnitHeadCell(TReport& report);
bool HasUnitHeadCell(TReport& report);
// The caption of the unit head cell when it is a fixed caption; '' otherwise.
std::string GetUnitHeadText(TReport& report);
// The factor of the unit the head caption names (not the text shown instead); 1 without one.
long double GetUnitScale(TReport& report);
// Parameter text: "adjustheadstr" is shown in the unit head cell ('' shows its caption again);
// "dec" becomes the decimals override (-1 when absent or not a number; an empty value keeps
// the override as it is).
void SetUnitAdjust(TReport& report, const std::string& params);

}  // namespace tw::model
