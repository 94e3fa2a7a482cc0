// Printer access over test printers: the list, choice by name with the printer of load time as
// the fallback, paper codes and a user-defined paper, scales and pages in 96-dpi pixels, the
// check for installed printers and a report's option applied to the printer.
#include "output/print/printer_access.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "model/defs/print_options.h"
#include "platform/print/back_end.h"
#include "platform/print/paper.h"
#include "platform/print/printer.h"
#include "platform/win/answers.h"
#include "support/temp_root.h"

namespace tw::output {
namespace {

using printing::TPrinterOrientation;

// Runs the printer functions against a folder back end with three made-up printers and reads the
// outcome from the one shared printer object. The current printer, its paper and its orientation
// persist from call to call, so the rows of a case table depend on their order. The printer of
// load time is remembered apart from the current one and serves as the fallback for unknown names.
// Swapping the back end therefore also needs a reset of that memory.
class PrinterAccess : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // The printer flagged true is the current one at the start, though it is not first in the
    // list.
    Install({{"Office", 300, 300, false}, {"财务室", 600, 600, true}, {"Draft", 300, 600, false}});
  }
  void TearDown() override {
    // The provider of a test may capture its local variables, so it must not outlive the test.
    win::SetAnswerProvider(nullptr);
    printing::SetBackEnd(nullptr);
    ResetPrinterAccess();
    TempRootTest::TearDown();
  }
  // A new back end is a new program start: the printer of load time is read again.
  void Install(std::vector<printing::PrinterInfo> printers) {
    printing::SetBackEnd(printing::MakeFolderBackEnd("C:\\printers", std::move(printers)));
    // Without this, the load-time name remembered from the former back end would remain the
    // fallback.
    ResetPrinterAccess();
  }
  // The reference stays in use after Install swaps the back end.
  printing::TPrinter& printer = printing::Printer();
};

TEST_F(PrinterAccess, NamesListTheCurrentPrinterFirst) {
  EXPECT_EQ(GetPrinterNames(), "财务室\r\nOffice\r\nDraft\r\n");
  SetPrinterByName("Draft");
  // Behind the current printer the others keep their installed order, and each name ends with a
  // line break.
  EXPECT_EQ(GetPrinterNames(), "Draft\r\nOffice\r\n财务室\r\n");
  Install({});
  EXPECT_EQ(GetPrinterNames(), "");
}

TEST_F(PrinterAccess, ChoosingByNameFallsBackToTheLoadTimePrinter) {
  EXPECT_EQ(LoadTimePrinter(), "财务室");
  struct Case {
    const char* name;
    bool found;
    // The printer in use after the call. An unknown or empty name returns false but still
    // switches, which is why a found name precedes each of those rows.
    const char* current;
  } cases[] = {
      {"draft", true, "Draft"},        // case does not matter
      {"Office", true, "Office"},
      {"不存在", false, "财务室"},       // the printer of load time
      {"Draft", true, "Draft"},
      {"", false, "财务室"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetPrinterByName(c.name), c.found) << c.name;
    EXPECT_EQ(GetCurrentPrinterName(), c.current) << c.name;
  }
  // Remembered at first use: a later choice does not change it.
  SetPrinterByName("Office");
  EXPECT_EQ(LoadTimePrinter(), "财务室");
}

TEST_F(PrinterAccess, PaperCodesAndAUserDefinedPaper) {
  SetPrinterByName("Office");
  int width = 0, length = 0;
  GetPaperSize(printer, width, length);
  // Sizes are in tenths of a millimetre: A4 is 210 by 297 mm.
  EXPECT_EQ(width, 2100);
  EXPECT_EQ(length, 2970);
  EXPECT_EQ(GetPaperSizeCode(printer), printing::kPaperA4);
  struct Case {
    int code;
    int width, length;  // for 256
    int expectWidth, expectLength;
  } cases[] = {
      {printing::kPaperA3, 0, 0, 2970, 4200},
      {printing::kPaperB5, 0, 0, 1820, 2570},
      {printing::kPaperLetter, 0, 0, 2159, 2794},
      {256, 2100, 2970, 2100, 2970},
      {256, 1200, 800, 1200, 800},
      {printing::kPaperA5, 0, 0, 1480, 2100},
  };
  for (const Case& c : cases) {
    // The measures of a user-defined paper are stored first; choosing code 256 then makes them the
    // current size. They are taken as given, even when the width exceeds the length.
    if (!IsStandardPaper(c.code)) SetCustomPaperSize(printer, c.width, c.length);
    SetPaperSizeCode(printer, c.code);
    GetPaperSize(printer, width, length);
    EXPECT_EQ(GetPaperSizeCode(printer), c.code);
    EXPECT_EQ(width, c.expectWidth) << c.code;
    EXPECT_EQ(length, c.expectLength) << c.code;
  }
  EXPECT_TRUE(IsStandardPaper(9));
  EXPECT_FALSE(IsStandardPaper(256));
  Install({});
  GetPaperSize(printer, width, length);
  // With no printer installed, size and code are all -1 instead of an error.
  EXPECT_EQ(width, -1);
  EXPECT_EQ(length, -1);
  EXPECT_EQ(GetPaperSizeCode(printer), -1);
}

TEST_F(PrinterAccess, ScalesAndPagesAt96DotsPerInch) {
  struct Case {
    const char* printer;
    int code;
    TPrinterOrientation orientation;
    // Printer dots per 96-dpi pixel, for each axis: 300 / 96 = 3.125 and 600 / 96 = 6.25.
    double sx, sy;
    // The page depends on paper and orientation, not on resolution: 210 mm / 25.4 * 96 = 793.7
    // gives 794. The A3 length comes to 1587.4 yet is expected as 1588, so rounding the
    // millimetres straight to the nearest pixel would not match.
    int width, height;
  } cases[] = {
      {"Office", printing::kPaperA4, TPrinterOrientation::poPortrait, 3.125, 3.125, 794, 1123},
      {"财务室", printing::kPaperA4, TPrinterOrientation::poPortrait, 6.25, 6.25, 794, 1123},
      {"财务室", printing::kPaperA4, TPrinterOrientation::poLandscape, 6.25, 6.25, 1123, 794},
      {"Draft", printing::kPaperA4, TPrinterOrientation::poPortrait, 3.125, 6.25, 794, 1123},
      {"Office", printing::kPaperA3, TPrinterOrientation::poPortrait, 3.125, 3.125, 1123, 1588},
  };
  for (const Case& c : cases) {
    SetPrinterByName(c.printer);
    SetPaperSizeCode(printer, c.code);
    printer.SetOrientation(c.orientation);
    TPrinterScale scale = GetPrinterScale();
    EXPECT_DOUBLE_EQ(scale.X, c.sx) << c.printer;
    EXPECT_DOUBLE_EQ(scale.Y, c.sy) << c.printer;
    view::TSize page = GetPageSizeAt96();
    EXPECT_EQ(page.Width, c.width) << c.printer;
    EXPECT_EQ(page.Height, c.height) << c.printer;
  }
}

TEST_F(PrinterAccess, NoPrinterWarnsAndAbortsSilently) {
  std::vector<std::string> asked;
  win::SetAnswerProvider([&](win::Question& q) {
    asked.push_back(q.text);
    return 0;
  });
  // Nothing may be asked here; the empty list checked below covers this call as well as the one
  // with false.
  CheckPrinterInstalled(true);  // printers are there
  Install({});
  CheckPrinterInstalled(false);
  EXPECT_TRUE(asked.empty());
  try {
    CheckPrinterInstalled(true);
    FAIL() << "no abort";
  } catch (const core::Exception& e) {
    // The empty message marks a silent abort: the user has already seen the warning, so there is
    // no further text to show.
    EXPECT_EQ(e.message(), "");
  }
  EXPECT_EQ(asked, std::vector<std::string>{"尚未安装打印机！"});
  model::TrpfPrintOption option;
  EXPECT_THROW(ApplyPrinterSettings(printer, option), core::Exception);
}

TEST_F(PrinterAccess, AnOptionSetsPaperAndOrientationAlsoWithoutAPrinterName) {
  struct Case {
    const char* printerName;
    int pageType, pageWidth, pageHeight;
    uint8_t orient;
    // An empty name keeps the current printer, so the third row still has the Office chosen by the
    // second. This differs from SetPrinterByName, where an empty name goes back to the load-time
    // printer, as the unknown name does here.
    const char* current;
    int width, length;
    TPrinterOrientation orientation;
  } cases[] = {
      {"", printing::kPaperA3, 0, 0, 1, "财务室", 2970, 4200, TPrinterOrientation::poLandscape},
      {"Office", 256, 2100, 2970, 0, "Office", 2100, 2970, TPrinterOrientation::poPortrait},
      {"", 256, 1000, 1500, 1, "Office", 1000, 1500, TPrinterOrientation::poLandscape},
      {"Nowhere", printing::kPaperA5, 0, 0, 0, "财务室", 1480, 2100, TPrinterOrientation::poPortrait},
  };
  for (const Case& c : cases) {
    model::TrpfPrintOption option;
    option.printerName = c.printerName;
    option.pageType = c.pageType;
    // Width and height count only for code 256; the rows with a standard paper leave them 0 and
    // get the paper's own size.
    option.pageWidth = c.pageWidth;
    option.pageHeight = c.pageHeight;
    option.orient = c.orient;
    ApplyPrinterSettings(printer, option);
    int width = 0, length = 0;
    GetPaperSize(printer, width, length);
    EXPECT_EQ(GetCurrentPrinterName(), c.current);
    EXPECT_EQ(GetPaperSizeCode(printer), c.pageType);
    // Landscape does not swap the paper size: A3 stays 2970 by 4200, and the turn shows in the
    // orientation alone.
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(printer.Orientation(), c.orientation);
  }
}

}  // namespace
}  // namespace tw::output
