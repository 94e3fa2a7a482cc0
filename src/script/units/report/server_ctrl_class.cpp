// TServerCtrl: a script's line to the report server over a server client. The plug-in's own
// client comes from getPlugInServerCtrl and stays the plug-in's; one made by create belongs to
// its script object and goes with it.
#include <memory>
#include <string>

#include "core/net_functions.h"
#include "script/units/report/report_classes.h"
#include "script/units/report/server_ctrl.h"
#include "script/units/native_access.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"
#include "server/rp_server.h"

namespace tw::script {
namespace {

using se::CallContext;

server::TRpServer& Server(const CallContext& call) { return SelfNative<server::TRpServer>(call); }

TPlugInServerSource& PlugInServerSource() {
  static TPlugInServerSource source;
  return source;
}

// Without an address a path stays as it is: such a client needs full URLs.
std::string FullUrl(const server::TRpServer& server, const std::string& url) {
  return server.ServerUrl().empty() ? url : core::CombineUrl(server.GetBaseUrl(), url);
}

}  // namespace

void SetPlugInServerSource(TPlugInServerSource source) { PlugInServerSource() = std::move(source); }

void AddPlugInServerFunction(se::Unit& unit) {
  unit.AddFunction("getPlugInServerCtrl", {}, "TServerCtrl", [](CallContext& c) {
    auto* task = static_cast<model::TTask*>(c.UserObject());
    server::TRpServer* server = task && PlugInServerSource() ? PlugInServerSource()(*task) : nullptr;
    c.SetResult(server ? NewExternalObjectValue(c, server, "TServerCtrl") : se::Value::Object(nullptr));
  });
}

void AddServerCtrlMembers(se::Unit& unit, se::HostClassDecl& cls) {
  AddScriptConstructor(unit, cls, "constructor create;", [](CallContext& c) {
    c.SetOwnedExternal(std::make_shared<server::TRpServer>());
  });
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function queryurl(const url :string):String;", [](CallContext& c) {
    server::TRpServer& server = Server(c);
    c.SetResult(server.Query(FullUrl(server, c.ParamStr("url")), false));
  });
  method("function GetFullURL(const url :string):String;", [](CallContext& c) {
    c.SetResult(FullUrl(Server(c), c.ParamStr("url")));
  });
  method("procedure lockData(const taskid, bbq, bbhs :string; isLock ,lockChildren, rec:boolean);", [](CallContext& c) {
    Server(c).LockData(c.ParamStr("taskid"), c.ParamStr("bbq"), c.ParamStr("bbhs"), c.ParamBool("isLock"),
                       c.ParamBool("lockChildren"), c.ParamBool("rec"));
  });
}

}  // namespace tw::script
