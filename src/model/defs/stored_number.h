#pragma once
// The number a stored text reads as (core::ParseFloatDef with 0 for a text that is none). A walk
// over many rows reads mostly short whole numbers: those are read in one pass.
#include <cstdint>
#include <string_view>

#include "core/number_text.h"

namespace tw::model {

// An optional "-" and 1 to 18 digits into *value, exact as an integer (as the general parse
// reads it); false for any other text.
[[gnu::always_inline]] inline bool StoredWholeNumber(std::string_view text, long double* value) {
  const bool negative = !text.empty() && text[0] == '-';
  const size_t digits = text.size() - (negative ? 1 : 0);
  if (digits < 1 || digits > 18) return false;
  int64_t whole = 0;
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - '0';
    if (digit > 9) return false;
    whole = whole * 10 + digit;
  }
  *value = negative ? -static_cast<long double>(whole) : static_cast<long double>(whole);
  return true;
}

inline long double StoredNumber(std::string_view text) {
  long double value = 0;
  return StoredWholeNumber(text, &value) ? value : core::ParseFloatDef(text, 0);
}

}  // namespace tw::model
