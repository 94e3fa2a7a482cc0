#include "host/commands/query_form_state.h"

#include "platform/text/gbk.h"

namespace tw::host {

namespace {
std::string& FormReport() {
  static std::string report;
  return report;
}
}  // namespace

void SetQueryFormReport(const std::string& report) { FormReport() = report; }
const std::string& QueryFormReport() { return FormReport(); }

bool IsUnderQueryInput(const std::string& report) {
  return !report.empty() && text::AnsiSameText(report, FormReport());
}

}  // namespace tw::host
