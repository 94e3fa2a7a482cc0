#pragma once
// The entry routines the host's print commands call: one report printed with its own print
// option, or into its pre-printed form.
#include <string>

#include "core/ref.h"

namespace tw::model {
class IReport;
struct TRpBkPicInfo;
}  // namespace tw::model

namespace tw::output {

struct TPrintSelectInfo;

// Prints the report with its print option on the selection's printer, pages, copies and
// collation; its no-print rows and columns are hidden for the time of the print (shown again
// also after an exception). A finished job fires "onPaintReport.onAfterPrint" once. Raises
// "访问打印机失败！\r\n..." when the printer cannot be set up and "打印失败，请检查打印机是否连通！"
// when pages fail.
void PrintReportWithOptions(const core::Ref<model::IReport>& report, bool printPageNumber,
                            const TPrintSelectInfo& selection);

// Prints the report into its pre-printed form: its inserted-printing options, the background
// picture (resourceFolder + its file name) giving the paper and the resolution.
void InsertPrintReport(const core::Ref<model::IReport>& report, const TPrintSelectInfo& selection,
                       const model::TRpBkPicInfo& background, const std::string& resourceFolder);

}  // namespace tw::output
