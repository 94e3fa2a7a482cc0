/*
 * Puts the calling thread's windows on an X display by installing an XBackEnd as the active back
 * end; the other functions tell by a cast whether such a back end is active.
 */
#include "platform/win/desktop/desktop.h"

#include <memory>

#include "platform/win/desktop/x_back_end.h"
#include "platform/win/system.h"
#include "platform/win/window.h"

namespace win {

bool StartDesktop(const char* display) {
  if (DesktopActive()) return true;
  Display* connection = XOpenDisplay(display);
  if (!connection) return false;
  auto backEnd = std::make_unique<detail::XBackEnd>(connection);
  // The sizes must be read before the move below, which leaves backEnd empty.
  SetScreenSize(backEnd->ScreenWidth(), backEnd->ScreenHeight());
  detail::InstallBackEnd(std::move(backEnd));
  // Windows made before the start show from now on.
  ForEachThreadWindow(0, [](HWND h) {
    detail::NoteTopLevelChanged(h);
    return true;
  });
  return true;
}

void StopDesktop() {
  if (DesktopActive()) detail::InstallBackEnd(nullptr);
}

bool DesktopActive() {
  return dynamic_cast<detail::XBackEnd*>(detail::ActiveBackEnd()) != nullptr;
}

unsigned long DesktopWindowId(HWND hwnd) {
  auto* backEnd = dynamic_cast<detail::XBackEnd*>(detail::ActiveBackEnd());
  return backEnd ? backEnd->XidOf(hwnd) : 0;
}

}  // namespace win
