#include "platform/win/modal_loop.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/win/back_end.h"
#include "platform/win/constants.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace win {
namespace {

thread_local std::vector<HWND> t_modalWindows;  // innermost last

// Keeps the window on the stack while its loop runs, also when a handler raises.
class ModalScope {
 public:
  explicit ModalScope(HWND window) : window_(window) { BeginModalWindow(window_); }
  ~ModalScope() { EndModalWindow(window_); }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  HWND window_;
};

}  // namespace

void BeginModalWindow(HWND window) {
  if (window) t_modalWindows.push_back(window);
}

void EndModalWindow(HWND window) {
  if (!window) return;
  auto it = std::find(t_modalWindows.rbegin(), t_modalWindows.rend(), window);
  if (it != t_modalWindows.rend()) t_modalWindows.erase(std::next(it).base());
}

HWND InnermostModalWindow() {
  for (auto it = t_modalWindows.rbegin(); it != t_modalWindows.rend(); ++it)
    if (IsWindow(*it) && IsWindowVisible(*it)) return *it;
  return nullptr;
}

bool RunModalLoop(const std::function<bool()>& finished,
                  const std::function<bool(const MSG&)>& filter, HWND window) {
  ModalScope scope(window);
  bool waits = detail::ActiveBackEnd() != nullptr;
  while (!finished()) {
    MSG msg;
    BOOL got = waits ? GetMessage(&msg, nullptr, 0, 0) : PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    if (got == -1 || (!waits && !got)) break;  // nothing can come any more
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!filter || !filter(msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // A key that answered the window (a menu's letter, Enter on a box) types nothing after it.
    if (finished()) detail::DropSentText(msg);
  }
  return finished();
}

}  // namespace win
