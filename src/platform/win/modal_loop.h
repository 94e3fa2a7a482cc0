#pragma once
// A window that waits for the user's answer runs the queue itself until it has one.
#include <functional>

#include "platform/win/types.h"

namespace win {

// Dispatches messages until finished() answers true. On the desktop it waits for input and
// keeps every window painting; headless, where nothing arrives by itself, it returns once the
// queue is empty. filter sees each message first and answers true when it handled it. A
// WM_QUIT ends the loop and stays queued for the outer loop. Answers finished() at the end.
bool RunModalLoop(const std::function<bool()>& finished,
                  const std::function<bool(const MSG&)>& filter = {});

}  // namespace win
