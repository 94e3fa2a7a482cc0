#pragma once
// A printer that writes PDF files: listed after the installed printers, it asks where to save
// each job (the save dialog, the job's title as the proposed name) and copies the job's PDF
// there. A cancelled question drops the job. For the desktop, where a person expects to print
// to a file without a PDF printer installed.
#include <memory>

#include "platform/print/back_end.h"

namespace tw::host {

extern const char* const kPdfFilePrinter;

// The printers of inner, then the PDF file printer; jobs of the others go to inner.
std::unique_ptr<printing::PrinterBackEnd> WithPdfFilePrinter(std::unique_ptr<printing::PrinterBackEnd> inner);

}  // namespace tw::host
