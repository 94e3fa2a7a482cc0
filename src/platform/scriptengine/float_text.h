#pragma once
// Float texts as the script language writes them: decimal rounding half away from zero on the
// value's 17 significant digits (so 2.5 gives 3 and 1.005, stored as 1.00499..., gives 1.00),
// fixed and exponent forms for Format, and FormatFloat masks. FloatToText lives here too.
#include <string>

namespace se {

// |x| with exactly decimals digits after the point ("-" is the caller's); decimals 0 gives no
// point. Digit grouping with "," when grouped.
std::string FixedText(double x, int decimals, bool grouped = false);

// |x| as Format's %e writes it: digits significant digits (at least 1), "E", the exponent's sign
// and at least three exponent digits ("1.23456780000000E+004").
std::string ExponentText(double x, int digits);

// FormatFloat: up to three sections "positive;negative;zero" of "0" and "#" digit
// placeholders, one ".", "," for grouping, "E+"/"E-" exponents and literal text (quoted or not).
std::string FormatFloatText(const std::string& mask, double x);

}  // namespace se
