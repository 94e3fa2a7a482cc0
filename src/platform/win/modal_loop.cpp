#include "platform/win/modal_loop.h"

#include "platform/win/back_end.h"
#include "platform/win/constants.h"
#include "platform/win/messages.h"

namespace win {

bool RunModalLoop(const std::function<bool()>& finished,
                  const std::function<bool(const MSG&)>& filter) {
  bool waits = detail::ActiveBackEnd() != nullptr;
  while (!finished()) {
    MSG msg;
    BOOL got = waits ? GetMessage(&msg, nullptr, 0, 0) : PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    if (got == -1 || (!waits && !got)) break;  // nothing can come any more
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (filter && filter(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return finished();
}

}  // namespace win
