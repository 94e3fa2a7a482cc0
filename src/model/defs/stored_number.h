#pragma once
// The number a stored text reads as (core::ParseFloatDef with 0 for a text that is none). A walk
// over many rows reads mostly short whole numbers: those are read in one pass.
#include <cstdint>
#include <string_view>

#include "core/number_text.h"

namespace tw::model {

inline long double StoredNumber(std::string_view text) {
  // An optional "-" and 1 to 18 digits: exact as an integer, as the general parse reads it.
  const bool negative = !text.empty() && text[0] == '-';
  const size_t digits = text.size() - (negative ? 1 : 0);
  if (digits >= 1 && digits <= 18) {
    int64_t whole = 0;
    size_t i = negative ? 1 : 0;
    for (; i < text.size(); ++i) {
      const unsigned digit = static_cast<unsigned char>(text[i]) - '0';
      if (digit > 9) break;
      whole = whole * 10 + digit;
    }
    if (i == text.size()) {
      const long double value = static_cast<long double>(whole);
      return negative ? -value : value;
    }
  }
  return core::ParseFloatDef(text, 0);
}

}  // namespace tw::model
