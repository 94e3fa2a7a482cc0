#pragma once
// The process's printer: the printer list of the back end, the current printer and its device
// mode (paper, orientation, resolution), and print jobs. A job's pages are drawn on a printer DC
// (platform/win/print_dc.h) into a temporary PDF that EndDoc hands to the back end as one job;
// the temporary file is deleted whatever happens. UI thread only.
#include <string>
#include <vector>

#include "platform/print/back_end.h"
#include "platform/win/heap_room.h"
#include "platform/win/print_dc.h"

namespace printing {

enum class TPrinterOrientation { poPortrait, poLandscape };

// The settings of the current printer. Sizes in tenths of a millimetre, portrait.
struct TDeviceMode {
  int paperSize = 9;  // A4
  int paperWidth = 2100;
  int paperLength = 2970;
  TPrinterOrientation orientation = TPrinterOrientation::poPortrait;
};

class TPrinter {
 public:
  TPrinter() = default;
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The printer names, read from the process's back end on first use and by Refresh.
  const std::vector<std::string>& Printers();
  // Reads the list again; the current printer stays when it is still listed, else the default.
  void Refresh();
  // Forgets the list, the choice and the settings (a new back end); an open job is dropped.
  void Reset();

  // Position of the current printer in Printers(); -1 when there is none. Setting -1 chooses
  // the default printer (the first one when the back end marks none); another index outside
  // the list raises PrintError. A change of printer resets the device mode to A4 portrait.
  int PrinterIndex();
  void SetPrinterIndex(int index);
  std::string PrinterName();  // '' when there is none

  const TDeviceMode& DeviceMode();
  // A standard paper code; unknown codes and 256 without a size leave the paper as it is.
  void SetPaperSizeCode(int code);
  // Paper 256 of the given size; sizes below 1 leave the paper as it is.
  void SetCustomPaperSize(int width, int length);
  TPrinterOrientation Orientation();
  // Raises PrintError while a job is printing.
  void SetOrientation(TPrinterOrientation orientation);

  // Dots per inch of the current printer (300 when there is none).
  int DpiX();
  int DpiY();
  // The page in dots, orientation applied.
  int PageWidth();
  int PageHeight();
  // The printer's DC: the job's while printing, otherwise one that answers the device
  // capabilities of the current settings. Valid until the settings or the job change.
  win::HDC Handle();

  std::string Title;  // GBK; the next job's name

  // Opens a job on the current printer and starts its first page. Raises PrintError when there
  // is no printer, a job is open or the temporary document cannot be made.
  void BeginDoc();
  // Finishes the page and starts the next; raises PrintError outside a job.
  void NewPage();
  // Finishes the document and submits it; the temporary file is removed. Raises PrintError
  // outside a job and when the back end refuses the job.
  void EndDoc();
  // Drops the job: nothing is submitted.
  void Abort();
  bool Printing() const { return job_ != nullptr; }
  int PageNumber() const { return pageNumber_; }  // 1-based page of the open job, 0 outside

 private:
  void Load();
  int DefaultIndex() const;
  win::PRINTERPAGE Page();
  void DropInfoDc();

  bool loaded_ = false;
  std::vector<PrinterInfo> infos_;
  std::vector<std::string> names_;
  int index_ = -1;
  TDeviceMode mode_;
  win::HDC infoDc_ = nullptr;
  win::HDC job_ = nullptr;
  std::string jobFile_;
  std::string jobPrinter_;
  std::string jobMedia_;
  int pageNumber_ = 0;
  // The buffers a document makes and frees at every page (the compression state of its open
  // streams, some 300 KB each) land in this room, opened with the first document and kept
  // across the documents that follow, so that each page and each document does not take them
  // from the system and give them back again.
  win::HeapRoom pageBuffers_;
};

// The process-wide printer.
TPrinter& Printer();

}  // namespace printing
