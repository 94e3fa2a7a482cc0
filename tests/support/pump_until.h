#pragma once
// Waiting for a desktop (or any queued) effect: the queue runs until the condition holds.
#include <unistd.h>

#include <functional>

#include "platform/win/messages.h"

namespace tw::testing {

// Runs the queue until done() holds or the patience runs out (a broken back end fails instead
// of hanging); answers done().
inline bool PumpUntil(const std::function<bool()>& done, int patienceMs = 15000) {
  for (int waited = 0; waited < patienceMs; waited += 5) {
    win::PumpMessages();
    if (done()) return true;
    usleep(5000);
  }
  return done();
}

}  // namespace tw::testing
