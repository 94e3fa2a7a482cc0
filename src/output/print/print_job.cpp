#include "output/print/print_job.h"

#include <exception>

#include "core/exception.h"
#include "platform/print/printer.h"
#include "ui/canvas.h"

namespace tw::output {

namespace {

const char* const kPrintFailed = "打印失败，请检查打印机是否连通！";

}  // namespace

void RunPrintJob(const std::function<void(const TNewPage& newPage)>& body) {
  printing::TPrinter& printer = printing::Printer();
  printer.BeginDoc();
  ui::TCanvas canvas;
  bool first = true;
  const TNewPage newPage = [&]() -> ui::TCanvas& {
    canvas.SetHandle(nullptr);
    if (!first) printer.NewPage();
    first = false;
    canvas.SetHandle(printer.Handle());
    return canvas;
  };
  try {
    body(newPage);
    canvas.SetHandle(nullptr);
  } catch (const std::exception&) {
    canvas.SetHandle(nullptr);
    try {
      printer.EndDoc();
    } catch (const std::exception&) {
      // The first failure is the one reported.
    }
    throw core::Exception(kPrintFailed);
  }
  try {
    printer.EndDoc();
  } catch (const std::exception&) {
    throw core::Exception(kPrintFailed);
  }
}

}  // namespace tw::output
