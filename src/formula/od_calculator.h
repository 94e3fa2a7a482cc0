#pragma once
// TOdCalculator: moves a date or a report period by days, ten-day periods, months, quarters,
// half years and years, or sets one of its parts (the formula function OD).
#include <string>
#include <string_view>

namespace tw::engine {

class TOdCalculator {
 public:
  // value: a date between "#" marks or a period text; offsets: items such as "m-1", "d=lastday"
  // separated by ";", "," or the full-width "，" and "；". Answers the moved value ("yyyy-mm-dd"
  // for a date), the empty text for an unusable value. Offsets that cannot be read or applied
  // are skipped; a date that cannot exist after a year change raises core::Exception.
  std::string Calc(std::string_view value, std::string_view offsets);
};

// The process-wide calculator, made on first use.
TOdCalculator& GetOdCalculator();

}  // namespace tw::engine
