#include "host/control/library_start.h"

#include <exception>
#include <memory>

#include "core/exception.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "core/work_folders.h"
#include "engine/balance/task_balance_link.h"
#include "engine/calc/task_calc_engine.h"
#include "host/plugin/property_file.h"
#include "host/progress/lock_wait.h"
#include "host/progress/server_wait.h"
#include "script/task_script_mgr.h"
#include "server/http/http_session.h"
#include "server/plans/plan_classes.h"
#include "server/server_codes.h"
#include "server/server_connection.h"
#include "server/server_result.h"
#include "platform/inet/wininet.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "ui/bars/url_probe.h"
#include "ui/dialogs/res_progress.h"
#include "ui/dialogs/shell_open.h"
#include "view/report/report_editors.h"

namespace tw::host {

namespace {

// An address answers when a request for it succeeds with the status text "OK".
bool ProbeWithSession(const std::string& address, int timeoutMs) {
  try {
    server::THttpSession session;
    session.SetTimeout(timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0);
    session.requestPageStr(address);
    return text::AnsiUpperCase(session.StatusText()) == "OK";
  } catch (const std::exception&) {
    return false;
  }
}

// A saved error page of the server is opened like any other document.
void ShowSavedErrorPage(const std::string& fileName) {
  core::GetLogger()->WriteEntry("服务器错误页面：" + fileName);
  ui::ShellOpenFile(fileName);
}

}  // namespace

void StartLibrary() {
  static bool started = false;
  if (started) return;
  // The root holds the settings (the leave of tasks' scripts among them): one that is not the
  // user's own is never used, not even swept.
  if (const std::string refusal = text::RootRefusal(); !refusal.empty()) throw core::Exception(refusal);
  started = true;
  // What a killed process left half-written or temporary goes before anything is written.
  core::SweepLeftBehindFiles();
  engine::RegisterCalcEngine();
  engine::RegisterTaskBalance();
  // The cell editors (the default one, file cells, check boxes): without them no cell takes typing.
  view::RegisterReportEditors();
  script::RegisterTaskScripts();
  server::SetConnectingProgressView(ui::ShowSharedProgress);
  InstallLockWaitView();
  InstallServerWaitView();
  server::RegisterServerCodeMgr();
  server::RegisterInitDataPlans();
  ui::SetUrlProbe(ProbeWithSession);
  server::SetErrorPageViewer(ShowSavedErrorPage);
  LoadGlobalProperties();
  // A server certificate the person trusted is not asked about again at the next start.
  try {
    inet::InternetSetTrustFile(core::GetPluginFolder() + "trusted_certificates.txt");
  } catch (const std::exception&) {
    // No plug-in folder: the trust holds for this run only.
  }
}

void UnloadLibrary() { SaveGlobalProperties(); }

}  // namespace tw::host
