#pragma once
// Damages a zip archive's entries as a faulty or hostile writer would: the uncompressed size or
// the CRC that the central directory and the entry's local header state is changed, the bytes
// stay as they are.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace tw::testing {

// Calls change(central record offset, local header offset) for each entry named so ("" for
// every entry).
inline void ForEachZipEntry(std::string& archive, const std::string& entry,
                            const std::function<void(size_t central, size_t local)>& change) {
  auto u16 = [&archive](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(archive[at]) | static_cast<uint8_t>(archive[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const size_t end = archive.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) return;
  const uint32_t count = u16(end + 10);
  size_t at = u32(end + 16);
  for (uint32_t i = 0; i < count && at + 46 <= archive.size(); ++i) {
    const size_t nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
    if (entry.empty() || archive.compare(at + 46, nameLength, entry) == 0) change(at, u32(at + 42));
    at += 46 + nameLength + extra + comment;
  }
}

inline void PutU32(std::string& archive, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) archive[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// States the entry's uncompressed size as size.
inline void SetZipEntrySize(std::string& archive, const std::string& entry, uint32_t size) {
  ForEachZipEntry(archive, entry, [&](size_t central, size_t local) {
    PutU32(archive, central + 24, size);
    PutU32(archive, local + 22, size);
  });
}

// Changes one bit of the entry's stated CRC.
inline void FlipZipEntryCrc(std::string& archive, const std::string& entry) {
  ForEachZipEntry(archive, entry, [&](size_t central, size_t local) {
    archive[central + 16] = static_cast<char>(archive[central + 16] ^ 1);
    archive[local + 14] = static_cast<char>(archive[local + 14] ^ 1);
  });
}

}  // namespace tw::testing
