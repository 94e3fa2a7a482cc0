#pragma once
// Internal: X key symbols as the layer's virtual keys and characters.
#include <cstdint>

namespace win::detail {

// The virtual key of an X key symbol; 0 for a symbol without one (it may still give text).
int VirtualKeyOfKeysym(unsigned long keysym);
// The character an X key symbol stands for (Unicode code point), 0 for none. Covers the
// Unicode symbols (0x01000000 + code point), Latin-1 and the keypad; other legacy sets give 0.
uint32_t UnicodeOfKeysym(unsigned long keysym);

}  // namespace win::detail
