/*
 * Holds one replaceable probe function behind a mutex and runs it on request.
 */
#include "ui/bars/url_probe.h"

#include <mutex>

namespace tw::ui {

namespace {
std::mutex& ProbeMutex() {
  static std::mutex m;
  return m;
}
TUrlProbe& Probe() {
  static TUrlProbe probe;
  return probe;
}
}  // namespace

TUrlProbe SetUrlProbe(TUrlProbe probe) {
  std::lock_guard lock(ProbeMutex());
  std::swap(Probe(), probe);
  return probe;
}

bool ProbeUrl(const std::string& address, int timeoutMs) {
  TUrlProbe probe;
  {
    std::lock_guard lock(ProbeMutex());
    // The copy lets the request run without the lock, so a slow one delays nobody and replacing
    // the probe cannot destroy it mid-call.
    probe = Probe();
  }
  try {
    return probe && probe(address, timeoutMs);
  } catch (...) {
    return false;  // any failure of the request counts as unreachable
  }
}

}  // namespace tw::ui
