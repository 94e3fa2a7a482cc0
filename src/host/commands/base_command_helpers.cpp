/*
 * Turns name lists into clean names and decides whether a command may write a data cell. The check
 * resolves the report and cell first, then asks the workspace about the report and the task about
 * the cell.
 */
#include "host/commands/base_command_helpers.h"

#include "core/key_value.h"
#include "model/cell.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/task/task.h"

namespace tw::host {

// "A1, ,B2," gives A1 and B2; empty or blank text gives an empty list.
std::vector<std::string> NameList(const std::string& text) {
  std::vector<std::string> parts, names;
  core::SplitToArray(&parts, text, ",");
  for (const std::string& part : parts) {
    std::string name = model::TrimText(part);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

bool CommandMayWriteCell(view::TRpWorkSpace& ws, const std::string& report, const std::string& cell,
                         bool evenHidden) {
  model::TTask* task = ws.Task();
  model::TReport* found = task ? task->FindReport(report) : nullptr;
  if (!found || !found->FindDataCell(cell)) return false;
  std::string reason;
  // The refusal reason is dropped, so callers learn only yes or no.
  return ws.CanEditReport(found->Name, true, reason) && task->CanWriteCell(*found, cell, evenHidden);
}

}  // namespace tw::host
