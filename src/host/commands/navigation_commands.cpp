// Moving between the reports of the open task (by name, by period or information-table rules,
// back and forward), the report list of a drop-down menu, web pages, local files and the task's
// filling notes, and small identity questions.
#include <exception>
#include <string>

#include "core/folder_funcs.h"
#include "core/rp_property.h"
#include "core/strfunc.h"
#include "core/system_functions.h"
#include "core/work_folders.h"
#include "host/commander/base_commander.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/go_to_rules.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/api/task_interfaces.h"
#include "model/report/report_builder.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"
#include "ui/bars/menu_item.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/shell_open.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

// The property-map key of the maker's home page; empty (the default) opens nothing.
constexpr const char* kMakerPageKey = "brelkinPageUrl";

view::TRpWorkSpace* TaskSpace(C& c) {
  return c.Workspace() && c.Workspace()->HasTask() ? c.Workspace() : nullptr;
}

// ---- going to a report

// True when the report's tab became current; a report without a tab is no error here.
bool ShowReport(view::TRpWorkSpace& ws, const std::string& name) {
  try {
    ws.GetTabset().SelectReport(name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void cmdGotoReport(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  c.SetResult(ws && ShowReport(*ws, p) ? "true" : "false");
}

// The value text of a cell of the information table ("report->cell" reaches other reports);
// empty for a name that is no data cell.
std::string InfoCellValue(model::TTask& task, const std::string& name) {
  model::TReportProxy* xxb = task.XxbProxy();
  model::TReport* report = xxb ? xxb->GetReport() : nullptr;
  auto* cell = report ? dynamic_cast<model::TDataCell*>(report->FindCell(name)) : nullptr;
  return cell ? cell->GetValue() : std::string();
}

bool RuleMatches(model::TTask& task, const gobbqreport& rule, int kind) {
  if (kind == kCellRules) return InfoCellValue(task, rule.cell) == rule.value;
  const std::string& bbq = task.CurrentBbq;
  return !(bbq < rule.firstBbq || bbq > rule.lastBbq);
}

// The first matching rule whose report can be shown wins.
void GoByRules(C& c, const std::string& p, int kind) {
  c.SetResult("false");
  view::TRpWorkSpace* ws = TaskSpace(c);
  if (!ws) return;
  model::TTask& task = *ws->Task();
  for (const gobbqreport& rule : parasebbqparam(p, task.CurrentBbq, kind)) {
    if (!RuleMatches(task, rule, kind)) continue;
    if (ShowReport(*ws, rule.report)) {
      c.SetResult("true");
      return;
    }
  }
}

void cmdGotobbqReport(C& c, const std::string& p) { GoByRules(c, p, kPeriodRules); }
void cmdGotoxxbReport(C& c, const std::string& p) { GoByRules(c, p, kCellRules); }

// Steps through the tab history (without adding to it) past reports that are no longer shown
// and past repeats of the current one, up to the first other report that still has its tab.
void StepThroughHistory(C& c, bool back) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  if (!ws) return;
  view::TRpTabset& tabs = ws->GetTabset();
  const std::string current = tabs.GetCurrentReportName();
  while (back ? tabs.CanGoBack() : tabs.CanGoForward()) {
    if (back) tabs.GoBack();
    else tabs.GoForward();
    const std::string& name = tabs.History()[tabs.HistoryPosition()];
    if (tabs.HasReport(name) && !text::AnsiSameText(name, current)) return;
  }
}

void cmdGoBackReport(C& c, const std::string&) { StepThroughHistory(c, true); }
void cmdGoNextReport(C& c, const std::string&) { StepThroughHistory(c, false); }

// ---- the report list of a drop-down menu

void cmdListReport(C& c, const std::string&) {
  auto* menu = dynamic_cast<ui::TMenuItem*>(c.SenderMenu());
  if (!menu) return;
  menu->Clear();
  view::TRpWorkSpace* ws = TaskSpace(c);
  if (!ws) {
    if (ui::TMenuItem* item = menu->Add("空")) item->SetEnabled(false);
    return;
  }
  model::TTask& task = *ws->Task();
  // Each report is chosen by a letter of its own: 1 to 9, then A to Z.
  static constexpr char kLetters[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  size_t shown = 0;
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task.GetDataReportProxy(i);
    if (!proxy || !proxy->IsVisible()) continue;
    std::string caption = core::ReplaceAllStr(proxy->GetCaption() + " " + proxy->RptName, "&", "&&");
    if (shown < sizeof kLetters - 1) caption += std::string("(&") + kLetters[shown] + ")";
    ++shown;
    if (ui::TMenuItem* item = menu->Add(caption)) item->Command = "gotoReport " + proxy->RptName;
  }
}

void cmdGetCurRpt(C& c, const std::string&) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  view::TAbstractReportEditor* view = ws ? ws->GetCurrentView() : nullptr;
  c.SetResult(view && view->Report() ? view->Report()->GetName() : std::string());
}

// ---- pages and files

// Only web addresses open, through the desktop's opener (see ShellOpenUrl).
void cmdGoToPage(C&, const std::string& p) { ui::ShellOpenUrl(p); }

void cmdGoToBrelkinPage(C& c, const std::string&) {
  const std::string url = core::GetRpProperty().getValueDef(kMakerPageKey, "");
  if (!url.empty()) cmdGoToPage(c, url);
}

// A name that exists nowhere as written is looked for in the working root folder (never above
// it); programs and scripts are refused by the opener.
void cmdExecuteFile(C&, const std::string& p) {
  if (p.empty()) return;
  std::string file = p;
  if (!vcl::FileExists(file)) {
    std::optional<std::string> inRoot = text::ConfineName(core::GetBaseWorkFolder(), p);
    if (!inRoot || !vcl::FileExists(*inRoot)) return;
    file = *inRoot;
  }
  ui::ShellOpenFile(file);
}

void cmdViewTaskNotice(C& c, const std::string&) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  if (!ws) return;
  vcl::TStringList found;
  core::FindFiles(ws->Task()->TaskDir + "\\_resource\\Note\\", "填报说明.*", found);
  for (int i = 0; i < found.Count(); ++i)
    if (vcl::FileExists(found[i])) {
      ui::ShellOpenFile(found[i]);
      return;
    }
  ui::ShowInformation("没有填报说明信息!");
}

// ---- reports made and removed at run time

// Only reports made at run time or kept as views can leave the task; the view's file (if it
// has one) goes to the trash rather than being deleted.
void cmdDeleteRpf(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  if (!ws) return;
  ws->GetTabset().SelectReport("xxb");
  model::TTask& task = *ws->Task();
  model::TReportProxy* proxy = task.FindReportProxy(p);
  if (!proxy) return;
  const std::string name = proxy->RptName;
  const std::string file = proxy->FileName.empty() ? std::string() : proxy->ReportFilePath();
  ws->GetTaskBook().RemoveView(name);
  if (task.RemoveViewReport(name) && !file.empty() && vcl::FileExists(file)) core::RecycleFile(file);
  ws->ReportWorkSpace().RebuildTabs();
}

void cmdTestcreateRpf(C& c, const std::string&) {
  view::TRpWorkSpace* ws = TaskSpace(c);
  if (!ws) return;
  const std::string sample = "报表生成示例";
  core::Ref<model::IReportBuilder> builder = model::NewReportBuilder(ws->Task());
  builder->setGridPos(10, 90);
  builder->setName("test");
  builder->setType("RpType_View");
  builder->addRow(0, 10);
  builder->addCol(0, 10);
  builder->setFixCell(5, 5, sample, "left");
  builder->setFont(5, 5, "宋体", 15, "");
  builder->setColWidth(5, 350);
  builder->setFixCell(0, 1, "合并", "left");
  builder->addRow(2, 2);
  builder->addHead(sample, "center", "隶书", 20, "");
  builder->createReport();
  // The sample is a view, a kind the tabs leave out by default: it is shown so that it can be seen.
  ws->GetTabset().ShowKind(model::kViewType);
  ws->ReportWorkSpace().RebuildTabs();
}

// ---- identity

std::string PluginVersion() {
  try {
    return core::GetFileVersionText(core::GetModuleFilePath());
  } catch (const std::exception&) {
    return {};
  }
}

void cmdAbout(C&, const std::string&) {
  ui::ShowInformation("欢迎使用报表采集客户端!\r\n版本:" + PluginVersion() + "\r\n文件：" + core::GetModuleFilePath());
}

void cmdGetPluginVersion(C& c, const std::string&) { c.SetResult(PluginVersion()); }

}  // namespace

void AddNavigationCommands(TCommandTable& table) {
  table.Add<C>("GotoReport", cmdGotoReport);
  table.Add<C>("GotobbqReport", cmdGotobbqReport);
  table.Add<C>("GotoxxbReport", cmdGotoxxbReport);
  table.Add<C>("GoBackReport", cmdGoBackReport);
  table.Add<C>("GoNextReport", cmdGoNextReport);
  table.Add<C>("GoToPage", cmdGoToPage);
  table.Add<C>("GoToBrelkinPage", cmdGoToBrelkinPage);
  table.Add<C>("ExecuteFile", cmdExecuteFile);
  table.Add<C>("viewtasknotice", cmdViewTaskNotice);
  table.Add<C>("listReport", cmdListReport);
  table.Add<C>("GetCurRpt", cmdGetCurRpt);
  table.Add<C>("DeleteRpf", cmdDeleteRpf);
  table.Add<C>("TestcreateRpf", cmdTestcreateRpf);
  table.Add<C>("About", cmdAbout);
  table.Add<C>("getPluginVersion", cmdGetPluginVersion);
}

}  // namespace tw::host
