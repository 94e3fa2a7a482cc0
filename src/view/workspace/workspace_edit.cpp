// Whether reports and cells may be edited, the read-only reasons and the permissions.
#include <string>

#include "core/exception.h"
#include "core/string_map.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::view {

namespace {

// Indexed by readOnlyType_. Entries 0 to 10 combine causes by adding: 1 locked, 2 no online entry,
// 4 display task, 8 not the best period. So 5 is locked plus display task, and 10 is no online
// entry plus the period. Entry 11 stands apart, for missing write permission.
constexpr const char* kReadOnlyReasons[] = {
    "只读数据，无法编辑！",
    "数据被锁定，无法编辑",
    "任务设置为不允许在线填报！",
    "只读数据，无法编辑，原因是：\r\n1：数据被锁定，无法编辑\r\n2：任务设置为不允许在线填报",
    "展示任务无法编辑！",
    "只读数据，无法编辑，原因是：\r\n1：数据被锁定，无法编辑\r\n2：展示任务无法编辑！",
    "只读数据，无法编辑，原因是：\r\n1：任务设置为不允许在线填报！\r\n2：展示任务无法编辑！",
    "只读数据，无法编辑，原因是：\r\n1：数据被锁定，无法编辑\r\n2：任务设置为不允许在线填报\r\n3：展示任务无法编辑",
    "任务设置为不允许填写最佳报表期以外的其它报表期，无法编辑！",
    "只读数据，无法编辑，原因是：\r\n1：数据被锁定，无法编辑\r\n2：任务设置为不允许上报最佳报表期以外的其它报表期，无法编辑！",
    "只读数据，无法编辑，原因是：\r\n1：任务设置为不允许在线填报！\r\n2：任务设置为不允许上报最佳报表期以外的其它报表期，无法编辑！",
    "只读数据，无法编辑，原因是：登录用户对当前报表户没有可写权限",
};

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The first word of the text, removed from it with the blanks after it.
std::string TakeWord(std::string& text) {
  text = Trimmed(text);
  const size_t blank = text.find(' ');
  // Only a space ends the word; if there is none, substr takes the whole text and the rest becomes
  // empty.
  std::string word = text.substr(0, blank);
  text = blank == std::string::npos ? std::string() : Trimmed(text.substr(blank));
  return word;
}

}  // namespace

std::string TRpWorkSpace::ReadOnlyReason() const {
  // A type outside the table falls back to entry 0, the general message. A new entry needs the
  // upper bound raised as well.
  const int type = readOnlyType_ >= 0 && readOnlyType_ <= 11 ? readOnlyType_ : 0;
  return kReadOnlyReasons[type];
}

// The tests run from the widest to the narrowest: workspace, task, unit, report. The quiet and
// silent flags only hold back the text; the refusal itself stays the same.
bool TRpWorkSpace::CanEditReport(const std::string& name, bool quiet, std::string& reason) {
  reason.clear();
  if (readOnly_) {
    if (!quiet && !silent_ && !readOnlySilent_) reason = ReadOnlyReason();
    return false;
  }
  if (!task_) return false;
  model::TTask& task = *task_;
  TAbstractReportEditor* view = GetCurrentView();
  // With no unit there is nothing to write to, unless the current view says that it takes input
  // anyway.
  if (task.IsBbhEmpty() && !(view && view->IsInputAllowed())) {
    if (!quiet) reason = "请先增加一户";
    return false;
  }
  model::TReportProxy* proxy = task.FindReportProxy(name);
  if (!proxy) throw core::Exception(name + " 没有争取获得报表TReportProxy对象!");
  // A report that is not visible gets past this test without write permission; the checks inside
  // still apply to it.
  if (proxy->CanWrite() || !proxy->IsVisible()) {
    const bool planar = proxy->IsPlanar();
    // In a unit of type "9" an automatically summed planar report is refused; either of the two
    // options lifts that.
    if (task.CurrentBbh.type_ == "9" && planar && proxy->IsAutoSum &&
        !task.Options().getBool("ignorneedsum", false) && !task.Options().getBool("canUpdateHzUserData", false)) {
      if (!quiet && !silent_) reason = "汇总报表，不允许编辑!";
      return false;
    }
    // A planar report is decided here by its edit condition, with an empty cell name. For other
    // reports the cells are checked one at a time through CanEditCell.
    return planar ? task.EvalCellEditCondition(name, "") : true;
  }
  if (!quiet && !silent_ && !readOnlySilent_) reason = "只读状态无法编辑!该用户对此表没有编辑权限!";
  return false;
}

bool TRpWorkSpace::CanEditCell(const model::TContextCell& cell, std::string& reason) {
  return task_ && task_->CanEditCell(cell, reason);
}

void TRpWorkSpace::CheckNotReadOnly() const {
  // Silent mode empties the message but still throws, so the caller's operation stops either way.
  if (readOnly_) throw core::Exception(silent_ ? "" : "只读状态下无法进行此操作！");
}

bool TRpWorkSpace::ApplyPermission(const std::string& text) {
  if (!task_) return false;
  // The text holds level, letter and target: "report r R1" gives "report", "R" and "R1". Any
  // letter but N or R, a missing one included, counts as W.
  std::string rest = text;
  const std::string level = text::AnsiLowerCase(TakeWord(rest));
  std::string letter = text::AnsiUpperCase(TakeWord(rest));
  if (letter != "N" && letter != "R") letter = "W";
  const std::string target = rest;
  model::TBbhPermission& permission = task_->Permission();
  TAbstractReportEditor* view = GetCurrentView();
  const std::string current = view && view->Report() ? view->Report()->Name : std::string();
  bool answer = false;
  if (level == "task") {
    answer = permission.IsAllLevel(letter);
  } else if (level == "report") {
    // An empty target means the report of the current view.
    answer = permission.SetReportsLevel(target.empty() ? current : target, letter);
  } else if (level == "cell") {
    // Without named cells the view's selection is used; if that is empty too, nothing is set.
    const std::string cells =
        !target.empty() ? target : (view ? view->GetSelectedCellNames(false, ",", false, "", false) : "");
    if (cells.empty()) return false;
    answer = permission.SetCellsLevel(current, cells, letter);
  } else {
    return false;
  }
  // Repainted whatever the answer was, so that the view shows the permissions as they now stand.
  if (view) view->Invalidate();
  return answer;
}

}  // namespace tw::view
