#include "host/commands/task_publication.h"

#include <exception>
#include <optional>

#include "core/exception.h"
#include "host/commander/plugin_commander.h"
#include "platform/text/gbk.h"
#include "server/rp_server.h"
#include "server/server_records.h"

namespace tw::host {
namespace {

// The task as the server lists it now (asked afresh: the list kept from the log-in tells the
// publication of then); nothing when it does not tell, *why saying why.
std::optional<server::TServerTaskInfo> AskListed(TRpPlugInCommander& c, std::string* why) {
  server::TServerTaskInfo info;
  try {
    const size_t dot = c.TaskId.find('.');
    if (c.Server().ListTask("", "", c.TaskId.substr(0, dot),
                            dot == std::string::npos ? std::string() : c.TaskId.substr(dot + 1), false, "plugin",
                            &info))
      return info;
    *why = "服务器没有列出任务" + c.TaskId;
  } catch (const std::exception& e) {
    if (core::IsCancel(e)) throw;
    *why = e.what();
  }
  return std::nullopt;
}

// Whether the listed task is the publication open: its package, or where either side does not
// know that (an older server), its date.
bool IsTheOneOpen(const TRpPlugInCommander& c, const server::TServerTaskInfo& listed) {
  if (!c.TaskPackageDigest.empty() && !listed.packageDigest.empty())
    return text::AnsiSameText(c.TaskPackageDigest, listed.packageDigest);
  return listed.publishDate == c.TaskPublishDate;
}

std::string RepublishedText(const std::string& listed, const std::string& opened) {
  return "服务器上的任务已经重新发布" + (listed.empty() ? std::string() : "(发布日期:" + listed + ")") +
         "，本机打开的是以前发布的任务(发布日期:" + opened +
         ")，报表的格式可能已经改变。\r\n数据没有上报，也没有与服务器上的数据合并。请重新打开任务，装入本地保存的数据，核对后再上报。";
}

}  // namespace

std::string TaskRepublishedNotice(TRpPlugInCommander& c) {
  if (c.TaskId.empty() || (c.TaskPackageDigest.empty() && c.TaskPublishDate.empty())) return "";
  std::string why;
  std::optional<server::TServerTaskInfo> listed = AskListed(c, &why);
  if (!listed) {
    // A session ended, or the replies lost: logged in again, the server is asked once more.
    try {
      c.Server().Relogin();
      listed = AskListed(c, &why);
    } catch (const std::exception& e) {
      if (core::IsCancel(e)) throw;
      why = e.what();
    }
  }
  // Not knowing what the server publishes, her package does not go on the chance.
  if (!listed) return why + "\r\n无法确定服务器上的任务是否已经重新发布，数据没有上报。请稍后再上报。";
  return IsTheOneOpen(c, *listed) ? std::string() : RepublishedText(listed->publishDate, c.TaskPublishDate);
}

std::string RefusedAsRepublishedNotice(TRpPlugInCommander& c) {
  std::string why;
  const std::optional<server::TServerTaskInfo> listed = AskListed(c, &why);
  return RepublishedText(listed && !IsTheOneOpen(c, *listed) ? listed->publishDate : std::string(), c.TaskPublishDate);
}

}  // namespace tw::host
