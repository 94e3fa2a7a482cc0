// The plug-in commander's server and login commands: the server address (also from the page's
// location), its properties, the login of the page and the code-group road.
#include <string>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "host/progress/plugin_progress.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "server/rp_server.h"
#include "server/server_codes.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

// Ignores letter case but compares the whole text: "true" and "True" count, while "1", "yes" and
// an empty text give false.
bool IsTrueText(const std::string& value) { return text::AnsiUpperCase(value) == "TRUE"; }

// The server address from the page's location: up to and including "/i/", plus the part from
// the first "," through the first "+" when the location goes through a "DanaInfo=" gateway.
std::string AddressFromLocation(C& c) {
  // A page call that throws is treated like an empty answer, so both end in the same error below
  // and no caller sees the page's own exception.
  std::string location;
  try {
    c.SendToPage("location", "", location);
  } catch (const std::exception&) {
    location.clear();
  }
  if (location.empty()) throw core::Exception("从ie获得服务器地址错误！");
  size_t i = location.find("/i/");
  if (i == std::string::npos) throw core::Exception("错误的服务器地址:" + location);
  // The 3 keeps "/i/" itself. With the gateway part, "H/i/x,DanaInfo=ab+y" has its comma at 5 and
  // its plus at 17, so 13 characters are added and the result is "H/i/,DanaInfo=ab+".
  std::string address = location.substr(0, i + 3);
  if (location.find("DanaInfo=") != std::string::npos) {
    size_t comma = location.find(','), plus = location.find('+');
    if (comma == std::string::npos || plus == std::string::npos || plus < comma)
      throw core::Exception("错误的服务器地址:" + location);
    address += location.substr(comma, plus - comma + 1);
  }
  return address;
}

// The address from the parameters is stored first, so it stays in place when reading the page's
// location throws; the progress is then not handed over.
void cmdSetServerUrl(C& c, const std::string& p) {
  c.Server().SetServerUrl(core::GetParam(p, "serverurl"));
  if (text::AnsiLowerCase(core::GetParam(p, "autogetserverurl")) == "true")
    c.Server().SetServerUrl(AddressFromLocation(c));
  c.Server().SetProgress(c.Progress() ? core::Ref<core::IProgress>(c.Progress()) : nullptr);
}

// Lets a command name be registered and accepted while it has no effect.
void cmdNothing(C&, const std::string&) {}

// Passes a pointer to the commander's own server rather than an address text. The start-up
// commands run this after SetServerUrl.
void cmdSetHttpServerToactionRequest(C& c, const std::string&) { server::GetConnctionRequst().SetServer(&c.Server()); }

void cmdSetDownloadDataSourcePath(C& c, const std::string& p) { c.Server().SetDownloadSourcePath(ParamOf(p, "sourceurl")); }

// Text that doesn't parse as a number sets 4 instead of keeping the earlier version; GetObjInfo
// then answers "isnewserver" with false, as that needs at least 5.
void cmdSetServerVersion(C& c, const std::string& p) {
  long double value = 0;
  c.ServerVersion = core::TryParseFloat(core::GetParam(p, "serverversion"), &value) ? static_cast<double>(value) : 4;
}

void cmdSetServerProperty(C& c, const std::string& p) {
  c.NewTransferProtocol = IsTrueText(core::GetParam(p, "newUploadAndDownload"));
  // The transfer protocol is already set at this point; only the menu style depends on a
  // workspace.
  if (!c.Workspace()) return;
  c.NewMenuStyle = core::GetParam(p, "newmenustyle");
}

void cmdSetSubFileMaxSize(C& c, const std::string& p) {
  long double value = 0;
  // Values up to 1 and unreadable text leave the present limit alone. Others are rounded to the
  // nearest whole number: 1.4 gives 1, 2.5 gives 3.
  if (core::TryParseFloat(core::GetParam(p, "maxdatapackeg"), &value) && value > 1)
    c.PackageSizeLimit = static_cast<int>(value + 0.5L);
}

// Task id, extra headers and account are given to the server before the request near the end,
// which is sent only when a session id came with the parameters.
void cmdGetLoginInfo(C& c, const std::string& p) {
  std::string loginInfo = core::GetParam(p, "loginInfo");
  // The first task id wins: one already held is not replaced by the parameter.
  if (c.TaskId.empty()) c.TaskId = core::GetParam(p, "taskid");
  c.Server().SetTaskId(c.TaskId);
  std::string proxyAuth = core::GetParam(p, "Proxy-Authenticate");
  if (!proxyAuth.empty()) c.Server().SetExtraHeaders(proxyAuth);
  if (!loginInfo.empty()) {
    c.LoginId = core::GetParam(loginInfo, "id");
    c.LoginPassword = core::GetParam(loginInfo, "pw");
    c.Server().SetLoginAccount(c.LoginId, c.LoginPassword);
  }
  if (core::GetParam(p, "sessionId").empty()) return;
  TCommandProgress progress(c, "请稍等...");
  progress.State("连接服务器...");
  std::string unit = core::GetParam(p, "userid"), type = core::GetParam(p, "btype");
  // An open task's current unit takes precedence over the "userid" and "btype" parameters.
  if (model::TTask* task = c.Task()) {
    unit = task->CurrentBbh.id;
    type = task->CurrentBbh.type_;
  }
  c.Server().GetLoginInfo("", "", unit, type, true);
  // Replaces the id taken from "loginInfo" with the user id the server object holds after the
  // request.
  c.LoginId = c.Server().UserId();
}

// Passes the four parameters straight on; unlike GetLoginInfo, it leaves the commander's TaskId,
// LoginId and LoginPassword as they are.
void cmdLoginTask(C& c, const std::string& p) {
  c.Server().LoginTask(ParamOf(p, "taskid"), ParamOf(p, "userid"), ParamOf(p, "password"), ParamOf(p, "btype"));
}

void cmdCheckLogin(C& c, const std::string&) {
  if (c.Server().NeedRelogin()) c.Server().Relogin();
}

}  // namespace

// The start-up commands list several of these steps by the same names, so a name changed here has
// to change in their lists too.
void AddPlugInServerCommands(TCommandTable& table) {
  table.Add<C>("SetServerUrl", cmdSetServerUrl);
  table.Add<C>("SetK8UpDownServerUrl", cmdNothing);
  table.Add<C>("setHttpServerToactionRequest", cmdSetHttpServerToactionRequest);
  table.Add<C>("setDownloadDataSourcePath", cmdSetDownloadDataSourcePath);
  table.Add<C>("SetServerVersion", cmdSetServerVersion);
  table.Add<C>("SetServerProperty", cmdSetServerProperty);
  table.Add<C>("SetSubFileMaxSize", cmdSetSubFileMaxSize);
  table.Add<C>("GetLoginInfo", cmdGetLoginInfo);
  table.Add<C>("LoginTask", cmdLoginTask);
  table.Add<C>("CheckLogin", cmdCheckLogin);
}

}  // namespace tw::host
