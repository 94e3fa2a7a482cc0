#include "host/progress/lock_wait.h"

#include "host/standing/unit_standing.h"
#include "ui/dialogs/res_progress.h"

namespace tw::host {
namespace {

bool ShowLockWait(TLockWait step) {
  switch (step) {
    case TLockWait::kBegins:
      ui::ShowSharedProgress(true, "请稍等...", "正在等待其他程序释放本地记录...");
      if (ui::TResProgress* shown = ui::SharedProgress()) shown->SetCancelHandler(true, nullptr);
      return true;
    case TLockWait::kGoesOn:
      if (ui::TResProgress* shown = ui::SharedProgress()) {
        // Its words drawn, the windows behind it too, and her 取消 or Escape read.
        shown->ProcessMessages();
        return !shown->IsCancelled();
      }
      return true;
    case TLockWait::kEnds:
      if (ui::TResProgress* shown = ui::SharedProgress()) shown->SetCancelHandler(false, nullptr);
      ui::ShowSharedProgress(false, "", "");
      return true;
  }
  return true;
}

}  // namespace

void InstallLockWaitView() { SetLockWaitView(ShowLockWait); }

}  // namespace tw::host
