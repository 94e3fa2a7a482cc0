#pragma once
// The control's own windows: the panel the page places (it batches size requests on its timer)
// and, for a host without a window of its own, a frame around it.
#include <memory>
#include <string>

#include "platform/win/types.h"

namespace tw::ui {
class TWindow;
}

namespace tw::host {

class TVostrelPlugin;

// The identifier of the resize timer on the panel.
inline constexpr win::UINT_PTR kResizeTimerId = 1;

// The frame's title: what is open (task, unit and period), then the product.
std::string FrameTitle(TVostrelPlugin& control);

std::unique_ptr<ui::TWindow> MakeControlPanel(TVostrelPlugin& control, win::HWND parent);
std::unique_ptr<ui::TWindow> MakeControlFrame(TVostrelPlugin& control);

}  // namespace tw::host
