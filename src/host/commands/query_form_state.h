#pragma once
// The report under single-report query-by-example input: a process-wide name ('' none). Its
// cells hold conditions, so the entry commands refuse to store data from it.
#include <string>

namespace tw::host {

void SetQueryFormReport(const std::string& report);
const std::string& QueryFormReport();
// Whether the report (any case) is under query input.
bool IsUnderQueryInput(const std::string& report);

}  // namespace tw::host
