#pragma once
// The magnitude-adjustment form: a formula picked from the history or typed ("self()" stands
// for each selected cell), and the same form asking for one value.
#include <string>

namespace tw::output {

inline constexpr const char* kAdjustCellTemplate = "TFRMADJUSTCELLDATA";
inline constexpr int kAdjustLabel = 1001;
inline constexpr int kAdjustFormula = 1002;  // the combo box
inline constexpr int kAdjustHelp = 1003;
inline constexpr int kAdjustValue = 1004;  // the edit of value mode
// The most formulas the history keeps.
inline constexpr int kAdjustHistoryMax = 20;

// history: formulas one per line, most recent first (empty: the built-in suggestions). On OK
// formula is the chosen one and history comes back with it on top; otherwise formula is empty
// and history unchanged.
void ShowAdjustCellDataDialog(std::string& history, std::string& formula);
// True and the typed text on OK.
bool InputCellValueDialog(std::string& value);

}  // namespace tw::output
