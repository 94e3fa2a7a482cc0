#pragma once
// The formula value of a value text that the pool or the TC handler read, typed by the letter of
// the cell or field it came from.
#include <string>

namespace tw::engine {
struct TDataRec;
}

namespace tw::server {

// The result is made null first; "NULL" (any case) leaves it null. C and M text; D a date; I the
// number rounded to an integer (halves to even); L true for "T" or "TRUE" (any case); N the
// number. An empty text leaves I and N null; a text that is no number, or an I value outside
// the integer range, gives the error value (never a wrapped integer); any other letter leaves
// the value null.
void SetValueByTypeLetter(engine::TDataRec* result, const std::string& text, char letter);

}  // namespace tw::server
