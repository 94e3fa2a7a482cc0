/*
 * Caches the back end's printer list and keeps the current choice and paper settings beside it;
 * the page size in dots is computed from both whenever it is needed. A job runs from BeginDoc
 * through any number of NewPage calls to EndDoc or Abort, drawing into a temporary PDF. EndDoc
 * submits that file under the printer and media noted at the start. Changing a setting drops the
 * information DC, and Handle makes another on demand.
 */
#include "platform/print/printer.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/print/paper.h"
#include "platform/text/win_path.h"
#include "platform/win/dc.h"
#include "platform/win/print_dc.h"

namespace printing {

namespace {

// Room for the compression state of a document's open streams and what else a page frees
// beside them.
constexpr size_t kPageBufferRoom = size_t{4} << 20;

}  // namespace

TPrinter::~TPrinter() {
  Abort();
  DropInfoDc();
}

void TPrinter::Load() {
  if (loaded_) return;
  // An empty list counts as loaded too, so the back end is not asked again until Refresh or Reset
  // clears the flag.
  loaded_ = true;
  infos_ = BackEnd().ListPrinters();
  names_.clear();
  for (const PrinterInfo& p : infos_) names_.push_back(p.name);
}

const std::vector<std::string>& TPrinter::Printers() {
  Load();
  return names_;
}

void TPrinter::Refresh() {
  // Remembers the name, because positions can shift: a printer at 1 may be at 0 in the new list.
  std::string current = loaded_ && index_ >= 0 && index_ < static_cast<int>(names_.size()) ? names_[index_] : "";
  loaded_ = false;
  Load();
  int found = -1;
  for (size_t i = 0; i < names_.size(); ++i)
    if (!current.empty() && names_[i] == current) found = static_cast<int>(i);
  if (found < 0) mode_ = TDeviceMode{};
  // An index_ of -1 means no choice is stored; PrinterIndex then answers with the default printer.
  index_ = found;
  DropInfoDc();
}

void TPrinter::Reset() {
  Abort();
  DropInfoDc();
  pageBuffers_.Close();
  loaded_ = false;
  infos_.clear();
  names_.clear();
  index_ = -1;
  mode_ = TDeviceMode{};
}

int TPrinter::DefaultIndex() const {
  for (size_t i = 0; i < infos_.size(); ++i)
    if (infos_[i].isDefault) return static_cast<int>(i);
  return infos_.empty() ? -1 : 0;
}

int TPrinter::PrinterIndex() {
  Load();
  return index_ >= 0 ? index_ : DefaultIndex();
}

void TPrinter::SetPrinterIndex(int index) {
  Load();
  if (index < -1 || index >= static_cast<int>(names_.size()))
    throw PrintError("Printer index out of range");
  if (Printing()) throw PrintError("Printing in progress");
  int resolved = index == -1 ? DefaultIndex() : index;
  // Compares with the effective printer, not index_, so explicitly choosing the printer already
  // used by default keeps the paper settings. It must run before index_ changes.
  if (resolved != PrinterIndex()) mode_ = TDeviceMode{};
  index_ = resolved;
  DropInfoDc();
}

std::string TPrinter::PrinterName() {
  int i = PrinterIndex();
  return i >= 0 ? names_[i] : "";
}

const TDeviceMode& TPrinter::DeviceMode() { return mode_; }

void TPrinter::SetPaperSizeCode(int code) {
  if (const PaperKind* p = FindPaper(code)) {
    mode_.paperSize = code;
    mode_.paperWidth = p->width;
    mode_.paperLength = p->length;
  } else if (code == kPaperCustom && mode_.paperWidth > 0 && mode_.paperLength > 0) {
    // Keeps the dimensions at hand: code 256 after A3 means a custom paper of 2970 by 4200.
    mode_.paperSize = kPaperCustom;
  }
  DropInfoDc();
}

void TPrinter::SetCustomPaperSize(int width, int length) {
  if (width < 1 || length < 1) return;
  mode_.paperSize = kPaperCustom;
  mode_.paperWidth = width;
  mode_.paperLength = length;
  DropInfoDc();
}

TPrinterOrientation TPrinter::Orientation() { return mode_.orientation; }

void TPrinter::SetOrientation(TPrinterOrientation orientation) {
  if (Printing()) throw PrintError("Printing in progress");
  mode_.orientation = orientation;
  DropInfoDc();
}

int TPrinter::DpiX() {
  int i = PrinterIndex();
  return i >= 0 ? infos_[i].dpiX : 300;
}

int TPrinter::DpiY() {
  int i = PrinterIndex();
  return i >= 0 ? infos_[i].dpiY : 300;
}

win::PRINTERPAGE TPrinter::Page() {
  win::PRINTERPAGE page;
  page.dpiX = DpiX();
  page.dpiY = DpiY();
  int w = mode_.paperWidth, l = mode_.paperLength;
  // Swapped before scaling, so that dpiX still applies to the horizontal side.
  if (mode_.orientation == TPrinterOrientation::poLandscape) std::swap(w, l);
  // An inch is 254 tenths of a millimetre: A4 at 300 dpi is 2100 * 300 / 254, rounded to 2480
  // dots, by 3508.
  page.widthDots = static_cast<int>(std::lround(w * page.dpiX / 254.0));
  page.heightDots = static_cast<int>(std::lround(l * page.dpiY / 254.0));
  return page;
}

int TPrinter::PageWidth() { return Page().widthDots; }
int TPrinter::PageHeight() { return Page().heightDots; }

win::HDC TPrinter::Handle() {
  if (job_) return job_;
  if (!infoDc_) infoDc_ = win::CreatePrinterDC(Page());
  return infoDc_;
}

void TPrinter::DropInfoDc() {
  if (infoDc_) win::DeleteDC(infoDc_);
  infoDc_ = nullptr;
}

void TPrinter::BeginDoc() {
  if (Printing()) throw PrintError("Printing in progress");
  if (PrinterIndex() < 0) throw PrintError("There is no default printer currently selected");
  std::string pattern = text::LocalPath(text::TempFolder()) + "/print-XXXXXX.pdf";
  // Replaces the X's in place and creates the file; 4 is the length of the ".pdf" suffix.
  int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) throw PrintError("Cannot create the print document");
  close(fd);
  pageBuffers_.Open(kPageBufferRoom);
  win::HDC dc = win::CreatePrinterDC(Page());
  win::DOCINFO info;
  info.lpszDocName = Title.c_str();
  info.lpszOutput = pattern.c_str();
  // The members are set only after all three steps succeed, so a failure here leaves no job open
  // and no file behind.
  if (!dc || win::StartDoc(dc, &info) <= 0 || win::StartPage(dc) <= 0) {
    if (dc) win::DeleteDC(dc);
    std::remove(pattern.c_str());
    throw PrintError("Cannot create the print document");
  }
  job_ = dc;
  jobFile_ = pattern;
  // Printer and media are fixed now, so later paper changes do not alter the job's ticket. Title,
  // in contrast, is read again in EndDoc.
  jobPrinter_ = PrinterName();
  jobMedia_ = MediaName(mode_.paperSize, mode_.paperWidth, mode_.paperLength);
  pageNumber_ = 1;
}

void TPrinter::NewPage() {
  if (!Printing()) throw PrintError("Printer is not currently printing");
  // A failure leaves the job open; the caller still has to end it with Abort or EndDoc.
  if (win::EndPage(job_) <= 0 || win::StartPage(job_) <= 0) throw PrintError("Cannot write the print document");
  ++pageNumber_;
}

void TPrinter::EndDoc() {
  if (!Printing()) throw PrintError("Printer is not currently printing");
  win::HDC dc = job_;
  std::string file = jobFile_;
  // Cleared before anything below can throw, so a refused job still leaves the printer ready for
  // another BeginDoc.
  job_ = nullptr;
  pageNumber_ = 0;
  int done = win::EndDoc(dc);
  win::DeleteDC(dc);
  try {
    if (done <= 0) throw PrintError("Cannot write the print document");
    JobTicket ticket;
    ticket.title = Title;
    ticket.media = jobMedia_;
    BackEnd().SubmitJob(jobPrinter_, file, ticket);
  } catch (...) {
    // Removes the file for any exception, including those a back end raises itself, then passes it
    // on.
    std::remove(file.c_str());
    throw;
  }
  std::remove(file.c_str());
}

void TPrinter::Abort() {
  // Doing nothing outside a job lets the destructor and Reset call this unconditionally.
  if (!Printing()) return;
  win::AbortDoc(job_);
  win::DeleteDC(job_);
  std::remove(jobFile_.c_str());
  job_ = nullptr;
  pageNumber_ = 0;
}

TPrinter& Printer() {
  // Never destroyed: at process exit the window system's device contexts may already be gone,
  // and the printer's would be freed twice.
  static TPrinter& printer = *new TPrinter;
  return printer;
}

}  // namespace printing
