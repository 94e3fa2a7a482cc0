/*
 * Opens an X connection once the private server has started and closes it on destruction.
 */
#include "apps/tallyweir/host_on_display.h"

#include <X11/Xlib.h>

namespace tw::testing {

bool HostOnDisplay::Start(std::string* reason) {
  if (!xvfb_.Start(reason)) return false;
  keepAlive_ = XOpenDisplay(xvfb_.Display().c_str());
  if (!keepAlive_) *reason = "no connection to the display";
  return keepAlive_ != nullptr;
}

HostOnDisplay::~HostOnDisplay() {
  // The destructor body runs before xvfb_ is destroyed, so the connection closes first.
  if (keepAlive_) XCloseDisplay(static_cast<::Display*>(keepAlive_));
}

}  // namespace tw::testing
