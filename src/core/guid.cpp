#include "core/guid.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace tw::core {

std::string GuidToString(const TGUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2,
                g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}

TGUID NewGuid() {
  static thread_local std::random_device device;
  uint8_t bytes[16];
  for (size_t i = 0; i < sizeof bytes; i += 4) {
    const uint32_t word = device();
    std::memcpy(bytes + i, &word, 4);
  }
  TGUID g;
  std::memcpy(&g.D1, bytes, 4);
  std::memcpy(&g.D2, bytes + 4, 2);
  std::memcpy(&g.D3, bytes + 6, 2);
  std::memcpy(g.D4, bytes + 8, 8);
  g.D3 = static_cast<uint16_t>((g.D3 & 0x0FFF) | 0x4000);     // version 4
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);   // the standard variant
  return g;
}

}  // namespace tw::core
