#include "host/commands/query_form_state.h"

#include "model/cell.h"
#include "platform/text/gbk.h"

namespace tw::host {

// The model keeps the name: its calculation and the views' input checks read it too.
void SetQueryFormReport(const std::string& report) { model::QbeReportName = report; }
const std::string& QueryFormReport() { return model::QbeReportName; }

bool IsUnderQueryInput(const std::string& report) {
  return !report.empty() && text::AnsiSameText(report, model::QbeReportName);
}

}  // namespace tw::host
