// Query by example over the whole workspace (command QBE): the task's data is set aside in a
// temporary data package, the report views take conditions (their flags saved), the typed
// conditions are collected or set, and at the end the flags and the data come back.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "core/work_folders.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/qbe_mode.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/abstract_report_editor.h"
#include "view/report/cell_editor_factory.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

// What QBE start saved, per workspace: "workspace.readonly", "datafile" and four flags per
// report ("<report>.readOnly", ".closeExp", ".dontAutoAudit", ".checkInputCode").
core::TStringMap& SavedState(view::TRpWorkSpace& ws) {
  static std::map<const view::TRpWorkSpace*, std::unique_ptr<core::TStringMap>> states;
  std::unique_ptr<core::TStringMap>& state = states[&ws];
  if (!state) state = std::make_unique<core::TStringMap>("\r\n", "=");
  return *state;
}

// A data report of the task with its view in the task book.
struct TQbeView {
  std::string name;
  view::TAbstractReportEditor* view;
  model::TReportProxy* proxy;
  model::TReport* report;
  view::TReportEditor2* planar() const { return dynamic_cast<view::TReportEditor2*>(view); }
};

std::vector<TQbeView> DataViews(view::TRpWorkSpace& ws) {
  std::vector<TQbeView> out;
  view::TRpTaskBook& book = ws.GetTaskBook();
  for (int i = 0; i < book.GetViewCount(); ++i) {
    model::TReportProxy* proxy = ws.Task()->FindReportProxy(book.GetViewName(i));
    if (!proxy || !proxy->IsDataReport() || !proxy->GetReport() || !book.GetView(i)) continue;
    out.push_back({proxy->RptName, book.GetView(i), proxy, proxy->GetReport()});
  }
  return out;
}

std::string CellKey(const TQbeView& v, const std::string& cell) { return v.name + "->" + cell; }

// The fixed report's non-empty values as pairs "REPORT->CELL=value" in name order.
std::string FixedPairs(const TQbeView& v) {
  std::map<std::string, std::string> values;
  for (int i = 0; i < v.report->getDataCellCount(); ++i) {
    model::TDataCell& cell = *v.report->getDataICell(i);
    if (!cell.GetValue().empty()) values[CellKey(v, cell.GetName())] = cell.GetValue();
  }
  std::string text;
  for (const auto& [name, value] : values) core::setValue(&text, name, value, ";", "=");
  return text;
}

// The planar report's rows up to the first total row, one line of pairs each.
std::string PlanarLines(const TQbeView& v) {
  model::IRpData2* rows = v.proxy->GetPlanarData();
  if (!rows) return {};
  std::string text;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (rows->GetStringByName("ISHJ") == "1") break;
    std::string line;
    for (int i = 0; i < v.report->getDataCellCount(); ++i) {
      model::TDataCell& cell = *v.report->getDataICell(i);
      const std::string value = rows->GetStringByName(cell.GetDbFieldName());
      if (value.find_first_not_of(' ') == std::string::npos) continue;
      core::setValue(&line, CellKey(v, cell.GetName()), value, ";", "=");
    }
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

std::string Collected(const TQbeView& v) { return v.proxy->IsPlanar() ? PlanarLines(v) : FixedPairs(v); }

void Empty(const TQbeView& v) {
  if (v.proxy->IsPlanar()) {
    if (model::IRpData2* rows = v.proxy->GetPlanarData())
      for (rows->First(); !rows->Eof();) rows->Delete();
  } else if (auto* data = dynamic_cast<model::TDataReport*>(v.report)) {
    data->ClearValues();
  }
}

void RefreshView(const TQbeView& v) {
  if (view::TReportEditor2* planar = v.planar()) planar->Grid().RefreshRows();
  v.view->RefreshViews();
}

// ---- start and end

std::string RunNestedChecked(C& c, const std::string& command, const std::string& failure) {
  const std::string result = RunNested(c, command);
  if (result.rfind("EXCEPTION ", 0) == 0) throw core::Exception(failure + result.substr(10));
  return result;
}

// The current unit's data into a temporary package; raises (nothing changed) when it cannot be
// written, because the reports are emptied next.
std::string SetDataAside(C& c, view::TRpWorkSpace& ws) {
  if (ws.Task()->IsBbhEmpty()) return {};
  const std::string file = core::getTempFileName(".tmp");
  std::string params;
  core::SetParam(&params, "fn", file);
  core::SetParam(&params, "submitAllReport", "true");
  try {
    RunNestedChecked(c, "makeDataPackage " + params, "查询前不能保存当前数据:");
  } catch (...) {
    vcl::DeleteFile(file);
    throw;
  }
  if (!vcl::FileExists(file)) throw core::Exception("查询前不能保存当前数据:" + file);
  return file;
}

void QbeStart(C& c, view::TRpWorkSpace& ws) {
  const std::string dataFile = SetDataAside(c, ws);
  core::TStringMap& saved = SavedState(ws);
  saved.clear();
  saved.setbool("workspace.readonly", ws.ReadOnly());
  if (!dataFile.empty()) saved.setValue("datafile", dataFile);
  ws.SetReadOnly(false);
  ws.SetQueryMode(true);
  view::TAbstractReportEditor::SetQueryMode(true);
  ws.GetTabset().RebuildTabs();
  // The code check as it was before the query, for every report: read per report it would be
  // off already from the second report on, and stay off after the end.
  const bool checkCodes = view::CheckInputCodes;
  for (const TQbeView& v : DataViews(ws)) {
    view::TReportEditor2* planar = v.planar();
    saved.setbool(v.name + ".readOnly", v.view->ReadOnly());
    saved.setbool(v.name + ".closeExp", v.view->ExpClosed());
    saved.setbool(v.name + ".dontAutoAudit", planar && planar->NoAutoAudit);
    saved.setbool(v.name + ".checkInputCode", checkCodes);
    v.view->SetReadOnly(false);
    v.view->SetExpClosed(true);
    if (planar) planar->NoAutoAudit = true;
    view::CheckInputCodes = false;
    view::TAbstractReportEditor::SetQueryMode(true);
    Empty(v);
    RefreshView(v);
  }
}

// Flags first, then the data: the saved state comes back also when a view or the reload
// fails. The conditions are emptied before the data returns (never kept as data); a package
// that did not load stays and is named.
void QbeEnd(C& c, view::TRpWorkSpace& ws) {
  core::TStringMap& saved = SavedState(ws);
  std::string firstError;
  for (const TQbeView& v : DataViews(ws)) {
    try {
      v.view->EndEdit(false);
    } catch (const std::exception& e) {
      if (firstError.empty()) firstError = e.what();
    }
    v.view->SetReadOnly(saved.getBool(v.name + ".readOnly", false));
    v.view->SetExpClosed(saved.getBool(v.name + ".closeExp", false));
    if (view::TReportEditor2* planar = v.planar()) planar->NoAutoAudit = saved.getBool(v.name + ".dontAutoAudit", false);
    view::CheckInputCodes = saved.getBool(v.name + ".checkInputCode", false);
    view::TAbstractReportEditor::SetQueryMode(false);
  }
  ws.SetReadOnly(saved.getBool("workspace.readonly", false));
  ws.SetQueryMode(false);
  view::TAbstractReportEditor::SetQueryMode(false);
  const std::string dataFile = saved.getValueDef("datafile", "");
  saved.clear();
  try {
    if (!ws.Task()->IsBbhEmpty())
      for (const TQbeView& v : DataViews(ws)) Empty(v);
    if (!dataFile.empty() && vcl::FileExists(dataFile)) {
      std::string params;
      core::SetParam(&params, "fn", dataFile);
      core::SetParam(&params, "lockload", "false");
      RunNestedChecked(c, "LoadDataPackage " + params, "查询前保存的数据未能装入(文件" + dataFile + "):");
      vcl::DeleteFile(dataFile);
    }
  } catch (...) {
    ws.GetTabset().RebuildTabs();
    throw;
  }
  ws.GetTabset().RebuildTabs();
  for (const TQbeView& v : DataViews(ws)) RefreshView(v);
  if (!firstError.empty()) throw core::Exception(firstError);
}

// ---- conditions

std::string QbeClear(view::TRpWorkSpace& ws) {
  std::string result;
  for (const TQbeView& v : DataViews(ws)) {
    v.view->EndEdit(false);
    result = Collected(v);
    Empty(v);
    RefreshView(v);
  }
  return result;
}

std::string QbeCollect(view::TRpWorkSpace& ws) {
  std::string result;
  for (const TQbeView& v : DataViews(ws)) {
    v.view->EndEdit(false);
    const std::string text = Collected(v);
    if (text.empty()) continue;
    if (!result.empty()) result += ";";
    result += text;
  }
  return result;
}

// The cells holding a value, of the last data report with a view.
std::string QbeCollectCells(view::TRpWorkSpace& ws) {
  std::string result;
  for (const TQbeView& v : DataViews(ws)) {
    v.view->EndEdit(false);
    std::string names;
    for (int i = 0; i < v.report->getDataCellCount(); ++i) {
      model::TDataCell& cell = *v.report->getDataICell(i);
      if (cell.GetValue().empty()) continue;
      names += (names.empty() ? "" : ",") + CellKey(v, cell.GetName());
    }
    result = names;
  }
  return result;
}

// The cell a pair names in this report: "REPORT->CELL" of this report, or (planar lines) a
// bare cell or field name; none for another report's cell.
model::TDataCell* PairCell(const TQbeView& v, const std::string& name, bool bareAllowed) {
  const size_t arrow = name.find("->");
  if (arrow == std::string::npos) {
    if (!bareAllowed) return nullptr;
    model::TDataCell* cell = v.report->FindDataCell(name);
    return cell ? cell : v.report->FindCellByDbFieldName(name);
  }
  if (!text::AnsiSameText(name.substr(0, arrow), v.name)) return nullptr;
  const std::string cellName = name.substr(arrow + 2);
  model::TDataCell* cell = v.report->FindDataCell(cellName);
  return cell ? cell : v.report->FindCellByDbFieldName(cellName);
}

void SetFixedConditions(const TQbeView& v, const std::string& text) {
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(text);
  for (int i = 0; i < pairs.count(); ++i)
    if (model::TDataCell* cell = PairCell(v, pairs.getValueName(i), false)) cell->SetValue(pairs.getValue(i));
}

// Each line of pairs becomes a row; a line none of whose pairs names a cell of this report
// (another report's row) adds no row.
void SetPlanarConditions(const TQbeView& v, const std::string& text) {
  model::IRpData2* rows = v.proxy->GetPlanarData();
  if (!rows || text.empty()) return;
  Empty(v);
  std::vector<std::string> lines;
  core::SplitToArray(&lines, text, "\n");
  for (std::string line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || text::AnsiSameText(line, "<row>") || text::AnsiSameText(line, "</row>")) continue;
    core::TStringMap pairs(";", "=");
    pairs.mergeStr(line);
    std::vector<std::pair<std::string, std::string>> fields;
    for (int i = 0; i < pairs.count(); ++i)
      if (model::TDataCell* cell = PairCell(v, pairs.getValueName(i), true))
        fields.emplace_back(cell->GetDbFieldName(), pairs.getValue(i));
    if (fields.empty()) continue;
    rows->AppendRow();
    for (const auto& [field, value] : fields) rows->SetStringByName(field, value);
    rows->Post();
  }
}

// Conditions are set through views: a report of the task that the text names ("REPORT->CELL")
// but that has no view would silently get nothing, so the command fails instead. Names of no
// report are ignored, as other pairs are.
void CheckConditionReports(view::TRpWorkSpace& ws, const std::vector<TQbeView>& views,
                           const std::string& text) {
  std::vector<std::string> lines;
  core::SplitToArray(&lines, text, "\n");
  for (const std::string& line : lines) {
    core::TStringMap pairs(";", "=");
    pairs.mergeStr(line);
    for (int i = 0; i < pairs.count(); ++i) {
      const std::string name = pairs.getValueName(i);
      const size_t arrow = name.find("->");
      if (arrow == std::string::npos) continue;
      const std::string report = name.substr(0, arrow);
      bool shown = false;
      for (const TQbeView& v : views) shown = shown || text::AnsiSameText(v.name, report);
      if (!shown && ws.Task()->FindReportProxy(report))
        throw core::Exception("报表" + report + "没有打开,不能设置查询条件!");
    }
  }
}

void QbeSetCondition(view::TRpWorkSpace& ws, const std::string& text) {
  std::vector<TQbeView> views = DataViews(ws);
  CheckConditionReports(ws, views, text);
  for (const TQbeView& v : views) v.view->EndEdit(false);
  for (const TQbeView& v : views) {
    if (v.proxy->IsPlanar())
      SetPlanarConditions(v, text);
    else
      SetFixedConditions(v, text);
    RefreshView(v);
  }
}

void cmdQbe(C& c, const std::string& p) {
  c.SetResult("");
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  const size_t blank = p.find(' ');
  const std::string word = text::AnsiLowerCase(p.substr(0, blank));
  if (word == "start") {
    QbeStart(c, ws);
  } else if (word == "end") {
    QbeEnd(c, ws);
  } else if (word == "clear") {
    c.SetResult(QbeClear(ws));
  } else if (word == "collect") {
    c.SetResult(QbeCollect(ws));
  } else if (word == "collectcells") {
    c.SetResult(QbeCollectCells(ws));
  } else if (word == "setcondition") {
    QbeSetCondition(ws, blank == std::string::npos ? std::string() : p.substr(blank + 1));
    c.SetResult("OK");
  }
}

}  // namespace

void EndQueryModeFirst(TRpBaseCommander& c) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (ws && ws->HasTask() && ws->QueryMode()) QbeEnd(c, *ws);
}

void AddQbeModeCommands(TCommandTable& table) { table.Add<C>("QBE", cmdQbe); }

}  // namespace tw::host
