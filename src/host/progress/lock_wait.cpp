#include "host/progress/lock_wait.h"

#include <memory>

#include "host/standing/unit_standing.h"
#include "ui/dialogs/res_progress.h"

namespace tw::host {
namespace {

// A window of its own: a wait met while another shows (a request's, whose 取消 drops that
// request) takes nothing from it and gives it back as it was.
ui::TResProgress& LockWaitWindow() {
  static std::unique_ptr<ui::TResProgress> window = ui::TWindow::Make<ui::TResProgress>();
  return *window;
}

bool ShowLockWait(TLockWait step) {
  ui::TResProgress& window = LockWaitWindow();
  switch (step) {
    case TLockWait::kBegins:
      window.Show();
      window.SetCaption("请稍等...");
      window.ShowState("正在等待其他程序释放本地记录...");
      window.SetCancelHandler(true, nullptr);
      return true;
    case TLockWait::kGoesOn:
      // Its words drawn, the windows behind it too, and her 取消 or Escape read.
      window.ProcessMessages();
      return !window.IsCancelled();
    case TLockWait::kEnds:
      window.SetCancelHandler(false, nullptr);
      window.Hide();
      return true;
  }
  return true;
}

}  // namespace

void InstallLockWaitView() { SetLockWaitView(ShowLockWait); }

}  // namespace tw::host
