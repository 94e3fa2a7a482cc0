// Printing commands of the base commander: the current report through the page-range form,
// several reports through the print dialog or silently, the preview and the print settings.
// A report kept for a pre-printed form goes through inserted printing instead.
#include <string>
#include <vector>

#include "core/iterator.h"
#include "core/key_value.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "model/api/task_interfaces.h"
#include "model/defs/print_options.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "output/print/dialogs/insert_print_set.h"
#include "output/print/dialogs/print_select_dlg.h"
#include "output/print/dialogs/print_select_page.h"
#include "output/print/dialogs/print_set.h"
#include "output/print/page_select.h"
#include "output/print/preview/insert_preview_form.h"
#include "output/print/preview/preview_form.h"
#include "output/print/print_entry.h"
#include "output/print/print_reports.h"
#include "output/print/printer_access.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

// The names of the task's entries in their order; only the visible ones when asked. Entries
// are not loaded for this.
std::vector<std::string> EntryNames(model::TTask& task, bool visibleOnly) {
  std::vector<std::string> names;
  core::Ref<core::IIterator> entries = task.GetAllReportsIterator(true);
  // cmdPrint passes true for "*", so hidden entries stay out of its dialog; cmdSilentPrint passes
  // false, so its "*" takes the hidden ones as well.
  while (entries->HasNext()) {
    auto* proxy = static_cast<model::TReportProxy*>(entries->Next());
    if (!visibleOnly || proxy->IsVisible()) names.push_back(proxy->GetRptName());
  }
  return names;
}

// The current view's report as the print engines see it; none without a task or a view.
struct TCurrentPrintReport {
  // Both halves are needed: print options are read and stored through the interface, while
  // InsertPrint and BackgroundPicture are read from the report. The report pointer is borrowed
  // from the proxy and is not owned here.
  core::Ref<model::IReport> intf;
  model::TReport* report = nullptr;
  explicit operator bool() const { return report && intf; }
};

// The task is used without a check once a view has a report, so callers must have tested HasTask
// first, as the commands below do.
TCurrentPrintReport CurrentPrintReport(view::TRpWorkSpace& ws) {
  TCurrentPrintReport current;
  model::TReportProxy* proxy = ws.GetCurrentReportProxy();
  if (!proxy || !proxy->GetReport()) return current;
  current.report = proxy->GetReport();
  // The interface is looked up by the proxy's name. If that finds nothing, intf stays empty and
  // the result tests false although the report pointer is set.
  current.intf = ws.Task()->GetITask(true)->getReportByName(proxy->GetRptName());
  return current;
}

// The task folder's resource subfolder the pre-printed forms' pictures live in.
std::string ResourceFolder(model::TTask& task) {
  // The result ends in a backslash whichever way the task folder is written: "C:\T" and "C:\T\"
  // both give "C:\T\_Resource\". An empty task folder gives the relative "_Resource\".
  std::string folder = task.TaskFolder();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder + "_Resource\\";
}

void PrintCurrentReport(view::TRpWorkSpace& ws) {
  TCurrentPrintReport current = CurrentPrintReport(ws);
  if (!current) return;
  // InsertPrint decides which of the two option sets counts: it supplies the printer name offered
  // on the page and receives the one picked there.
  const bool inserted = current.report->InsertPrint;
  model::TrpfInsertPrintOption insertOption = current.intf->GetInsertPrintOption();
  model::TrpfPrintOption option = current.intf->getPrintOption();
  output::TPrintSelectInfo selection;
  output::InitPrintSelectInfo(selection);
  // When the page returns false, nothing has been stored or printed yet, so leaving here keeps the
  // report's options as they were.
  if (!output::ShowPrintSelectPage(inserted ? insertOption.printerName : option.printerName, 1, selection)) return;
  if (inserted) {
    // The inserted option is stored only when another printer was picked; the ordinary option
    // further down is stored on every print.
    if (selection.PrinterName != insertOption.printerName) {
      insertOption.printerName = selection.PrinterName;
      current.intf->SetInsertPrintOption(insertOption);
    }
    output::InsertPrintReport(current.intf, selection, current.report->BackgroundPicture,
                              ResourceFolder(*ws.Task()));
    // Without this return a pre-printed form would be printed a second time through the ordinary
    // path.
    return;
  }
  option.printerName = selection.PrinterName;
  current.intf->setPrintOption(option);
  output::PrintReportWithOptions(current.intf, option.needPageNum, selection);
}

// Empty text prints the current report through the page form. Otherwise the print dialog opens
// with preset names: the visible entries for "*", none for "?", or the listed reports.
void cmdPrint(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  // The printer check runs before the parameters are looked at, so it precedes every form this
  // command can show.
  output::CheckPrinterInstalled(true);
  model::TTask& task = *ws->Task();
  core::Ref<model::ITask> itask = task.GetITask(true);
  const std::string params = model::TrimText(p);
  if (params.empty()) {
    PrintCurrentReport(*ws);
    return;
  }
  std::vector<std::string> preset;
  if (params == "*") {
    preset = EntryNames(task, true);
  } else if (params != "?") {
    // Names the task does not know are dropped. The report's own name goes into the preset, not
    // the text that was passed in.
    for (const std::string& name : NameList(params))
      if (core::Ref<model::IReport> report = itask->getReportByName(name)) preset.push_back(report->getName());
  }
  // The dialog is shown even when the preset is empty, as after "?" or a list in which no name was
  // found.
  output::ShowPrintDialogFor(itask, preset);
}

// Only "*" has a special meaning here. Empty text does not stand for the current report as it does
// in cmdPrint, and "?" is looked up like any other name.
void cmdSilentPrint(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  core::Ref<model::ITask> itask = ws->Task()->GetITask(true);
  std::vector<std::string> names;
  if (model::TrimText(p) == "*") {
    names = EntryNames(*ws->Task(), false);
  } else {
    for (const std::string& name : NameList(p))
      if (itask->getReportByName(name)) names.push_back(name);
  }
  // With no name left, the print engine is not called at all.
  if (names.empty()) return;
  output::SilentPrintReports(itask, names);
}

void cmdPrintpreview(C& c, const std::string&) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  TCurrentPrintReport current = CurrentPrintReport(*ws);
  if (!current) return;
  // The same flag that chooses the print path chooses the preview, so a pre-printed form is
  // previewed with its background picture and resource folder.
  if (current.report->InsertPrint)
    output::ShowInsertPrintPreview(current.intf, current.report->BackgroundPicture, ResourceFolder(*ws->Task()));
  else
    output::ShowPrintPreview(ws->ParentHandle(), ws->Task()->GetITask(true), current.intf);
  // The view is fetched only after the preview call has returned, and there may be none by then.
  if (view::TAbstractReportEditor* view = ws->GetCurrentView()) view->RefreshViews();
}

void cmdPrintSetup(C& c, const std::string&) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  TCurrentPrintReport current = CurrentPrintReport(*ws);
  if (!current) return;
  // The ordinary setup dialog gets the report interface itself, so nothing is stored back here;
  // the inserted one works on a local option.
  if (!current.report->InsertPrint) {
    output::ShowPrintSetup(current.intf, ws->Task()->GetITask(true));
    return;
  }
  model::TrpfInsertPrintOption option = current.intf->GetInsertPrintOption();
  // The dialog edits the local option, and the next call hands it to the report. The dialog's
  // result is not looked at, so the option is stored even when nothing was changed.
  output::ShowInsertPrintSetDialog(option);
  current.intf->SetInsertPrintOption(option);
}

}  // namespace

void AddPrintCommands(TCommandTable& table) {
  table.Add<C>("Print", cmdPrint);
  table.Add<C>("SilentPrint", cmdSilentPrint);
  table.Add<C>("Printpreview", cmdPrintpreview);
  table.Add<C>("PrintSetup", cmdPrintSetup);
}

}  // namespace tw::host
