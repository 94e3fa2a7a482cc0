#pragma once
// Internal: text as it crosses between the layer and the desktop's other programs.
#include <cstdint>
#include <string>

namespace win::detail {

// A code point as UTF-8; nothing for 0, a surrogate or a value outside Unicode.
std::string Utf8OfCodePoint(uint32_t codePoint);
// Line ends: CR LF inside the layer, LF outside. Inward, a LF that has its CR keeps it.
std::string ToOutsideLineEnds(const std::string& text);
std::string ToInsideLineEnds(const std::string& text);

}  // namespace win::detail
