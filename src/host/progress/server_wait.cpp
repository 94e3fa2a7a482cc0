#include "host/progress/server_wait.h"

#include <functional>
#include <thread>
#include <vector>

#include "server/http/http_session.h"
#include "ui/dialogs/res_progress.h"

namespace tw::host {
namespace {

std::thread::id windowThread;

// The cancels of the requests that wait, the innermost last: 取消 ends the innermost, and the
// one around it gets the button back when it ends.
std::vector<std::function<void()>>& WaitingCancels() {
  static std::vector<std::function<void()>> cancels;
  return cancels;
}

void ShowServerWait(bool waiting, std::function<void()> cancel) {
  if (std::this_thread::get_id() != windowThread) return;
  std::vector<std::function<void()>>& cancels = WaitingCancels();
  if (waiting) {
    cancels.push_back(std::move(cancel));
    ui::ShowSharedProgress(true, "请稍等...", "正在等待服务器应答...");
  } else {
    if (cancels.empty()) return;
    cancels.pop_back();
    ui::ShowSharedProgress(false, "", "");
  }
  if (ui::TResProgress* shown = ui::SharedProgress())
    shown->SetCancelHandler(!cancels.empty(), cancels.empty() ? nullptr : cancels.back());
}

}  // namespace

void InstallServerWaitView() {
  windowThread = std::this_thread::get_id();
  server::THttpSession::SetWaitView(ShowServerWait);
}

}  // namespace tw::host
