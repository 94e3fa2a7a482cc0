#pragma once
// Where printers come from and where finished jobs go: CUPS for real use, and a folder whose
// named printers keep each job's PDF (CI, machines without a scheduler, tests). One back end
// serves the process; CUPS unless another is installed.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace printing {

// A failure of the printer layer; the message is GBK.
class PrintError : public std::runtime_error {
 public:
  explicit PrintError(const std::string& message) : std::runtime_error(message) {}
  ~PrintError() override;
};

// One installed printer. Names are GBK.
struct PrinterInfo {
  std::string name;
  int dpiX = 300;
  int dpiY = 300;
  bool isDefault = false;
};

// What a job carries besides its PDF.
struct JobTicket {
  std::string title;  // GBK
  std::string media;  // the paper as a media name ("iso_a4_210x297mm", "Custom.210x297mm")
};

class PrinterBackEnd {
 public:
  virtual ~PrinterBackEnd();
  // The installed printers in the back end's order. An unreachable scheduler lists none.
  virtual std::vector<PrinterInfo> ListPrinters() = 0;
  // Hands the PDF file (a local path) over as one job of the printer; raises PrintError with
  // the back end's reason when the job is refused. The file stays where it is.
  virtual void SubmitJob(const std::string& printer, const std::string& pdfPath,
                         const JobTicket& ticket) = 0;
};

// CUPS: server "" is the client's default scheduler; "host:port" or a socket path name another.
std::unique_ptr<PrinterBackEnd> MakeCupsBackEnd(const std::string& server = "");

// A folder (system path, GBK) holding one sub-folder per printer; each job is copied there as
// "job-0001.pdf", "job-0002.pdf", ... A job whose printer folder cannot be made or written is
// refused.
std::unique_ptr<PrinterBackEnd> MakeFolderBackEnd(const std::string& folder,
                                                  std::vector<PrinterInfo> printers);
// The job files kept for a printer of a folder back end, oldest first (local paths).
std::vector<std::string> FolderJobs(const std::string& folder, const std::string& printer);

// The process's back end (CUPS on first use). Installing one resets the process's printer.
PrinterBackEnd& BackEnd();
void SetBackEnd(std::unique_ptr<PrinterBackEnd> backEnd);

}  // namespace printing
