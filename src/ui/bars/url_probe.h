#pragma once
// Whether a web address answers. The HTTP client lives in a higher layer, which registers the
// probe at start-up; without one no address counts as reachable.
#include <functional>
#include <string>

namespace tw::ui {

// true when a request for the address succeeds within the time and its status text,
// upper-cased, is "OK". May be called from a worker thread.
using TUrlProbe = std::function<bool(const std::string& address, int timeoutMs)>;

// Installs the probe (an empty function removes it) and answers the previous one.
TUrlProbe SetUrlProbe(TUrlProbe probe);
bool ProbeUrl(const std::string& address, int timeoutMs);

}  // namespace tw::ui
