// Rounding-balance commands of the base commander: RoundBalance re-states the figures in a
// larger measurement unit (rounded on the client or balanced through the server), loads the
// unit's balanced results or drops the balance; InitRoundBalance sets rate and decimals and
// marks the reports' balance state.
#include <cmath>
#include <string>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/progress.h"
#include "engine/balance/balance_types.h"
#include "engine/balance/rpt_balance.h"
#include "engine/balance/task_balance.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/task/measurement_units.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"
#include "view/audit/audit_info_form_intf.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

constexpr const char* kBalanceDataset = "SWPH";

// The balance holds the commander's progress for a scope and lets it go again, also after an
// error, so that no later run reports into a hidden dialog.
class TBalanceProgress {
 public:
  TBalanceProgress(C& c, engine::ITaskBalance& balance, const std::string& state)
      : progress_(c, state), balance_(balance) {
    balance_.SetProgress(core::Ref<core::IProgress>(progress_.get()));
  }
  ~TBalanceProgress() { balance_.SetProgress(nullptr); }
  TBalanceProgress(const TBalanceProgress&) = delete;
  TBalanceProgress& operator=(const TBalanceProgress&) = delete;

 private:
  TCalcProgress progress_;
  engine::ITaskBalance& balance_;
};

engine::ITaskBalance& BalanceOf(view::TRpWorkSpace& ws) {
  engine::ITaskBalance* balance = ws.GetTaskBalance();
  if (!balance) throw core::Exception("任务没有舍位平衡功能!");
  return *balance;
}

// The rate of a target unit over the unit in use: the quotient of the two codes rounded to a
// whole number; a quotient below one half is kept exact, so a rate is never 0. A code in use
// that is 0 or no number gives no rate at all.
double UnitRate(const std::string& target, const std::string& current) {
  const long double base = core::ParseIntDef(model::TrimText(current), 0);
  if (base == 0) throw core::Exception(engine::kMsgBadAdjustRate);
  const long double quotient = core::ParseIntDef(model::TrimText(target), 0) / base;
  const long double rounded = std::nearbyint(quotient);
  return static_cast<double>(rounded == 0 ? quotient : rounded);
}

// The option for a balance run to unit (empty: the loaded option's unit stays) with the
// overrides of the parameter pairs.
void FillRunOption(model::TTask& task, const std::string& unit, const std::string& p,
                   engine::TRoundBalanceOption& option) {
  if (!unit.empty()) {
    model::TMeasurementUnits units = task.Units();
    option.AdjustToUnit = unit;
    option.Adjuststr = "单  位:" + units.GetUnitCodeColumn(unit, 0);
    option.ReserveredDec = core::ParseIntDef(model::TrimText(units.GetUnitCodeColumn(unit, 1)), 0);
    option.AdjustRate = UnitRate(unit, task.UnitCodeInUse);
  }
  if (p.empty()) return;
  const std::string rate = model::TrimText(ParamOf(p, "adjustrate"));
  if (!rate.empty()) option.AdjustRate = core::ParseFloatDefDouble(rate, 1);
  const std::string dec = model::TrimText(ParamOf(p, "dec"));
  if (!dec.empty()) option.ReserveredDec = core::ParseIntDef(dec, 0);
}

// Step "!": a running balance ends, else the balance goes to the unit of the data set shown.
// False when that data set has no unit to balance to.
bool ResolveToggle(view::TRpWorkSpace& ws, engine::ITaskBalance& balance, std::string& p, std::string& unit) {
  if (balance.IsBalancing()) {
    p = "close";
    return true;
  }
  p.erase(0, 1);
  model::TTask& task = *ws.Task();
  unit = task.Units().DatasetNameToUnitCode(ws.DataSetName(), -1);
  if (unit.empty() && task.Units().HasUnitCode()) {
    ui::ShowInformation("当前数据集" + ws.DataSetName() + "未设置默认的舍位平衡计量单位！");
    return false;
  }
  return true;
}

void CloseBalance(view::TRpWorkSpace& ws, engine::ITaskBalance& balance) {
  balance.EndBalanceByNames("*");
  ws.Task()->BalanceUnitCode.clear();
  ws.Task()->ApplyUnitToReports();
}

void LoadBalanced(C& c, view::TRpWorkSpace& ws, engine::ITaskBalance& balance, const std::string& unit) {
  TBalanceProgress progress(c, balance, "正在调出舍位平衡结果，请稍等...");
  model::TTask& task = *ws.Task();
  const std::string before = task.BalanceUnitCode;
  task.BalanceUnitCode = unit;
  try {
    balance.AdjustToUnitByNames("*");
  } catch (...) {
    task.BalanceUnitCode = before;
    throw;
  }
}

void RunBalance(C& c, view::TRpWorkSpace& ws, engine::ITaskBalance& balance, const std::string& p,
                std::string unit) {
  if ((ws.DataChanged() || !ws.GetChangedReports().empty()) && ui::ConfirmYesNo("数据已经修改，需要保存吗？"))
    RunNested(c, "submitdata submittag=unsubmited;silent=true");
  TBalanceProgress progress(c, balance, "正在舍位平衡，请稍等...");
  engine::TRoundBalanceOption option;
  balance.GetOption(option);
  balance.LoadOption(option);
  if (!p.empty() && unit.empty()) {
    unit = ParamOf(p, "adjusttounit");
    option.AdjustToUnit = unit;
  }
  FillRunOption(*ws.Task(), unit, p, option);
  // A rate that scales nothing is refused before the option or any report changes.
  if (!engine::IsUsableAdjustRate(option.AdjustRate)) throw core::Exception(engine::kMsgBadAdjustRate);
  balance.SetOption(option);
  // The figures take the decimals of the unit they are balanced to while the run writes them.
  model::TTask& task = *ws.Task();
  const std::string before = task.BalanceUnitCode;
  task.BalanceUnitCode = unit;
  try {
    if (p.find("plugin") != std::string::npos)
      balance.BalanceByNames("*");
    else
      balance.AdjustToUnit("*", nullptr);
  } catch (...) {
    task.BalanceUnitCode = before;
    throw;
  }
  ui::ProcessPendingMessages();
}

void cmdRoundBalance(C& c, const std::string& params) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  model::TTask& task = *ws->Task();
  if (task.Units().HasUnitCode() && ws->MeasurementUnit().find(',') == std::string::npos) return;
  if (text::AnsiSameText(ws->DataSetName(), kBalanceDataset) ||
      text::AnsiSameText(task.GetHostValue("dataset"), kBalanceDataset)) {
    ui::ShowInformation("已经处于舍位平衡状态或者舍位平衡数据集下!");
    return;
  }
  ws->PostChanges(false, false);
  engine::ITaskBalance& balance = BalanceOf(*ws);
  std::string p = params, unit;
  if (p.rfind('!', 0) == 0 && !ResolveToggle(*ws, balance, p, unit)) return;
  if (p == "close")
    CloseBalance(*ws, balance);
  else if (p == "load")
    LoadBalanced(c, *ws, balance, unit);
  else
    RunBalance(c, *ws, balance, p, unit);

  ws->GetAuditForm().Clear();
  if (c.HasCommandMethod("setroundbalance")) RunNested(c, "setroundbalance " + p);
  std::string ignored;
  c.OnWorkspaceNotice(nullptr, "statechange", ignored, "balance");
}

// "rate decimals": an empty parameter keeps the loaded option (the start-up of a balanced data
// set runs it so); an unreadable rate gives 1, unreadable decimals 0.
void cmdInitRoundBalance(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  engine::ITaskBalance& balance = BalanceOf(ws);
  engine::TRoundBalanceOption option;
  balance.GetOption(option);
  balance.LoadOption(option);
  const std::string text = model::TrimText(p);
  if (!text.empty()) {
    const size_t blank = text.find(' ');
    option.AdjustRate = core::ParseFloatDefDouble(model::TrimText(text.substr(0, blank)), 1);
    const std::string dec = blank == std::string::npos ? std::string() : model::TrimText(text.substr(blank + 1));
    if (!dec.empty()) option.ReserveredDec = core::ParseIntDef(dec, 0);
  }
  balance.SetOption(option);
  TBalanceProgress progress(c, balance, "正在初始化舍位平衡状态...");
  balance.InitBalanceState();
}

// A balance needs a unit whose figures show; the way back only while balanced.
bool enbRoundBalance(C& c, const std::string& p) {
  if (!c.UnitCurrent()) return false;
  if (p != "close") return true;
  engine::ITaskBalance* balance = c.Workspace()->GetTaskBalance();
  return balance && balance->IsBalancing();
}

}  // namespace

void AddBalanceCommands(TCommandTable& table) {
  table.Add<C>("RoundBalance", cmdRoundBalance);
  table.AddEnb<C>("RoundBalance", enbRoundBalance);
  table.Add<C>("InitRoundBalance", cmdInitRoundBalance);
}

}  // namespace tw::host
