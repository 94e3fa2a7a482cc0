#pragma once
// Transposition of a pasted table text: item k of every row becomes line k.
#include <string>
#include <string_view>

namespace tw::output {

// Line feeds are dropped, rows are cut at rowSep (an empty remainder after the last one makes
// no row) and items at colSep (empty items stay items); every result line ends in "\r\n".
// Separators are matched only where a GBK character starts.
std::string TransposeTableText(std::string_view text, std::string_view colSep, std::string_view rowSep);

}  // namespace tw::output
