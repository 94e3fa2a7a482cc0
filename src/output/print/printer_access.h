#pragma once
// Printer access of printing: the printer chosen by name with the printer of load time as the
// fallback, its paper and orientation, its scale against 96-dpi pixels and the page in those
// pixels, the check that a printer is installed, and a report's print option applied to it.
#include <string>

#include "ui/draw/draw_types.h"

namespace printing {
class TPrinter;
}
namespace tw::model {
struct TrpfPrintOption;
}

namespace tw::output {

// The installed printer names as CR LF ended lines, the current printer first and the others
// in list order.
std::string GetPrinterNames();
// Chooses the printer of that name (case-insensitive); a name not installed chooses the printer
// of load time, or the default printer. True when the name itself was found. A failure raises
// core::Exception("不支持打印机:" + name).
bool SetPrinterByName(const std::string& name);
std::string GetCurrentPrinterName();  // '' when there is none

// Paper of the printer's device mode, tenths of a millimetre; (-1, -1) and -1 without a printer.
void GetPaperSize(printing::TPrinter& printer, int& width, int& length);
int GetPaperSizeCode(printing::TPrinter& printer);
void SetPaperSizeCode(printing::TPrinter& printer, int code);
// The user-defined paper (code 256) of that width and length.
void SetCustomPaperSize(printing::TPrinter& printer, int width, int length);
bool IsStandardPaper(int code);

// Printer dots per inch / 96 along each axis.
struct TPrinterScale {
  double X = 1;
  double Y = 1;
};
TPrinterScale GetPrinterScale();
// The printer's page in 96-dpi pixels.
view::TSize GetPageSizeAt96();

// Without printers and with ask: the warning "尚未安装打印机！" and a core::Exception with an
// empty message (a silent abort).
void CheckPrinterInstalled(bool ask);

// The option's printer (when named), paper (standard or user-defined) and orientation; an
// orientation the printer refuses is ignored.
void ApplyPrinterSettings(printing::TPrinter& printer, const model::TrpfPrintOption& option);

// The printer that was current when printing was first used; ResetPrinterAccess forgets it so
// that the next use remembers the current one again (a new back end, tests).
const std::string& LoadTimePrinter();
void ResetPrinterAccess();

}  // namespace tw::output
