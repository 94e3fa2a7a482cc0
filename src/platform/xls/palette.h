#pragma once
// The 56-colour default palette of the BIFF8 workbook format (indexes 8 to 63), with which every
// workbook starts; colours are 0xRRGGBB.
#include <cstdint>

namespace xls {

inline constexpr int kFirstPaletteIndex = 8;
inline constexpr int kLastPaletteIndex = 63;

// The colour of a palette index: 0-7 are black, white, red, green, blue, yellow, magenta and
// cyan, 8-63 the palette; any other index is black.
uint32_t PaletteColor(int index);

// The palette index (8 to 63) nearest to a colour: the smallest sum of the absolute differences
// of red, green and blue; the first of equally near entries.
int NearestPaletteIndex(uint32_t rgb);

}  // namespace xls
