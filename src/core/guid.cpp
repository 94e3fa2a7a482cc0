/*
 * Turns a GUID into braced upper-case hex text and makes random GUIDs from std::random_device.
 */
#include "core/guid.h"

#include <cstdio>
#include <random>

namespace tw::core {

std::string GuidToString(const TGUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2,
                g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}

TGUID NewGuid() {
  std::random_device source;
  TGUID g;
  g.D1 = source();
  const uint32_t middle = source();
  g.D2 = static_cast<uint16_t>(middle);
  // Twelve random bits stay and the top digit becomes 4: 0xABCD gives 0x4BCD.
  g.D3 = static_cast<uint16_t>(((middle >> 16) & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; i += 4) {
    const uint32_t r = source();
    for (int k = 0; k < 4; ++k) g.D4[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  // The top two bits become 10, so 0xFF gives 0xBF.
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);  // variant 1
  return g;
}

}  // namespace tw::core
