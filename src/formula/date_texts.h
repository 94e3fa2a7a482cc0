#pragma once
// Date texts of formula values: four-digit year, two-digit month and day, with or without
// "-" before month and day.
#include <string>
#include <string_view>

namespace tw::engine {

// "%.4d", sep, "%.2d", sep, "%.2d".
std::string FormatDateText(int year, std::string_view sep, int month, int day);

// A date text with "-" at positions 5 and 8 (inserted when the text holds no "-").
std::string NormalDateText(std::string_view date);

// Year, month and day of a date text (characters 1-4, 6-7 and 9-10 of its normal text);
// false for a part that is missing or not a number.
bool ReadYear(std::string_view date, int* year);
bool ReadMonth(std::string_view date, int* month);
bool ReadDay(std::string_view date, int* day);

// A loosely written date ("2024-3-5", "2024年3月5日", "20240305", "24/3/5", "3/5/2024") as
// "yyyy-mm-dd"; false when three runs of digits cannot be found. Month and day are not checked.
bool ParseDateText(std::string_view text, std::string* date);

}  // namespace tw::engine
