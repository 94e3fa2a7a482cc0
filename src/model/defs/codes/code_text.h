#pragma once
// Text helpers of the code groups: the fixed code order, trimming of code lines and the
// one-pass filling of "@name" placeholders in condition expressions.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::model {

// Byte order with the ASCII letters of single-byte characters folded to upper case (a GBK
// trail byte is never folded); <0, 0, >0. A prefix sorts before every longer text.
int CompareCodeText(std::string_view a, std::string_view b);
inline bool SameCodeText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareCodeText(a, b) == 0;
}

// The text without bytes of code 32 and below at both ends.
std::string_view TrimCodeText(std::string_view text);

// Every occurrence of each placeholder name replaced by its value in one pass over the text,
// so a value is never searched again. Names are matched only where a character starts, with
// or without regard to the case of ASCII letters; the first name in the list that matches at
// a place wins.
std::string FillPlaceholders(std::string_view text,
                             const std::vector<std::pair<std::string_view, std::string_view>>& values,
                             bool ignoreCase);

}  // namespace tw::model
