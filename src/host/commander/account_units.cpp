// The units the account may report for, as its report server lists them: the unit tree shows
// them beside the task's own, and one the task holds nothing of opens with the server's data
// for the period, or as a new unit when the server has none.
#include <exception>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/text_loader.h"
#include "host/commander/plugin_commander.h"
#include "model/defs/task_vocabulary.h"
#include "model/task/task.h"
#include "server/rp_server.h"
#include "ui/dialogs/message_boxes.h"
#include "view/browser/browser_mgr.h"
#include "view/workspace/workspace.h"

namespace tw::host {

model::TBbh TRpPlugInCommander::AccountUnit(const std::string& id, const std::string& type) {
  AccountUnitsUnder("");
  for (const model::TBbh& unit : accountUnits_)
    if (unit.id == id && unit.type_ == type) return unit;
  return {id, "", type, "", 0};
}

std::vector<model::TBbh> TRpPlugInCommander::AccountUnitsUnder(const std::string& upid) {
  if (!accountUnitsAsked_) {
    accountUnitsAsked_ = true;
    server::TAccessBbhInfos listed;
    try {
      Server().ListBbhOfUser("", TaskId, &listed);
    } catch (const std::exception&) {
      listed.clear();  // a server without unit lists: the task's own units only
    }
    for (const server::TAccessBbhInfo& u : listed)
      accountUnits_.push_back({u.user.texts[0], u.user.texts[1], u.user.texts[2] == "9" ? "9" : "0", u.user.texts[3], 0});
  }
  std::vector<model::TBbh> under;
  for (const model::TBbh& unit : accountUnits_)
    if (unit.upid == upid) under.push_back(unit);
  return under;
}

void TRpPlugInCommander::OpenListedUnit(const model::TBbh& unit) {
  model::TTask* task = Task();
  if (!task || !Workspace()) return;
  std::string params;
  core::PutParam(&params, "bbq", task->CurrentBbq);
  core::PutParam(&params, "userid", unit.id);
  core::PutParam(&params, "btype", unit.type_);
  bool reported = false;
  try {
    reported = Server().HoldsBbhData(TaskId, task->CurrentBbq, unit.id, unit.type_, Workspace()->DataSetName());
  } catch (const std::exception& e) {
    // A server that cannot tell whether it holds the unit's data may hold them: opened empty,
    // the unit would show figures not its own and could submit them over the server's. The
    // open unit stays, and the person hears why (a cancel they made, in words).
    if (Silent) return;
    if (core::IsCancel(e))
      ui::ShowInformation("打开单位已取消!", Workspace()->Handle());
    else
      ui::ShowInformation(e.what(), Workspace()->Handle(), true);
    return;
  }
  // Run as the page runs them (no menu behind them): opening a unit is no download to report.
  std::string result;
  if (reported) {
    Execute(nullptr, "loadData " + params, result);
    return;
  }
  core::PutParam(&params, "username", core::EscapeAttrValue(unit.name));
  core::PutParam(&params, "upid", unit.upid);
  Execute(nullptr, "AddBbh " + params, result);
}

void TRpPlugInCommander::InstallAccountUnits() {
  view::TRpWorkSpace* ws = Workspace();
  if (!ws) return;
  ws->BrowserMgr().OnListUnits = [this](const std::string&, const std::string& upid) { return AccountUnitsUnder(upid); };
  ws->Hooks.OnOpenUnit = [this](const model::TBbh& unit) { OpenListedUnit(unit); };
}

void TRpPlugInCommander::DropAccountUnits() {
  accountUnits_.clear();
  accountUnitsAsked_ = false;
  if (view::TRpWorkSpace* ws = Workspace()) {
    ws->BrowserMgr().OnListUnits = nullptr;
    ws->Hooks.OnOpenUnit = nullptr;
  }
}

}  // namespace tw::host
