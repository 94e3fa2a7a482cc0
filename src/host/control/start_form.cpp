#include "host/control/start_form.h"

#include <exception>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/text_loader.h"
#include "host/control/unit_period_form.h"
#include "output/tools/select_show_form.h"
#include "server/rp_server.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/dialogs/message_boxes.h"

namespace tw::host {

namespace {

// A value of a name=value command text: quoted, inner quotes doubled, when it holds ";" or a quote.
std::string ParamValue(const std::string& value) {
  if (value.find_first_of(";\"") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The unit the account registers as in the task: the top of the listed tree above the unit
// opened (the unit itself when the server lists none), as the registration text of InitPlugIn.
std::string RegistrationOf(const std::vector<StartUnit>& units, const StartUnit& opened) {
  StartUnit top = opened;
  for (size_t steps = 0; steps < units.size(); ++steps) {
    const StartUnit* parent = nullptr;
    for (const StartUnit& u : units)
      if (!top.upid.empty() && u.id == top.upid) parent = &u;
    if (!parent) break;
    top = *parent;
  }
  return "userid=" + ParamValue(top.id) + ";btype=" + top.type + ";username=" +
         ParamValue(core::EscapeAttrValue(top.name)) + ";upid=" + ParamValue(top.upid);
}

// What she reads after she cancelled a wait of the log-in.
constexpr const char* kLoginCancelled = "登录已取消!";

// A wait of the log-in she cancelled: she is told so and the password typed is forgotten (the
// first form comes again); false for any other failure.
bool TellCancelled(const std::exception& e, std::string* password) {
  if (!core::IsCancel(e)) return false;
  ui::ShowInformation(kLoginCancelled);
  password->assign(password->size(), '\0');
  password->clear();
  return true;
}

// How a task is offered in the list: its caption, then its key.
std::string TaskItem(const server::TServerTaskInfo& t) { return t.caption + " [" + t.id + "]"; }

// The first field still empty (the last when all are filled): where the person types first.
int FirstEmptyField(const std::vector<std::string>& values) {
  for (size_t i = 0; i < values.size(); ++i)
    if (Trimmed(values[i]).empty()) return static_cast<int>(i);
  return static_cast<int>(values.size()) - 1;
}

// What a refused log-in says: the first line of the error (what failed), without the address
// lines after it, and with every text typed into the form masked - a password typed into the
// wrong field must not show on the screen.
std::string LoginFailure(const std::string& error, const std::vector<std::string>& fields) {
  std::string shown = error.substr(0, error.find_first_of("\r\n"));
  for (const std::string& field : fields) {
    const std::string typed = Trimmed(field);
    if (typed.size() < 3) continue;  // shorter texts stand for too many words
    for (size_t at = shown.find(typed); at != std::string::npos; at = shown.find(typed, at + 3))
      shown.replace(at, typed.size(), "***");
  }
  return "无法登录报表服务器：" + shown;
}

}  // namespace

std::string RunStartForm(const std::string& defaults) {
  std::vector<std::string> login{core::GetParam(defaults, "server"), core::GetParam(defaults, "account"), ""};
  // A wait she cancelled brings her back to the first form, told so, its server and account kept.
  for (;;) {
  // 1. The server and the account; the log-in is tried on OK, a refusal keeps the form open.
  server::TServerTasks tasks;
  auto tryLogin = [&](std::vector<std::string>& values, intptr_t, bool& mayClose) {
    mayClose = false;
    const std::string url = Trimmed(values[0]), account = Trimmed(values[1]);
    if (url.empty() || account.empty()) {
      ui::ShowWarning("请填写报表服务器地址和用户名。");
      ui::FocusInputField(url.empty() ? 0 : 1);
      return;
    }
    try {
      server::TRpServer probe;
      probe.SetServerUrl(url);
      probe.ListTask(account, values[2], "", "", false, "", nullptr);
      tasks = probe.Tasks();
      if (tasks.empty()) {
        ui::ShowWarning("服务器上没有用户" + account + "可以填报的任务。");
        return;
      }
      mayClose = true;
    } catch (const std::exception& e) {
      if (core::IsCancel(e)) ui::ShowInformation(kLoginCancelled);
      else ui::ShowErrorText(LoginFailure(e.what(), values));
      // The password selected: what the person types next replaces it.
      ui::FocusInputField(2);
    }
  };
  if (!ui::ShowInputDialog(nullptr, "登录报表服务器", "服务器地址(&S):\r\n用户名(&U):\r\n密码(&P):\\p", tryLogin, {}, login, 0,
                           FirstEmptyField(login)))
    return {};
  const std::string url = Trimmed(login[0]), account = Trimmed(login[1]);

  // 2. The task, with its caption, version and publication date shown beside the list.
  std::vector<std::string> items;
  for (const server::TServerTaskInfo& t : tasks) items.push_back(TaskItem(t));
  bool ok = true;  // cleared when the person cancels the list
  std::string chosen = items.front();
  if (items.size() > 1) {
    output::ShowSelectDialog("任务", items, ok, chosen, [&](const std::string& item, std::vector<std::string>& lines) {
      for (const server::TServerTaskInfo& t : tasks)
        if (TaskItem(t) == item)
          lines = {"任务：" + t.caption, "标识：" + t.id, "发布日期：" + t.publishDate};
    });
  }
  if (!ok) return {};
  const server::TServerTaskInfo* task = nullptr;
  for (const server::TServerTaskInfo& t : tasks)
    if (TaskItem(t) == chosen) task = &t;
  if (!task) return {};

  // 3. The unit and the period: picked from the units the server lists for the account in this
  // task and the periods of the task's kind; typed when the server lists none.
  server::TRpServer connection;
  StartUnit unit{core::GetParam(defaults, "userid"), core::GetParam(defaults, "username"), "0", ""};
  std::string period = core::GetParam(defaults, "bbq");
  std::vector<StartUnit> units;
  try {
    connection.SetServerUrl(url);
    connection.LoginTask(task->id, account, login[2], "0");
    server::TAccessBbhInfos listed;
    connection.ListBbhOfUser("", task->id, &listed);
    for (const server::TAccessBbhInfo& u : listed)
      units.push_back({u.user.texts[0], u.user.texts[1], u.user.texts[2] == "9" ? "9" : "0", u.user.texts[3]});
  } catch (const std::exception& e) {
    if (TellCancelled(e, &login[2])) continue;
    units.clear();  // a server without unit lists: the codes are typed
  }
  const std::string unitCaption = task->caption + " - 单位和报表期";
  bool hasData = false;
  if (!units.empty()) {
    const int kind = task->BbqType;
    if (!ShowUnitPeriodForm(unitCaption, UnitTree(units), OfferedPeriods(kind, period), kind, unit, period))
      return {};
    // Only a server that answers it holds nothing of the unit for the period has it opened
    // empty; one that cannot tell has the start-up download it, which opens it or says why not.
    hasData = true;
    try {
      hasData = connection.HoldsBbhData(task->id, period, unit.id, unit.type, "");
    } catch (const std::exception& e) {
      // Cancelled, the unit is not opened as if the server held nothing of it.
      if (TellCancelled(e, &login[2])) continue;
    }
  } else {
    std::vector<std::string> typed{unit.id, unit.name, period};
    auto checkUnit = [](std::vector<std::string>& values, intptr_t, bool& mayClose) {
      mayClose = !Trimmed(values[0]).empty() && !Trimmed(values[2]).empty();
      if (!mayClose) ui::ShowWarning("请填写单位代码和报表期。");
    };
    if (!ui::ShowInputDialog(nullptr, unitCaption, "单位代码(&C):\r\n单位名称(&N):\r\n报表期(&R):", checkUnit, {}, typed)) return {};
    unit.id = Trimmed(typed[0]);
    unit.name = Trimmed(typed[1]);
    period = Trimmed(typed[2]);
  }

  std::string commands = "SetServerUrl serverurl=" + ParamValue(url) + "\n";
  commands += "LoginTask taskid=" + ParamValue(task->id) + ";userid=" + ParamValue(account) +
              ";password=" + ParamValue(login[2]) + ";btype=0\n";
  // The unit's data come from the server when it holds any for the period.
  commands += "InitPlugIn serverurl=" + ParamValue(url) + ";taskid=" + ParamValue(task->id) +
              ";taskpublishdate=" + ParamValue(task->publishDate) + ";bbq=" + ParamValue(period) +
              ";userid=" + ParamValue(unit.id) + ";btype=" + unit.type + ";username=" + ParamValue(unit.name) +
              ";upid=" + ParamValue(unit.upid) + ";reginfo=" + ParamValue(RegistrationOf(units, unit)) +
              (hasData ? ";loaddata=true" : "") + "\n";
  login[2].assign(login[2].size(), '\0');
  return commands;
  }
}

}  // namespace tw::host
