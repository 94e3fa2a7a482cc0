#include "host/commands/task_publication.h"

#include <exception>

#include "host/commander/plugin_commander.h"
#include "server/rp_server.h"
#include "server/server_records.h"

namespace tw::host {

std::string ListedPublication(TRpPlugInCommander& c) {
  if (c.TaskId.empty()) return "";
  server::TServerTaskInfo info;
  try {
    // Asked afresh: the list kept from the log-in tells the publication of then.
    const size_t dot = c.TaskId.find('.');
    if (!c.Server().ListTask("", "", c.TaskId.substr(0, dot),
                             dot == std::string::npos ? std::string() : c.TaskId.substr(dot + 1), false, "plugin",
                             &info))
      return "";
  } catch (const std::exception&) {
    return "";
  }
  return info.publishDate;
}

std::string TaskRepublishedNotice(TRpPlugInCommander& c) {
  const std::string& opened = c.TaskPublishDate;
  if (opened.empty()) return "";
  const std::string listed = ListedPublication(c);
  if (listed.empty() || listed == opened) return "";
  return "服务器上的任务已经重新发布(发布日期:" + listed + ")，本机打开的是以前发布的任务(发布日期:" + opened +
         ")，报表的格式可能已经改变。\r\n数据没有上报，也没有与服务器上的数据合并。请重新打开任务，核对数据后再上报。";
}

}  // namespace tw::host
