/*
 * Calculates the open unit and keeps track of a calculation that was stopped. The shared state is
 * the commander's CalcUnfinished, which holds the key of the unit left unfinished: CalculateWhole
 * sets and clears it, CalculatedBeforeSend reads it. A sender calls CalculatedBeforeSend first and
 * sends nothing when it answers false.
 */
#include "host/commands/whole_calculation.h"

#include <array>
#include <string>

#include "core/exception.h"
#include "host/commands/base_command_helpers.h"
#include "model/task/task.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// The three parts together identify a unit; ws must have a task, which both callers check first.
std::array<std::string, 3> OpenUnit(view::TRpWorkSpace& ws) {
  model::TTask& task = *ws.Task();
  return {task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_};
}

}  // namespace

bool CalculateWhole(TRpBaseCommander& c, core::IProgress* progress) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return true;
  try {
    ws->CalculateAll(progress);
  } catch (const std::exception& e) {
    if (!core::IsCancel(e)) throw;
    c.CalcUnfinished = OpenUnit(*ws);
    // What it did calculate shows, and so do the formulas it left without a result.
    ws->RefreshViews();
    return false;
  }
  // Only this unit's own note is cleared; one left for another unit stays.
  if (c.CalcUnfinished == OpenUnit(*ws)) c.CalcUnfinished = {};
  return true;
}

void TellCalculationStopped() {
  ui::ShowInformation("计算已停止，有些公式还没有算出结果（例如合计）。\r\n上报前会先把各表重新计算一遍。");
}

bool CalculatedBeforeSend(TRpBaseCommander& c) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask() || c.CalcUnfinished != OpenUnit(*ws)) return true;
  bool whole = false;
  {
    // The inner block ends the progress display before the message below is shown.
    TCalcProgress progress(c, "上次的计算没有完成，正在重新计算，请稍等...", !c.Silent);
    whole = CalculateWhole(c, progress.get());
    ui::ProcessPendingMessages();
  }
  if (!whole) ui::ShowInformation("计算已停止，数据没有上报。\r\n各表的公式还没有算完，请先全部计算，再上报。");
  return whole;
}

}  // namespace tw::host
