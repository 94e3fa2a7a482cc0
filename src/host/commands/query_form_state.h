#pragma once
// The report under single-report query-by-example input: its report is marked as the query form
// of its task. Its cells hold conditions, so the entry commands refuse to store data from it.
// Every control has its own task, so a query left open in one control touches no other.
#include <string>

namespace tw::model {
class TTask;
}

namespace tw::host {

// Marks the report (any case) as the task's query form; '' ends the query input.
void SetQueryFormReport(model::TTask& task, const std::string& report);
// The name of the task's query form; '' when none.
std::string QueryFormReport(model::TTask& task);
// Whether the report (any case) is the task's query form; false without a task.
bool IsUnderQueryInput(model::TTask* task, const std::string& report);

}  // namespace tw::host
