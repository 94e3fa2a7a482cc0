#include "host/commands/task_publication.h"

#include <exception>
#include <optional>

#include "core/exception.h"
#include "host/commander/plugin_commander.h"
#include "platform/text/gbk.h"
#include "server/packages/task_download.h"
#include "server/rp_server.h"
#include "server/server_records.h"

namespace tw::host {
namespace {

// Why her package does not go when what the server publishes cannot be learnt.
std::string NotLearnt(const std::string& why) {
  return why + "\r\n无法确定服务器上的任务是否已经重新发布，数据没有上报。请稍后再上报。";
}

// Whether the listed task is the publication open, known by its package: the digest the list
// names, or where it names none (an older server, which lists dates that do not tell two
// publications of a day apart), the digest of the package the server serves now.
bool IsTheOneOpen(TRpPlugInCommander& c, const server::TServerTaskInfo& listed) {
  const std::string served =
      listed.packageDigest.empty() ? server::ServedPackageDigest(c.Server(), c.TaskId) : listed.packageDigest;
  return text::AnsiSameText(c.TaskPackageDigest, served);
}

std::string RepublishedText(const std::string& listed, const std::string& opened) {
  return "服务器上的任务已经重新发布" + (listed.empty() ? std::string() : "(发布日期:" + listed + ")") +
         "，本机打开的是以前发布的任务(发布日期:" + opened +
         ")，报表的格式可能已经改变。\r\n数据没有上报，也没有与服务器上的数据合并。请重新打开任务，装入本地保存的数据，核对后再上报。";
}

}  // namespace

std::optional<server::TServerTaskInfo> ListedNow(TRpPlugInCommander& c, std::string* why) {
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

std::string TaskRepublishedNotice(TRpPlugInCommander& c) {
  if (c.TaskId.empty() || (c.TaskPackageDigest.empty() && c.TaskPublishDate.empty())) return "";
  // A cached task whose publication was not recorded cannot be told from another.
  if (c.TaskPackageDigest.empty())
    return "本机打开的任务没有记录它是服务器哪一次发布的，无法确定服务器上的任务是否已经重新发布，数据没有上报。"
           "请重新打开任务，装入本地保存的数据，核对后再上报。";
  std::string why;
  std::optional<server::TServerTaskInfo> listed = ListedNow(c, &why);
  if (!listed) {
    // A session ended, or the replies lost: logged in again, the server is asked once more.
    try {
      c.Server().Relogin();
      listed = ListedNow(c, &why);
    } catch (const std::exception& e) {
      if (core::IsCancel(e)) throw;
      why = e.what();
    }
  }
  // Not knowing what the server publishes, her package does not go on the chance.
  if (!listed) return NotLearnt(why);
  try {
    // A date that tells nothing new (published again the same day by a server that lists days) is not named.
    return IsTheOneOpen(c, *listed) ? std::string()
                                    : RepublishedText(listed->publishDate == c.TaskPublishDate ? "" : listed->publishDate,
                                                      c.TaskPublishDate);
  } catch (const std::exception& e) {
    if (core::IsCancel(e)) throw;
    return NotLearnt(e.what());
  }
}

std::string RefusedAsRepublishedNotice(TRpPlugInCommander& c) {
  std::string why;
  const std::optional<server::TServerTaskInfo> listed = ListedNow(c, &why);
  const bool other = listed && !text::AnsiSameText(listed->packageDigest, c.TaskPackageDigest);
  return RepublishedText(other ? listed->publishDate : std::string(), c.TaskPublishDate);
}

}  // namespace tw::host
