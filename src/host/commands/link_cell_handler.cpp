/*
 * Answers a click on a link cell by sending the page a command word and the expanded target. The
 * installed hook picks the word from the link's kind and has the target expanded against the open
 * task and the clicked cell. Expansion collects the macro values once, then walks the target:
 * plain text gets them as they are, expression blocks get them quoted and are calculated in the
 * cell's report.
 */
#include "host/commands/link_cell_handler.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/ref.h"
#include "formula/cell_ranges.h"
#include "host/commander/plugin_commander.h"
#include "model/api/task_interfaces.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using Macros = std::vector<std::pair<std::string, std::string>>;

Macros LinkMacros(TRpPlugInCommander& c, model::TTask& task, model::TContextCell& cell, const std::string& report) {
  // "-1" stands for the record when the report has no proxy or no dataset.
  std::string record = "-1";
  if (model::TReportProxy* entry = task.FindReportProxy(report); entry && entry->Dataset())
    record = std::to_string(entry->Dataset()->GetRecNo());
  return {{"@bbq", task.CurrentBbq},
          {"@bbh", task.CurrentBbh.id},
          {"@btype", task.CurrentBbh.type_},
          {"@rpt", report},
          {"@taskid", task.GetTaskId()},
          {"@cl", cell.GetName()},
          {"@bk", record},
          {"@dataset", c.Workspace() ? c.Workspace()->DataSetName() : std::string()}};
}

// One pass over the text: each macro name (any case) gives its value, quoted when asked.
std::string ReplaceMacros(const std::string& text, const Macros& macros, bool quote) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // A name matches wherever its letters stand, with no check for a word end: "@clx" gives the
    // value of "@cl" followed by "x".
    const auto found = text[i] != '@' ? macros.end() : std::find_if(macros.begin(), macros.end(), [&](const auto& m) {
      return text::AnsiSameText(std::string_view(text).substr(i, m.first.size()), m.first);
    });
    if (found == macros.end()) {
      out += text[i++];
      continue;
    }
    out += quote ? engine::QuoteFormulaText(found->second) : found->second;
    i += found->first.size();
  }
  return out;
}

// The value of an expression in the report; '' when it cannot be had.
std::string Evaluate(model::TTask& task, const std::string& report, const std::string& expression) {
  try {
    core::Ref<model::IReport> r = task.GetITask(false)->getReportByName(report);
    if (!r) return {};
    const std::string compiled = r->ZzToHz(expression);
    // A blank formula gives '' without being calculated. A failure is caught here, so it empties
    // only its own block and the rest of the target still expands.
    return model::TrimText(compiled).empty() ? std::string() : r->calcHzExp(compiled);
  } catch (const std::exception&) {
    return {};
  }
}

// The kind is compared with case; any unlisted kind opens a window.
const char* PageCommandOf(const std::string& kind) {
  if (kind == "urldialog") return "opendialog";
  if (kind == "javascript" || kind == "js") return "calljs";
  return "openwin";
}

}  // namespace

std::string ExpandLinkTarget(TRpPlugInCommander& c, model::TContextCell& cell, const std::string& target) {
  model::TTask& task = c.RequireTask();
  model::TReport* drawn = cell.DrawReport();
  const std::string report = drawn ? drawn->GetName() : std::string();
  const Macros macros = LinkMacros(c, task, cell, report);
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t open = target.find("<%=", pos);
    // With no "<%=" left, close is npos too, so one test ends the loop both then and for an
    // unclosed block, whose macros are still replaced, unquoted.
    const size_t close = open == std::string::npos ? open : target.find("%>", open + 3);
    if (close == std::string::npos) return out + ReplaceMacros(target.substr(pos), macros, false);
    out += ReplaceMacros(target.substr(pos, open - pos), macros, false);
    out += Evaluate(task, report, ReplaceMacros(target.substr(open + 3, close - open - 3), macros, true));
    // In "x<%=@cl%>y" open is 1 and close 7: the expression is the 3 characters from 4, and the
    // walk goes on at 9, the "y".
    pos = close + 2;
  }
}

void InstallLinkCellHandler(TRpPlugInCommander& c) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws) return;
  // The hook keeps a reference to the commander, which must outlive it.
  ws->Hooks.OnUrlCell = [&c](model::TContextCell* cell, const std::string& kind, const std::string& target) {
    // Tested at each click, since the expansion requires a task and the hook may outlast the one
    // open at installation.
    if (!cell || !c.PageCommand || !c.Task()) return;
    c.PageCommand(std::string(PageCommandOf(kind)) + " " + ExpandLinkTarget(c, *cell, target));
  };
}

}  // namespace tw::host
