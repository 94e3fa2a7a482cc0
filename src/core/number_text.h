#pragma once
// Number texts: integer and float conversions, plain decimal texts without exponent,
// percentages, hexadecimal texts and colours. The decimal point is always ".".
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::core {

// --- conversions ---

// The whole-integer conversion: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow the digits.
// Decimal values must fit 32 bits; hexadecimal ones may use all 32 bits ("$FFFFFFFF" is -1,
// the form IntToHexText writes). False (and *value untouched) for anything else.
bool TryParseInt(std::string_view text, int* value);
// TryParseInt with a default.
int ParseIntDef(std::string_view text, int def);
// True when TryParseInt accepts the text.
bool isIntStr(std::string_view text);

// The float conversion: blanks around, optional sign, digits with an optional "." (at least
// one digit), optional exponent "e"/"E" with optional sign and digits. Overflow fails.
bool TryParseFloat(std::string_view text, long double* value);
bool isFltStr(std::string_view text);
long double ParseFloatDef(std::string_view text, long double def);
double ParseFloatDefDouble(std::string_view text, double def);
// ParseFloatDef rounded to the nearest integer, halves to even ("2.5" gives 2); def for a
// non-number or a value outside 32 bits.
int ParseIntRoundDef(std::string_view text, int def);
// v rounded to the nearest integer, halves to even; false when outside 32 bits or not finite.
bool TryRoundToInt(long double v, int* out);
// The layout rounding of drawing code: nearest integer, halves to even (2.5 gives 2), held to
// the int range (not finite gives 0).
int RoundEven(double value);

// --- number texts ---

// The 18 significant digits of |v| (finite, not zero) exactly as printf's "%.17Le" gives them,
// and the place of the point: |v| = 0.digits * 10^intDigits.
void EighteenDigits(long double v, std::string* digits, int* intDigits);
// The same 18 digits as one whole number (10^17 <= digits < 10^18) for 1e-10 <= v < 1e18,
// where they are worked out exactly; false elsewhere.
bool EighteenDigitsWhole(long double v, uint64_t* digits, int* intDigits);

// General format with precision significant digits (trailing zeros dropped); exponent form
// "1.5E20" / "1E-5" when the exponent is below -4 or reaches the precision.
std::string FloatToGeneralText(long double value, int precision);
// Fixed format with the given decimals after rounding to precision significant digits;
// decimal halves round away from zero. Never uses an exponent.
std::string FloatToFixedText(long double value, int decimals, int precision = 18);
// The same text written over out (its room reused: a walk writing many numbers allocates none).
void WriteFixedText(std::string& out, long double value, int decimals, int precision = 18);
// The general format with precision digits (callers pass 18); when that would need an
// exponent, the fixed format with precision digits and 18 decimals instead. Never holds "E".
std::string FloatToPlainText(int precision, long double value);
// A text FloatToFixedText(x, decimals) writes and gives back unchanged for the number the text
// reads as: "-"? then "0" or digits not starting with "0", then "." and exactly decimals
// digits (none when decimals is 0), at most 18 digits in all, and no "-" before a zero.
bool IsFixedNumberText(std::string_view text, int decimals);
// A number text formatted with decimals places ("%.Nf"); decimals < 0 keeps the text; a
// result of 18 or more characters becomes the general format with 16 digits; '' for a text
// that is not a number.
std::string FormatDecimalText(std::string_view numberText, int decimals);
// "1.5E3" -> "1500", "1.5E-3" -> "0.0015"; a text without "e"/"E" comes back unchanged. A zero
// mantissa comes back alone ("0e99999999" -> "0"); an exponent beyond the range of extended
// numbers gives "0" below it and the text unchanged above it, so the result never holds more
// than some thousand characters beyond the text's own.
std::string ExpToPlainNumber(std::string_view text);

// --- percentages ---

// True for an integer from 0 to 100 followed by "%".
bool IsPercentText(std::string_view text);
// 0 for an integer text, 1 for a percent text, -1 otherwise.
int PercentKind(std::string_view text);
// "50%" gives 0.5; raises Exception("百分比转换异常") for a text that is not a percent.
long double PercentToFloat(std::string_view text);
// An integer text as its value, a percent text as the rounded share of base; raises
// Exception("既不是整数也不是百分比") otherwise.
int IntOrPercentOf(int base, std::string_view text);

// --- hexadecimal and colours ---

// Every byte as two upper-case hexadecimal digits.
std::string strToHex(std::string_view text);
// Every pair of hexadecimal digits as one byte; an odd last digit is ignored; a character
// that is not a hexadecimal digit counts as 0.
std::string hexToStr(std::string_view hex);
// Value of a hexadecimal text (at most 32 bits; '' gives 0). Raises Exception("不合法的字符:c")
// for a character that is not a hexadecimal digit and a range error for a longer value.
int HexTextToInt(std::string_view hex);
// HexTextToInt that answers def instead of raising.
int HexTextToIntDef(std::string_view hex, int def);
// "$" and 8 upper-case hexadecimal digits.
std::string IntToHexText(int value);
// "#RRGGBB" gives R + G*256 + B*65536; another "#" text gives def; other texts are read as
// integers, def when they are not.
int ParseColorText(std::string_view text, int def);
inline int ColorTextToInt(std::string_view text) { return ParseColorText(text, 0); }

}  // namespace tw::core
