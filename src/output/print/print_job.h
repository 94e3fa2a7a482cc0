#pragma once
// One document on the process's printer, as every print run makes it.
#include <functional>

namespace tw::ui {
class TCanvas;
}

namespace tw::output {

// Starts the next page (the first is open from the start) and answers the printer's canvas.
using TNewPage = std::function<ui::TCanvas&()>;

// Begins the document (the printer's title as set), lets body print its pages and ends the
// document. A failure while pages print ends the document, so the pages painted before belong
// to it, and raises "打印失败，请检查打印机是否连通！"; so does a document the printer refuses.
void RunPrintJob(const std::function<void(const TNewPage& newPage)>& body);

}  // namespace tw::output
