/*
 * Turns a value text into a typed formula value, with the letter choosing the conversion. The
 * result starts as null, so each early return leaves null unless a setter has run, and a numeric
 * text that cannot be represented becomes an error value.
 */
#include "server/values/typed_value.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/number_text.h"
#include "formula/data_rec.h"
#include "platform/text/gbk.h"

namespace tw::server {

void SetValueByTypeLetter(engine::TDataRec* result, const std::string& text, char letter) {
  engine::SetDataRecNull(result);
  if (text::AnsiSameText(text, "NULL")) return;
  switch (letter) {
    case 'C':
    case 'M':
      engine::SetDataRecString(result, text);
      return;
    case 'D':
      engine::SetDataRecDate(result, text);
      return;
    case 'L':
      engine::SetDataRecBool(result, text::AnsiSameText(text, "T") || text::AnsiSameText(text, "TRUE"));
      return;
    case 'I':
    case 'N': {
      if (text.empty()) return;
      long double number = 0;
      if (!core::TryParseFloat(text, &number)) {
        engine::SetDataRecError(result);
        return;
      }
      if (letter == 'N') {
        engine::SetDataRecFloat(result, number);
        return;
      }
      const long double rounded = std::nearbyint(number);
      // Checked before the cast, which is undefined for numbers outside the range. 2147483647.4
      // rounds to the largest integer and passes; 2147483648 gives the error.
      if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
        engine::SetDataRecError(result);
      else
        engine::SetDataRecInt(result, static_cast<int32_t>(rounded));
      return;
    }
    default:
      return;
  }
}

}  // namespace tw::server
