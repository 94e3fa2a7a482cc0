#pragma once
// The text a number cell shows for its value: fixed with the shown decimals, grouped by
// thousands when asked, empty when the data length leaves no room for a digit.
#include <string>
#include <string_view>

namespace tw::model {

// The shown text of a number: FloatToFixedText with decimals, the general form with 16
// digits when a data length of 18 or more meets a fixed text of 18 or more characters, ""
// when the data length leaves no whole digit, integer digits grouped by "," when grouped.
std::string NumberDisplayText(long double number, int decimals, int dataLen, bool grouped);

// The same for a value text: a text that is no number comes back unchanged. A plain decimal
// text of up to 18 digits (what a cell stores) is padded or rounded as it stands, without
// reading it as a number.
std::string NumberDisplayText(std::string_view value, int decimals, int dataLen, bool grouped);

}  // namespace tw::model
