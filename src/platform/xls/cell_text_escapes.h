#pragma once
// The escapes of .xlsx cell texts: a UTF-16 code unit written as "_xHHHH_" (control
// characters, and "_x005F_" for an underscore that would otherwise start an escape).
#include <string>
#include <string_view>

namespace xls {

// The text (UTF-8) with every "_xHHHH_" replaced by its character; a high and a low surrogate
// in a row make one character, a lone surrogate is left as written.
std::string DecodeCellEscapes(std::string_view utf8);

// The text (UTF-8) with the underscore of every "_xHHHH_" written as "_x005F_", so that it
// reads back as written (the writer library escapes the control characters itself).
std::string EscapeLiteralEscapes(std::string_view utf8);

}  // namespace xls
