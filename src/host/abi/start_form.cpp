/*
 * Walks a person through up to three dialogs and turns the answers into command lines. The login
 * callback fetches the task list into a local that the later steps read, so the task and unit
 * steps depend on a login having succeeded. Cancelling at any step gives an empty string, and the
 * commands are put together only after the last dialog is accepted.
 */
#include "host/abi/start_form.h"

#include <exception>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "output/tools/select_show_form.h"
#include "server/rp_server.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/dialogs/message_boxes.h"

namespace tw::host {

namespace {

// A value of a name=value command text: quoted, inner quotes doubled, when it holds ";" or a quote.
std::string ParamValue(const std::string& value) {
  // A value such as a;"b comes out as "a;""b", while plain text passes through unchanged.
  if (value.find_first_of(";\"") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  // A non-blank character is known to exist here, so the second search cannot fail: for " ab " b
  // is 1, the last hit 2, and the length 2.
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// How a task is offered in the list: its caption, then its key.
std::string TaskItem(const server::TServerTaskInfo& t) { return t.caption + " [" + t.id + "]"; }

}  // namespace

std::string RunStartForm(const std::string& defaults) {
  // 1. The server and the account; the log-in is tried on OK, a refusal keeps the form open.
  std::vector<std::string> login{core::GetParam(defaults, "server"), core::GetParam(defaults, "account"), ""};
  server::TServerTasks tasks;
  auto tryLogin = [&](std::vector<std::string>& values, intptr_t, bool& mayClose) {
    // Refusal is the default, so the early returns and a caught exception all leave the form open.
    mayClose = false;
    const std::string url = Trimmed(values[0]), account = Trimmed(values[1]);
    if (url.empty() || account.empty()) {
      ui::ShowWarning("请填写报表服务器地址和用户名。");
      return;
    }
    try {
      server::TRpServer probe;
      probe.SetServerUrl(url);
      probe.ListTask(account, values[2], "", "", false, "", nullptr);
      // The list must outlive the probe, which is destroyed at the end of this block.
      tasks = probe.Tasks();
      // Refusing an empty list here is what lets items.front() below be called without a check.
      if (tasks.empty()) {
        ui::ShowWarning("服务器上没有用户" + account + "可以填报的任务。");
        return;
      }
      mayClose = true;
    } catch (const std::exception& e) {
      ui::ShowErrorText(std::string("无法登录报表服务器：") + e.what());
    }
  };
  if (!ui::ShowInputDialog(nullptr, "登录报表服务器", "服务器地址:\r\n用户名:\r\n密码:\\p", tryLogin, {}, login))
    return {};
  // The callback trimmed only its own copies, so the fields are trimmed again; the password stays
  // exactly as typed.
  const std::string url = Trimmed(login[0]), account = Trimmed(login[1]);

  // 2. The task, with its caption, version and publication date shown beside the list.
  std::vector<std::string> items;
  for (const server::TServerTaskInfo& t : tasks) items.push_back(TaskItem(t));
  // A single task is taken without showing the list.
  bool ok = items.size() == 1;
  std::string chosen = items.front();
  if (items.size() > 1) {
    output::ShowSelectDialog("任务", items, ok, chosen, [&](const std::string& item, std::vector<std::string>& lines) {
      for (const server::TServerTaskInfo& t : tasks)
        if (TaskItem(t) == item)
          lines = {"任务：" + t.caption, "标识：" + t.id, "发布日期：" + t.publishDate};
    });
  }
  if (!ok) return {};
  // Points into tasks, which must stay unchanged until the commands are built.
  const server::TServerTaskInfo* task = nullptr;
  for (const server::TServerTaskInfo& t : tasks)
    if (TaskItem(t) == chosen) task = &t;
  if (!task) return {};

  // 3. The unit and the period.
  std::vector<std::string> unit{core::GetParam(defaults, "userid"), core::GetParam(defaults, "username"),
                                core::GetParam(defaults, "bbq")};
  auto checkUnit = [](std::vector<std::string>& values, intptr_t, bool& mayClose) {
    // The unit name in values[1] may stay blank.
    mayClose = !Trimmed(values[0]).empty() && !Trimmed(values[2]).empty();
    if (!mayClose) ui::ShowWarning("请填写单位代码和报表期。");
  };
  if (!ui::ShowInputDialog(nullptr, task->caption + " - 单位和报表期", "单位代码:\r\n单位名称:\r\n报表期:",
                           checkUnit, {}, unit))
    return {};

  std::string commands = "SetServerUrl serverurl=" + ParamValue(url) + "\n";
  // Here userid is the login account; in InitPlugIn below it is the unit code.
  commands += "LoginTask taskid=" + ParamValue(task->id) + ";userid=" + ParamValue(account) +
              ";password=" + ParamValue(login[2]) + ";btype=0\n";
  commands += "InitPlugIn serverurl=" + ParamValue(url) + ";taskid=" + ParamValue(task->id) +
              ";taskpublishdate=" + ParamValue(task->publishDate) + ";bbq=" + ParamValue(Trimmed(unit[2])) +
              ";userid=" + ParamValue(Trimmed(unit[0])) + ";btype=0;username=" + ParamValue(Trimmed(unit[1])) +
              ";upid=\n";
  login[2].assign(login[2].size(), '\0');
  return commands;
}

}  // namespace tw::host
