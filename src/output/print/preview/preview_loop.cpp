/*
 * Keeps a preview window modal: a scope guard undoes the disabling on each way out, and the queue
 * runs until the caller's flag turns true. The flag is taken by reference, so what runs inside the
 * loop, or the close callback, can end it.
 */
#include "output/print/preview/preview_loop.h"

#include <functional>
#include <memory>

#include "platform/win/answers.h"
#include "platform/win/modal_loop.h"
#include "platform/win/win.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {

void RunPreviewLoop(HWND window, HWND owner, const std::string& name, const bool& closed,
                    const std::function<void()>& close, const std::function<bool(const MSG&)>& keys) {
  auto disabled = ui::DisableThreadWindowsForModal(window);
  // The order counts: a disabled owner cannot take the focus, and the preview is hidden last, when
  // activation has already gone to the owner.
  struct TEnd {
    HWND window, owner;
    std::unique_ptr<ui::DisabledWindows>& disabled;
    ~TEnd() {
      ui::EnableThreadWindows(std::move(disabled));
      if (owner && IsWindow(owner)) {
        SetFocus(owner);
        SetActiveWindow(owner);
      }
      ShowWindow(window, SW_HIDE);
    }
  } end{window, owner, disabled};
  ShowWindow(window, SW_SHOW);
  while (!closed) {
    if (RunModalLoop([&closed] { return closed; }, keys, window)) break;
    Question q;
    q.kind = "Dialog";
    q.text = name;
    q.dialog = window;
    q.owner = owner;
    if (Ask(q) == 0) close();
  }
}

}  // namespace tw::output
