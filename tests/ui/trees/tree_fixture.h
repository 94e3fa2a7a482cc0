#pragma once
// Finds where a user clicks an item's state image, by the control's own hit test.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"
#include "ui/trees/tree_view.h"

namespace tw::ui::testing {

// A point on the item's state image in client coordinates; 0 (and a test failure) when none.
inline win::LPARAM StateIconPoint(win::HWND tree, HTreeItem item) {
  win::RECT r{};
  std::memcpy(static_cast<void*>(&r), &item, sizeof item);
  win::SendMessage(tree, win::TVM_GETITEMRECT, win::TRUE, reinterpret_cast<win::LPARAM>(&r));
  const int y = (r.top + r.bottom) / 2;
  for (int x = 0; x < r.left; ++x) {
    win::TVHITTESTINFO h;
    h.pt = win::POINT{x, y};
    win::SendMessage(tree, win::TVM_HITTEST, 0, reinterpret_cast<win::LPARAM>(&h));
    if (h.flags & win::TVHT_ONITEMSTATEICON) return win::MAKELPARAM(x, y);
  }
  ADD_FAILURE() << "no state image found";
  return 0;
}

}  // namespace tw::ui::testing
