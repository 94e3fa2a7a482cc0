#pragma once
// The number formatter behind FORMAT. The format text comes from the task, so it is read here
// and never handed to a C formatting routine.
#include <string>
#include <string_view>

namespace tw::engine {

// Writes value with a format of exactly one conversion, with text before and after it:
//   %[-][width][.precision]C   C (any case) one of
//   O octal of the rounded value (precision = least digits; without "." the whole number is
//     the least digits), D decimal, X hexadecimal (upper case; a negative value as its 32-bit
//     pattern, or 64-bit beyond), U each decimal digit in Chinese words ("负" when negative;
//     no width or precision), F fixed (2 decimals by default), N fixed with thousands
//     separators, E scientific (15 significant digits by default), G general.
// "%%" writes "%". Width at most 100, precision at most 30. False for anything else: no
// conversion, a second conversion, an unknown letter or a bound passed.
bool FormatNumberText(std::string_view format, long double value, std::string* out);

}  // namespace tw::engine
