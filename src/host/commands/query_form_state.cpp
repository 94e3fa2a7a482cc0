/*
 * Keeps no record of its own: the query form is whichever report of the task carries the model's
 * mark, found by scanning the proxies in order.
 */
#include "host/commands/query_form_state.h"

#include "model/query_form.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"

namespace tw::host {

namespace {

// The loaded report of the task that serves as its query form; none when there is none.
model::TReport* QueryForm(model::TTask& task) {
  for (int i = 0; i < task.GetReportProxyCount(); ++i) {
    model::TReport* report = task.GetReportProxy(i)->Report();
    if (model::IsQueryForm(report)) return report;
  }
  return nullptr;
}

}  // namespace

void SetQueryFormReport(model::TTask& task, const std::string& report) {
  // The old mark goes first because QueryForm returns the first marked report, so a second mark
  // could stay hidden behind it. An unknown name therefore still ends the previous query input.
  model::SetQueryForm(QueryForm(task), false);
  if (report.empty()) return;
  model::TReportProxy* proxy = task.FindReportProxy(report);
  model::SetQueryForm(proxy ? proxy->GetReport() : nullptr, true);
}

std::string QueryFormReport(model::TTask& task) {
  const model::TReport* form = QueryForm(task);
  return form ? form->Name : std::string();
}

bool IsUnderQueryInput(model::TTask* task, const std::string& report) {
  if (!task || report.empty()) return false;
  model::TReportProxy* proxy = task->FindReportProxy(report);
  return proxy && model::IsQueryForm(proxy->Report());
}

}  // namespace tw::host
