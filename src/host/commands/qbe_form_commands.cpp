// Query by example on one report: a fixed report serves as the query form of a planar report;
// the conditions typed into it become the planar report's display condition.
#include <cstdlib>
#include <map>
#include <string>

#include "core/exception.h"
#include "core/key_value.h"
#include "formula/cell_ranges.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/query_form_state.h"
#include "host/commands/report_views.h"
#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

void cmdStartQbe(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  const std::string report = ParamOf(p, "rpt");
  // The form takes query input from here on: its cells keep conditions as typed.
  SetQueryFormReport(*ws.Task(), report);
  if (model::TReportProxy* proxy = ws.Task()->FindReportProxy(report))
    if (auto* form = dynamic_cast<model::TDataReport*>(proxy->GetReport())) form->ClearValues();
  if (view::TAbstractReportEditor* current = ws.GetCurrentView()) current->RefreshViews();
}

void cmdEndQbe(C& c, const std::string&) {
  model::TTask& task = *TaskWorkspace(c).Task();
  const std::string report = QueryFormReport(task);
  if (report.empty()) return;
  SetQueryFormReport(task, "");
  if (view::TAbstractReportEditor* view = ViewOfReport(c, report)) view->RefreshViews();
}

bool ReadsAsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtold(text.c_str(), &end);
  return end && *end == '\0';
}

bool IsBareLogical(const std::string& text) {
  return text::AnsiSameText(text, "true") || text::AnsiSameText(text, "false");
}

// One typed condition: the comparison of a field, or a text search in it.
struct TQbeCondition {
  bool find = false;
  std::string op, operand;  // operand as formula text
};

// The form's conditions keyed by field name in name order (a text search's key is the field
// between "@" marks). Typed operands enter the formula only as literals: text and date cells
// as quoted texts, other cells as numbers (or true/false), else quoted as well.
std::map<std::string, TQbeCondition> FormConditions(model::TReport& form) {
  std::map<std::string, TQbeCondition> conditions;
  for (int i = 0; i < form.getDataCellCount(); ++i) {
    model::TDataCell& cell = *form.getDataICell(i);
    const std::string value = cell.GetValue();
    if (value.empty()) continue;
    TQbeCondition condition;
    std::string operand;
    model::SplitConditionOperator(value, condition.op, operand);
    if (operand.empty()) continue;
    if (condition.op.empty()) condition.op = "=";
    std::string key = cell.GetDbFieldName();
    const char type = cell.GetDataType();
    if (type == 'C') {
      condition.operand = engine::QuoteFormulaText(operand);
      model::TCellInput input;
      cell.GetInput(input);
      if (input.CodeName.empty()) {
        condition.find = true;
        key = "@" + key + "@";
      }
    } else if (type == 'D') {
      condition.operand = "asdate(" + engine::QuoteFormulaText(operand) + ")";
    } else if (ReadsAsNumber(operand) || (type != 'I' && type != 'N' && IsBareLogical(operand))) {
      condition.operand = operand;
    } else {
      condition.operand = engine::QuoteFormulaText(operand);
    }
    conditions[key] = condition;
  }
  return conditions;
}

// The joins the formula language has for conditions.
std::string JoinOf(const std::string& p) {
  std::string sep = ParamOf(p, "sep");
  if (sep.empty()) sep = "&";
  if (sep != "&" && sep != "|") throw core::Exception("查询条件的连接符只能是&或|:" + sep);
  return sep;
}

void cmdCollectQbeResult(C& c, const std::string& p) {
  c.SetResult("");
  model::TTask& task = *TaskWorkspace(c).Task();
  const std::string formName = ParamOf(p, "rpt");
  if (formName.empty()) return;
  const std::string join = JoinOf(p);
  model::TReportProxy* planarProxy = task.FindReportProxy(ParamOf(p, "planar"));
  model::TReportProxy* formProxy = task.FindReportProxy(formName);
  auto* planar = planarProxy ? dynamic_cast<model::TReport2*>(planarProxy->GetReport()) : nullptr;
  if (!planar || !formProxy || !formProxy->GetReport()) return;
  std::string result;
  for (const auto& [key, condition] : FormConditions(*formProxy->GetReport())) {
    const std::string field = condition.find ? key.substr(1, key.size() - 2) : key;
    model::TDataCell* target = planar->FindCellByDbFieldName(field);
    if (!target) break;  // the conditions so far stand
    if (!result.empty()) result += " " + join + " ";
    if (condition.find)
      result += "(FIND(" + condition.operand + "," + target->GetName() + ")>=0)";
    else
      result += "(" + target->GetName() + condition.op + condition.operand + ")";
  }
  c.SetResult(result);
}

// A nested command's "EXCEPTION " answer stops the caller with that message.
std::string RunChecked(C& c, const std::string& command) {
  std::string result = RunNested(c, command);
  if (result.rfind("EXCEPTION ", 0) == 0) throw core::Exception(result.substr(10));
  return result;
}

void cmdExeQbe(C& c, const std::string& p) {
  const std::string planar = ParamOf(p, "planar");
  const std::string source = ParamOf(p, "qbesrc");
  if (planar.empty() || source.empty()) return;
  std::string params;
  core::SetParam(&params, "rpt", source);
  core::SetParam(&params, "sep", JoinOf(p));
  core::SetParam(&params, "planar", planar);
  const std::string condition = RunChecked(c, "CollectQbeResult " + params);
  RunChecked(c, "endqbe");
  c.SetResult(RunNested(c, "SetPlanarDisPlayCondition " + planar + "=" + condition));
}

}  // namespace

void AddQbeFormCommands(TCommandTable& table) {
  table.Add<C>("StartQbe", cmdStartQbe);
  table.Add<C>("EndQbe", cmdEndQbe);
  table.Add<C>("CollectQbeResult", cmdCollectQbeResult);
  table.Add<C>("ExeQbe", cmdExeQbe);
}

}  // namespace tw::host
