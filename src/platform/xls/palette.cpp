/*
 * Turns palette indexes into colours and finds the index nearest to a colour, both through one
 * table whose slot 0 stands for index 8.
 */
#include "platform/xls/palette.h"

#include <cstdlib>
#include <initializer_list>

namespace xls {
namespace {

constexpr uint32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

}  // namespace

uint32_t PaletteColor(int index) {
  // Indexes 0 to 7 share the table's first eight slots with 8 to 15: 2 and 10 both read slot 2,
  // 0xFF0000.
  if (index >= 0 && index < kFirstPaletteIndex) return kPalette[index];
  if (index >= kFirstPaletteIndex && index <= kLastPaletteIndex)
    return kPalette[index - kFirstPaletteIndex];
  return 0;
}

int NearestPaletteIndex(uint32_t rgb) {
  int best = kFirstPaletteIndex;
  int bestDistance = -1;
  for (int i = kFirstPaletteIndex; i <= kLastPaletteIndex; ++i) {
    const uint32_t entry = PaletteColor(i);
    int distance = 0;
    for (int shift : {16, 8, 0}) distance += std::abs(Channel(rgb, shift) - Channel(entry, shift));
    // Strictly less keeps the lowest of equally near indexes: 0x000080 stands at 18 and at 32 and
    // gives 18. The -1 lets the first entry win at whatever distance.
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace xls
