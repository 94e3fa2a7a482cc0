#pragma once
// A window that waits for the user's answer runs the queue itself until it has one.
#include <functional>

#include "platform/win/types.h"

namespace win {

// Dispatches messages until finished() answers true. On the desktop it waits for input and
// keeps every window painting; headless, where nothing arrives by itself, it returns once the
// queue is empty. filter sees each message first and answers true when it handled it. A
// WM_QUIT ends the loop and stays queued for the outer loop. Answers finished() at the end.
// window: the modal window the loop runs for (0: none); while it runs the keyboard is its own.
bool RunModalLoop(const std::function<bool()>& finished,
                  const std::function<bool(const MSG&)>& filter = {}, HWND window = nullptr);
// A window made modal outside a loop of its own (a form that runs modal while a script goes on
// and waits for it now and then): from Begin to End it counts as a modal loop's window.
void BeginModalWindow(HWND window);
void EndModalWindow(HWND window);
// The window of the innermost modal loop of the calling thread whose window still shows; 0 when
// none does. Keys typed while it runs belong to it and to the windows it owns.
HWND InnermostModalWindow();

}  // namespace win
