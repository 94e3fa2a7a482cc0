// The control's size: extents in HIMETRIC (0.01 mm) for the page, object rectangles, and the
// batching of size requests (a burst applies 500 ms after its last request); key translation.
#include <cstdint>

#include "host/commander/plugin_commander.h"
#include "host/control/control_windows.h"
#include "host/control/vostrel_plugin.h"
#include "platform/text/gbk.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/system.h"
#include "platform/win/timers.h"
#include "platform/win/window.h"
#include "ui/bars/accel_table.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/window.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

constexpr int kHimetricPerInch = 2540;

// Falls back to 96 when there is no screen context or it reports nothing usable. The horizontal
// resolution serves for heights as well as widths.
int ScreenPixelsPerInch() {
  win::HDC dc = win::GetDC(nullptr);
  int ppi = dc ? win::GetDeviceCaps(dc, win::LOGPIXELSX) : 0;
  if (dc) win::ReleaseDC(nullptr, dc);
  return ppi > 0 ? ppi : 96;
}

// a * b / c rounded to the nearest, halves away from zero.
int MulDivRound(int a, int b, int c) {
  // The product is taken in 64 bits so that it cannot overflow an int. With c positive, adding
  // half of it before the division rounds: 100 pixels at 96 per inch are 254000 + 48 = 254048,
  // divided by 96 gives 2646.
  int64_t p = static_cast<int64_t>(a) * b;
  int64_t q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
  return static_cast<int>(q);
}

int PixelsToHimetric(int pixels) { return MulDivRound(pixels, kHimetricPerInch, ScreenPixelsPerInch()); }
// The way back from the example above: 2646 * 96 + 1270 = 255286, divided by 2540 gives 100 pixels
// again.
int HimetricToPixels(int himetric) { return MulDivRound(himetric, ScreenPixelsPerInch(), kHimetricPerInch); }

// Keys that an open in-place edit box keeps for itself: the letters C, V and X.
bool IsEditClipboardKey(win::WPARAM key) { return key == 0x43 || key == 0x56 || key == 0x58; }

}  // namespace

int TVostrelPlugin::GetExtent(int aspect, int& width, int& height) const {
  if (aspect != kAspectContent) return kDV_E_DVASPECT;
  // While a request waits for its timer, the size asked for is answered, not the panel's old one,
  // so a page that reads the extent back at once gets what it set.
  int w = resizePending_ ? pendingWidth_ : panel_->Width();
  int h = resizePending_ ? pendingHeight_ : panel_->Height();
  width = PixelsToHimetric(w);
  height = PixelsToHimetric(h);
  return kS_OK;
}

int TVostrelPlugin::SetExtent(int aspect, int width, int height) {
  if (aspect != kAspectContent) return kDV_E_DVASPECT;
  // ScheduleBounds takes the height before the width.
  ScheduleBounds(panel_->Left(), panel_->Top(), HimetricToPixels(height), HimetricToPixels(width));
  return kS_OK;
}

int TVostrelPlugin::SetObjectRects(const win::RECT* position, const win::RECT* clip) {
  if (!position || !clip) return kE_POINTER;
  win::RECT now = panel_->GetBoundsRect();
  // Bounds the panel already has are only counted; no timer is started for them.
  if (position->left == now.left && position->top == now.top && position->right == now.right &&
      position->bottom == now.bottom) {
    ++rectsRepeatCount_;
    return kS_OK;
  }
  rectsRepeatCount_ = 0;
  ScheduleBounds(position->left, position->top, position->bottom - position->top,
                 position->right - position->left);
  return kS_OK;
}

void TVostrelPlugin::ScheduleBounds(int left, int top, int height, int width) {
  // Counts how often the same bounds come in a row; any difference starts again from 0.
  if (left == pendingLeft_ && top == pendingTop_ && height == pendingHeight_ && width == pendingWidth_)
    ++repeatCount_;
  else
    repeatCount_ = 0;
  pendingLeft_ = left, pendingTop_ = top, pendingHeight_ = height, pendingWidth_ = width;
  // Each request restarts the delay, so it runs from the last one of a burst.
  win::KillTimer(panel_->Handle(), kResizeTimerId);
  resizePending_ = true;
  // The same request repeated this often is applied at once, without waiting for the timer.
  if (repeatCount_ == kResizeRepeatsApplied) {
    ApplyPendingBounds();
    return;
  }
  win::SetTimer(panel_->Handle(), kResizeTimerId, kResizeDelayMs, nullptr);
}

void TVostrelPlugin::ApplyPendingBounds() {
  // A window timer goes on firing until it is killed, so it is ended here whichever way this was
  // reached.
  win::KillTimer(panel_->Handle(), kResizeTimerId);
  // Cleared before the sizing, so that GetExtent answers with the panel's real size from here on.
  resizePending_ = false;
  // Only the size is applied: the page places the control itself.
  if (panel_->Left() != pendingLeft_ || panel_->Top() != pendingTop_ || panel_->Width() != pendingWidth_ ||
      panel_->Height() != pendingHeight_) {
    SetPanelSize(pendingWidth_, pendingHeight_);
    repeatCount_ = 0;
  }
}

void TVostrelPlugin::SetPanelSize(int width, int height) {
  bool resize = true;
  if (Callbacks.canResize) Callbacks.canResize(width, height, resize);
  // A refusal through canResize leaves both frame and panel as they are.
  if (!resize) return;
  int minW = 0, minH = 0, maxW = 0, maxH = 0;
  if (Callbacks.constrainedResize) Callbacks.constrainedResize(minW, minH, maxW, maxH);
  // A maximum of 0 sets no limit. The minimum is applied last and wins over a smaller maximum:
  // with 200 as minimum and 100 as maximum, 300 becomes 100 and then 200.
  if (maxW > 0 && width > maxW) width = maxW;
  if (maxH > 0 && height > maxH) height = maxH;
  if (width < minW) width = minW;
  if (height < minH) height = minH;
  if (frame_) {
    frame_->SetClientWidth(width);
    frame_->SetClientHeight(height);
  }
  panel_->SetBounds(panel_->Left(), panel_->Top(), width, height);
}

// The order decides who gets a key: the menu first, then the pane switch, an open edit box, Tab,
// and last the commander's shortcuts. kS_OK means the key is used up, kS_FALSE that it goes on.
int TVostrelPlugin::TranslateAccelerator(const win::MSG& message) {
  if (TranslateMenuKey(message)) return kS_OK;
  if (message.message == win::WM_KEYDOWN) {
    // VK_F1 + 5 is F6. GetKeyState is negative while Ctrl is down, so Ctrl+F6 is left out; when no
    // pane was switched, the key goes on to the shortcuts.
    if (message.wParam == win::VK_F1 + 5 && win::GetKeyState(win::VK_CONTROL) >= 0 && SwitchPane()) return kS_OK;
    // Must come before the shortcut table, or a shortcut on one of these letters would take the
    // key from the edit box.
    if (IsEditClipboardKey(message.wParam) && text::AnsiSameText(win::GetClassNameString(message.hwnd), "EDIT") &&
        InplaceEditorOpen())
      return kS_FALSE;
    // Tab is reported as used although nothing is done with it here, so it reaches neither the
    // shortcuts nor the page.
    if (message.wParam == win::VK_TAB) return kS_OK;
  }
  return commander_ && commander_->AccelTable().TranslateShortcut(message) ? kS_OK : kS_FALSE;
}

bool TVostrelPlugin::SwitchPane() { return workspace_ && workspace_->SwitchPane(); }

bool TVostrelPlugin::TranslateMenuKey(const win::MSG& message) {
  return coolBar_ && coolBar_->TranslateMenuKey(message);
}

}  // namespace tw::host
