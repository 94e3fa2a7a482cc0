#pragma once
// Records that cell drawing reads: text layout, font, border lines and diagonal line items.
#include <cstdint>
#include <string>

namespace tw::view {

// How a cell lays out its text: five one-byte fields.
struct TTextFormat {
  uint8_t WordWrap = 0;    // 1: break lines to the cell; 0: shrink the font to fit instead
  uint8_t NoWrap = 0;      // the opposite of WordWrap; not read by the drawing
  uint8_t Horizontal = 0;  // 1: horizontal lines; 0: characters stacked in columns
  uint8_t VertAlign = 0;   // 0 top, 1 bottom, 2 centre
  uint8_t HorzAlign = 0;   // 0 left, 1 right, 2 centre
  bool operator==(const TTextFormat&) const = default;
};

// Font style bits.
inline constexpr uint8_t kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8;

// A cell's font: colour, size in points, style bits, face name (GBK).
struct TFontRec {
  uint32_t Color = 0;
  int32_t Size = 9;
  uint8_t Style = 0;
  std::string Name;
  bool operator==(const TFontRec&) const = default;
};

// Pen styles of border lines.
enum : uint8_t {
  kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenDashDot = 3, kPenDashDotDot = 4, kPenNone = 5,
  kPenInsideFrame = 6
};

// One border line: colour, width in pixels, pen style, double flag and the gap between the two
// strokes of a double diagonal line (below 1 means 6).
struct TBorderLine {
  uint32_t Color = 0;
  uint8_t Width = 0;
  uint8_t PenStyle = 0;
  uint8_t Double = 0;
  int32_t Gap = 0;
  bool operator==(const TBorderLine&) const = default;
};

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
