// Workbook commands of the base commander: reports exported into one workbook, workbooks
// imported through the task's import scripts, and the menu of those scripts.
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/iterator.h"
#include "core/key_value.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/whole_calculation.h"
#include "model/api/task_interfaces.h"
#include "model/prop_text.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "output/excel/excel_script_files.h"
#include "output/excel/excel_import.h"
#include "output/excel/export_excel.h"
#include "output/tools/select_show_form.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/window.h"
#include "ui/bars/menu_item.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/shell_open.h"
#include "ui/window_utils.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;
using TReportRefs = std::vector<core::Ref<model::IReport>>;

// The entries the "reports" key names. A name the task lacks empties the whole list; "*"
// with "B" takes the data reports, with "F" the analysis reports, else every entry.
bool ExportCandidates(model::TTask& task, const std::string& reports, TReportRefs* out) {
  core::Ref<model::ITask> itask = task.GetITask(true);
  if (reports.find('*') == std::string::npos) {
    std::vector<std::string> parts;
    core::SplitToArray(&parts, reports, ",");
    for (const std::string& part : parts) {
      core::Ref<model::IReport> report = itask->getReportByName(model::TrimText(part));
      if (!report) return false;
      out->push_back(report);
    }
    return true;
  }
  // Analysis reports are never exported: "F" alone leaves nothing.
  const bool data = reports.find('B') != std::string::npos;
  if (!data && reports.find('F') != std::string::npos) return true;
  core::Ref<core::IIterator> entries = task.GetAllReportsIterator(true);
  while (entries->HasNext()) {
    auto* proxy = static_cast<model::TReportProxy*>(entries->Next());
    // Only data reports can pass; the others are not even loaded.
    if (proxy->IsDataReport()) out->push_back(proxy->GetIReport());
  }
  return true;
}

// A script file's name up to its first ".".
std::string ScriptNameOf(const std::string& path) {
  std::string name = path.substr(path.find_last_of('\\') + 1);
  return name.substr(0, name.find('.'));
}

// The workbooks of both formats in any case: the export writes .xlsx, other programs also .xls.
std::string ExcelFileFilter() { return ui::MakeFileFilter("Excel 文件(*.XLS)", "*.xls;*.xlsx"); }
// What the export writes, so a name chosen without extension gets this one, and what its save
// dialog offers.
constexpr const char* kExportExtension = ".xlsx";
std::string ExportFileFilter() { return ui::MakeFileFilter("Excel 文件(*.xlsx)", "*.xlsx"); }

void cmdExport(C& c, const std::string& p) {
  c.SetResult("");
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  model::TTask& task = *ws->Task();
  if (!text::AnsiSameText(ParamOf(p, "way"), "excel")) return;
  std::string reports = text::AnsiUpperCase(model::TrimText(ParamOf(p, "reports")));
  if (reports.empty()) {
    model::TReportProxy* proxy = ws->GetCurrentReportProxy();
    if (!proxy) return;
    reports = proxy->GetRptName();
  }
  std::string file = ParamOf(p, "fn");
  if (file.empty()) {
    ui::PromptSaveFileName(win::GetActiveWindow(), "", ExportFileFilter(), kExportExtension,
                           output::ProposedWorkbookName(*task.GetITask(true)), "", &file);
    if (file.empty()) return;
  }
  TReportRefs candidates, chosen;
  if (!ExportCandidates(task, reports, &candidates)) return;
  for (const core::Ref<model::IReport>& report : candidates)
    if (report->IsVisible() && model::IsDataReportType(report->getType())) chosen.push_back(report);
  if (chosen.empty()) return;
  {
    ui::TResProgress& progress = c.ProgressWindow();
    progress.SetCaption("另存为excel");
    progress.Show();
    struct THide {
      ui::TResProgress& progress;
      view::TRpWorkSpace& ws;
      ~THide() {
        progress.Hide();
        if (view::TAbstractReportEditor* view = ws.GetCurrentView()) view->RefreshViews();
      }
    } hide{progress, *ws};
    output::ExportReportsToExcel(chosen, file, &progress);
  }
  if (vcl::FileExists(file) && ui::ConfirmYesNo("已经成功的导出 \"" + text::ShownPath(file) + "\" .\n是否要立即查看？"))
    ui::ShellOpenFile(file);
  c.SetResult("");
}

// The script the import runs: the one ".spt" file of the folder, or the one the user picks of
// several; false when the pick is cancelled. No script at all keeps the name as it was.
bool ChooseImportScript(model::ITask& itask, std::string* name) {
  const std::vector<std::string> scripts = output::ListExcelScripts(itask, false);
  if (scripts.empty()) return true;
  std::string chosen = scripts.front();
  if (scripts.size() > 1) {
    bool ok = true;
    output::ShowSelectDialog("导入Excel脚本", scripts, ok, chosen,
                             [&itask](const std::string& selected, std::vector<std::string>& lines) {
                               output::ReadExcelScript(itask, ScriptNameOf(selected), &lines);
                             });
    if (!ok) return false;
  }
  *name = ScriptNameOf(chosen);
  return true;
}

// What came of the import's rounds.
enum class TImported { kNothing, kValues, kStopped };

// Imports the chosen workbooks until the import stops asking for another round. A workbook that
// cannot be read stops the import with its reader's error, which the command shows and answers
// (the progress window that also shows it is hidden when the command ends). One she stopped
// changed nothing: changed names the reports it put back.
TImported ImportWorkbooks(C& c, view::TRpWorkSpace& ws, const std::string& script, std::vector<std::string>* changed) {
  ui::TResProgress& progress = c.ProgressWindow();
  core::Ref<model::ITask> itask = ws.Task()->GetITask(true);
  for (;;) {
    progress.Hide();
    std::string first;
    std::vector<std::string> files;
    ui::PromptOpenFiles("", ExcelFileFilter(), &first, &files);
    if (files.empty()) return TImported::kNothing;
    ws.PostChanges(false, ws.UnitCheckOnPost());
    progress.SetCaption("请稍等...");
    progress.Show();
    changed->clear();
    // Only cells the unit may fill take values: locked and read-only ones keep theirs.
    const output::TExcelCellFilter filter = [&c](output::TExcelScriptItem&, const std::string& report,
                                                 const std::string& cell, bool acceptHidden, bool& skip) {
      c.SkipCellQuery(report, cell, skip, acceptHidden);
    };
    std::string error;
    const int answer = output::ImportExcelFiles(itask, script, files, &progress, changed, filter, &error);
    if (answer == 4) throw core::Exception("导入数据错误！" + error);
    if (answer == 5) return TImported::kStopped;
    if (answer != 2) return answer == 1 ? TImported::kValues : TImported::kNothing;
  }
}

// The views show the reports the import changed or put back.
void ShowImportedReports(view::TRpWorkSpace& ws, const std::vector<std::string>& changed) {
  ws.SelectBbq(ws.Task()->CurrentBbq);
  for (const std::string& name : changed) ws.NoteReportChanged(name, view::TRpWorkSpace::kChangedData);
  ws.RefreshViews();
}

void cmdImportExcel(C& c, const std::string& p) {
  std::string reason;
  if (!c.CanImportData(reason)) {
    ui::ShowInformation(reason);
    return;
  }
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  model::TTask& task = *ws.Task();
  core::Ref<model::ITask> itask = task.GetITask(true);
  std::string script;
  if (!core::LoadParam(p, "scriptnm", &script)) script = model::TrimText(p);
  std::string automatic;
  if ((core::LoadParam(p, "auto", &automatic) && automatic == "true") || script.empty()) {
    if (!ChooseImportScript(*itask, &script)) return;
  }
  if (!output::IsValidExcelScript(*itask, script)) {
    ui::ShowInformation("脚本名不正确或者为空:" + script + "，请确保任务中有名为：" + script +
                        "的导入Excel脚本并保证其内容正确！");
    return;
  }
  ui::TResProgress& progress = c.ProgressWindow();
  std::vector<std::string> changed;
  TImported imported = TImported::kNothing;
  {
    struct THide {
      ui::TResProgress& progress;
      ~THide() { progress.Hide(); }
    } hide{progress};
    imported = ImportWorkbooks(c, ws, script, &changed);
  }
  // The import's window is hidden between the two steps: a cancel it was given, and an Escape
  // that no cancel took, end with it; the calculation starts without either.
  if (imported == TImported::kNothing) return;
  ShowImportedReports(ws, changed);
  if (imported == TImported::kStopped) {
    ui::ShowInformation("导入已取消，报表中的数据没有改变。");
    return;
  }
  bool whole = false;
  {
    TCalcProgress calculating(c, "正在计算，请稍等...");
    whole = CalculateWhole(c, &progress);
    ui::ProcessPendingMessages();
  }
  if (!whole) TellCalculationStopped();
}

// Fills the sending menu item with one item per import script of the task.
void cmdListExcelScript(C& c, const std::string&) {
  auto* menu = dynamic_cast<ui::TMenuItem*>(c.SenderMenu());
  if (!menu) return;
  menu->Clear();
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) {
    if (ui::TMenuItem* item = menu->Add("空")) item->SetEnabled(false);
    return;
  }
  for (const std::string& name : output::ListExcelScripts(*ws->Task()->GetITask(true), true))
    if (ui::TMenuItem* item = menu->Add(name)) item->Command = "importexcel " + name;
}

}  // namespace

void AddExcelCommands(TCommandTable& table) {
  table.Add<C>("Export", cmdExport);
  table.Add<C>("ListExcelScript", cmdListExcelScript);
  table.Add<C>("ImportExcel", cmdImportExcel);
}

}  // namespace tw::host
