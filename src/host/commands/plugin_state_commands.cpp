// The control's state and facts about its objects as name=value lines for the page: GetStates
// (the workspace, the focused view and the task) and GetObjInfo (a cell, a report, the task,
// the server).
#include <string>

#include "core/number_text.h"
#include "core/string_map.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/prop_text.h"
#include "model/report/init_data_plan_set.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/measurement_units.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

// Gives the spelling used for every yes/no answer in this file's name=value lines.
const char* Bool(bool on) { return on ? "true" : "false"; }

// One view of the task book shows a report that holds rounding-balanced data.
bool AnyShownReportBalanced(view::TRpTaskBook& book) {
  // Looks at every view of the book, not just the current one, and stops at the first match; views
  // without an editor or a report are passed over.
  for (int i = 0; i < book.GetViewCount(); ++i)
    if (view::TAbstractReportEditor* shown = book.GetView(i); shown && shown->Report() && shown->Report()->BalanceFlag)
      return true;
  return false;
}

// The data set the balanced data go to: the balance unit's, "SWPH" without one.
std::string BalanceDatasetName(model::TTask& task) {
  std::string name = task.Units().UnitCodeToDatasetName(task.BalanceUnitCode);
  return name.empty() ? "SWPH" : name;
}

// Indexed by the tab set's caption mode, so the order has to follow the mode numbers 0, 1 and 2.
const char* kCaptionModes[] = {"", "alias", "caption"};

// Expects a workspace, but the task, the current view, its report and the report entry may each be
// null; their states then become "false" or empty, or are left out where noted. The whole map is
// filled even when the page asks for one name.
void FillStates(C& c, view::TRpWorkSpace& ws, core::TStringMap& states) {
  const std::string focus = c.FocusText();
  // The focus text is split at its first blank: "cell A1" gives the object "cell" and the value
  // "A1". Without a blank, find answers npos, so substr takes the whole text as the object and the
  // value is empty.
  const size_t blank = focus.find(' ');
  const std::string focusObject = focus.substr(0, blank);
  states.setValue("focusobj", focusObject);
  states.setValue("focusobjvalue", blank == std::string::npos ? std::string() : model::TrimText(focus.substr(blank + 1)));
  view::TAbstractReportEditor* current = ws.GetCurrentView();
  model::TReport* report = current ? current->Report() : nullptr;
  model::TReportProxy* entry = ws.GetCurrentReportProxy();
  states.setValue("curreport", report ? report->GetName() : std::string());
  // Left out for a missing or non-planar report, so a page asking for this name then gets an empty
  // text and not "false".
  if (entry && entry->IsPlanar()) states.setValue("iswritable", Bool(entry->CanWrite()));
  states.setValue("readonly", Bool(ws.ReadOnly()));
  states.setValue("rowcolheader", Bool(ws.IsRowColHeaderShown()));
  view::TRpTaskBook& book = ws.GetTaskBook();
  const bool balanced = AnyShownReportBalanced(book);
  states.setValue("swph", Bool(balanced));
  model::TTask* task = ws.Task();
  states.setValue("hasunit", Bool(task && task->Units().HasUnitCode()));
  states.setValue("bbhunit", ws.MeasurementUnit());
  states.setValue("curunit", task ? task->UnitCodeInUse : std::string());
  states.setValue("unitcodename", task ? task->UnitCodeName : std::string());
  // Taken from the commander's focused view, whereas "curreport" and "viewrate" come from the
  // workspace's current view.
  model::TReport* focused = c.FocusedView() ? c.FocusedView()->Report() : nullptr;
  states.setValue("hasinitdataplan", Bool(focused && focused->InitPlanSet && focused->InitPlanSet->SectionCount() > 0));
  // The form's existence is tested first, so the docked and shown questions are put only when
  // there is a form.
  states.setValue("isauditformdock", Bool(ws.HasAuditForm() && ws.IsAuditFormDocked()));
  states.setValue("isauditformvisible", Bool(ws.HasAuditForm() && ws.IsAuditFormShown()));
  // Present only while "swph" is true and a task is open.
  if (balanced && task) states.setValue("swphdataset", BalanceDatasetName(*task));
  states.setValue("closeexps", Bool(task && task->OptionReader().IsExpClosed()));
  states.setValue("statusbar", Bool(ws.IsStatusBarVisible()));
  states.setValue("viewcolfirst", Bool(book.CellMove()));
  states.setValue("notshowzero", Bool(book.HideZero()));
  states.setValue("showcellhint", Bool(ws.StatusBar().ViewCellNote));
  states.setValue("fixheadcell", Bool(task && task->OptionReader().GetFixHeadCell()));
  states.setValue("qbe", Bool(ws.QueryMode()));
  states.setValue("reporttabset", Bool(ws.IsTabsetVisible()));
  view::TRpTabset& tabs = ws.GetTabset();
  const int mode = tabs.CaptionMode();
  // The range check keeps an unexpected mode from reading past the three names; it answers empty,
  // the same as mode 0.
  states.setValue("reporttabsetstyle", mode >= 0 && mode <= 2 ? kCaptionModes[mode] : "");
  states.setValue("viewrate", current ? current->ZoomText() : std::string());
  states.setValue("auditinfopanel", Bool(ws.IsInfoPanelVisible()));
  states.setValue("taskid", task ? task->GetTaskId() : std::string());
  states.setValue("bbq", task ? task->CurrentBbq : std::string());
  states.setValue("userid", task ? task->CurrentBbh.id : std::string());
  states.setValue("username", task ? task->CurrentBbh.name : std::string());
  states.setValue("btype", task ? task->CurrentBbh.type_ : std::string());
  // Needs a ready planar row, no selection of cells and the focus on a cell; the last is read from
  // the object part split off above.
  states.setValue("focusplanardatarow", Bool(c.PlanarRowReady() && !c.CellsSelected() && focusObject == "cell"));
  states.setValue("displayrpts", tabs.NameFilter());
  states.setValue("displayrpttypes", tabs.TypeFilter());
  states.setValue("currpftype", entry ? entry->GetRptType() : std::string());
  states.setValue("HighLightAuditErrorSwitch", Bool(c.IsCheckedByName("highlightauditerrorswitch", "")));
  // A pending unit state alone is not enough: the workspace must also report changed data.
  states.setValue("shtagchanged", Bool(ws.HasPendingUnitState() && ws.DataChanged()));
  states.setValue("initdone", Bool(c.InitDone()));
}

// Without a focused view nothing is answered, "initdone" included: the page learns the state
// once a report shows.
void cmdGetStates(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->GetFocusedView()) return;
  // Answers the same text as the map's "initdone" entry would, without filling all the other
  // states first.
  if (p == "initdone") {
    c.SetResult(Bool(c.InitDone()));
    return;
  }
  core::TStringMap states("\r\n", "=");
  FillStates(c, *ws, states);
  // An empty parameter returns all the lines; a name returns just its value, without "name=", and
  // an unknown name gives an empty text.
  c.SetResult(p.empty() ? states.tostring() : states.getValueDef(p, ""));
}

// "0" data cell, "1" plain text or bias cell, "2" picture, "3" line, "4" any other kind.
const char* CellTypeDigit(model::TCell& cell) {
  // The class is tested before the type text, so a data cell is "0" whatever its GetCellType would
  // say.
  if (dynamic_cast<model::TDataCell*>(&cell)) return "0";
  const std::string kind = cell.GetCellType();
  if (kind.empty() || kind == "bias") return "1";
  if (kind == "image") return "2";
  if (kind == "line") return "3";
  return "4";
}

// False when the object does not exist (the answer stays empty).
bool FillObjectInfo(C& c, model::TTask& task, const std::string& type, const std::string& name,
                    core::TStringMap& info) {
  // Searches only the report currently shown. An empty name, no report, or no placed cell of that
  // name counts as a missing object.
  if (type == "cell") {
    model::TReportProxy* entry = c.Workspace() ? c.Workspace()->GetCurrentReportProxy() : nullptr;
    model::TReport* report = entry ? entry->GetReport() : nullptr;
    if (name.empty() || !report) return false;
    model::TContextCell* placed = report->GetDraw().getContextCellByName(name);
    model::TCell* cell = placed ? placed->GetCell() : nullptr;
    if (!cell) return false;
    info.setValue("celltype", CellTypeDigit(*cell));
    info.setValue("detailname", cell->GetDetailName());
    // Other kinds of cell stop at "celltype" and "detailname", so asking one of them for
    // "datalen", for example, gives an empty text.
    if (auto* data = dynamic_cast<model::TDataCell*>(cell)) {
      // Builds a one-character string from the type code, where std::to_string would give a
      // number.
      info.setValue("datatype", std::string(1, data->GetDataType()));
      info.setValue("datalen", std::to_string(data->GetDataLen()));
      info.setValue("datadec", std::to_string(data->GetDecLen()));
      info.setValue("dbfieldname", data->GetDbFieldName());
      info.setValue("fdbfieldname", data->GetPropValue("DBFieldName"));
    }
  } else if (type == "report") {
    // Looked up in the whole task, so unlike a cell's report this one need not be showing.
    model::TReportProxy* entry = task.FindReportProxy(name);
    if (!entry) return false;
    info.setValue("type", entry->GetRptType());
    info.setValue("alias", entry->Alias);
    info.setValue("caption", entry->Caption);
  } else if (type == "task") {
    info.setValue("taskid", task.GetTaskId());
    info.setValue("bbqtype", std::to_string(task.BbqType));
    info.setValue("taskcaption", task.Caption);
    std::string names;
    // The comma goes before each name but the first: entries A, B and C give "A,B,C", and a task
    // without entries gives an empty text.
    for (int i = 0; i < task.GetEntryCount(); ++i) names += (i ? "," : "") + task.GetEntry(i)->RptName;
    info.setValue("allreports", names);
  } else if (type == "server") {
    info.setValue("version", core::FloatToPlainText(15, c.ServerVersion));
    info.setValue("isnewserver", Bool(c.ServerVersion >= 5));
  }
  // An unknown object type also ends here with nothing filled in, so it counts as found and is
  // answered from an empty map.
  return true;
}

// Needs an open task even for "server", whose facts don't come from it. Without a task, or when
// the object is missing, SetResult is not called at all.
void cmdGetObjInfo(C& c, const std::string& p) {
  model::TTask* task = c.Task();
  if (!task) return;
  core::TStringMap info("\r\n", "=");
  if (!FillObjectInfo(c, *task, ParamOf(p, "objtype"), ParamOf(p, "objname"), info)) return;
  const std::string property = ParamOf(p, "ppt");
  // "ppt" picks one value, as in objtype=task with ppt=taskid, which answers the bare id; without
  // it all lines are returned.
  c.SetResult(property.empty() ? info.tostring() : info.getValueDef(property, ""));
}

}  // namespace

// Both commands only read and answer; the page picks what it wants through the parameter text, so
// a new state or fact needs an entry in the fill functions and no new name here.
void AddPlugInStateCommands(TCommandTable& table) {
  table.Add<C>("GetStates", cmdGetStates);
  table.Add<C>("GetObjInfo", cmdGetObjInfo);
}

}  // namespace tw::host
