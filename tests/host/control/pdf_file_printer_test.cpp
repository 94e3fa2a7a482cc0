// The PDF file printer: listed after the installed printers, its jobs go into the file the save
// dialog names (nothing when the dialog is cancelled); the other printers' jobs go on as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/control/pdf_file_printer.h"
#include "platform/print/printer.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "platform/win/win.h"
#include "support/pdf_tools.h"
#include "support/temp_root.h"

namespace tw::testing {
namespace {

namespace fs = std::filesystem;

class PdfFilePrinterTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    printing::SetBackEnd(host::WithPdfFilePrinter(printing::MakeFolderBackEnd(kFolder, {{"办公室", 300, 300, true}})));
  }
  void TearDown() override {
    win::SetAnswerProvider(nullptr);
    printing::SetBackEnd(nullptr);
    TempRootTest::TearDown();
  }
  // One page with the text on the printer of that name; the save dialog answers with the
  // file (a local path), or is cancelled when it is empty.
  void PrintOn(const std::string& printerName, const std::string& text, const std::string& file) {
    win::SetAnswerProvider([&, file](win::Question& q) {
      if (q.kind != "SaveFile") return 0;
      asked_ = q.input;
      if (file.empty()) return win::IDCANCEL;
      q.input = text::SystemPath(file);
      return win::IDOK;
    });
    printing::TPrinter& printer = printing::Printer();
    const auto& names = printer.Printers();
    printer.SetPrinterIndex(static_cast<int>(std::find(names.begin(), names.end(), printerName) - names.begin()));
    printer.Title = "资产负债表";
    printer.BeginDoc();
    win::HFONT font = win::CreateFont(-60, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "宋体");
    win::HGDIOBJ old = win::SelectObject(printer.Handle(), font);
    win::TextOut(printer.Handle(), 300, 300, text.c_str(), static_cast<int>(text.size()));
    win::SelectObject(printer.Handle(), old);
    printer.EndDoc();
    win::DeleteObject(font);
  }
  static constexpr const char* kFolder = "C:\\printers";
  std::string asked_;
};

TEST_F(PdfFilePrinterTest, JobsGoIntoTheChosenFile) {
  EXPECT_EQ(printing::Printer().Printers(), (std::vector<std::string>{"办公室", host::kPdfFilePrinter}));
  EXPECT_EQ(printing::Printer().PrinterName(), "办公室");

  const std::string file = root() + "/out/" + text::GbkToUtf8("报表") + ".pdf";  // a local path
  fs::create_directories(root() + "/out");
  PrintOn(host::kPdfFilePrinter, "货币资金 150000.00", file);
  EXPECT_EQ(asked_, "资产负债表");  // the job's title is the proposed name
  ASSERT_EQ(PdfPageCount(file), 1);
  EXPECT_NE(PdfText(file).find(text::GbkToUtf8("货币资金 150000.00")), std::string::npos);
  EXPECT_TRUE(printing::FolderJobs(kFolder, "办公室").empty());

  // Cancelled: no file and no job elsewhere; the office printer still prints.
  PrintOn(host::kPdfFilePrinter, "不要", "");
  PrintOn("办公室", "办公室", "");
  EXPECT_EQ(printing::FolderJobs(kFolder, "办公室").size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(root() + "/out"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tw::testing
