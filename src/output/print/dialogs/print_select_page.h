#pragma once
// The page selection form of one print run ("打印"): printer, copies, collation and the pages
// (all, the current page, or a range). The preview, inserted printing and the host's print
// command ask it before they print.
#include <string>

namespace tw::output {

struct TPrintSelectInfo;

// Runs the form with the printer chosen (the first one when that is not installed) and the
// caller's current page (from 1), which "当前页" prints. On OK fills selection and answers true;
// otherwise leaves it alone. A range that is left empty is refused with "请填写页码范围!"; the
// full-width comma "，" and "." in a range read as ",".
bool ShowPrintSelectPage(const std::string& printerName, int currentPage, TPrintSelectInfo& selection);

}  // namespace tw::output
