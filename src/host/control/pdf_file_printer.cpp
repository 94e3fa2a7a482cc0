/*
 * Wraps a printer back end and adds one entry that saves a job's PDF to a file the person picks.
 * Listing asks the inner back end afresh and appends the entry; submitting compares the printer's
 * name, so jobs for other names pass through unchanged.
 */
#include "host/control/pdf_file_printer.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/file_funcs.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "ui/dialogs/file_dialogs.h"

namespace tw::host {

const char* const kPdfFilePrinter = "打印到PDF文件";

namespace {

class PdfFileBackEnd : public printing::PrinterBackEnd {
 public:
  explicit PdfFileBackEnd(std::unique_ptr<printing::PrinterBackEnd> inner) : inner_(std::move(inner)) {}

  std::vector<printing::PrinterInfo> ListPrinters() override {
    std::vector<printing::PrinterInfo> printers = inner_->ListPrinters();
    printing::PrinterInfo file;
    file.name = kPdfFilePrinter;
    printers.push_back(file);
    return printers;
  }

  void SubmitJob(const std::string& printer, const std::string& pdfPath, const printing::JobTicket& ticket) override {
    if (printer != kPdfFilePrinter) {
      inner_->SubmitJob(printer, pdfPath, ticket);
      return;
    }
    // The dialog opens in the person's home folder.
    const char* home = std::getenv("HOME");
    // Stays empty when the person cancels: the job then ends quietly, without an error. Without
    // HOME the dialog gets an empty start folder.
    std::string target;
    ui::PromptSaveFileName(win::GetActiveWindow(), home ? text::SystemPath(home) : std::string(), ui::MakeFileFilter("PDF 文件(*.pdf)", "*.pdf"), "pdf",
                           ticket.title.empty() ? "报表" : ticket.title, "打印到PDF文件", &target);
    if (target.empty()) return;
    // The document's local path stays as it is under the mapping.
    if (!core::CopyOneFile(pdfPath, target, false)) throw printing::PrintError("无法写入文件:" + target);
  }

 private:
  // Owned: the wrapped back end lives as long as this one.
  std::unique_ptr<printing::PrinterBackEnd> inner_;
};

}  // namespace

std::unique_ptr<printing::PrinterBackEnd> WithPdfFilePrinter(std::unique_ptr<printing::PrinterBackEnd> inner) {
  return std::make_unique<PdfFileBackEnd>(std::move(inner));
}

}  // namespace tw::host
