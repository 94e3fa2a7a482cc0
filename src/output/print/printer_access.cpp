/*
 * Brings a printer into the state a print needs: which printer, which paper and which orientation,
 * and converts its dots into 96-dpi pixels. The name of the printer first seen is the one state
 * kept here; choosing a printer by name falls back on it. ApplyPrinterSettings runs the steps in
 * order, from the installed check to the orientation. The name is applied to the process's
 * printer, while paper and orientation go to the printer passed in.
 */
#include "output/print/printer_access.h"

#include <cmath>
#include <optional>

#include "core/exception.h"
#include "model/defs/print_options.h"
#include "platform/print/paper.h"
#include "platform/print/printer.h"
#include "platform/text/gbk.h"
#include "platform/win/dc.h"
#include "platform/win/constants.h"
#include "ui/dialogs/message_boxes.h"

namespace tw::output {
namespace {

// An unset value means the name was not read yet; an empty string means it was read and there was
// none to be had.
std::optional<std::string>& Remembered() {
  static std::optional<std::string> name;
  return name;
}

// Position in the installed list, or -1, which SetPrinterByName takes as not found.
int IndexOf(const std::string& name) {
  const std::vector<std::string>& names = printing::Printer().Printers();
  for (size_t i = 0; i < names.size(); ++i)
    if (text::AnsiSameText(names[i], name)) return static_cast<int>(i);
  return -1;
}

bool HasPrinter(printing::TPrinter& printer) { return printer.PrinterIndex() >= 0; }

}  // namespace

const std::string& LoadTimePrinter() {
  if (!Remembered()) {
    try {
      Remembered() = printing::Printer().PrinterName();
    } catch (const std::exception&) {
      // A failed read is kept as the empty name, so later calls do not ask again until
      // ResetPrinterAccess.
      Remembered() = std::string();
    }
  }
  return *Remembered();
}

void ResetPrinterAccess() { Remembered().reset(); }

std::string GetPrinterNames() {
  std::string lines;
  try {
    printing::TPrinter& printer = printing::Printer();
    const int current = printer.PrinterIndex();
    const std::vector<std::string>& names = printer.Printers();
    // A negative index means no current printer; the loop below then leaves no name out.
    if (current >= 0) lines += names[current] + "\r\n";
    for (size_t i = 0; i < names.size(); ++i)
      if (static_cast<int>(i) != current) lines += names[i] + "\r\n";
  } catch (const std::exception&) {
    // The lines read so far stand.
  }
  return lines;
}

bool SetPrinterByName(const std::string& name) {
  // Must come before the index changes, or the printer chosen here would be remembered as the one
  // of load time.
  LoadTimePrinter();
  try {
    printing::TPrinter& printer = printing::Printer();
    int index = IndexOf(name);
    const bool found = index >= 0;
    // With printers A and B, B remembered and X asked for, index becomes 1 and the answer is
    // false. If B is gone too, index is -1.
    if (!found) index = LoadTimePrinter().empty() ? -1 : IndexOf(LoadTimePrinter());
    if (index != printer.PrinterIndex()) printer.SetPrinterIndex(index);
    return found;
  } catch (const std::exception&) {
    throw core::Exception("不支持打印机:" + name);
  }
}

std::string GetCurrentPrinterName() { return printing::Printer().PrinterName(); }

void GetPaperSize(printing::TPrinter& printer, int& width, int& length) {
  width = length = -1;
  if (!HasPrinter(printer)) return;
  width = printer.DeviceMode().paperWidth;
  length = printer.DeviceMode().paperLength;
}

int GetPaperSizeCode(printing::TPrinter& printer) {
  return HasPrinter(printer) ? printer.DeviceMode().paperSize : -1;
}

void SetPaperSizeCode(printing::TPrinter& printer, int code) { printer.SetPaperSizeCode(code); }

void SetCustomPaperSize(printing::TPrinter& printer, int width, int length) {
  printer.SetCustomPaperSize(width, length);
}

bool IsStandardPaper(int code) { return code != printing::kPaperCustom; }

TPrinterScale GetPrinterScale() {
  win::HDC dc = printing::Printer().Handle();
  // A 600-dpi printer gives 600 / 96 = 6.25 dots for one pixel.
  return TPrinterScale{win::GetDeviceCaps(dc, win::LOGPIXELSX) / 96.0,
                       win::GetDeviceCaps(dc, win::LOGPIXELSY) / 96.0};
}

view::TSize GetPageSizeAt96() {
  const TPrinterScale s = GetPrinterScale();
  printing::TPrinter& printer = printing::Printer();
  // At 600 dpi a page 4960 dots wide is 4960 / 6.25 = 793.6, rounded to 794 pixels.
  return view::TSize{static_cast<int>(std::lround(printer.PageWidth() / s.X)),
                     static_cast<int>(std::lround(printer.PageHeight() / s.Y))};
}

void CheckPrinterInstalled(bool ask) {
  // Without ask a missing printer passes silently, so the caller has to cope with it.
  if (!printing::Printer().Printers().empty() || !ask) return;
  ui::ShowWarning("尚未安装打印机！");
  throw core::Exception("");
}

void ApplyPrinterSettings(printing::TPrinter& printer, const model::TrpfPrintOption& option) {
  CheckPrinterInstalled(true);
  // The name only chooses the printer; the paper is the option's whatever the name says.
  if (!option.printerName.empty()) SetPrinterByName(option.printerName);
  // The measures are set for user-defined paper only, but the code below is set in both cases.
  if (!IsStandardPaper(option.pageType)) SetCustomPaperSize(printer, option.pageWidth, option.pageHeight);
  SetPaperSizeCode(printer, option.pageType);
  try {
    // Only 1 means landscape; any other value prints upright.
    printer.SetOrientation(option.orient == 1 ? printing::TPrinterOrientation::poLandscape
                                              : printing::TPrinterOrientation::poPortrait);
  } catch (const std::exception&) {
    // A driver that refuses the orientation keeps its own.
  }
}

}  // namespace tw::output
