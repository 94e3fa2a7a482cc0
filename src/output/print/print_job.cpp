/*
 * Wraps one printer document around a body that asks for its pages through a callback. The first
 * request begins the document and later ones start a new page; the document is ended once the body
 * returns or fails.
 */
#include "output/print/print_job.h"

#include <exception>

#include "core/exception.h"
#include "platform/print/printer.h"
#include "ui/canvas.h"

namespace tw::output {

namespace {

const char* const kPrintFailed = "打印失败，请检查打印机是否连通！";

}  // namespace

void RunPrintJob(const std::function<void(const TNewPage& newPage)>& body, const TPrintFailure& failure) {
  printing::TPrinter& printer = printing::Printer();
  const auto message = [&failure](const std::exception& e) { return failure ? failure(e) : std::string(kPrintFailed); };
  ui::TCanvas canvas;
  bool started = false;
  const TNewPage newPage = [&]() -> ui::TCanvas& {
    // The canvas holds no printer handle while the page or document changes, and takes the current
    // one afterwards.
    canvas.SetHandle(nullptr);
    if (started) {
      printer.NewPage();
    } else {
      printer.BeginDoc();
      // Set only after BeginDoc has returned, so a document the printer refused is not ended
      // below.
      started = true;
    }
    canvas.SetHandle(printer.Handle());
    return canvas;
  };
  try {
    body(newPage);
    canvas.SetHandle(nullptr);
  } catch (const std::exception& e) {
    canvas.SetHandle(nullptr);
    if (started) {
      try {
        printer.EndDoc();
      } catch (const std::exception&) {
        // The first failure is the one reported.
      }
    }
    throw core::Exception(message(e));
  }
  if (!started) return;
  try {
    printer.EndDoc();
  } catch (const std::exception& e) {
    throw core::Exception(message(e));
  }
}

}  // namespace tw::output
