#pragma once
// A task's "onPaintReport" event script whose page count handler sets the count to 3 and then
// runs the given ending (a raise, or nothing); the declarations go before the handler.
#include <string>

namespace tw::testing {

inline std::string PageCountScript(const std::string& ending, const std::string& declarations = "") {
  return declarations + "procedure onCalcPrintPageCount(rpt: TReport; var pagecount: integer);\r\n"
         "begin\r\n  pagecount := 3;\r\n  " +
         ending + "\r\nend;\r\nbegin end.\r\n";
}

}  // namespace tw::testing
