/*
 * Carries script calls over to the workspace window and keeps two maps of its own: tasks by folder
 * key and report sheets by upper-cased name. A task starts hidden in LoadHidden, owned by its
 * entry; showTask hands that ownership to the workspace, after which the entry merely names the
 * task. The maps stay right because TaskClosed and ViewsDropped remove what the workspace has let
 * go, so they must be called when a task closes or views are dropped. Period and unit are not
 * stored here but read from the workspace's task at the time of the call.
 */
#include "view/workspace/script_workspace.h"

#include <exception>
#include <utility>

#include "core/exception.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/report/report.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/data/xxb.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "ui/dialogs/res_progress.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::view {

namespace {

constexpr const char* kNoTask = "No Task is Open!";
constexpr const char* kNoSheet = "Sheet不存在！";

// Being noreturn, it lets the int and bool methods below end without a return statement.
[[noreturn]] void ToDo() { throw core::Exception("to do"); }

}  // namespace

TWorkSpace::TWorkSpace(TRpWorkSpace& workspace) : TMyInterfacedObject(true), workspace_(workspace) {}

// Defaulted here and not in the header, because destroying the owned tasks needs the full TTask
// type, which the header only declares.
TWorkSpace::~TWorkSpace() = default;

// Makes spellings of one folder meet in one entry: "c:\data\t1" and "C:\Data\T1\" both give
// "C:\DATA\T1\". An empty folder gives a lone backslash.
std::string TWorkSpace::TaskKey(const std::string& folder) {
  std::string key = folder;
  if (key.empty() || key.back() != '\\') key += '\\';
  return text::AnsiUpperCase(key);
}

// After this returns, the caller may dereference workspace_.Task() without a check of its own.
void TWorkSpace::RequireTask() const {
  if (!workspace_.Task()) throw core::Exception(kNoTask);
}

// A folder already listed gives its task back without reading again, whether that task is hidden
// or shown. A new one enters the list only after loading, datasets and period are all done, so a
// failure part way leaves no entry and the local unique_ptr frees the task.
model::TTask* TWorkSpace::LoadHidden(const std::string& dir) {
  const std::string key = TaskKey(dir);
  if (auto it = tasks_.find(key); it != tasks_.end()) return it->second.task;
  auto task = std::make_unique<model::TTask>();
  std::string folder = dir;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  try {
    task->LoadFromFolder(folder, nullptr, false, false);
    // Nothing comes between reading and defining: each record set is defined while its
    // report's cells are in the cache.
    model::TEarlyDatasets early(*task);
    task->LoadReports(nullptr, &early);
    task->DefineDatasets(nullptr, &early);
    // The last period of the list becomes the current one; with an empty list the task keeps the
    // period it has.
    if (model::TXXb* xxb = task->Xxb()) {
      xxb->ResetBbqList(false, "");
      if (xxb->GetBbqCount() > 0) task->SetCurrentBbq(xxb->GetBbq(xxb->GetBbqCount() - 1));
    }
  } catch (const std::exception& e) {
    // A cancel arrives as an exception known by its text alone. It becomes a null result, while
    // other errors go on to the script.
    if (std::string(e.what()) == core::kCancelMessage) return nullptr;
    throw;
  }
  // The plain pointer is taken first, since the move into the entry empties the local unique_ptr.
  model::TTask* loaded = task.get();
  tasks_[key] = TEntry{loaded, std::move(task)};
  return loaded;
}

core::Ref<model::ITask> TWorkSpace::openTask(const std::string&, bool) { return nullptr; }

void TWorkSpace::showTask(const std::string& dir) {
  // Closing comes before loading: a refused close ends the call with the old task still open and
  // nothing new read.
  if (!workspace_.CloseTask()) return;
  model::TTask* task = LoadHidden(dir);
  if (!task) return;  // cancelled: nothing more
  TEntry& entry = tasks_[TaskKey(dir)];
  if (!entry.owned) return;  // already the shown task
  if (workspace_.ShowLoadedTask(entry.owned)) {
    // The workspace owns it now; the list keeps naming it until it is closed.
    entry.task = workspace_.Task();
  }
}

void TWorkSpace::closeTask(const std::string& dir) {
  const std::string key = TaskKey(dir);
  auto it = tasks_.find(key);
  if (it == tasks_.end()) {
    // The task the workspace shows is listed however it was opened (before this object existed).
    model::TTask* shown = workspace_.Task();
    if (shown && TaskKey(shown->TaskDir) == key) workspace_.CloseTask();
    return;
  }
  if (it->second.task == workspace_.Task() && !it->second.owned) {
    workspace_.CloseTask();  // TaskClosed drops the entry
    return;
  }
  // What is left here is a hidden task, and erasing its entry frees it through the owned pointer.
  tasks_.erase(it);
}

// Drops the entry that names the task without owning it. Hidden tasks stay loaded, but all cached
// sheets go, as they belong to the closed task's views.
void TWorkSpace::TaskClosed(model::TTask* task) {
  sheets_.clear();
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (it->second.task == task && !it->second.owned) it = tasks_.erase(it);
    else ++it;
  }
}

void TWorkSpace::ViewsDropped() { sheets_.clear(); }

core::Ref<model::ITask> TWorkSpace::getTask() {
  model::TTask* task = workspace_.Task();
  return task ? task->GetITask(false) : nullptr;
}

std::string TWorkSpace::getBbq() {
  RequireTask();
  return workspace_.Task()->CurrentBbq;
}

void TWorkSpace::setBbq(const std::string& bbq) { workspace_.SetBbq(bbq); }

int TWorkSpace::getSelectedBbhCount() { ToDo(); }
int TWorkSpace::getSelectedBbhBookmark(int) { ToDo(); }
bool TWorkSpace::getSelectedBbh(int, TScriptBbh&) { ToDo(); }
bool TWorkSpace::getBbhByBookmark(int, TScriptBbh&) { ToDo(); }

bool TWorkSpace::getCurrentBbh(TScriptBbh& bbh) {
  RequireTask();
  model::TTask& task = *workspace_.Task();
  const model::TBbh& current = task.CurrentBbh;
  // The current unit must still be found in the current period; otherwise the answer is false and
  // the caller's record stays untouched.
  if (current.id.empty() || !task.FindBbh(task.CurrentBbq, current.id, current.type_)) return false;
  bbh = TScriptBbh{current.id, current.name, current.type_, current.upid};
  return true;
}

// Looks the unit up by id and type within the current period; the record's name and upid play no
// part.
bool TWorkSpace::locateBbh(const TScriptBbh& bbh) {
  RequireTask();
  model::TTask& task = *workspace_.Task();
  if (!task.FindBbh(task.CurrentBbq, bbh.userid, bbh.btype)) return false;
  workspace_.ChangeBbh(bbh.userid, bbh.btype);
  return true;
}

void TWorkSpace::refresh() {
  model::TTask* task = workspace_.Task();
  if (!task) return;
  workspace_.SelectBbq(task->CurrentBbq);
  if (TAbstractReportEditor* view = workspace_.GetCurrentView()) view->RefreshLayout();
}

// Command and parameter are joined by one space, which stays at the end when the parameter is
// empty.
std::string TWorkSpace::doCommand(const std::string& command, const std::string& param) {
  return workspace_.RunCommand(command + " " + param);
}

// Compares addresses and never dereferences the argument, so a pointer to a view already freed may
// be passed in.
bool TWorkSpace::HasView(const TAbstractReportEditor* view) const {
  if (!view || !workspace_.Task()) return false;
  TRpTaskBook& book = workspace_.GetTaskBook();
  for (int i = 0; i < book.GetViewCount(); ++i)
    if (book.GetView(i) == view) return true;
  for (int i = 0; i < book.GetInplaceEditorCount(); ++i)
    if (book.GetInplaceEditorAt(i) == view) return true;
  return false;
}

core::Ref<IReportSheet> TWorkSpace::getSheet(const std::string& report) {
  const std::string key = text::AnsiUpperCase(report);
  // A cached sheet is returned without looking at the task again, which is why the cache has to be
  // emptied whenever views are dropped.
  if (auto it = sheets_.find(key); it != sheets_.end()) return it->second;
  model::TTask* task = workspace_.Task();
  model::TReportProxy* proxy = task ? task->FindReportProxy(report) : nullptr;
  if (!proxy) return nullptr;
  TRpTaskBook& book = workspace_.GetTaskBook();
  TAbstractReportEditor* view = nullptr;
  // A report that is not visible may be showing as an in-place editor over the current view, so
  // that editor is preferred to a view of its own.
  if (!proxy->IsVisible()) {
    if (TAbstractReportEditor* current = workspace_.GetCurrentView())
      view = book.FindInplaceEditor(current->Handle(), report);
  }
  if (!view) view = book.GetReportView(report);
  if (!view) return nullptr;
  core::Ref<IReportSheet> sheet(new TReportSheet(*this, view));
  sheets_[key] = sheet;
  return sheet;
}

core::Ref<IReportSheet> TWorkSpace::getCurrentSheet() {
  TAbstractReportEditor* view = workspace_.GetCurrentView();
  if (!view) throw core::Exception(kNoSheet);
  return core::Ref<IReportSheet>(new TReportSheet(*this, view));
}

// A current view is required even when another one has the focus; the focused view, such as an
// in-place editor, then takes its place.
core::Ref<IReportSheet> TWorkSpace::getFocusSheet() {
  TAbstractReportEditor* view = workspace_.GetCurrentView();
  if (!view) throw core::Exception(kNoSheet);
  if (TAbstractReportEditor* focused = workspace_.GetFocusedView()) view = focused;
  return core::Ref<IReportSheet>(new TReportSheet(*this, view));
}

void TWorkSpace::setCurrentSheet(const std::string& report) {
  model::TTask* task = workspace_.Task();
  model::TReportProxy* proxy = task ? task->FindReportProxy(report) : nullptr;
  if (!proxy) return;
  TRpTabset& tabs = workspace_.GetTabset();
  // The tab set is switched to the report's kind and rebuilt before the check, because HasReport
  // is asked of the tabs as they then stand. On failure the switched kind therefore remains.
  tabs.ShowKind(proxy->GetRptType());
  tabs.RebuildTabs();
  if (!workspace_.GetTaskBook().GetReportView(report) || !tabs.HasReport(proxy->GetRptName()))
    throw core::Exception("表名不存在！");
  tabs.SelectReport(proxy->GetRptName());
}

void TWorkSpace::refreshTabset() { workspace_.GetTabset().RebuildTabs(); }

}  // namespace tw::view
