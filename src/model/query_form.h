#pragma once
// Query forms: reports whose cells take query-by-example conditions as typed (no cutting, no
// formatting, nothing calculated). The control that starts a query marks its own report, so a
// query left open in one control never touches another control's reports.
namespace tw::model {

class ICellReport;

void SetQueryForm(const ICellReport* report, bool on);
bool IsQueryForm(const ICellReport* report);
// Values are stored and shown as typed: the workspace takes query input, or the report is a
// query form.
bool InQueryInput(const ICellReport* report);

}  // namespace tw::model
