#pragma once
// Small readers of cell property texts (CR LF separated name=value items) and of option texts
// (";"-separated name=value items). Readers never raise: missing keys and unparsable values give
// the stated defaults.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw::model {

// The text without the characters of code 32 and below at both ends.
std::string TrimText(std::string_view text);
std::string_view TrimTextView(std::string_view text);

// A line without "=" in a property text would join the item after it (its name runs to the
// next "="). SplitBareLines parts a text into its items, in order and with their separators,
// and those bare lines joined by CR LF; JoinBareLines puts the bare lines back behind the
// items. A text without bare lines comes back unchanged from the pair.
void SplitBareLines(const std::string& text, std::string* items, std::string* bare);
std::string JoinBareLines(std::string items, const std::string& bare);
// The items of a property text (no bare lines) as its readers see them, so that a write and a
// read give them back unchanged: a name given more than once keeps only its first value, and
// every value is written quoted where it needs it (a quote that never closes, line breaks).
// A text without quotes and without repeated names comes back as it is.
std::string NormalisePropItems(const std::string& items);
// True for a text that NormalisePropText gives back unchanged, known without copying it: no
// quotes, no bare lines, no name given twice (false when unsure).
bool IsPlainPropText(std::string_view text);
// A property text as cells keep it: normalised items, bare lines behind them.
std::string NormalisePropText(const std::string& text);

// Takes the item out of the text and unescapes its value; the default when that is empty.
std::string ExtractPropText(std::string& text, const std::string& name,
                            const std::string& def = std::string());
// ExtractPropText read as an integer; the default for a value that is no integer.
int ExtractPropInt(std::string& text, const std::string& name, int def);
uint8_t ExtractPropByte(std::string& text, const std::string& name, uint8_t def);
// True exactly for "true"; the default for an empty value.
bool ExtractPropBool(std::string& text, const std::string& name, bool def);

// The value of a name in a ";"-separated option text.
std::string ReadOptionValue(const std::string& option, const std::string& name);
// Read as a number and rounded; the default when it is none.
int ReadOptionIntDef(const std::string& option, const std::string& name, int def);
int ReadOptionInt(const std::string& option, const std::string& name);
uint8_t ReadOptionByte(const std::string& option, const std::string& name);
// "true" gives true, any other non-empty value false, empty or missing the default.
bool ReadOptionBool(const std::string& option, const std::string& name, bool def);

// Splits "R1->B3" into report and cell name at the first ">"; without ">" the report is empty.
void SplitCellReference(const std::string& reference, std::string& report, std::string& cell);

// Display text of a code and its name by a display format (0 to 4, other); the code when the
// result is blank.
std::string DisplayCodeText(const std::string& code, const std::string& name, int format);

// Font style bits from the letters B, I, U, S of a text.
uint8_t ParseFontStyleLetters(const std::string& letters);

// A colour computed by a formula: "#" and hexadecimal digits, an integer, or one of the colour
// names (any case); none for an empty text, a text beginning below the blank, or anything else.
std::optional<uint32_t> ParseColorText(const std::string& text);

}  // namespace tw::model
