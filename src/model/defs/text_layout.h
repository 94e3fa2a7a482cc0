#pragma once
// The text layout of a cell style and its packed byte.
#include <cstdint>

namespace tw::model {

// Text format record of a cell: five one-byte fields.
struct TTextLayout {
  uint8_t wrap = 0;          // lines are broken to fit the cell
  uint8_t noWrap = 0;        // the second flag: set for text that shrinks to fit
  uint8_t horizontal = 1;    // 0 draws the characters one under another
  uint8_t vertAlign = 0;     // 0 top, 1 bottom, 2 centre
  uint8_t horzAlign = 0;     // 0 left, 1 right, 2 centre
  bool operator==(const TTextLayout&) const = default;
};

// The packed layout byte ("lo" of a style line): bits 0-1 horizontal alignment + 1, bits 2-3
// vertical alignment + 1 (0 for an alignment outside 0..2), bit 4 vertical text, bit 5 the
// second flag, bit 6 wrap.
uint8_t PackTextLayout(const TTextLayout& layout);
// Sets the record from the byte; an alignment field of 0 leaves that alignment as it was.
void UnpackTextLayout(uint8_t value, TTextLayout& layout);

}  // namespace tw::model
