#pragma once
// One document on the process's printer, as every print run makes it.
#include <exception>
#include <functional>
#include <string>

namespace tw::ui {
class TCanvas;
}

namespace tw::output {

// Starts the next page (the first is open from the start) and answers the printer's canvas.
using TNewPage = std::function<ui::TCanvas&()>;

// Lets body print its pages as one document (the printer's title as set). The document begins
// with its first page, so a body that prints none makes no document and none ends with an empty
// sheet. A failure while pages print ends the document, so the pages painted before belong to
// it, and raises core::Exception(failure(error)) ("打印失败，请检查打印机是否连通！" by default); so
// does a document the printer refuses.
using TPrintFailure = std::function<std::string(const std::exception& error)>;
void RunPrintJob(const std::function<void(const TNewPage& newPage)>& body, const TPrintFailure& failure = nullptr);

}  // namespace tw::output
