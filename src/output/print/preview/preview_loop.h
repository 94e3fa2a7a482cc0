#pragma once
// The modal loop of the preview windows.
#include <functional>
#include <string>

#include "platform/win/types.h"

namespace tw::output {

// Shows the window and runs the queue until closed is set; the thread's other windows are
// disabled meanwhile, and afterwards (also after an exception) enabled again, the owner
// activated and the window hidden. Headless, where nothing arrives by itself, the answer
// provider is asked (kind "Dialog", text name, the window) each time the queue runs dry; an
// answer of 0 closes. keys sees each message first and answers true for a key it took.
void RunPreviewLoop(win::HWND window, win::HWND owner, const std::string& name, const bool& closed,
                    const std::function<void()>& close, const std::function<bool(const win::MSG&)>& keys = {});

}  // namespace tw::output
