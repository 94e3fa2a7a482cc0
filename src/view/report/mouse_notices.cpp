/*
 * Builds a queued mouse notice and its text.
 */
#include "view/report/mouse_notices.h"

#include "core/string_map.h"

namespace tw::view {

TMouseNotify::TMouseNotify(int x, int y, TReportView* view)
    : core::TMyInterfacedObject(true),
      x_(x),
      y_(y),
      view_(view),
      map_(std::make_unique<core::TStringMap>("\r\n", "=")) {}

// Defined here because the unique_ptr needs the full type of TStringMap to delete it.
TMouseNotify::~TMouseNotify() = default;

std::string TMouseNotify::GetText() { return std::to_string(x_) + "," + std::to_string(y_) + "," + map_->tostring(); }

}  // namespace tw::view
