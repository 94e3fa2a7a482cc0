#include "model/number_display.h"

#include <algorithm>

#include "core/number_text.h"

namespace tw::model {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends the integer digits with "," between groups of three.
void AppendGrouped(std::string& out, std::string_view digits) {
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
}

// The shown text written straight from a plain decimal text: "-"? then "0" or digits not
// starting with "0", optionally "." and at least one digit, at most 18 digits in all and no
// "-" before a zero. Within those bounds the text reads as a number whose 18 significant
// digits are the text's own, so fixing that number pads the text with zeros or rounds its
// digits at the last place shown, halves away from zero. False (out untouched) for any other
// text, or when the result is long enough for the general form.
bool ShownFromText(std::string_view value, int decimals, int dataLen, bool grouped, std::string* out) {
  if (decimals < 0) decimals = 0;  // as fixing a number takes it
  const size_t start = !value.empty() && value[0] == '-' ? 1 : 0;
  size_t i = start;
  bool zero = true;
  for (; i < value.size() && IsDigit(value[i]); ++i) zero = zero && value[i] == '0';
  const size_t whole = i - start;
  if (whole == 0 || (whole > 1 && value[start] == '0')) return false;
  std::string_view places;
  if (i < value.size()) {
    if (value[i] != '.') return false;
    const size_t point = ++i;
    for (; i < value.size() && IsDigit(value[i]); ++i) zero = zero && value[i] == '0';
    if (i != value.size() || i == point) return false;
    places = value.substr(point);
  }
  if (whole + places.size() > 18 || (zero && start == 1)) return false;
  // The whole digits and the places kept, behind a "0" that takes a carry out of the first.
  const size_t shownPlaces = static_cast<size_t>(decimals);
  const size_t kept = std::min(places.size(), shownPlaces);
  char digits[24];
  size_t n = 0;
  digits[n++] = '0';
  for (char c : value.substr(start, whole)) digits[n++] = c;
  for (char c : places.substr(0, kept)) digits[n++] = c;
  if (places.size() > kept && places[kept] >= '5') {
    size_t k = n;
    while (digits[--k] == '9') digits[k] = '0';
    ++digits[k];
  }
  const size_t first = digits[0] == '0' ? 1 : 0;
  const std::string_view wholeShown(digits + first, whole + 1 - first);
  const std::string_view placesShown(digits + 1 + whole, kept);
  bool shownZero = true;
  for (size_t k = first; k < n; ++k) shownZero = shownZero && digits[k] == '0';
  const bool negative = start == 1 && !shownZero;
  const size_t point = shownPlaces > 0 ? shownPlaces + 1 : 0;
  if (dataLen >= 18 && negative + wholeShown.size() + point >= 18) return false;
  std::string text;
  text.reserve(negative + wholeShown.size() + wholeShown.size() / 3 + point);
  if (negative) text += '-';
  if (grouped)
    AppendGrouped(text, wholeShown);
  else
    text.append(wholeShown);
  if (point > 0) {
    text += '.';
    text.append(placesShown);
    text.append(shownPlaces - kept, '0');
  }
  *out = std::move(text);
  return true;
}

}  // namespace

std::string NumberDisplayText(long double number, int decimals, int dataLen, bool grouped) {
  const int width = decimals < 1 ? dataLen : dataLen - decimals - 1;
  if (width < 1) return {};
  const std::string fixed = core::FloatToFixedText(number, decimals);
  if (dataLen >= 18 && fixed.size() >= 18) return core::FloatToGeneralText(number, 16);
  if (!grouped) return fixed;
  const size_t start = !fixed.empty() && fixed[0] == '-' ? 1 : 0;
  size_t end = fixed.find('.');
  if (end == std::string::npos) end = fixed.size();
  std::string out(fixed, 0, start);
  out.reserve(fixed.size() + (end - start) / 3);
  AppendGrouped(out, std::string_view(fixed).substr(start, end - start));
  out.append(fixed, end, std::string::npos);
  return out;
}

std::string NumberDisplayText(std::string_view value, int decimals, int dataLen, bool grouped) {
  const int width = decimals < 1 ? dataLen : dataLen - decimals - 1;
  std::string out;
  if (width >= 1 && ShownFromText(value, decimals, dataLen, grouped, &out)) return out;
  long double number = 0;
  if (!core::TryParseFloat(value, &number)) return std::string(value);
  return NumberDisplayText(number, decimals, dataLen, grouped);
}

}  // namespace tw::model
