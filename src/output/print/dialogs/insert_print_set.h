#pragma once
// The settings forms of inserted printing: the printer of the inserted-printing option, and
// the option itself (zero values, background picture, colour, font rate, margins).
namespace tw::model {
struct TrpfInsertPrintOption;
}

namespace tw::output {

// Chooses the printer of the option ("打印设置"): the installed printers, the option's printer
// (else the first) selected. On OK selects that printer and stores its name; true. The option
// is left as it was otherwise.
bool ShowPrinterNameSet(model::TrpfInsertPrintOption& option);

// Edits the option; the caller's record receives the form's copy whichever button closed it
// (a printer chosen through "打印机设置" stays even after "取消").
void ShowInsertPrintSetDialog(model::TrpfInsertPrintOption& option);

}  // namespace tw::output
