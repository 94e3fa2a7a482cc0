#pragma once
// One border line of a cell: colour, width in pixels, pen style, double flag and the gap between
// the two strokes of a double diagonal line (below 1 means 6).
#include <cstdint>

namespace tw::model {

struct TBorderLine {
  uint32_t Color = 0;
  uint8_t Width = 0;
  uint8_t PenStyle = 0;
  uint8_t Double = 0;
  int32_t Gap = 0;
  bool operator==(const TBorderLine&) const = default;
};

}  // namespace tw::model
