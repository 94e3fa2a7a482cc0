// The process's printer over a folder back end: the list, the choice, the device mode, page
// sizes at the printer's resolution and jobs kept as PDF files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/print/back_end.h"
#include "platform/print/paper.h"
#include "platform/print/printer.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "support/pdf_tools.h"
#include "support/temp_root.h"

namespace tw::testing {
namespace {

using printing::TPrinterOrientation;

// Gives each test a temporary root and a back end with three printers, and drops that back end
// again afterwards. Tests name printers by their index in this list.
class PrinterTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // An entry holds a name, the horizontal and vertical resolution and the default flag. The
    // tests rely on this order: index 1 is the default and the one 600 dpi printer.
    printing::SetBackEnd(printing::MakeFolderBackEnd(kFolder, {{"办公室", 300, 300, false},
                                                         {"财务", 600, 600, true},
                                                         {"Draft", 300, 300, false}}));
  }
  void TearDown() override {
    // The back end is state of the whole process, so it is removed here or the next user of the
    // printer would still see this list.
    printing::SetBackEnd(nullptr);
    TempRootTest::TearDown();
  }
  static constexpr const char* kFolder = "C:\\printers";
  // Bound when the fixture is constructed, which is before SetUp installs the back end, so
  // Printer() must work with none set.
  printing::TPrinter& printer = printing::Printer();
};

TEST_F(PrinterTest, ListsPrintersAndChoosesTheDefaultFirst) {
  EXPECT_EQ(printer.Printers(), (std::vector<std::string>{"办公室", "财务", "Draft"}));
  EXPECT_EQ(printer.PrinterIndex(), 1);
  EXPECT_EQ(printer.PrinterName(), "财务");
  printer.SetPrinterIndex(2);
  EXPECT_EQ(printer.PrinterName(), "Draft");
  // As an argument, -1 selects the default printer, here index 1, and not "no printer".
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.PrinterName(), "财务");
  // With three printers the last index is 2. The failed call must leave the choice as it was.
  EXPECT_THROW(printer.SetPrinterIndex(3), printing::PrintError);
  EXPECT_EQ(printer.PrinterName(), "财务");
}

TEST_F(PrinterTest, NoPrinterListedMeansNoneIsCurrent) {
  // Swaps the fixture's back end for an empty one. With nothing to fall back on, the index reads
  // -1 and a job cannot begin.
  printing::SetBackEnd(printing::MakeFolderBackEnd(kFolder, {}));
  EXPECT_TRUE(printing::Printer().Printers().empty());
  EXPECT_EQ(printing::Printer().PrinterIndex(), -1);
  EXPECT_EQ(printing::Printer().PrinterName(), "");
  EXPECT_THROW(printing::Printer().BeginDoc(), printing::PrintError);
}

// Dots are millimetres / 25.4 * dpi, rounded to nearest: A4 at 300 dpi is 210 / 25.4 * 300 = 2480
// wide. Custom sizes are in tenths of a millimetre, and landscape swaps the sides: 1000 by 500 at
// 600 dpi gives 2362 by 1181 upright, so 1181 by 2362 here.
TEST_F(PrinterTest, PaperCodesAndSizesGiveThePageInDots) {
  struct Case {
    int printer;
    int code;  // 256: the custom size below
    int width, length;
    TPrinterOrientation orientation;
    int pageWidth, pageHeight;
  } cases[] = {
      {0, printing::kPaperA4, 0, 0, TPrinterOrientation::poPortrait, 2480, 3508},
      {0, printing::kPaperA4, 0, 0, TPrinterOrientation::poLandscape, 3508, 2480},
      {1, printing::kPaperA4, 0, 0, TPrinterOrientation::poPortrait, 4961, 7016},
      {0, printing::kPaperA3, 0, 0, TPrinterOrientation::poPortrait, 3508, 4961},
      {0, printing::kPaperLetter, 0, 0, TPrinterOrientation::poPortrait, 2550, 3300},
      {0, printing::kPaperCustom, 2100, 2970, TPrinterOrientation::poPortrait, 2480, 3508},
      {1, printing::kPaperCustom, 1000, 500, TPrinterOrientation::poLandscape, 1181, 2362},
  };
  for (const Case& c : cases) {
    // The printer is chosen before paper and orientation because changing it resets both, as the
    // checks after the loop show.
    printer.SetPrinterIndex(c.printer);
    if (c.code == printing::kPaperCustom) printer.SetCustomPaperSize(c.width, c.length);
    else printer.SetPaperSizeCode(c.code);
    printer.SetOrientation(c.orientation);
    EXPECT_EQ(printer.DeviceMode().paperSize, c.code);
    EXPECT_EQ(printer.PageWidth(), c.pageWidth) << c.code;
    EXPECT_EQ(printer.PageHeight(), c.pageHeight) << c.code;
    EXPECT_EQ(win::GetDeviceCaps(printer.Handle(), win::HORZRES), c.pageWidth);
    EXPECT_EQ(win::GetDeviceCaps(printer.Handle(), win::LOGPIXELSY), c.printer == 1 ? 600 : 300);
  }
  // Unknown codes and empty custom sizes leave the paper alone; a new printer starts on A4.
  printer.SetPaperSizeCode(printing::kPaperA5);
  // A5 was set first because A4 is the starting paper: a call that fell back to the default would
  // show up as A4.
  printer.SetPaperSizeCode(77);
  printer.SetCustomPaperSize(0, 100);
  EXPECT_EQ(printer.DeviceMode().paperSize, printing::kPaperA5);
  printer.SetPrinterIndex(2);
  EXPECT_EQ(printer.DeviceMode().paperSize, printing::kPaperA4);
  EXPECT_EQ(printer.Orientation(), TPrinterOrientation::poPortrait);
  EXPECT_EQ(printing::MediaName(printing::kPaperA4, 0, 0), "iso_a4_210x297mm");
  EXPECT_EQ(printing::MediaName(printing::kPaperCustom, 2100, 2970), "Custom.210x297mm");
}

TEST_F(PrinterTest, AJobBecomesOnePdfInThePrintersFolder) {
  printer.SetPrinterIndex(0);
  printer.SetOrientation(TPrinterOrientation::poLandscape);
  printer.Title = "汇总表";
  printer.BeginDoc();
  // Both refused calls must leave the open job intact, since the pages below are drawn into it.
  EXPECT_THROW(printer.BeginDoc(), printing::PrintError);
  EXPECT_THROW(printer.SetOrientation(TPrinterOrientation::poPortrait), printing::PrintError);
  win::HFONT font = win::CreateFont(-60, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "宋体");
  for (int page = 1; page <= 2; ++page) {
    // BeginDoc has already opened page 1, so NewPage is needed from the second page on.
    if (page > 1) printer.NewPage();
    EXPECT_EQ(printer.PageNumber(), page);
    win::HGDIOBJ old = win::SelectObject(printer.Handle(), font);
    const std::string text = "页" + std::to_string(page) + " 汇总表";
    win::TextOut(printer.Handle(), 200, 200, text.c_str(), static_cast<int>(text.size()));
    // The old font goes back before the page ends, so the font is not selected in the device
    // context when it is deleted.
    win::SelectObject(printer.Handle(), old);
  }
  printer.EndDoc();
  win::DeleteObject(font);
  EXPECT_FALSE(printer.Printing());

  std::vector<std::string> jobs = printing::FolderJobs(kFolder, "办公室");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(PdfPageCount(jobs[0]), 2);
  // PDF sizes are in points, 72 to the inch: landscape A4 is 297 / 25.4 * 72 = 841.9 wide.
  PdfPageSize size = PdfPageSizeOf(jobs[0], 2);
  EXPECT_NEAR(size.width, 841.9, 0.5);
  EXPECT_NEAR(size.height, 595.3, 0.5);
  EXPECT_NE(PdfText(jobs[0], 2).find(text::GbkToUtf8("页2 汇总表")), std::string::npos);
  // The temporary document is gone.
  std::error_code ec;
  // With the error code overload, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(text::LocalPath(text::TempFolder()), ec))
    EXPECT_EQ(e.path().extension(), "") << e.path();
  EXPECT_THROW(printer.NewPage(), printing::PrintError);
  EXPECT_THROW(printer.EndDoc(), printing::PrintError);
}

TEST_F(PrinterTest, ARefusedJobRaisesAndLeavesNoTemporaryFile) {
  // A file where the printer's folder should be: the back end cannot keep the job.
  std::filesystem::create_directories(text::LocalPath(kFolder));
  std::ofstream(text::LocalPath(std::string(kFolder) + "\\Draft")) << "x";
  printer.SetPrinterIndex(2);
  // The job still starts; the blocked folder is noticed when EndDoc hands the finished document
  // over.
  printer.BeginDoc();
  EXPECT_THROW(printer.EndDoc(), printing::PrintError);
  EXPECT_FALSE(printer.Printing());
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(text::LocalPath(text::TempFolder()), ec))
    EXPECT_NE(e.path().extension(), ".pdf") << e.path();
  // An aborted job submits nothing.
  printer.SetPrinterIndex(0);
  // Starting here also shows that the refused job left the printer ready for another.
  printer.BeginDoc();
  printer.Abort();
  EXPECT_TRUE(printing::FolderJobs(kFolder, "办公室").empty());
}

}  // namespace
}  // namespace tw::testing
