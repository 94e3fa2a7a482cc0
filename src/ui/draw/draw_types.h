#pragma once
// Records that cell drawing reads besides the style records of the model definitions: border
// lines and diagonal line items.
#include <cstddef>
#include <cstdint>

#include "model/defs/border_line.h"

namespace tw::view {

// Pen styles of border lines.
enum : uint8_t {
  kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenDashDot = 3, kPenDashDotDot = 4, kPenNone = 5,
  kPenInsideFrame = 6
};

using TBorderLine = model::TBorderLine;

// A cell's four border lines.
struct TBorderBlock {
  TBorderLine Left, Top, Right, Bottom;
  bool operator==(const TBorderBlock&) const = default;
};

// One line of a diagonal header cell: the low 16 bits of Code pack start side, start step, end
// side and end step, four bits each from the top.
struct TDiagonalLineItem {
  int32_t Code = 0;
  TBorderLine Line;
  bool operator==(const TDiagonalLineItem&) const = default;
};

}  // namespace tw::view

namespace tw::view {

// A rectangle of canvas pixels; width Right - Left, height Bottom - Top.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int Width = 0, Height = 0;
  bool operator==(const TSize&) const = default;
};

}  // namespace tw::view
