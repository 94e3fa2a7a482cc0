#pragma once
// The smallest picture file the tests need: a 1x1 24-bit bitmap.
#include <string>

namespace tw::testing {

inline std::string TinyBitmap() {
  const unsigned char bytes[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                 1,   0,   0,  0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0,
                                 0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0,
                                 0,   0,   255, 0};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

}  // namespace tw::testing
