#pragma once
// Case of GBK texts as spreadsheets fold it, beyond the ASCII letters AnsiUpperCase folds.
#include <string>
#include <string_view>

namespace text {

// Upper or lower case of every letter GBK holds in both cases, as spreadsheets fold them: ASCII,
// full-width Latin, Greek, Cyrillic and the Roman numerals. A letter whose other case GBK does
// not hold (the pinyin vowels' capitals, the small eleventh and twelfth Roman numerals) becomes "?" and
// *replaced is set; without replaced it is left as it is (to compare texts case aside).
std::string GbkUpperCase(std::string_view s, bool* replaced = nullptr);
std::string GbkLowerCase(std::string_view s, bool* replaced = nullptr);

}  // namespace text
