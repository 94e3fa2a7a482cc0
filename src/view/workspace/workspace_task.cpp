// Opening and closing tasks, periods and units of TRpWorkSpace.
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "model/defs/task_reg_info.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/data/xxb.h"
#include "model/task/measurement_units.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/win/win.h"
#include "server/plans/copy_cells.h"
#include "ui/dialogs/message_boxes.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/book/tab_set.h"
#include "view/report/abstract_report_editor.h"
#include "view/book/task_book.h"
#include "view/browser/browser_mgr.h"
#include "view/browser/tree_browser.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/script_workspace.h"
#include "view/workspace/wait_cursor.h"
#include "view/workspace/workspace.h"

namespace tw::view {

namespace {

bool IsCancel(const std::exception& e) { return std::string(e.what()) == core::kCancelMessage; }


}  // namespace

void TRpWorkSpace::RunOpenStep(model::TTask* task, int step) {
  if (step == 5) {
    ShowBrowser(false);
    RunCommand("setproperty skins=" + task->TaskDir + "\\_Resource\\skins\\main.cfg");
  }
  bool proceed = true;
  if (Hooks.OnOpenStep) Hooks.OnOpenStep(task, step, proceed);
  if (!proceed) core::RaiseCancel();
}

bool TRpWorkSpace::OpenTask(const std::string& folder, const std::string& options,
                            core::IProgress* progress) {
  if (!CloseTask()) return false;
  core::Ref<core::IProgress> keep;
  if (!progress) {
    keep = core::Ref<core::IProgress>(new core::TProxyProgress());
    progress = keep.get();
  }
  if (Hooks.OnBeforeOpen) Hooks.OnBeforeOpen(folder);
  progress->SetCaption("装入任务...");
  auto fresh = std::make_unique<model::TTask>();
  try {
    RunOpenStep(fresh.get(), 0);
    std::string dir = folder;
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    fresh->LoadFromFolder(dir, nullptr, false, false);
    RunOpenStep(fresh.get(), 1);
    progress->ShowState("装入报表...");
    // Each record set is defined while its report's cells are still in the cache. Between
    // reading and defining, the unit code touches only the unit caption and the reports' unit
    // decimals, which no definition reads (decimals that follow the unit are defined in their
    // turn); an open-step hook may change anything, so with one every set waits for its turn.
    std::optional<model::TEarlyDatasets> early;
    if (!Hooks.OnOpenStep) early.emplace(*fresh);
    fresh->LoadReports(progress, early ? &*early : nullptr);
    fresh->PrepareCalcSequence();
    model::TTask* loading = fresh.get();
    // SetUnitCode works on the workspace's task: it is the new one from here on.
    task_ = std::move(fresh);
    SetUnitCode(options);
    if (Hooks.OnOpenStep) early.reset();
    RunOpenStep(loading, 2);
    progress->ShowState("打开数据库...");
    loading->DefineDatasets(progress, early ? &*early : nullptr);
    RunOpenStep(loading, 3);
    progress->ShowState("刷新报表期...");
    if (model::TXXb* xxb = loading->Xxb()) xxb->ResetBbqList(false, options);
    progress->ShowState("刷新报表单位...");
    RunOpenStep(loading, 4);
    model::TXXb* xxb = loading->Xxb();
    loading->SetCurrentBbq(xxb && xxb->GetBbqCount() > 0 ? xxb->GetBbq(xxb->GetBbqCount() - 1)
                                                          : loading->CurrentBbq);
    ShowOpenedTask(true);
  } catch (const std::exception& e) {
    DropTask();
    if (IsCancel(e)) return false;
    throw;
  }
  return true;
}

bool TRpWorkSpace::ShowLoadedTask(std::unique_ptr<model::TTask>& task) {
  if (!task) return false;
  if (!CloseTask()) return false;
  model::TTask* shown = task.get();
  try {
    if (Hooks.OnBeforeOpen) Hooks.OnBeforeOpen(shown->TaskDir);
    for (int step = 0; step <= 4; ++step) RunOpenStep(shown, step);
    model::TXXb* xxb = shown->Xxb();
    shown->SetCurrentBbq(xxb && xxb->GetBbqCount() > 0 ? xxb->GetBbq(xxb->GetBbqCount() - 1) : "");
    task_ = std::move(task);
    ShowOpenedTask(false);
  } catch (const std::exception& e) {
    // The loader keeps its task: unbind it and hand it back.
    if (task_.get() == shown) {
      SetTask(nullptr);
      task = std::move(task_);
      ShowBackground(true);
    }
    if (IsCancel(e)) return false;
    throw;
  }
  return true;
}

void TRpWorkSpace::ShowOpenedTask(bool withColumnOrder) {
  model::TTask* task = task_.get();
  SetTask(task);
  SetBbq(task->CurrentBbq);
  ApplyTaskOptions();
  RunOpenStep(task, 5);
  if (withColumnOrder) GetTaskBook().SetCellMove(task->Options().getBool("viewColFirst", false));
  ShowBackground(false);
  if (Hooks.OnOpened) Hooks.OnOpened(this);
  const std::string codeTitle = task->Options().getValueDef("UserIdTitle", "");
  if (!codeTitle.empty()) browserMgr_->SetCodeTitle(codeTitle);
  const std::string nameTitle = task->Options().getValueDef("UserNameTitle", "");
  if (!nameTitle.empty()) browserMgr_->SetNameTitle(nameTitle);
}

void TRpWorkSpace::DropTask() {
  SetTask(nullptr);
  std::unique_ptr<model::TTask> gone = std::move(task_);
  // Scripts' task list and sheets let go of it before it is freed.
  if (scriptWorkSpace_) scriptWorkSpace_->TaskClosed(gone.get());
  const std::string folder = gone ? gone->TaskDir : std::string();
  // Tasks closed by their own running script are freed once their scripts have returned.
  static std::vector<std::unique_ptr<model::TTask>> retired;
  std::erase_if(retired, [](const std::unique_ptr<model::TTask>& task) { return task->RunningScripts == 0; });
  if (gone && gone->RunningScripts > 0) retired.push_back(std::move(gone));
  gone.reset();
  ShowBackground(true);
  if (!folder.empty() && Hooks.OnAfterClose) Hooks.OnAfterClose(folder);
}

bool TRpWorkSpace::CloseTask() {
  try {
    PostChanges(false, false);
  } catch (const std::exception& e) {
    // The user is told and the close goes on: a failed post is never dropped silently.
    core::GetLogger()->WriteEntry(std::string("保存数据失败: ") + e.what());
    if (!silent_) ui::ShowErrorText(e.what());
  }
  if (!task_) return true;
  bool allow = true;
  if (Hooks.OnCloseQuery) Hooks.OnCloseQuery(task_.get(), allow);
  if (!allow) return false;
  DropTask();
  browserMgr_->Clear();
  return true;
}

IWorkSpace& TRpWorkSpace::GetWorkSpaceIntf() {
  if (!scriptWorkSpace_) scriptWorkSpace_ = core::Ref<TWorkSpace>(new TWorkSpace(*this));
  return *scriptWorkSpace_;
}

void TRpWorkSpace::SetTask(model::TTask* task) {
  if (auditForm_) auditForm_->Clear();
  if (Hooks.OnTaskChanged) Hooks.OnTaskChanged(this, task);
  reportWorkSpace_->SetTask(task);
  browserMgr_->SetTask(task);
  // The audit window binds to the task the workspace shows now (none while unbinding).
  if (auditForm_ && !task) auditForm_->BindTask();
}

void TRpWorkSpace::ApplyTaskOptions() {
  if (!task_) return;
  GetTabset().SetCaptionMode(task_->Options().getInt("tabfmt", 0));
  SetReadOnly(task_->Options().getBool("InProtect", false));
  browserMgr_->SetMode(TRpBrowserMgr::kListMode);
}

void TRpWorkSpace::SetUnitCode(const std::string& options) {
  if (!task_) return;
  std::string code = core::GetParam(options, "unitcodevalue");
  if (code.empty()) code = task_->Units().DatasetNameToUnitCode(dataSetName_, -1);
  if (!code.empty()) task_->UnitCodeInUse = code;
  task_->ApplyUnitToReports();
  // Without a list of its own the unit may show its amounts in every unit of the task.
  measurementUnit_ = core::GetParam(options, "bbhunit");
  if (measurementUnit_.empty()) measurementUnit_ = task_->Units().CodeList();
}

void TRpWorkSpace::CheckTaskOptionsChanged() {
  if (!task_) return;
  if (task_->Options().getBool("InProtect", false) != readOnly_ ||
      task_->Options().getInt("tabfmt", 0) != GetTabset().CaptionMode())
    task_->OptionsChanged = true;
}

bool TRpWorkSpace::IsTaskModified() {
  if (!task_) return false;
  CheckTaskOptionsChanged();
  if (task_->OptionsChanged) return true;
  for (int i = 0; i < task_->GetEntryCount(); ++i)
    if (task_->GetEntry(i)->HasChangedData()) return true;
  return false;
}

void TRpWorkSpace::SaveTaskChanges() {
  if (!task_) return;
  CheckTaskOptionsChanged();
  if (task_->OptionsChanged) {
    task_->SaveTaskFile();
    task_->OptionsChanged = false;
  }
  for (int i = 0; i < task_->GetEntryCount(); ++i) {
    model::TReportProxy* entry = task_->GetEntry(i);
    if (entry->HasChangedData()) entry->SaveCurrentData();
  }
}

// ---- periods

void TRpWorkSpace::SelectBbq(const std::string& bbq) {
  if (!task_) return;
  task_->UseDefaultDataFactory();
  model::TXXb* xxb = task_->Xxb();
  if (xxb) xxb->ResetBbqList(false, "");
  std::string chosen = bbq;
  if (chosen.empty() || !xxb || !xxb->HasBbq(chosen))
    chosen = xxb && xxb->GetBbqCount() > 0 ? xxb->GetBbq(xxb->GetBbqCount() - 1) : task_->CurrentBbq;
  SetBbq(chosen);
  if (Hooks.OnOpened) Hooks.OnOpened(this);
}

void TRpWorkSpace::SetBbq(const std::string& bbq) {
  if (!task_) return;
  if (model::TXXb* xxb = task_->Xxb(); xxb && !bbq.empty() && !xxb->HasBbq(bbq)) xxb->AddBbq(bbq);
  PostChanges(false, true);
  const std::string previous = task_->CurrentBbq;
  task_->SetCurrentBbq(bbq);
  browserMgr_->Refresh();
  if (bbq != previous && Hooks.OnPeriodChanged) Hooks.OnPeriodChanged(task_.get());
}

// ---- units

void TRpWorkSpace::ChangeBbh(const std::string& id, const std::string& type_) {
  if (!task_) return;
  // Both unit-change events go through the supported-event list, whose calls end a failing
  // handler quietly: a script cannot stop the change.
  if (!task_->IsBbhEmpty()) {
    PostChanges(false, true);
    task_->RunScriptProc("onWorkSpaceChange.onBeforeBbhChange");
  }
  task_->SelectBbh(task_->CurrentBbq, id, type_);
  RefreshViews();
  if (!task_->IsBbhEmpty()) task_->RunScriptProc("onWorkSpaceChange.onAfterBbhChange");
}

void TRpWorkSpace::ClearBbh() {
  if (!task_) return;
  PostChanges(true, true);
  task_->ClearCurrentBbh();
  RefreshViews();
}

void TRpWorkSpace::OnBrowserUnitChange(const std::string&, const std::string&, const std::string& newId,
                                       const std::string& newType, bool& accepted) {
  accepted = false;
  win::HWND focused = win::GetFocus();
  bool opened = false;
  if (newId.empty()) {
    ClearBbh();
  } else if (!task_ || task_->FindBbh(task_->CurrentBbq, newId, newType) || !Hooks.OnOpenUnit) {
    ChangeBbh(newId, newType);
  } else {
    // Opening it rebuilds the browser: the unit is shown there anew, not by this change.
    opened = true;
    Hooks.OnOpenUnit(ListedUnit(newId, newType));
    BrowseCurrentBbh();
  }
  win::PostMessage(Handle(), win::WM_SETFOCUS, reinterpret_cast<win::WPARAM>(focused), 0);
  accepted = !opened;
  if (auditForm_) {
    auditForm_->Clear();
    auditForm_->SetMarking(false);
  }
}

void TRpWorkSpace::BrowseCurrentBbh() {
  if (task_ && !task_->IsBbhEmpty()) browserMgr_->LocateBbh(task_->CurrentBbh.id, task_->CurrentBbh.type_);
}

model::TBbh TRpWorkSpace::ListedUnit(const std::string& id, const std::string& type_) {
  model::TBbh unit{id, "", type_, "", 0};
  if (TRpTreeBrowser* tree = browserMgr_->TreeBrowser())
    if (const model::TBbh* shown = tree->NodeBbh(tree->FindNode(id, type_))) unit = *shown;
  return unit;
}

void TRpWorkSpace::AddBbh(const std::string& id, const std::string& type_, const std::string& upid,
                          const std::string& name) {
  if (!task_) return;
  TWaitCursor wait;
  model::TBbh bbh{id, name, type_, upid, 0};
  task_->AddBbh(bbh, task_->CurrentBbq, true);
  task_->SelectBbh(task_->CurrentBbq, id, type_);
  try {
    RunAllInitDataPlans();
    task_->CalcReportsDefaultValues(nullptr, true, false);
    task_->CalcAll(nullptr, true);
  } catch (const server::TCopyCellsCalcFactroy_Exception& e) {
    char text[1024];
    std::snprintf(text, sizeof text, "执行报表%s的初始化数据出错:%s", e.ReportText.c_str(), e.what());
    if (!silent_) ui::ShowErrorText(text);
  } catch (const std::exception& e) {
    if (!silent_) ui::ShowErrorText(std::string("初始化用户数据出错:") + e.what());
  }
  // The views show the new unit's figures from here on, not those of the unit shown before.
  RefreshViews();
  browserMgr_->AddBbh(bbh);
  try {
    // The new unit's name is typed next: the information table shows with its name cell.
    model::TReportProxy* xxb = task_->XxbProxy();
    if (xxb && xxb->IsVisible() && GetTabset().HasReport(xxb->GetRptName())) {
      GetTabset().SelectReport(xxb->GetRptName());
      if (TAbstractReportEditor* view = GetCurrentView()) {
        if (model::TXXb* table = task_->Xxb()) view->SetFocusCell(table->UserNameCell);
        // The task was calculated a moment ago (CalcAll above): a second calculation of the view
        // would only mark it changed and make the next post audit it.
        PostChanges(false, false);
      }
    }
    model::TScriptEventArgs args;
    args.Text("bbq") = task_->CurrentBbq;
    args.Text("userid") = id;
    args.Text("btype") = type_;
    args.Text("username") = name;
    RunScriptEvent("onAddTaskUser", "onAfterAdd", args);
  } catch (const std::exception& e) {
    if (!silent_) ui::ShowErrorText(e.what());
  }
}

}  // namespace tw::view
