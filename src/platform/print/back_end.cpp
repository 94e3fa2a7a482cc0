/*
 * Holds the process's one back end in a static slot and implements the folder variant, which
 * copies each job's PDF under a number counted from the files already there. Submitting and
 * listing find a printer's folder through the same confined path. Whichever way a back end is put
 * in the slot, the set-up dialog is pointed at the process printer's list.
 */
#include "platform/print/back_end.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/print/printer.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/win/dialogs/common_dialogs.h"

namespace printing {

PrintError::~PrintError() = default;
PrinterBackEnd::~PrinterBackEnd() = default;

namespace {

namespace fs = std::filesystem;

std::unique_ptr<PrinterBackEnd>& Installed() {
  static std::unique_ptr<PrinterBackEnd> backEnd;
  return backEnd;
}

// The local folder of a printer of a folder back end; nothing for a name that would leave it.
std::optional<fs::path> PrinterFolder(const std::string& folder, const std::string& printer) {
  std::optional<std::string> confined = text::ConfineName(folder, printer);
  if (!confined) return std::nullopt;
  return fs::path(text::LocalPath(*confined));
}

class FolderBackEnd : public PrinterBackEnd {
 public:
  FolderBackEnd(std::string folder, std::vector<PrinterInfo> printers)
      : folder_(std::move(folder)), printers_(std::move(printers)) {}

  std::vector<PrinterInfo> ListPrinters() override { return printers_; }

  void SubmitJob(const std::string& printer, const std::string& pdfPath, const JobTicket&) override {
    bool listed = std::any_of(printers_.begin(), printers_.end(),
                              [&](const PrinterInfo& p) { return p.name == printer; });
    // A name must be in the list and also stay inside the folder; failing either gives the same
    // error.
    std::optional<fs::path> dir = PrinterFolder(folder_, printer);
    if (!listed || !dir) throw PrintError("打印机不存在:" + printer);
    std::error_code ec;
    fs::create_directories(*dir, ec);
    // With two jobs kept, the next one is job-0003.pdf.
    size_t next = FolderJobs(folder_, printer).size() + 1;
    char name[32];
    std::snprintf(name, sizeof name, "job-%04zu.pdf", next);
    // A failure to make the folder is still in ec here and skips the copy, so both failures end in
    // the refusal below. With copy_options::none an existing file is an error, so a kept job is
    // not overwritten.
    if (!ec) fs::copy_file(pdfPath, *dir / name, fs::copy_options::none, ec);
    if (ec) throw PrintError("打印作业被拒绝:" + printer);
  }

 private:
  std::string folder_;
  std::vector<PrinterInfo> printers_;
};

}  // namespace

std::unique_ptr<PrinterBackEnd> MakeFolderBackEnd(const std::string& folder,
                                                  std::vector<PrinterInfo> printers) {
  return std::make_unique<FolderBackEnd>(folder, std::move(printers));
}

std::vector<std::string> FolderJobs(const std::string& folder, const std::string& printer) {
  std::vector<std::string> jobs;
  std::optional<fs::path> dir = PrinterFolder(folder, printer);
  std::error_code ec;
  if (!dir || !fs::is_directory(*dir, ec)) return jobs;
  for (const fs::directory_entry& e : fs::directory_iterator(*dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("job-", 0) == 0 && e.path().extension() == ".pdf") jobs.push_back(e.path().string());
  }
  // The zero padding makes text order number order up to job-9999: job-0002 comes before job-0010.
  std::sort(jobs.begin(), jobs.end());
  return jobs;
}

namespace {
// The printer set-up dialog offers the printers of the back end in use.
void OfferPrintersToDialogs() {
  win::SetPrinterListSource([] { return Printer().Printers(); });
}
}  // namespace

PrinterBackEnd& BackEnd() {
  if (!Installed()) {
    Installed() = MakeCupsBackEnd();
    OfferPrintersToDialogs();
  }
  return *Installed();
}

void SetBackEnd(std::unique_ptr<PrinterBackEnd> backEnd) {
  // Comes first, so that an open job and the list read from the old back end are gone before that
  // back end is destroyed.
  Printer().Reset();
  Installed() = std::move(backEnd);
  // Installing null empties the slot and the dialog's source; the next BackEnd() call then makes a
  // CUPS back end.
  if (Installed()) OfferPrintersToDialogs();
  else win::SetPrinterListSource(nullptr);
}

}  // namespace printing
